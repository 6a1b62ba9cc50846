"""Options and shared fixtures of the virtual-controller tests."""

import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from vhid_fixture import (  # noqa: E402
    RawInputProbe, VhidSession, XInputProbe)


def pytest_addoption(parser):
    parser.addoption("--vhid", required=True, help="path of vhid.exe")
    parser.addoption("--probe", required=True,
                     help="path of raw_input_probe.exe")
    parser.addoption("--xinput-probe", required=True,
                     help="path of xinput_probe.exe")
    parser.addoption("--corpus", required=True,
                     help="the shared corpus folder (descriptors/, reports/)")


@pytest.fixture(scope="session")
def corpus(request):
    return request.config.getoption("--corpus")


@pytest.fixture(scope="session")
def vhid(request):
    """One vhid.exe session; the prefix starts and ends without our devices
    and without the driver service."""
    with VhidSession(request.config.getoption("--vhid")) as session:
        session.cleanup()
        yield session
        session.cleanup()


@pytest.fixture
def probe(request, vhid):
    """A shown probe window that owns the foreground, so raw input
    registered with flags 0 reaches it."""
    with RawInputProbe(request.config.getoption("--probe")) as window:
        ready = window.wait_ready()
        assert ready["foreground"] == 1, \
            "the probe window did not get the foreground"
        yield window


@pytest.fixture
def xinput_probe(request):
    """What XInput shows of its slots, polled in a process of its own."""
    with XInputProbe(request.config.getoption("--xinput-probe")) as probe:
        probe.wait_ready()
        yield probe
