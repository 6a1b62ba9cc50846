# Native build with clang and LLVM's C++ library (libc++) in place of
# libstdc++. MSVC's library, like libc++, does not include for a file the
# headers that libstdc++ happens to bring in, so a missing #include shows
# here. GoogleTest is then compiled from Debian's sources (see
# tests/CMakeLists.txt): the prebuilt one links against libstdc++.
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
# DWARF 4: Debian 12's valgrind cannot read clang 14's default DWARF 5, and
# the native test list runs the soak under valgrind.
set(CMAKE_C_FLAGS_INIT "-gdwarf-4")
set(CMAKE_CXX_FLAGS_INIT "-stdlib=libc++ -gdwarf-4")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-stdlib=libc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-stdlib=libc++")
