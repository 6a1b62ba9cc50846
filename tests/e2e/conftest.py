"""Fixtures of the end-to-end controller tests: one ostrel.exe run with the
Dart side listening and its window in the foreground, and one vhid.exe
session, shared by the tests of a module."""

import os

import pytest

import rig_paths  # noqa: F401  (before the rig's modules)
from controller_rig import Rig, start_program
from dart_side import DartSide, WM_CLOSE
from vhid_fixture import VhidSession


def pytest_addoption(parser):
    parser.addoption("--ostrel-exe", help="the product's ostrel.exe")
    parser.addoption("--vhid", help="vhid.exe of the virtual controller")
    parser.addoption("--foreground", help="ostrel_e2e_foreground.exe")
    parser.addoption("--corpus", help="the shared corpus folder")


def _option(config, name):
    value = config.getoption(name)
    if not value:
        pytest.skip(f"{name} not given")
    return os.path.abspath(value)


def _in_wine_session():
    if not os.environ.get("WINEPREFIX") or not os.environ.get("DISPLAY"):
        pytest.fail("no Wine session: run through ctest, which provides "
                    "WINEPREFIX and DISPLAY")


@pytest.fixture(scope="session")
def corpus(request):
    return _option(request.config, "--corpus")


@pytest.fixture(scope="session")
def vhid(request):
    """The prefix starts and ends without our devices and driver service."""
    _in_wine_session()
    with VhidSession(_option(request.config, "--vhid")) as session:
        session.cleanup()
        yield session
        session.cleanup()


@pytest.fixture(scope="module")
def rig(request, vhid, corpus):
    """ostrel.exe listened to on the manual-controls channel, its window in
    the foreground. Ends with the window closed as a user would, which must
    end the program with exit code 0."""
    dart_side = DartSide()
    program = start_program(dart_side,
                            _option(request.config, "--ostrel-exe"))
    try:
        rig = Rig(dart_side, program, vhid, corpus,
                  _option(request.config, "--foreground"))
        rig.listen()
        rig.ensure_foreground()
        yield rig
        for pad in rig.pads:
            if pad.plugged:
                vhid.unplug(pad.instance)
        dart_side.post_to_top_level(WM_CLOSE)
        assert program.wait() == 0
    finally:
        program.stop()
        dart_side.close()
