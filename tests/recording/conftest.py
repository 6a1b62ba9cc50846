"""Fixtures of the recording tests: the programs under test, the corpus, and
one vhid.exe session for the whole run."""

import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
for folder in (HERE, os.path.join(TESTS, "e2e_controller"),
               os.path.join(TESTS, "dart_side"),
               os.path.join(TESTS, "virtual_controller"),
               os.path.join(TESTS, "windows", "golden")):
    if folder not in sys.path:
        sys.path.insert(0, folder)

from vhid_fixture import VhidSession  # noqa: E402


def pytest_addoption(parser):
    parser.addoption("--record-exe", help="ostrel_record.exe")
    parser.addoption("--replay-exe", help="ostrel_replay.exe")
    parser.addoption("--vhid", help="vhid.exe of the virtual controller")
    parser.addoption("--corpus", help="the shared corpus folder")
    parser.addoption("--plot", help="tools/plot_recording.py")


class Tools:
    def __init__(self, config):
        for name in ("record_exe", "replay_exe", "vhid", "corpus", "plot"):
            value = config.getoption("--" + name.replace("_", "-"))
            if not value:
                pytest.skip(f"--{name} not given")
            setattr(self, name, os.path.abspath(value))


@pytest.fixture(scope="session")
def tools(request):
    if not os.environ.get("WINEPREFIX") or not os.environ.get("DISPLAY"):
        pytest.fail("no Wine session: run through ctest, which provides "
                    "WINEPREFIX and DISPLAY")
    return Tools(request.config)


@pytest.fixture(scope="session")
def vhid(tools):
    """The prefix starts and ends without our devices and driver service."""
    with VhidSession(tools.vhid) as session:
        session.cleanup()
        yield session
        session.cleanup()
