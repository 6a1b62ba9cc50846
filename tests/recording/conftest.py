"""Fixtures of the recording tests: the programs under test, the corpus, and
one vhid.exe session for the whole run."""

import os
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
RIG = os.path.join(os.path.dirname(HERE), "e2e")
if RIG not in sys.path:
    sys.path.insert(0, RIG)

import rig_paths  # noqa: F401,E402
from vhid_fixture import VhidSession  # noqa: E402


def pytest_addoption(parser):
    parser.addoption("--record-exe", help="ostrel_record.exe")
    parser.addoption("--replay-exe", help="ostrel_replay.exe")
    parser.addoption("--vhid", help="vhid.exe of the virtual controller")
    parser.addoption("--corpus", help="the shared corpus folder")
    parser.addoption("--plot", help="tools/plot_recording.py")
    parser.addoption("--foreground",
                     help="ostrel_e2e_foreground.exe, which brings a window "
                          "to the foreground")


class Tools:
    def __init__(self, config):
        for name in ("record_exe", "replay_exe", "vhid", "corpus", "plot",
                     "foreground"):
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


# Wine hands a report to background (input-sink) registrations only while
# some window owns the foreground; once an earlier test's app window has
# closed, none may. A user records with another program in front, so the
# tests do the same: Wine's notepad stands in for that program.
NOTEPAD_TITLE = "Untitled - Notepad"
FOREGROUND_TIMEOUT_S = 60


@pytest.fixture(scope="session", autouse=True)
def another_program_in_front(tools):
    notepad = subprocess.Popen(["wine", "notepad.exe"],
                               stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        run = subprocess.run(
            ["wine", tools.foreground, NOTEPAD_TITLE,
             str(FOREGROUND_TIMEOUT_S * 1000)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            timeout=FOREGROUND_TIMEOUT_S + 30, check=False)
        assert run.returncode == 0, run.stderr
        yield
    finally:
        notepad.kill()
        notepad.wait()
