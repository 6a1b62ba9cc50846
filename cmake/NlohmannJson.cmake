# nlohmann/json (Debian's nlohmann-json3-dev, header-only) as the target
# ostrel_nlohmann_json. A cross build must not see the host's /usr/include,
# whose headers are for another C library, so its include path is a folder
# in the build tree that holds the nlohmann/ headers and nothing else.
if(TARGET ostrel_nlohmann_json)
  return()
endif()
find_path(OSTREL_NLOHMANN_JSON_DIR nlohmann/json.hpp
          PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
if(NOT OSTREL_NLOHMANN_JSON_DIR)
  message(FATAL_ERROR
    "nlohmann/json.hpp not found: install nlohmann-json3-dev "
    "(scripts/install-deps.sh)")
endif()
add_library(ostrel_nlohmann_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
  set(only_nlohmann ${CMAKE_BINARY_DIR}/nlohmann_json_include)
  file(MAKE_DIRECTORY ${only_nlohmann})
  file(CREATE_LINK ${OSTREL_NLOHMANN_JSON_DIR}/nlohmann
       ${only_nlohmann}/nlohmann SYMBOLIC)
  target_include_directories(ostrel_nlohmann_json SYSTEM INTERFACE
                             ${only_nlohmann})
else()
  target_include_directories(ostrel_nlohmann_json SYSTEM INTERFACE
                             ${OSTREL_NLOHMANN_JSON_DIR})
endif()
