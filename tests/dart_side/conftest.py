"""Fixtures of the Dart-side tests: where the programs are, a bridge server
per test, and Windows programs that are always ended."""

import os
import shutil

import pytest

from dart_side import DartSide, WineProgram, windows_path


def pytest_addoption(parser):
    parser.addoption("--ostrel-exe", help="the product's ostrel.exe")
    parser.addoption("--bridge-host", help="dart_side_bridge_host.exe")
    parser.addoption("--launcher", help="dart_side_launcher.exe")


def _program(request, option):
    path = request.config.getoption(option)
    if not path:
        pytest.skip(f"{option} not given")
    if not os.path.isfile(path):
        pytest.fail(f"{option} {path} does not exist; build it first")
    if not os.environ.get("WINEPREFIX") or not os.environ.get("DISPLAY"):
        pytest.fail("no Wine session: run through ctest, which provides "
                    "WINEPREFIX and DISPLAY")
    return os.path.abspath(path)


@pytest.fixture
def ostrel_exe(request):
    return _program(request, "--ostrel-exe")


@pytest.fixture
def bridge_host_exe(request):
    return _program(request, "--bridge-host")


@pytest.fixture
def launcher_exe(request):
    return _program(request, "--launcher")


@pytest.fixture
def dart_side():
    side = DartSide()
    yield side
    side.close()


@pytest.fixture
def start(dart_side):
    """start(program, args, env=None, cwd=None, bridge=True) runs a Windows
    program; with bridge, it connects to `dart_side` and the engine's
    properties have arrived when this returns. Programs still running at
    the end of the test are killed."""
    started = []

    def run(program, args=(), env=None, cwd=None, bridge=True,
            launcher=None):
        env = dict(env or {})
        if bridge:
            env["OSTREL_DART_SIDE_PORT"] = str(dart_side.port)
        if launcher is not None:
            from dart_side import escape_command_line
            args = [windows_path(program), escape_command_line(args)]
            program = launcher
        p = WineProgram(program, args, env=env, cwd=cwd)
        started.append(p)
        if bridge:
            dart_side.accept(alive=p.alive)
            dart_side.properties()
        return p

    yield run
    for p in started:
        p.stop()


@pytest.fixture
def copied_program(tmp_path):
    """copied_program(exe) copies an executable and the DLLs beside it (not
    its data folder) into a fresh folder and returns the copy's path."""
    def copy(exe):
        folder = tmp_path / "copy"
        folder.mkdir()
        source = os.path.dirname(exe)
        for name in os.listdir(source):
            if name.lower().endswith(".dll") or name == os.path.basename(exe):
                shutil.copy2(os.path.join(source, name), folder / name)
        return str(folder / os.path.basename(exe))
    return copy
