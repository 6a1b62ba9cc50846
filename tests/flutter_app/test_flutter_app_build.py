"""This folder as a Flutter app's windows/ folder: a copy of it is built the
way the Flutter tool builds one (its generated files first, then configure
with FLUTTER_TARGET_PLATFORM, then the install target), and the installed
bundle is checked and run under Wine with the stand-in Dart side."""

import os
import pathlib
import re
import shutil
import subprocess

import pytest

from dart_side import MANUAL_CONTROLS, WM_CLOSE
from engine_artifacts import icu_common_data, lay_out_engine_artifacts

APP_FILES = ["ostrel.exe", "flutter_windows.dll", "fvp.dll",
             "data/icudtl.dat", "data/flutter_assets/AssetManifest.json"]


def run(command, cwd, **kwargs):
    result = subprocess.run(command, cwd=cwd, text=True,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            **kwargs)
    return result.returncode, result.stdout


def check(command, cwd, **kwargs):
    code, output = run(command, cwd, **kwargs)
    assert code == 0, f"{' '.join(map(str, command))} failed:\n{output}"
    return output


@pytest.fixture
def windows_folder(request, tmp_path):
    """A copy of this repository's files at <app>/windows, as a Flutter
    developer would put it; nothing generated or built comes along."""
    source = pathlib.Path(request.config.getoption("--source"))
    files = check(["git", "ls-files", "-z", "--cached", "--others",
                   "--exclude-standard"], source).split("\0")
    target = tmp_path / "app" / "windows"
    for name in filter(None, files):
        origin = source / name
        if not origin.is_file():
            continue  # deleted in the work tree
        destination = target / name
        destination.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(origin, destination)
    return target


def configure(folder, build, generator="Ninja", extra=()):
    command = ["cmake", "-S", str(folder), "-B", str(build), "-G", generator,
               "-DCMAKE_TOOLCHAIN_FILE=" +
               str(folder / "cmake/mingw-w64-x86_64.cmake"),
               "-DFLUTTER_TARGET_PLATFORM=windows-x64", *extra]
    return run(command, folder)


def build_and_install(folder, build, generator="Ninja", config=None):
    extra = [] if config else ["-DCMAKE_BUILD_TYPE=Release"]
    code, output = configure(folder, build, generator, extra)
    assert code == 0, output
    # The configure must not make what the build makes.
    assert not (folder / "flutter/ephemeral/flutter_windows.dll").exists()
    assert not (folder / "flutter/ephemeral/cpp_client_wrapper").exists()
    command = ["cmake", "--build", str(build), "--target", "install",
               "-j", "2"]
    if config:
        command += ["--config", config]
    check(command, folder)


def assert_bundle(bundle, with_aot=True):
    missing = [f for f in APP_FILES if not (bundle / f).is_file()]
    assert not missing, f"{bundle} lacks {missing}"
    assert (bundle / "data/app.so").is_file() == with_aot


def targets_of(build):
    return check(["ninja", "-C", str(build), "-t", "targets", "all"], build)


def use_mid_2024_artifacts(windows_folder, tmp_path, source):
    """Engine artifacts as an SDK of mid-2024 without its DLL has them (a
    six-field record, the SDK's kind of ICU data), given to the tool's
    generated files of `windows_folder`."""
    artifacts = lay_out_engine_artifacts(source, tmp_path / "artifacts",
                                         six_field_record=True,
                                         icu_data=icu_common_data())
    check(["scripts/flutter-ephemeral.sh", "--engine-artifacts",
           str(artifacts)], windows_folder)
    return artifacts


def start_and_close(start, dart_side, exe):
    program = start(str(exe))
    dart_side.wait_observation("window_shown", ["Ostrel"])
    dart_side.wait_handler(MANUAL_CONTROLS)
    registered = [o.details for o in dart_side.observations(
        "plugin_registered")]
    properties = dart_side.properties()
    dart_side.post_to_top_level(WM_CLOSE)
    assert program.wait() == 0
    return registered, properties


def test_configure_without_the_tools_files_stops_with_one_message(
        windows_folder, tmp_path):
    code, output = configure(windows_folder, tmp_path / "build")
    assert code != 0
    assert "scripts/flutter-ephemeral.sh" in output
    assert "flutter build windows" in output
    assert not (tmp_path / "build/build.ninja").exists()


def test_release_bundle_with_a_second_plugin(
        windows_folder, tmp_path, start, dart_side, probe_plugin):
    check(["scripts/flutter-ephemeral.sh", "--plugin", "ostrel_probe",
           str(probe_plugin), "OstrelProbePluginCApi"], windows_folder)
    # Only what the tool writes is there before the configure.
    assert sorted(p.name for p in (windows_folder / "flutter").iterdir()) \
        == ["CMakeLists.txt", "ephemeral", "generated_plugin_registrant.cc",
            "generated_plugin_registrant.h", "generated_plugins.cmake",
            "unique_ptr_ostream_compat.h"]
    build = tmp_path / "build"
    build_and_install(windows_folder, build)

    bundle = build / "runner"
    assert_bundle(bundle)
    assert (bundle / "ostrel_probe_plugin.dll").is_file()
    # The tool's configure builds the app and its plugins, nothing else.
    targets = targets_of(build)
    for absent in ("shell_tests", "gtest", "ostrel_replay", "ostrel_record",
                   "vhid", "manual_controls_tests"):
        assert not re.search(rf"^{absent}\b", targets, re.M), absent

    registered, _ = start_and_close(start, dart_side, bundle / "ostrel.exe")
    assert registered == [
        ["FvpPluginCApi", "FvpPluginCApiRegisterWithRegistrar"],
        ["OstrelProbePluginCApi",
         "OstrelProbePluginCApiRegisterWithRegistrar"]]


