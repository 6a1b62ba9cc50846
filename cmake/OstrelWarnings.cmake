include_guard(GLOBAL)

# Warnings are errors in the system's own code on every compiler.
function(ostrel_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
