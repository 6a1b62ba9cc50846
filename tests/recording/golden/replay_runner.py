"""Runs ostrel_replay.exe under Wine and turns corpus reports into its input.

The paths come from the environment that CTest sets: OSTREL_REPLAY_EXE and
OSTREL_CORPUS_DIR; WINEPREFIX and the rest come from the Wine session.
"""

import json
import os
import subprocess
from dataclasses import dataclass

import reference_model as model

# A run that takes this long has hung; a normal one takes about a second.
RUN_TIMEOUT_S = 120


def corpus_dir():
    return os.environ["OSTREL_CORPUS_DIR"]


def descriptor_path(name):
    return os.path.join(corpus_dir(), "descriptors", name + ".hex")


def caps_path(name):
    return os.path.join(corpus_dir(), "descriptors", name + ".caps.txt")


@dataclass
class Run:
    status: int
    stdout: str
    stderr: str

    def lines(self):
        return self.stdout.splitlines()

    def events(self):
        return [json.loads(line) for line in self.lines()]


def run_replay(*args):
    done = subprocess.run(["wine", os.environ["OSTREL_REPLAY_EXE"], *args],
                          capture_output=True, timeout=RUN_TIMEOUT_S,
                          check=False)
    return Run(done.returncode, done.stdout.decode("utf-8", "replace"),
               done.stderr.decode("utf-8", "replace"))


def hex_line(data):
    return " ".join(f"{b:02x}" for b in data)


def script_text(steps, collection):
    """Replay script of `steps`: each a list of corpus-form reports (a
    packet) or one of the words remove, cancel, listen."""
    out = []
    for step in steps:
        if isinstance(step, str):
            out.append(step)
        else:
            out.append(" | ".join(
                hex_line(model.as_raw_input_report(r, collection))
                for r in step))
    return "\n".join(out) + "\n"


def compact_json(value):
    return json.dumps(value, separators=(",", ":"))
