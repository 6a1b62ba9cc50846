"""ostrel_record.exe under a pseudo-terminal, as a user runs it in a console
window: Ctrl+C reaches it as a typed character, which a pipe cannot carry.

Every wait has a timeout and waits for a condition, never a fixed time.
"""

import fcntl
import json
import os
import pty
import re
import subprocess
import termios
import threading
import time

TIMEOUT = 60.0

# Wine's console draws its screen onto a terminal with control sequences
# between the characters, and moves the cursor over blanks instead of
# writing them.
_CONTROL_SEQUENCE = re.compile(rb"\x1b\[[0-9;?]*[ -/]*[@-~]|\x1b[@-_]")


def _plain(data):
    """Terminal output as text without control sequences and blanks."""
    text = _CONTROL_SEQUENCE.sub(b"", data).decode("utf-8", "replace")
    return "".join(text.split())


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def _become_terminal_session():
    # A session of its own whose controlling terminal is the pty (fd 0), so
    # that the terminal's Ctrl+C goes to this program and not to pytest.
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class RecorderUnderTerminal:
    def __init__(self, record_exe, out, *args):
        self.out = out
        master, slave = pty.openpty()
        self._master = master
        self._output = b""
        self._changed = threading.Condition()
        self._ended = False
        self.process = subprocess.Popen(
            [os.environ.get("OSTREL_WINE", "wine"), record_exe, "--out",
             windows_path(out), *args],
            stdin=slave, stdout=slave, stderr=slave,
            preexec_fn=_become_terminal_session)
        os.close(slave)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            try:
                data = os.read(self._master, 4096)
            except OSError:  # the terminal closed with the program
                data = b""
            with self._changed:
                if not data:
                    self._ended = True
                    self._changed.notify_all()
                    return
                self._output += data
                self._changed.notify_all()

    @property
    def output(self):
        """What the console showed, without control sequences and blanks."""
        with self._changed:
            return _plain(self._output)

    def showed(self, text):
        return "".join(text.split()) in self.output

    def wait_output(self, text, timeout=TIMEOUT):
        """Waits until the console showed `text` (blanks not compared)."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while "".join(text.split()) not in _plain(self._output):
                left = deadline - time.monotonic()
                if left <= 0 or self._ended:
                    raise AssertionError(
                        f"the recorder did not say {text!r}: {self.output}")
                self._changed.wait(left)

    def press_ctrl_c(self):
        os.write(self._master, b"\x03")

    def wait(self, timeout=TIMEOUT):
        try:
            return self.process.wait(timeout=timeout)
        finally:
            with self._changed:
                deadline = time.monotonic() + 10
                while not self._ended and time.monotonic() < deadline:
                    self._changed.wait(1)

    def stop(self):
        """Ctrl+C; the recorder must end by itself with code 0."""
        self.press_ctrl_c()
        status = self.wait()
        assert status == 0, self.output
        return status

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        try:
            os.close(self._master)
        except OSError:
            pass


def recorded_lines(path):
    """The whole lines written so far, parsed."""
    try:
        with open(path, "rb") as f:
            text = f.read().decode("utf-8")
    except FileNotFoundError:
        return []
    return [json.loads(line) for line in text.split("\n")[:-1]]


def wait_recorded(path, condition, what, timeout=TIMEOUT):
    """Waits until condition(lines) holds for the file's whole lines; the
    recorder writes them out at least every 100 ms."""
    deadline = time.monotonic() + timeout
    while True:
        lines = recorded_lines(path)
        result = condition(lines)
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"the recording never held {what}; it has "
                                 f"{len(lines)} lines")
        time.sleep(0.05)  # polling a file: there is nothing to wait on


def events_of(lines):
    return [line["event"] for line in lines if line.get("type") == "event"]
