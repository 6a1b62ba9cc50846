"""The Dart side of the stand-in engine's test bridge, and Wine programs to
talk to. The wire format is in README.md of this folder."""

import os
import socket
import struct
import subprocess
import tempfile
import threading
import time

import standard_codec as codec

# Wine needs a few seconds for a program's first window; everything else
# takes far less. Waits end as soon as their condition holds.
TIMEOUT = float(os.environ.get("OSTREL_DART_SIDE_TIMEOUT", "60"))

MANUAL_CONTROLS = "com.kestrovan.ostrel/manual_controls"

WM_CLOSE = 0x0010
WM_FONTCHANGE = 0x001D

MAX_BODY = 16 * 1024 * 1024


def encode_frame(kind, fields):
    body = kind.encode("ascii")
    for f in fields:
        f = f.encode("utf-8") if isinstance(f, str) else bytes(f)
        body += struct.pack("<I", len(f)) + f
    return struct.pack("<I", len(body)) + body


def decode_frame_body(body):
    kind = chr(body[0])
    fields, at = [], 1
    while at < len(body):
        if len(body) - at < 4:
            raise ValueError("field length cut off")
        (n,) = struct.unpack_from("<I", body, at)
        at += 4
        if n > len(body) - at:
            raise ValueError("field runs past the frame")
        fields.append(body[at:at + n])
        at += n
    return kind, fields


class Properties:
    """What FlutterDesktopEngineCreate received (kind 'P')."""

    def __init__(self, fields):
        def path(b):
            return b.decode("utf-16-le", "surrogatepass")
        (self.assets_path, self.icu_data_path, self.aot_library_path,
         self.assets_resolved, self.icu_data_resolved,
         self.aot_library_resolved) = map(path, fields[:6])
        self.entrypoint = fields[7] if fields[6] == b"1" else None
        # Only the settings that the engine record in use has.
        count = int(fields[8])
        self.settings = [int(f) for f in fields[9:9 + count]]
        self.arguments = list(fields[9 + count:])


class Observation:
    def __init__(self, fields):
        self.name = fields[0].decode("utf-8")
        self.details = [f.decode("utf-8", "replace") for f in fields[1:]]

    def __repr__(self):
        return f"Observation({self.name}, {self.details})"


