#!/usr/bin/env bash
# Installs everything the build, the tests and the run command need on a
# fresh Debian 12 machine. Does nothing when all of it is already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev valgrind
  g++-mingw-w64-x86-64-posix
  wine wine64
  xvfb x11-apps x11-utils imagemagick xdotool
  python3 python3-pytest python3-matplotlib
)

# For the test command only: the libc++ stage (LLVM's C++ library for clang).
libcxx_test_packages=(libc++-dev libc++abi-dev)

missing=()
for p in "${packages[@]}" "${libcxx_test_packages[@]}"; do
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
