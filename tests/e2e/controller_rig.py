"""ostrel.exe with the Python Dart side on its bridge, virtual controllers
plugged into the same Wine prefix, and the events that the rules expect.

`Pad` is one virtual controller built from a corpus descriptor. Every report
a test feeds also goes through the reference model of the decoding rules
(tests/recording/golden/reference_model.py), with the values that the HID
parser reads from it (hid_layout.py, or the corpus's .wine_decode.txt for
corpus reports), so the expected events never come from the product.

`Rig` keeps the whole run's expected events and compares them with
everything the host sent on the channel. Device ids are compared as names:
each model device is bound to the first id the host used for it, and no two
devices may share an id. The host spends an id on every failed discovery
attempt, which Wine can cause while a new device is still being set up, so
the numbers themselves are not fixed.
"""

import contextlib
import os
import subprocess

import hid_layout
import reference_model as model
import standard_codec as codec
from dart_side import MANUAL_CONTROLS, TIMEOUT, WM_CLOSE, WineProgram
from vhid_fixture import VhidSession

GENERIC_DESKTOP = 0x01

# name -> (vendor id, product id)
DEVICES = {
    "ds3_usb": (0x054C, 0x0268),
    "ds4_usb": (0x054C, 0x05C4),
    "logitech_wingman_force3d": (0x046D, 0xC283),
    "switch_pro_usb": (0x057E, 0x2009),
    "xbox_one_s_bt": (0x045E, 0x02FD),
    "xbox_xinput_hid": (0x045E, 0x02FF),
}


class Pad:
    """A virtual controller and its model device."""

    def __init__(self, rig, name, instance):
        self.rig = rig
        self.name = name
        self.instance = instance
        corpus = rig.corpus
        self.descriptor_path = os.path.join(corpus, "descriptors",
                                            name + ".hex")
        self.collection = model.parse_caps(
            os.path.join(corpus, "descriptors", name + ".caps.txt"))
        self.layout = hid_layout.parse_descriptor(
            hid_layout.read_descriptor_file(self.descriptor_path))
        self.model = model.Host(self.collection)
        self.plugged = False
        self.last = None  # the last report fed, as the device sends it

    # ---- building reports ------------------------------------------------

    def report(self, values=None, buttons=(), report_id=None):
        """A report of `report_id` (by default the first input report that
        holds generic-desktop values) with
        `values` by usage name or number on the generic-desktop page, e.g.
        {"x": 0x80, "hat": 8}, and the button usages `buttons` held."""
        if report_id is None:
            report_id = min(i for i, r in self.layout.items()
                            if any(f.page == GENERIC_DESKTOP
                                   for f in r.value_fields()))
        usages = {}
        for key, raw in (values or {}).items():
            usage = USAGE_NAMES[key] if isinstance(key, str) else key
            usages[(GENERIC_DESKTOP, usage)] = raw
        return hid_layout.encode(self.layout[report_id], usages, buttons)

    def decoded(self, report):
        """What the HID parser reads from `report`, as the model takes it."""
        report_id = report[0] if self.collection.has_report_ids else 0
        layout = self.layout.get(report_id)
        if layout is None:
            return model.DecodedReport(values={}, buttons=None)
        values, buttons = hid_layout.decode(layout, report)
        values = {k: v for k, v in values.items() if k[0] == GENERIC_DESKTOP}
        return model.DecodedReport(values=values, buttons=buttons)

    # ---- acting on the device ----------------------------------------------

    def plug(self, product=None, version=None, product_delay_ms=None):
        """Plugs the device in; returns its HID interface path."""
        vid, pid = DEVICES[self.name]
        interface_path = self.rig.vhid.plug(
            self.descriptor_path, vid, pid, self.instance, product=product,
            version=version, product_delay_ms=product_delay_ms)
        self.plugged = True
        return interface_path

    def feed(self, *reports, decoded=None):
        """Feeds reports in one go; `decoded` gives the parser's reading of
        each when the caller has it (corpus reports)."""
        reports = [bytes(r) for r in reports]
        self.rig.vhid.feed(self.instance, *reports)
        self._expect(reports, decoded)

    def feed_later(self, delay_ms, interval_ms, *reports):
        """Has the driver feed the reports itself, the first after delay_ms
        and the next ones interval_ms apart (VhidSession.feed_later);
        returns at once. Their events are expected as if fed now."""
        reports = [bytes(r) for r in reports]
        self.rig.vhid.feed_later(self.instance, delay_ms, interval_ms,
                                 *reports)
        self._expect(reports, None)

    def _expect(self, reports, decoded):
        for i, report in enumerate(reports):
            reading = decoded[i] if decoded else self.decoded(report)
            self.model.packet([reading])
            self.rig.expect_from(self)
        self.last = reports[-1]

    def unplug(self):
        self.rig.vhid.unplug(self.instance)
        self.plugged = False
        self.model.remove()
        self.rig.expect_from(self)

    def device_name(self, model_id=None):
        """The name of one of the pad's model devices (by default the
        current one), e.g. "ds4_usb@3#1" after one re-plug."""
        if model_id is None:
            model_id = self.model.next_id - 1
        return f"{self.name}@{self.instance}#{model_id}"


