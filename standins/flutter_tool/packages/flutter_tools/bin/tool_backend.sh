#!/usr/bin/env bash
# Stand-in for the Flutter tool's build step of a Windows app, the command
# that the app's flutter_assemble target runs on every build:
#
#   tool_backend.sh windows-x64 <Debug|Profile|Release>
#
# with the environment of the app's flutter/ephemeral/generated_config.cmake
# (FLUTTER_TOOL_ENVIRONMENT), written by scripts/flutter-ephemeral.sh:
#   PROJECT_DIR             the app; its build/ receives the Dart build
#   FLUTTER_EPHEMERAL_DIR   the app's windows/flutter/ephemeral/
#   OSTREL_ENGINE_ARTIFACTS optional: a folder laid out as the SDK's
#                           bin/cache/artifacts/engine/windows-x64/ whose
#                           headers and wrapper (and DLL, when it has one)
#                           are taken instead of the stand-in's
# and, from the environment of the build itself:
#   OSTREL_STANDIN_LATENCY_PROBE=1  a stand-in DLL with the latency probe
#
# What it lays out, as the real tool does: in the ephemeral folder the
# embedding's DLL, import library and PDB, its five C headers,
# cpp_client_wrapper/ and icudtl.dat (the artifacts' only with their DLL);
# in PROJECT_DIR/build/ the app's
# flutter_assets/ and, in Profile and Release, windows/app.so. The stand-in
# DLL is built from standins/flutter on every run (an incremental build), and
# every file is replaced only when its content changed, so an unchanged SDK
# rebuilds nothing downstream.
set -euo pipefail

die() {
  echo "tool_backend: $*" >&2
  exit 1
}

(($# == 2)) || die "usage: tool_backend.sh windows-x64 <Debug|Profile|Release>"
[[ $1 == windows-x64 ]] || die "unsupported target platform '$1'"
mode=$2
case $mode in
Debug | Profile | Release) ;;
*) die "unknown build mode '$mode' (Debug, Profile or Release)" ;;
esac
[[ -n ${PROJECT_DIR:-} ]] || die "PROJECT_DIR is not set"
[[ -n ${FLUTTER_EPHEMERAL_DIR:-} ]] || die "FLUTTER_EPHEMERAL_DIR is not set"

tool_root=$(cd "$(dirname "$0")/../../.." && pwd)
standins=$(dirname "$tool_root")
repo=$(dirname "$standins")
ephemeral=$FLUTTER_EPHEMERAL_DIR
artifacts=${OSTREL_ENGINE_ARTIFACTS:-}
if [[ -n $artifacts ]]; then
  [[ -d $artifacts ]] || die "engine artifacts folder $artifacts is missing"
  artifacts=$(cd "$artifacts" && pwd)
fi

mkdir -p "$ephemeral" "$PROJECT_DIR/build/windows"
# One run at a time for an app: two builds of it may share the ephemeral
# folder.
exec 9>"$ephemeral/.tool_backend.lock"
flock 9

# Copies a file unless the destination already has the same bytes.
install_file() {
  local from=$1 to=$2
  cmp -s "$from" "$to" && return 0
  mkdir -p "$(dirname "$to")"
  cp "$from" "$to.tmp.$$"
  mv -f "$to.tmp.$$" "$to"
}

# Makes folder $2 hold exactly the files of folder $1, touching only those
# whose content differs.
sync_folder() {
  local from=$1 to=$2 path
  [[ -d $from ]] || die "$from is missing"
  mkdir -p "$to"
  while IFS= read -r -d '' path; do
    install_file "$from/$path" "$to/$path"
  done < <(cd "$from" && find . -type f -printf '%P\0')
  while IFS= read -r -d '' path; do
    [[ -f $from/$path ]] || rm -f "$to/$path"
  done < <(cd "$to" && find . -type f -printf '%P\0')
  find "$to" -mindepth 1 -type d -empty -delete
}

# ---- the embedding's C headers and the client wrapper ----
headers=(flutter_export.h flutter_windows.h flutter_messenger.h
  flutter_plugin_registrar.h flutter_texture_registrar.h)
