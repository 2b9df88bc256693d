# Compiles each public header alone, and the value API's headers with GMP's
# headers replaced by ones that fail (tests/headers/), and checks that they
# declare nothing of the text API. Run as:
# cmake -DCXX=<compiler> -DINCLUDE=<include dir> -DFAKE=<tests/headers> -DWORK=<dir>
#   [-DFLAGS=<flags>] -P headers_check.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB headers RELATIVE "${INCLUDE}" "${INCLUDE}/quarvel/*.hpp")
if(NOT headers)
  message(FATAL_ERROR "no headers under ${INCLUDE}")
endif()
separate_arguments(extra UNIX_COMMAND "${FLAGS}")
set(value_api quarvel/error.hpp quarvel/ipv4.hpp quarvel/ipv6.hpp quarvel/address.hpp
  quarvel/count.hpp quarvel/prefix.hpp quarvel/set.hpp)
file(MAKE_DIRECTORY "${WORK}")
foreach(header IN LISTS headers)
  string(MAKE_C_IDENTIFIER "${header}" stem)
  set(unit "${WORK}/${stem}.cpp")
  file(WRITE "${unit}" "#include <${header}>\n")
  execute_process(COMMAND "${CXX}" -std=c++20 ${extra} -Wall -Wextra -Wpedantic -Werror
      -fsyntax-only -I "${INCLUDE}" "${unit}"
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(SEND_ERROR "${header} does not compile alone:\n${errors}")
  endif()
  if(header IN_LIST value_api)
    # The fake directory comes first, so any GMP include of these headers
    # meets an #error.
    execute_process(COMMAND "${CXX}" -std=c++20 ${extra} -E -I "${FAKE}" -I "${INCLUDE}" "${unit}"
      RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
      message(SEND_ERROR "${header} needs GMP:\n${errors}")
    endif()
    foreach(textApi IN ITEMS "class LogIp" "class SubnetMask" "class Binary")
      string(FIND "${text}" "${textApi}" at)
      if(NOT at EQUAL -1)
        message(SEND_ERROR "${header} pulls in the text API (${textApi})")
      endif()
    endforeach()
  endif()
endforeach()
list(LENGTH headers count)
message(STATUS "${count} headers compile alone")
