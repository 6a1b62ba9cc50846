# Windows tests run under Wine with an X display. All of them share one Wine
# prefix and one Xvfb display per test run, made once by a CTest fixture
# (tests/support/wine/session.sh); windows live on a Wine virtual desktop the
# size of the screen, 1280 by 1024.
#
#   ostrel_add_wine_test(NAME <name> COMMAND <program> [args...]
#                        [WORKING_DIRECTORY <dir>])
#
# COMMAND's program may be a CMake target of this build (an .exe) or any
# host program (a script that itself starts Wine programs); either way it
# runs with WINEPREFIX, WINEDEBUG and DISPLAY set for the shared prefix, and
# after the app's bundle was installed (OSTREL_BUNDLE_EXE).
include_guard(GLOBAL)

# The installed ostrel.exe, with the embedding's and the plugins' DLLs beside
# it and data\ below it.
set(OSTREL_BUNDLE_EXE "${CMAKE_INSTALL_PREFIX}/${BINARY_NAME}.exe")
set(OSTREL_BUNDLE_DIR "${CMAKE_INSTALL_PREFIX}")

# Puts beside <target>'s executable what a program on the embedding needs
# to run, as the bundle has it: flutter_windows.dll, the plugins' DLLs, and
# data\ with icudtl.dat, flutter_assets\ and app.so.
function(ostrel_lay_out_bundle_files target)
  set(out $<TARGET_FILE_DIR:${target}>)
  add_dependencies(${target} flutter_assemble fvp_plugin)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            ${FLUTTER_LIBRARY} $<TARGET_FILE:fvp_plugin> ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/data
    COMMAND ${CMAKE_COMMAND} -E copy_directory
            ${PROJECT_BUILD_DIR}/flutter_assets ${out}/data/flutter_assets
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            ${FLUTTER_ICU_DATA_FILE} ${AOT_LIBRARY} ${out}/data
    VERBATIM)
endfunction()

set(OSTREL_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine/prefix")
set(OSTREL_WINE_STATE "${CMAKE_BINARY_DIR}/wine")
set(OSTREL_WINE_RUN "${PROJECT_SOURCE_DIR}/tests/support/wine/run_in_wine.sh")

# Holds the session's Wine desktop open between test programs.
add_executable(wine_desktop_keeper WIN32
               ${PROJECT_SOURCE_DIR}/tests/support/wine/desktop_keeper.c)

add_test(NAME wine_session_start
         COMMAND ${PROJECT_SOURCE_DIR}/tests/support/wine/session.sh start
                 ${OSTREL_WINE_STATE} $<TARGET_FILE:wine_desktop_keeper>)
set_tests_properties(wine_session_start PROPERTIES
                     FIXTURES_SETUP wine_session TIMEOUT 300)
# The bundle a user ships, installed before any test runs the app from it.
add_test(NAME ostrel_bundle_install
         COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --config $<CONFIG>)
set_tests_properties(ostrel_bundle_install PROPERTIES
                     FIXTURES_SETUP ostrel_bundle)

add_test(NAME wine_session_stop
         COMMAND ${PROJECT_SOURCE_DIR}/tests/support/wine/session.sh stop
                 ${OSTREL_WINE_STATE})
set_tests_properties(wine_session_stop PROPERTIES
                     FIXTURES_CLEANUP wine_session)

function(ostrel_add_wine_test)
  cmake_parse_arguments(ARG "" "NAME;WORKING_DIRECTORY" "COMMAND" ${ARGN})
  list(POP_FRONT ARG_COMMAND program)
  if(TARGET ${program})
    set(program $<TARGET_FILE:${program}>)
  endif()
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${ARG_NAME}
           COMMAND ${OSTREL_WINE_RUN} ${OSTREL_WINE_STATE} ${program}
                   ${ARG_COMMAND}
           WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
  # One at a time, also under ctest -j: the tests share one desktop (focus,
  # activation, the monitor a window covers) and one set of input devices.
  # run_in_wine.sh ends a run after OSTREL_WINE_TIMEOUT (240 s) on its own,
  # before CTest would, so that it can clean up what the run started.
  set_tests_properties(${ARG_NAME} PROPERTIES
                       FIXTURES_REQUIRED "wine_session;ostrel_bundle"
                       RESOURCE_LOCK wine_display TIMEOUT 300)
endfunction()
