"""The stand-in Dart side as pytest fixtures: a bridge server per test, and
Windows programs started against it that are always ended. Shared by the
suites that run the app (`pytest_plugins = ["dart_side_fixtures"]`)."""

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
