#!/usr/bin/env bash
# Installs what a command needs on a fresh Debian 12 machine, and nothing
# more; does nothing when all of it is already there.
#
#   scripts/install-deps.sh run    build the app with mingw-w64, run it under
#                                  Wine (on Xvfb when there is no display)
#   scripts/install-deps.sh demo   run, plus the demo's virtual controller,
#                                  recorder and plot
#   scripts/install-deps.sh test   everything the tests need (the default)
set -euo pipefail

what=${1:-test}

run_packages=(
  cmake ninja-build python3
  g++-mingw-w64-x86-64-posix
  wine wine64
  xvfb x11-utils imagemagick xdotool
)
# the tools (recorder, replay) read and write JSON with nlohmann/json
demo_packages=(python3-pytest python3-matplotlib nlohmann-json3-dev)
test_packages=(
  g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev valgrind
  x11-apps
  # the libc++ stage (LLVM's C++ library for clang)
  libc++-dev libc++abi-dev
)

case $what in
run) packages=("${run_packages[@]}") ;;
demo) packages=("${run_packages[@]}" "${demo_packages[@]}") ;;
test) packages=("${run_packages[@]}" "${demo_packages[@]}" "${test_packages[@]}") ;;
*)
  echo "usage: $0 [run|demo|test]" >&2
  exit 2
  ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$p")
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq \
    --no-install-recommends "${missing[@]}"
fi
