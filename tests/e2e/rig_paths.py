"""Puts the folders of the rig's helper modules (the Dart side, the virtual
controller, the reference model, the recorder's driver) on sys.path.
Import it before those modules."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
for folder in (HERE, os.path.join(TESTS, "support", "dart_side"),
               os.path.join(TESTS, "virtual_controller"),
               os.path.join(TESTS, "recording", "golden"),
               os.path.join(TESTS, "recording")):
    if folder not in sys.path:
        sys.path.insert(0, folder)
