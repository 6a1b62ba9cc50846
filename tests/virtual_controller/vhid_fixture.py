"""Virtual game controllers for tests that run Windows programs under Wine.

VhidSession keeps one `vhid.exe session` process and sends it commands
(plug, feed, unplug, cleanup); RawInputProbe runs raw_input_probe.exe and
collects what its window receives; XInputProbe runs xinput_probe.exe and
collects what XInput shows. All start their programs with `wine` (or
$OSTREL_WINE) in the environment's WINEPREFIX and DISPLAY.

Every wait has a timeout and waits for a condition, never for a fixed time.
"""

import os
import re
import queue
import subprocess
import tempfile
import threading
import time

DEFAULT_TIMEOUT = 60.0


class VhidError(Exception):
    """vhid.exe refused a command; the message is its reason."""


def _wine():
    return os.environ.get("OSTREL_WINE", "wine")


def _windows_path(path):
    """A host path as the Windows programs see it (drive Z: is /)."""
    path = os.path.abspath(path)
    return "Z:" + path.replace("/", "\\")


def _quote(arg):
    arg = str(arg)
    if '"' in arg:
        raise ValueError(f"argument cannot hold a double quote: {arg!r}")
    return f'"{arg}"' if not arg or any(c.isspace() for c in arg) else arg


def hex_bytes(data):
    return bytes(data).hex()


def _quit(process):
    """Asks a program that reads commands on stdin to end, and waits."""
    if process.poll() is None:
        try:
            process.stdin.write("quit\n")
            process.stdin.close()
            process.wait(timeout=30)
        except (OSError, subprocess.TimeoutExpired):
            process.kill()
            process.wait()


class _LineReader:
    """Reads a pipe on a thread so that waits can time out."""

    def __init__(self, stream):
        self._lines = queue.Queue()
        self._thread = threading.Thread(target=self._run, args=(stream,),
                                        daemon=True)
        self._thread.start()

    def _run(self, stream):
        for line in stream:
            self._lines.put(line.rstrip("\r\n"))
        self._lines.put(None)

    def get(self, timeout):
        """The next line, None at end of stream; raises queue.Empty."""
        return self._lines.get(timeout=timeout)


class VhidSession:
    """One vhid.exe in session mode: a command per line, an answer per line."""

    def __init__(self, vhid_exe):
        self._stderr = tempfile.TemporaryFile(mode="w+")
        self._process = subprocess.Popen(
            [_wine(), vhid_exe, "session"], stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=self._stderr, text=True,
            bufsize=1)
        self._reader = _LineReader(self._process.stdout)

    def command(self, *args, timeout=DEFAULT_TIMEOUT):
        """Runs one command; returns what follows "ok", raises VhidError."""
        line = " ".join(_quote(arg) for arg in args)
        self._process.stdin.write(line + "\n")
        self._process.stdin.flush()
        try:
            answer = self._reader.get(timeout)
        except queue.Empty:
            raise TimeoutError(f"vhid.exe gave no answer to {line!r} "
                               f"within {timeout} s") from None
        if answer is None:
            raise RuntimeError(f"vhid.exe ended during {line!r}: "
                               f"{self._stderr_text()}")
        if answer == "ok" or answer.startswith("ok "):
            return answer[3:]
        if answer.startswith("error "):
            raise VhidError(answer[6:])
        raise RuntimeError(f"unexpected answer to {line!r}: {answer!r}")

    def plug(self, descriptor_path, vid, pid, instance, product=None,
             timeout=DEFAULT_TIMEOUT, version=None, product_delay_ms=None,
             xinput_interface=None, xinput_pad=False):
        """Plugs a controller; returns its HID interface path once usable.
        With product_delay_ms the device holds each request for its product
        string that long before it answers; with xinput_interface (0..99)
        its path names it as an Xbox pad's XInput collection (&IG_nn). With
        xinput_pad Wine's winexinput.sys serves it as an Xbox pad: raw input
        sees the &IG_ collection (one merged trigger axis) and XInput lists
        it; the path returned is the &IG_ collection's."""
        args = ["plug", _windows_path(descriptor_path), f"{vid:04x}",
                f"{pid:04x}", instance]
        if product is not None:
            args += ["--product", product]
        if product_delay_ms is not None:
            args += ["--product-delay-ms", int(product_delay_ms)]
        if version is not None:
            args += ["--version", f"{version:04x}"]
        if xinput_interface is not None:
            args += ["--xinput-interface", int(xinput_interface)]
        if xinput_pad:
            args.append("--xinput-pad")
        args += ["--timeout-ms", int(timeout * 1000)]
        return self.command(*args, timeout=timeout + 10)

    def feed(self, instance, *reports):
        """Feeds reports in order; returns each one's QPC stamp."""
        answer = self.command("feed", instance,
                              *(hex_bytes(report) for report in reports))
        return [int(stamp.split("=", 1)[1]) for stamp in answer.split()]

    def feed_file(self, instance, reports_path, interval_ms=0):
        answer = self.command("feed-file", instance,
                              _windows_path(reports_path),
                              "--interval-ms", interval_ms)
        return [int(stamp.split("=", 1)[1]) for stamp in answer.split()]

    def feed_later(self, instance, delay_ms, interval_ms, *reports):
        """Has the driver feed the reports itself, the first after delay_ms
        and the next ones interval_ms apart; returns at once. They get
        through while the device host is held up by a stalled request."""
        return self.command("feed-later", instance, int(delay_ms),
                            int(interval_ms),
                            *(hex_bytes(report) for report in reports))

    def scheduled_feed_failures(self):
        found = re.search(r"\bscheduled_feed_failures=(\d+)", self.list())
        if found is None:
            raise RuntimeError("the driver does not report scheduled feeds")
        return int(found.group(1))

    def unplug(self, instance):
        return self.command("unplug", instance)

    def cleanup(self):
        return self.command("cleanup")

    def list(self):
        return self.command("list")

    def close(self):
        _quit(self._process)
        self._stderr.close()

    def _stderr_text(self):
        # pread, not seek and read: the tool writes through the same open
        # file, and a seek would move where its next line lands.
        fd = self._stderr.fileno()
        text = os.pread(fd, os.fstat(fd).st_size, 0)
        return text.decode("utf-8", "replace")[-2000:]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _parse_event(line):
    kind, _, rest = line.partition(" ")
    event = {"kind": kind, "line": line}
    for field in rest.split(" "):
        key, sep, value = field.partition("=")
        if not sep:
            continue
        if key in ("size", "count", "qpc", "qpc_frequency", "foreground",
                   "preparsed", "slot", "connected", "packet", "lt", "rt",
                   "lx", "ly", "rx", "ry"):
            event[key] = int(value)
        elif key == "buttons":
            event[key] = int(value, 16)
        elif key == "data":
            event[key] = bytes.fromhex(value)
        else:
            event[key] = value
    return event


