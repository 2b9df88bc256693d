# The C++ examples of README.md and docs/*.md, built and run as tests: each
# ```cpp block is a whole program, built against the installed-style library
# (quarvel, public headers only) with the project's warnings, and the next
# fenced block after it, opened by a bare ```, is what it must print. A
# change to a document re-runs configure, which extracts the examples again.

file(GLOB QUARVEL_DOCUMENTS CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/docs/*.md")
list(PREPEND QUARVEL_DOCUMENTS "${PROJECT_SOURCE_DIR}/README.md")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUARVEL_DOCUMENTS})
set(QUARVEL_EXAMPLES_DIR "${CMAKE_CURRENT_BINARY_DIR}/docs_examples")
set(fence "```")

# quarvel_write_if_changed keeps a file's time stamp when its text is the
# same, so that a reconfigure rebuilds only the examples that changed.
function(quarvel_write_if_changed path content)
  file(WRITE "${path}.new" "${content}")
  configure_file("${path}.new" "${path}" COPYONLY)
  file(REMOVE "${path}.new")
endfunction()

# docs_examples builds them all: the shared build builds just these and the
# library, since they are the tests that link the library itself.
add_custom_target(docs_examples)

foreach(document IN LISTS QUARVEL_DOCUMENTS)
  get_filename_component(documentName "${document}" NAME_WE)
  file(RELATIVE_PATH documentPath "${PROJECT_SOURCE_DIR}" "${document}")
  file(READ "${document}" text)
  # A leading newline lets a block on the first line match like any other.
  set(text "\n${text}")
  set(offset 0)
  set(index 0)
  while(TRUE)
    string(SUBSTRING "${text}" ${offset} -1 rest)
    string(FIND "${rest}" "\n${fence}cpp\n" start)
    if(start EQUAL -1)
      break()
    endif()
    math(EXPR codeStart "${offset} + ${start} + 8")
    # The line of the example's first line of code, for the messages.
    string(SUBSTRING "${text}" 0 ${codeStart} before)
    string(REGEX MATCHALL "\n" newlines "${before}")
    list(LENGTH newlines line)
    string(SUBSTRING "${text}" ${codeStart} -1 rest)
    string(FIND "${rest}" "\n${fence}" codeEnd)
    if(codeEnd EQUAL -1)
      message(FATAL_ERROR "${documentPath}:${line}: a ${fence}cpp block is never closed")
    endif()
    math(EXPR codeLength "${codeEnd} + 1")
    string(SUBSTRING "${rest}" 0 ${codeLength} code)
    math(EXPR offset "${codeStart} + ${codeEnd} + 4")
    string(SUBSTRING "${text}" ${offset} -1 rest)

    # The output: the next fence, if it is a bare one (no other example
    # comes first, since that one opens with ```cpp).
    math(EXPR index "${index} + 1")
    set(name "${documentName}_${index}")
    set(expected "")
    string(FIND "${rest}" "\n${fence}" next)
    string(FIND "${rest}" "\n${fence}\n" bare)
    if(NOT next EQUAL -1 AND next EQUAL bare)
      math(EXPR outputStart "${bare} + 5")
      string(SUBSTRING "${rest}" ${outputStart} -1 output)
      string(FIND "${output}" "${fence}" outputEnd)
      if(outputEnd EQUAL -1)
        message(FATAL_ERROR "${documentPath}:${line}: the example's output is never closed")
      endif()
      string(SUBSTRING "${output}" 0 ${outputEnd} output)
      set(expected "${QUARVEL_EXAMPLES_DIR}/${name}.txt")
      quarvel_write_if_changed("${expected}" "${output}")
    endif()

    quarvel_write_if_changed("${QUARVEL_EXAMPLES_DIR}/${name}.cpp" "${code}")
    add_executable(docs_example_${name} "${QUARVEL_EXAMPLES_DIR}/${name}.cpp")
    target_link_libraries(docs_example_${name} PRIVATE quarvel)
    add_dependencies(docs_examples docs_example_${name})
    quarvel_set_warnings(docs_example_${name})
    add_test(NAME DocsExamples.${name}
      COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:docs_example_${name}>
        -DEXPECTED=${expected} -DWHERE=${documentPath}:${line}
        -P "${CMAKE_CURRENT_SOURCE_DIR}/docs_example_check.cmake")
    set_tests_properties(DocsExamples.${name} PROPERTIES LABELS docs)
  endwhile()
endforeach()
