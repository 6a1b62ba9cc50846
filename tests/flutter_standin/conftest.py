"""Fixtures of the stand-in engine's process tests: the bridge host, and the
Python Dart side (tests/support/dart_side)."""

import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]
                       / "support" / "dart_side"))

# dart_side, start, copied_program and program_option.
pytest_plugins = ["dart_side_fixtures"]


def pytest_addoption(parser):
    parser.addoption("--bridge-host", help="dart_side_bridge_host.exe")


@pytest.fixture
def bridge_host_exe(program_option):
    return program_option("--bridge-host")