class _Probe:
    """A probe program whose output lines are collected as events."""

    def __init__(self, args):
        self._process = subprocess.Popen(
            args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self._events = []
        self._changed = threading.Condition()
        self._ended = False
        threading.Thread(target=self._collect, daemon=True).start()

    def _collect(self):
        for line in self._process.stdout:
            event = _parse_event(line.rstrip("\r\n"))
            with self._changed:
                self._events.append(event)
                self._changed.notify_all()
        with self._changed:
            self._ended = True
            self._changed.notify_all()

    @property
    def events(self):
        with self._changed:
            return list(self._events)

    def wait_for(self, condition, what, timeout=DEFAULT_TIMEOUT):
        """Waits until condition(events) is truthy and returns its value."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while True:
                result = condition(self._events)
                if result:
                    return result
                remaining = deadline - time.monotonic()
                if remaining <= 0 or self._ended:
                    lines = "\n".join(e["line"] for e in self._events[-20:])
                    state = "probe ended" if self._ended else "timed out"
                    raise TimeoutError(
                        f"{state} waiting for {what}; probe said:\n{lines}")
                self._changed.wait(remaining)

    def wait_ready(self, timeout=DEFAULT_TIMEOUT):
        return self.wait_for(
            lambda events: next((e for e in events if e["kind"] == "ready"),
                                None),
            "the probe", timeout)

    def mark(self):
        """A point in the event list for waits that must ignore the past."""
        with self._changed:
            return len(self._events)

    def close(self):
        _quit(self._process)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class XInputProbe(_Probe):
    """xinput_probe.exe: each change of XInput's four slots."""

    def __init__(self, probe_exe):
        super().__init__([_wine(), probe_exe])

    def wait_state(self, slot, condition, what, since=0,
                   timeout=DEFAULT_TIMEOUT):
        """The first state line of `slot` (None: of any slot) after `since`
        that satisfies condition(state)."""
        return self.wait_for(
            lambda events: next(
                (e for e in events[since:] if e["kind"] == "state"
                 and slot in (None, e["slot"]) and condition(e)), None),
            what, timeout)


class RawInputProbe(_Probe):
    """raw_input_probe.exe: its window's raw input packets and notices."""

    def __init__(self, probe_exe, sink=False):
        super().__init__([_wine(), probe_exe] + (["--sink"] if sink else []))

    def wait_arrival(self, path, since=0, timeout=DEFAULT_TIMEOUT):
        """The arrival notice of the device at `path` (any case) after
        `since`, or the "name" line that follows when Wine could not name
        the device on arrival."""
        wanted = path.lower()
        return self.wait_for(
            lambda events: next(
                (e for e in events[since:] if e["kind"] in ("arrival", "name")
                 and e.get("name", "").lower() == wanted), None),
            f"the arrival of {path}", timeout)

    def wait_removal(self, handle, timeout=DEFAULT_TIMEOUT):
        return self.wait_for(
            lambda events: next(
                (e for e in events if e["kind"] == "removal"
                 and e["handle"] == handle), None),
            f"the removal of {handle}", timeout)

    def inputs(self, handle):
        return [e for e in self.events
                if e["kind"] == "input" and e["handle"] == handle]

    def wait_reports(self, handle, count, timeout=DEFAULT_TIMEOUT):
        """The first `count` reports from `handle`, split out of packets."""
        def reports(events):
            found = []
            for e in events:
                if e["kind"] == "input" and e["handle"] == handle:
                    size = e["size"]
                    found += [e["data"][i:i + size]
                              for i in range(0, size * e["count"], size)]
            return found[:count] if len(found) >= count else None
        return self.wait_for(reports, f"{count} reports from {handle}",
                             timeout)