class DartSide:
    """A TCP server that the stand-in engine connects to. Every frame the
    engine sends is kept, in order, in `frames` as (kind, fields)."""

    def __init__(self):
        self._server = socket.create_server(("127.0.0.1", 0))
        self.port = self._server.getsockname()[1]
        self._conn = None
        self._cond = threading.Condition()
        self.frames = []
        self.closed = False
        self._next_id = 1

    # ---- connection -----------------------------------------------------

    def accept(self, timeout=TIMEOUT, alive=lambda: True):
        """Waits for the engine to connect; `alive` says whether waiting
        still makes sense (the program has not exited)."""
        self._server.settimeout(0.2)
        deadline = time.monotonic() + timeout
        while True:
            try:
                self._conn, _ = self._server.accept()
                break
            except socket.timeout:
                if not alive():
                    raise AssertionError(
                        "the program ended without connecting") from None
                if time.monotonic() > deadline:
                    raise AssertionError(
                        "the engine did not connect") from None
        self._conn.settimeout(None)
        self._conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=self._read_loop, daemon=True).start()

    def close(self):
        for s in (self._conn, self._server):
            if s is not None:
                try:
                    s.close()
                except OSError:
                    pass

    def _read_exactly(self, n):
        chunks = bytearray()
        while len(chunks) < n:
            chunk = self._conn.recv(n - len(chunks))
            if not chunk:
                return None
            chunks += chunk
        return bytes(chunks)

    def _read_loop(self):
        try:
            while True:
                prefix = self._read_exactly(4)
                if prefix is None:
                    break
                (n,) = struct.unpack("<I", prefix)
                if not 0 < n <= MAX_BODY:
                    raise ValueError(f"bad frame length {n}")
                body = self._read_exactly(n)
                if body is None:
                    break
                frame = decode_frame_body(body)
                with self._cond:
                    self.frames.append(frame)
                    self._cond.notify_all()
        except (OSError, ValueError) as e:
            with self._cond:
                self.frames.append(("!", [str(e).encode()]))
        with self._cond:
            self.closed = True
            self._cond.notify_all()

    def _send(self, kind, fields):
        self._conn.sendall(encode_frame(kind, fields))

    def send_raw(self, data):
        """Bytes as they are, for tests of broken frames."""
        self._conn.sendall(data)

    # ---- waiting --------------------------------------------------------

    def wait_for(self, find, what, timeout=TIMEOUT):
        """Waits until find(frames) returns something other than None and
        returns it. Fails when the engine hangs up or time runs out."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                found = find(self.frames)
                if found is not None:
                    return found
                left = deadline - time.monotonic()
                if self.closed or left <= 0:
                    why = "the engine hung up" if self.closed else "timed out"
                    raise AssertionError(
                        f"{why} waiting for {what}; seen: {self.summary()}")
                self._cond.wait(left)

    def wait_closed(self, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        with self._cond:
            while not self.closed:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("the engine did not hang up")
                self._cond.wait(left)

    def summary(self):
        out = []
        for kind, fields in self.frames:
            if kind == "O":
                out.append(repr(Observation(fields)))
            else:
                out.append(f"{kind}:{[bytes(f[:40]) for f in fields]}")
        return "\n  " + "\n  ".join(out[-40:])

    # ---- what the engine said ------------------------------------------

    def observations(self, name=None):
        with self._cond:
            return [Observation(f) for k, f in self.frames
                    if k == "O" and (name is None
                                     or f[0] == name.encode())]

    def mark(self):
        """A position in `frames`, for waiting on what comes after it."""
        with self._cond:
            return len(self.frames)

    def wait_observation(self, name, details=None, what=None, start=0):
        """The first observation `name` at or after frame `start` whose
        details start with `details`."""
        def find(frames):
            for kind, fields in frames[start:]:
                if kind == "O":
                    o = Observation(fields)
                    if o.name == name and (
                            details is None
                            or o.details[:len(details)] == list(details)):
                        return o
            return None
        return self.wait_for(find, what or f"observation {name} {details}")

    def properties(self):
        def find(frames):
            for kind, fields in frames:
                if kind == "P":
                    return Properties(fields)
            return None
        return self.wait_for(find, "the engine's properties")

    def host_messages(self, channel=None):
        """(channel, bytes, reply token) of every message the host sent."""
        with self._cond:
            return [(f[0].decode(), f[1], int(f[2])) for k, f in self.frames
                    if k == "M" and (channel is None
                                     or f[0] == channel.encode())]

    def wait_host_messages(self, channel, count):
        def find(frames):
            found = [f for k, f in frames
                     if k == "M" and f[0] == channel.encode()]
            return found if len(found) >= count else None
        found = self.wait_for(find, f"{count} messages on {channel}")
        return [f[1] for f in found]

    def names(self):
        """Kinds of frames and names of observations, in order."""
        with self._cond:
            return [Observation(f).name if k == "O" else k
                    for k, f in self.frames]

    # ---- acting as the Dart side ---------------------------------------

    def deliver(self, channel, message):
        """Hands `message` to the host's handler of `channel`. Returns
        (status, reply bytes); status is "reply", "no_handler" or
        "no_engine"."""
        request = str(self._next_id)
        self._next_id += 1
        self._send("D", [request, channel, message])

        def find(frames):
            for kind, fields in frames:
                if kind == "R" and fields[0] == request.encode():
                    return fields[1].decode(), fields[2]
            return None
        return self.wait_for(find, f"the reply to {channel} #{request}")

    def call(self, channel, method, arguments=None):
        """A method call; returns the decoded envelope of the reply."""
        status, reply = self.deliver(
            channel, codec.encode_method_call(method, arguments))
        assert status == "reply", f"{method} on {channel}: {status}"
        return reply

    def answer(self, token, data):
        self._send("A", [str(token), data])

    def post_to_top_level(self, message, wparam=0, lparam=0):
        """Posts a window message to the window that holds the view."""
        start = self.mark()
        self._send("C", ["post_to_top_level", str(message), str(wparam),
                         str(lparam)])
        self.wait_observation("command_done",
                              ["post_to_top_level", str(message)],
                              start=start)

    def sync(self):
        """Returns once the window's thread has handled everything posted
        before: the delivery below is queued behind it."""
        self.deliver("ostrel.test/sync", b"")

    def wait_handler(self, channel):
        self.wait_observation("handler_set", [channel, "1"])


def windows_path(path):
    """Wine's Z: drive is the Linux root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def escape_command_line(text):
    """For dart_side_launcher.exe: every character that is not a plain
    letter or digit as \\uXXXX of its UTF-16 code units, so that quotes,
    spaces and unpaired surrogates pass Wine's argument handling intact."""
    out = []
    for unit in struct.unpack(
            f"<{len(text.encode('utf-16-le', 'surrogatepass')) // 2}H",
            text.encode("utf-16-le", "surrogatepass")):
        c = chr(unit)
        out.append(c if c.isascii() and c.isalnum() else f"\\u{unit:04X}")
    return "".join(out)


class WineProgram:
    """A Windows program under Wine, with its output in files."""

    def __init__(self, program, args=(), env=None, cwd=None):
        self._out = tempfile.TemporaryFile()
        self._err = tempfile.TemporaryFile()
        full_env = dict(os.environ)
        full_env.update(env or {})
        self.process = subprocess.Popen(
            ["wine", program, *args], env=full_env, cwd=cwd,
            stdin=subprocess.DEVNULL, stdout=self._out, stderr=self._err)

    def alive(self):
        return self.process.poll() is None

    def wait(self, timeout=TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(
                f"the program did not exit; stderr: {self.stderr()}") from None

    def stderr(self):
        # The child writes through the same open file, whose offset a seek
        # here would move: a line written between a seek and a read would
        # land over the start of the file. pread leaves the offset alone.
        fd = self._err.fileno()
        return os.pread(fd, os.fstat(fd).st_size, 0).decode("utf-8", "replace")

    def stop(self):
        if self.alive():
            self.process.kill()
            self.process.wait()
        self._out.close()
        self._err.close()