# Usage names for Pad.report.
USAGE_NAMES = {"x": 0x30, "y": 0x31, "z": 0x32, "rx": 0x33, "ry": 0x34,
               "rz": 0x35, "slider": 0x36, "hat": 0x39}


class Rig:
    """One ostrel.exe run with its Dart side, and the expected events."""

    def __init__(self, dart_side, program, vhid, corpus, foreground_exe):
        self.dart_side = dart_side
        self.program = program
        self.vhid = vhid
        self.corpus = corpus
        self.foreground_exe = foreground_exe
        self.expected = []  # events with model device names as deviceId
        self._seen = {}  # model device name -> model events taken so far
        self.ids = {}  # model device name -> the host's device id
        self.listening = False
        self.pads = []

    # ---- the stream ---------------------------------------------------------

    def listen(self):
        assert self.dart_side.call(MANUAL_CONTROLS, "listen") == b"\x00\x00"
        self.listening = True
        self._set_model_listening(True)

    def cancel(self):
        assert self.dart_side.call(MANUAL_CONTROLS, "cancel") == b"\x00\x00"
        self.listening = False
        self._set_model_listening(False)

    def _set_model_listening(self, listening):
        for pad in self.pads:
            if listening:
                pad.model.listen()
            else:
                pad.model.cancel()

    def pad(self, name, instance):
        pad = Pad(self, name, instance)
        if not self.listening:
            pad.model.cancel()
        self.pads.append(pad)
        return pad

    def ensure_foreground(self):
        """Raw input reaches the host only while its window owns the
        foreground."""
        run = subprocess.run(
            ["wine", self.foreground_exe, "Ostrel", str(int(TIMEOUT * 1000))],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
            timeout=TIMEOUT + 30, check=False)
        assert run.returncode == 0, run.stderr

    # ---- expected and actual events -----------------------------------------

    def expect_from(self, pad):
        events = pad.model.events
        start = self._seen.get(id(pad), 0)
        for event in events[start:]:
            self.expected.append(dict(
                event, deviceId=pad.device_name(event["deviceId"])))
        self._seen[id(pad)] = len(events)

    def events(self):
        """Every event the host sent on the channel, decoded."""
        out = []
        for _, data, _ in self.dart_side.host_messages(MANUAL_CONTROLS):
            envelope = codec.decode_envelope(data)
            assert isinstance(envelope, codec.Success), envelope
            out.append(envelope.result)
        return out

    def wait_events(self, count):
        self.dart_side.wait_for(
            lambda frames: True if sum(
                1 for kind, fields in frames
                if kind == "M" and fields[0] == MANUAL_CONTROLS.encode())
            >= count else None,
            f"{count} events on {MANUAL_CONTROLS}")
        return self.events()

    def scripted(self, pad, rest):
        """r(buttons, **changes): a report of `pad` that differs from the
        values `rest` by `changes`."""
        def r(buttons=(), **changes):
            return pad.report(dict(rest, **changes), buttons)
        return r

    def check(self):
        """Waits for every expected event, then compares the run's events
        with the expected ones device by device, in order. Events of two
        devices may interleave either way: each device's reports travel on
        their own path to the window."""
        actual = self.wait_events(len(self.expected))
        for event in actual:
            assert_event_shape(event)
        expected_by = _by_device(self.expected)
        actual_by = _by_device(actual)
        unbound = [n for n in expected_by if n not in self.ids]
        free = [i for i in actual_by if i not in self.ids.values()]
        assert len(unbound) == len(free), (
            f"devices {unbound} but new ids {free}", actual[-20:])
        self.ids.update(zip(unbound, free))
        for name, events in expected_by.items():
            got = [dict(e, deviceId=name)
                   for e in actual_by.get(self.ids[name], [])]
            assert got == events, f"events of {name} (id {self.ids[name]})"
        assert len(actual) == len(self.expected)
        return actual

    def named(self, events):
        """`events` with the host's ids replaced by the model's names."""
        names = {i: n for n, i in self.ids.items()}
        return [dict(e, deviceId=names.get(e["deviceId"], e["deviceId"]))
                for e in events]


