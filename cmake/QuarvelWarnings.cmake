# Warnings are errors for the project's own targets only; consumers who
# link quarvel::quarvel get none of these flags.
function(quarvel_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion
    -Wshadow -Wold-style-cast -Werror)
endfunction()
