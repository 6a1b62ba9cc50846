"""Fixtures of the Dart-side tests: where the programs are, and copies of
them."""

import os
import shutil

import pytest

# dart_side and start, shared with the other suites that drive the app.
pytest_plugins = ["dart_side_fixtures"]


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
