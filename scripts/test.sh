#!/usr/bin/env bash
# Runs every test this machine can run: the native build (g++, benchmarks
# built too), the sanitizer build (clang, with the fuzz targets), the native
# build on LLVM's libc++ (clang), and the Windows build under Wine and Xvfb.
# Every stage runs even when an earlier one failed; the exit code is non-zero
# if any failed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1

jobs=2 # the machine is shared; more only makes the builds fight
failed=()

stage() {
  echo
  echo "=================================================================="
  echo "== $*"
  echo "=================================================================="
}

# build_and_test <name> <build dir> [cmake options...]
build_and_test() {
  local name=$1 dir=$2
  shift 2
  stage "$name: configure and build ($dir)"
  if ! cmake -S . -B "$dir" -G Ninja "$@" ||
    ! cmake --build "$dir" -j "$jobs"; then
    echo "** $name: build failed"
    failed+=("$name build")
    return
  fi
  stage "$name: tests"
  if ! (cd "$dir" && ctest -j "$jobs" --output-on-failure --no-tests=error); then
    echo "** $name: tests failed"
    failed+=("$name tests")
  fi
}

stage "dependencies"
if ! scripts/install-deps.sh; then
  echo "** could not install the dependencies"
  exit 1
fi

build_and_test "native (g++)" build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DOSTREL_BENCHMARKS=ON
build_and_test "sanitizers (clang)" build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DOSTREL_SANITIZE=ON -DOSTREL_FUZZ=ON
# libc++ includes fewer headers for a file than libstdc++, as MSVC's library
# does: a missing #include fails here.
build_and_test "libc++ (clang)" build/libcxx -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/clang-libcxx.cmake -DOSTREL_BENCHMARKS=OFF
build_and_test "Windows (mingw-w64, under Wine)" build/windows \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake

stage "summary"
if ((${#failed[@]})); then
  printf 'FAILED: %s\n' "${failed[@]}"
  exit 1
fi
echo "all stages passed"
