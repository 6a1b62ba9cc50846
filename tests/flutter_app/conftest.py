"""Fixtures of the Flutter-app build tests: this repository (the folder to
copy into an app), the probe plugin, and the stand-in Dart side."""

import os
import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1]
                       / "support" / "dart_side"))

# dart_side and start.
pytest_plugins = ["dart_side_fixtures"]


def pytest_addoption(parser):
    parser.addoption("--source", help="the repository: the windows/ folder")


@pytest.fixture(scope="session")
def source(request):
    folder = request.config.getoption("--source")
    if not folder:
        pytest.fail("--source not given")
    if not os.environ.get("WINEPREFIX") or not os.environ.get("DISPLAY"):
        pytest.fail("no Wine session: run through ctest, which provides "
                    "WINEPREFIX and DISPLAY")
    return pathlib.Path(folder).resolve()


@pytest.fixture(scope="session")
def probe_plugin():
    return pathlib.Path(__file__).resolve().parent / "probe_plugin"