header_source=${artifacts:-$standins/flutter/include}
for header in "${headers[@]}"; do
  [[ -f $header_source/$header ]] || die "$header_source has no $header"
  install_file "$header_source/$header" "$ephemeral/$header"
done
if [[ -n $artifacts ]]; then
  sync_folder "$artifacts/cpp_client_wrapper" "$ephemeral/cpp_client_wrapper"
else
  sync_folder "$standins/flutter/cpp_client_wrapper" \
    "$ephemeral/cpp_client_wrapper"
fi

# ---- flutter_windows.dll and its import library ----
if [[ -n $artifacts && -f $artifacts/flutter_windows.dll ]]; then
  [[ -f $artifacts/flutter_windows.dll.lib ]] ||
    die "$artifacts has flutter_windows.dll but no flutter_windows.dll.lib"
  dll_folder=$artifacts
else
  # The stand-in DLL, built against the headers laid out above.
  variant=standin
  options=()
  if [[ -n $artifacts ]]; then
    variant=headers-$(printf '%s' "$artifacts" | md5sum | cut -c1-12)
    options+=("-DFLUTTER_STANDIN_C_HEADERS=$artifacts")
  fi
  if [[ ${OSTREL_STANDIN_LATENCY_PROBE:-} == 1 ]]; then
    variant+=-latency-probe
    options+=(-DOSTREL_LATENCY_PROBE=ON)
  fi
  sdk_build=$PROJECT_DIR/build/standin_sdk/$variant
  log=$sdk_build.log
  mkdir -p "$sdk_build"
  if ! {
    if [[ ! -f $sdk_build/build.ninja ]]; then
      cmake -S "$standins/flutter" -B "$sdk_build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
        "${options[@]}"
    fi &&
      cmake --build "$sdk_build" --target flutter_windows \
        -j "${CMAKE_BUILD_PARALLEL_LEVEL:-2}"
  } >"$log" 2>&1; then
    cat "$log" >&2
    die "building the stand-in flutter_windows.dll failed"
  fi
  dll_folder=$sdk_build
fi
install_file "$dll_folder/flutter_windows.dll" "$ephemeral/flutter_windows.dll"
install_file "$dll_folder/flutter_windows.dll.lib" \
  "$ephemeral/flutter_windows.dll.lib"
if [[ -f $dll_folder/flutter_windows.dll.pdb ]]; then
  install_file "$dll_folder/flutter_windows.dll.pdb" \
    "$ephemeral/flutter_windows.dll.pdb"
else
  # mingw keeps the stand-in's debug information inside the DLL; the file
  # is there because the build declares it.
  : >"$ephemeral/flutter_windows.dll.pdb.tmp"
  install_file "$ephemeral/flutter_windows.dll.pdb.tmp" \
    "$ephemeral/flutter_windows.dll.pdb"
  rm -f "$ephemeral/flutter_windows.dll.pdb.tmp"
fi
# The ICU data goes with the DLL: the SDK's DLL reads the SDK's file, and
# the stand-in DLL accepts its own placeholder only, whatever the artifacts
# folder holds beside its headers.
icu_source=$tool_root/artifacts/icudtl.dat
if [[ $dll_folder == "$artifacts" && -f $artifacts/icudtl.dat ]]; then
  icu_source=$artifacts/icudtl.dat
fi
install_file "$icu_source" "$ephemeral/icudtl.dat"

# ---- the Dart build of the app ----
# Debug runs the Dart code from the kernel in flutter_assets; Profile and
# Release from the compiled app.so.
sync_folder "$tool_root/app/flutter_assets" "$PROJECT_DIR/build/flutter_assets"
if [[ $mode == Debug ]]; then
  install_file "$tool_root/app/kernel_blob.bin" \
    "$PROJECT_DIR/build/flutter_assets/kernel_blob.bin"
  rm -f "$PROJECT_DIR/build/windows/app.so"
else
  install_file "$tool_root/app/app.so" "$PROJECT_DIR/build/windows/app.so"
fi
