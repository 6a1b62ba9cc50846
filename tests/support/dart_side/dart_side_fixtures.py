"""The stand-in Dart side as pytest fixtures: a bridge server per test,
Windows programs started against it that are always ended, and copies of
programs. Shared by the suites that run the app or the stand-in engine
(`pytest_plugins = ["dart_side_fixtures"]`), which name their programs'
command-line options and read them with program_option."""

import os
import shutil

import pytest

from dart_side import DartSide, WineProgram, escape_command_line, windows_path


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
def program_option(request):
    """program_option(option) is the Windows program that the command-line
    option names, for a test that runs in the Wine session."""
    def program(option):
        path = request.config.getoption(option)
        if not path:
            pytest.skip(f"{option} not given")
        if not os.path.isfile(path):
            pytest.fail(f"{option} {path} does not exist; build it first")
        if not os.environ.get("WINEPREFIX") or not os.environ.get("DISPLAY"):
            pytest.fail("no Wine session: run through ctest, which provides "
                        "WINEPREFIX and DISPLAY")
        return os.path.abspath(path)
    return program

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
