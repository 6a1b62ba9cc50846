# The bundle a user ships, made by the install step (the Flutter tool builds
# the INSTALL target): beside ${BINARY_NAME}.exe the embedding's DLL and the
# plugins' libraries; below it data\ with icudtl.dat, flutter_assets\ and,
# in optimised builds, app.so. Unless a prefix is given, the bundle is the
# executable's own build folder, runner\[<config>\].
include_guard(GLOBAL)

if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    # Evaluated by the install script, which knows the configuration.
    set(bundle_dir "${CMAKE_BINARY_DIR}/runner/\${CMAKE_INSTALL_CONFIG_NAME}")
  else()
    set(bundle_dir "${CMAKE_BINARY_DIR}/runner")
  endif()
  set(CMAKE_INSTALL_PREFIX "${bundle_dir}" CACHE PATH
      "Where the bundle is installed" FORCE)
endif()
# Visual Studio builds INSTALL with the solution.
set(CMAKE_VS_INCLUDE_INSTALL_TO_DEFAULT_BUILD 1)

set(INSTALL_BUNDLE_DATA_DIR "${CMAKE_INSTALL_PREFIX}/data")
set(INSTALL_BUNDLE_LIB_DIR "${CMAKE_INSTALL_PREFIX}")

install(TARGETS ${BINARY_NAME} RUNTIME DESTINATION "${CMAKE_INSTALL_PREFIX}"
        COMPONENT Runtime)
install(FILES "${FLUTTER_ICU_DATA_FILE}" DESTINATION "${INSTALL_BUNDLE_DATA_DIR}"
        COMPONENT Runtime)
install(FILES "${FLUTTER_LIBRARY}" DESTINATION "${INSTALL_BUNDLE_LIB_DIR}"
        COMPONENT Runtime)
if(PLUGIN_BUNDLED_LIBRARIES)
  install(FILES ${PLUGIN_BUNDLED_LIBRARIES}
          DESTINATION "${INSTALL_BUNDLE_LIB_DIR}" COMPONENT Runtime)
endif()

# The assets are copied afresh each time, so that a file the app dropped
# does not stay behind in the bundle.
set(FLUTTER_ASSET_DIR_NAME "flutter_assets")
install(CODE "
  file(REMOVE_RECURSE \"${INSTALL_BUNDLE_DATA_DIR}/${FLUTTER_ASSET_DIR_NAME}\")
  " COMPONENT Runtime)
install(DIRECTORY "${PROJECT_BUILD_DIR}/${FLUTTER_ASSET_DIR_NAME}"
        DESTINATION "${INSTALL_BUNDLE_DATA_DIR}" COMPONENT Runtime)

# The compiled Dart app, in every build but Debug (which runs the kernel in
# flutter_assets).
install(FILES "${AOT_LIBRARY}" DESTINATION "${INSTALL_BUNDLE_DATA_DIR}"
        CONFIGURATIONS Profile Release RelWithDebInfo MinSizeRel
        COMPONENT Runtime)