def test_profile_bundle_of_a_multi_config_build_on_sdk_headers(
        windows_folder, tmp_path, start, dart_side, source):
    """Engine artifacts without a DLL (an engine source checkout): the
    stand-in DLL is built against their headers, here with the six-field
    engine record of a mid-2024 SDK, and the bundle gets the stand-in's ICU
    placeholder, not the SDK's ICU data beside the headers."""
    artifacts = use_mid_2024_artifacts(windows_folder, tmp_path, source)
    build = tmp_path / "build"
    build_and_install(windows_folder, build, "Ninja Multi-Config", "Profile")

    bundle = build / "runner/Profile"
    assert_bundle(bundle)
    ephemeral = windows_folder / "flutter/ephemeral"
    assert (ephemeral / "flutter_windows.h").read_bytes() == \
        (artifacts / "flutter_windows.h").read_bytes()
    assert (bundle / "data/icudtl.dat").read_bytes() == \
        (source / "standins/flutter_tool/artifacts/icudtl.dat").read_bytes()
    _, properties = start_and_close(start, dart_side, bundle / "ostrel.exe")
    # The DLL read no settings: the record has none.
    assert properties.settings == []


def test_release_bundle_on_an_sdk_dll(
        windows_folder, tmp_path, start, dart_side, source):
    """Engine artifacts with a DLL: it is taken as it is, and no stand-in
    DLL is built."""
    dll_folder = tmp_path / "dll"
    check(["scripts/flutter-ephemeral.sh"], windows_folder)
    # The DLL comes from a first, stand-in build of the same folder.
    first = tmp_path / "first"
    code, output = configure(windows_folder, first,
                             extra=["-DCMAKE_BUILD_TYPE=Release"])
    assert code == 0, output
    check(["cmake", "--build", str(first), "--target", "flutter_assemble"],
          windows_folder)
    dll_folder.mkdir()
    for name in ("flutter_windows.dll", "flutter_windows.dll.lib"):
        shutil.copy2(windows_folder / "flutter/ephemeral" / name,
                     dll_folder / name)
    # The ICU data that goes with this DLL: the stand-in's placeholder (the
    # DLL reads its first line only), told apart from the tool's own copy.
    placeholder = (source / "standins/flutter_tool/artifacts/icudtl.dat")
    artifacts = lay_out_engine_artifacts(
        source, tmp_path / "artifacts",
        icu_data=placeholder.read_bytes() + b"Laid out with the DLL.\n")
    for name in ("flutter_windows.dll", "flutter_windows.dll.lib"):
        shutil.copy2(dll_folder / name, artifacts / name)
    # As after `flutter clean`: nothing of the first build stays.
    shutil.rmtree(windows_folder / "build")
    shutil.rmtree(windows_folder / "flutter/ephemeral")

    check(["scripts/flutter-ephemeral.sh", "--engine-artifacts",
           str(artifacts)], windows_folder)
    build = tmp_path / "build"
    build_and_install(windows_folder, build)
    bundle = build / "runner"
    assert_bundle(bundle)
    for name in ("flutter_windows.dll", "data/icudtl.dat"):
        assert (bundle / name).read_bytes() == \
            (artifacts / pathlib.Path(name).name).read_bytes(), name
    assert not (windows_folder / "build/standin_app/build/standin_sdk").exists()
    registered, _ = start_and_close(start, dart_side, bundle / "ostrel.exe")
    assert registered == [
        ["FvpPluginCApi", "FvpPluginCApiRegisterWithRegistrar"]]


def test_c_interface_exports_on_a_six_field_record(
        windows_folder, tmp_path, source):
    """The C program that checks the embedding's exports, built with the
    developer targets (as scripts/test.sh --engine-artifacts builds it) on
    engine artifacts whose headers declare a six-field record and none of
    the settings' types: it builds, and the stand-in DLL built against the
    same headers passes it."""
    artifacts = use_mid_2024_artifacts(windows_folder, tmp_path, source)
    build = tmp_path / "build"
    corpus = (source / "../shared/corpus").resolve()
    code, output = configure(windows_folder, build, extra=[
        "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DOSTREL_DEVELOPER_TARGETS=ON",
        f"-DOSTREL_CORPUS_DIR={corpus}"])
    assert code == 0, output
    check(["cmake", "--build", str(build), "--target",
           "flutter_c_api_exports_test", "-j", "2"], windows_folder)
    program = build / "tests/flutter_standin/flutter_c_api_exports_test.exe"
    output = check(["wine", str(program)], build)
    assert "every export behaves as documented" in output
