"""Fixtures of the tests of ostrel.exe as a process: where the programs
are, and the Python Dart side (tests/support/dart_side)."""

import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]
                       / "support" / "dart_side"))

# dart_side, start, copied_program and program_option.
pytest_plugins = ["dart_side_fixtures"]


def pytest_addoption(parser):
    parser.addoption("--ostrel-exe", help="the product's ostrel.exe")
    parser.addoption("--launcher", help="dart_side_launcher.exe")


@pytest.fixture
def ostrel_exe(program_option):
    return program_option("--ostrel-exe")


@pytest.fixture
def launcher_exe(program_option):
    return program_option("--launcher")
