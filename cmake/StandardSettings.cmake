# apply_standard_settings(<target>): the compiler settings that a Flutter
# app's windows/ folder gives its runner, and that plugins call on their own
# targets: C++17; MSVC at warning level 4 with warnings as errors (unused
# parameters aside), no exceptions in the standard library, _DEBUG in Debug.
# g++ and clang stand in with -Wall -Wextra -Werror.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/OstrelWarnings.cmake)

function(apply_standard_settings target)
  target_compile_features(${target} PUBLIC cxx_std_17)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX /wd4100 /EHsc)
    target_compile_definitions(${target} PRIVATE _HAS_EXCEPTIONS=0)
  else()
    target_compile_options(${target} PRIVATE
      -Wall -Wextra -Werror -Wno-unused-parameter)
  endif()
  target_compile_definitions(${target} PRIVATE $<$<CONFIG:Debug>:_DEBUG>)
endfunction()