def _by_device(events):
    out = {}
    for event in events:
        out.setdefault(event["deviceId"], []).append(event)
    return out


def assert_event_shape(event):
    """Keys in the order the map encodes them, 32-bit integers, a double
    value; anything else is a fault of its own."""
    assert isinstance(event, dict), event
    keys = list(event)
    assert keys == sorted(keys), event
    if event.get("method") == "onAxisEvent":
        assert keys == ["axisId", "deviceId", "method", "value"], event
        assert isinstance(event["value"], float), event
        ints = ("axisId", "deviceId")
    else:
        assert keys == ["action", "deviceId", "keyCode", "method"], event
        assert event["method"] == "onButtonEvent", event
        assert event["action"] in ("down", "up"), event
        ints = ("deviceId", "keyCode")
    for key in ints:
        assert isinstance(event[key], codec.Int32), (key, event)


def start_program(dart_side, ostrel_exe):
    program = WineProgram(ostrel_exe,
                          env={"OSTREL_DART_SIDE_PORT": str(dart_side.port)})
    dart_side.accept(alive=program.alive)
    dart_side.wait_observation("window_shown", ["Ostrel"])
    dart_side.wait_handler(MANUAL_CONTROLS)
    return program


def add_program_arguments(parser):
    """The options of a script that drives ostrel.exe through the rig."""
    parser.add_argument("--ostrel-exe", required=True)
    parser.add_argument("--vhid", required=True)
    parser.add_argument("--foreground", required=True)
    parser.add_argument("--corpus", required=True)


@contextlib.contextmanager
def running_rig(args, dart_side):
    """ostrel.exe in a prefix without our devices, listened to on the
    manual-controls channel, its window in the foreground. Closes the window
    as a user would when the block ends, and leaves no device behind."""
    with VhidSession(args.vhid) as vhid:
        vhid.cleanup()
        program = start_program(dart_side, args.ostrel_exe)
        try:
            rig = Rig(dart_side, program, vhid, args.corpus, args.foreground)
            rig.listen()
            rig.ensure_foreground()
            yield rig
            dart_side.post_to_top_level(WM_CLOSE)
            program.wait()
        finally:
            program.stop()
            dart_side.close()
            vhid.cleanup()


# The DualShock 4 at rest, and its left stick at either side: every report
# that swings between the two gives exactly one axis event.
DS4_REST = {"x": 0x80, "y": 0x80, "z": 0x80, "rz": 0x80, "hat": 8}


def plug_swinging_pad(rig, instance):
    """Plugs a DualShock 4 and sets its baseline; returns the pad and the
    reports of its stick at the two sides."""
    pad = rig.pad("ds4_usb", instance)
    pad.plug()
    sides = [pad.report(dict(DS4_REST, x=0x10)),
             pad.report(dict(DS4_REST, x=0xF0))]
    pad.feed(pad.report(DS4_REST), sides[1])
    return pad, sides
