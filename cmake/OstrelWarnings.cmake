# Warning sets for our own targets. MSVC builds the real app at /W4 with
# warnings as errors; g++ and clang come as near to it as they can here.

# Warnings are errors in the system's own code on every compiler.
function(ostrel_strict_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# ostrel_product_warnings(<target> [OUTSIDE <library>...])
#
# The product code (the shell, the game-controller core, the platform seams)
# also answers for what MSVC's level 4 rejects: conversions that can lose data
# (C4244, C4267), signed/unsigned conversions (C4245) and names that hide
# others (C4456 to C4459). In the Windows build a product source must also be
# compiled with NOMINMAX (cmake/require_nominmax.h), as a Flutter app's
# runner is, since mingw cannot show what the SDK's min and max macros would
# break. The headers of the OUTSIDE libraries (the Flutter client wrapper, a
# plugin) are read as system headers: they are not ours to change, and a real
# SDK's copies replace them.
function(ostrel_product_warnings target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "OUTSIDE")
  ostrel_strict_warnings(${target})
  target_compile_options(${target} PRIVATE
    -Wconversion -Wsign-conversion -Wshadow)
  if(WIN32)
    target_compile_options(${target} PRIVATE
      "SHELL:-include ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/require_nominmax.h")
  endif()
  foreach(outside IN LISTS arg_OUTSIDE)
    target_include_directories(${target} SYSTEM PRIVATE
      $<TARGET_PROPERTY:${outside},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
endfunction()
