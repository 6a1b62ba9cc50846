#!/usr/bin/env bash
# Runs every test this machine can run: the native build (g++, benchmarks
# built too), the sanitizer build (clang, with the fuzz targets), the native
# build on LLVM's libc++ (clang), and the Windows build (the app as the
# Flutter tool builds it, with its tests) under Wine and Xvfb. Every stage
# runs even when an earlier one failed; the exit code is non-zero if any
# failed.
#
#   scripts/test.sh [--engine-artifacts DIR]
#
#   --engine-artifacts DIR  the Windows build takes the SDK pieces in DIR
#                           (see scripts/flutter-ephemeral.sh), and its tests
#                           leave out those that check the stand-in itself
#                           (each named, with the reason)
set -uo pipefail

artifacts=""
if (($#)); then
  if [[ $1 != --engine-artifacts || $# -ne 2 ]]; then
    echo "usage: scripts/test.sh [--engine-artifacts DIR]" >&2
    exit 2
  fi
  [[ -d $2 ]] || {
    echo "test: engine artifacts folder $2 does not exist" >&2
    exit 2
  }
  artifacts=$(cd "$2" && pwd)
fi
cd "$(dirname "$0")/.." || exit 1

jobs=2 # the machine is shared; more only makes the builds fight
failed=()

stage() {
  echo
  echo "=================================================================="
  echo "== $*"
  echo "=================================================================="
}

# Further ctest options of the next build_and_test, and what to say about
# them before its tests.
ctest_options=()
ctest_note=""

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
  [[ -n $ctest_note ]] && echo "$ctest_note"
  if ! (cd "$dir" && ctest -j "$jobs" --output-on-failure --no-tests=error \
    "${ctest_options[@]}"); then
    echo "** $name: tests failed"
    failed+=("$name tests")
  fi
}

stage "dependencies"
if ! scripts/install-deps.sh test; then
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
# The Windows build goes through the Flutter tool's entry: its generated
# files first (stand-in SDK), then the app with the tests, tools and
# fixtures turned on. The tests run the installed bundle.
if [[ -z $artifacts ]]; then
  stage "Flutter tool's generated files (stand-in SDK)"
  if ! scripts/flutter-ephemeral.sh; then
    failed+=("flutter-ephemeral")
  fi
else
  stage "Flutter tool's generated files (engine artifacts in $artifacts)"
  if ! scripts/flutter-ephemeral.sh --engine-artifacts "$artifacts"; then
    failed+=("flutter-ephemeral")
  fi
  # Tests whose subject is the stand-in SDK, not the pieces taken from DIR.
  left_out=(
    flutter_standin_engine_tests "the stand-in engine's own classes"
    flutter_standin_embedding_tests "the stand-in wrapper's own behaviour, \
which ends the process where the SDK's wrapper throws"
    flutter_standin_engine_process "the stand-in engine in a process of its own"
  )
  if [[ -f $artifacts/flutter_windows.dll ]]; then
    left_out+=(flutter_c_api_exports "the stand-in DLL's exports, and the DLL \
is the one in $artifacts")
  fi
  pattern=""
  ctest_note="Left out, as they check the stand-in itself:"
  for ((i = 0; i < ${#left_out[@]}; i += 2)); do
    ctest_note+=$'\n'"  ${left_out[i]}: ${left_out[i + 1]}"
    pattern+="${pattern:+|}${left_out[i]}"
  done
  ctest_options=(-E "^($pattern)\$")
fi
build_and_test "Windows (mingw-w64, under Wine)" build/windows \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DOSTREL_DEVELOPER_TARGETS=ON

stage "summary"
if ((${#failed[@]})); then
  printf 'FAILED: %s\n' "${failed[@]}"
  exit 1
fi
echo "all stages passed"
