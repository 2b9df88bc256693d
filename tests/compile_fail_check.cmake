# Compiles tests/compile_fail/temporary_set_views.cpp once per case: case 0
# must compile, every other must fail on a deleted function. Run as:
# cmake -DCXX=<compiler> -DINCLUDE=<include dir> -DSOURCE=<file> -DCASES=<n>
#   [-DFLAGS=<flags>] -P compile_fail_check.cmake
cmake_minimum_required(VERSION 3.25)
separate_arguments(extra UNIX_COMMAND "${FLAGS}")
foreach(case RANGE 0 ${CASES})
  execute_process(COMMAND "${CXX}" -std=c++20 ${extra} -fsyntax-only -DQUARVEL_CASE=${case}
      -I "${INCLUDE}" "${SOURCE}"
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(case EQUAL 0)
    if(NOT status EQUAL 0)
      message(SEND_ERROR "the named set's views do not compile:\n${errors}")
    endif()
  elseif(status EQUAL 0)
    message(SEND_ERROR "case ${case}: a view of a temporary set compiles")
  elseif(NOT errors MATCHES "deleted")
    message(SEND_ERROR "case ${case} fails, but not on a deleted function:\n${errors}")
  endif()
endforeach()
