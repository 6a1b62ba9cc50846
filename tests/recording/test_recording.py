"""ostrel_record.exe under Wine with virtual controllers, the app not
running and the recorder in the background (it has no window of its own to
be in front); then ostrel_replay.exe --recording and the plot script on what
it wrote.

Expected events come from the reference model of the decoding rules, fed
with what Wine's parser reads from each corpus report (as in the end-to-end
tests), never from the recorder's own output.
"""

import contextlib
import importlib.util
import json
import os
import re
import struct
import subprocess
import time
import typing
import zlib

import pytest

import hid_layout
import reference_model as model
from controller_rig import DEVICES, Rig
from recorder_process import (RecorderUnderTerminal, events_of,
                              recorded_lines, wait_recorded)

RUN_TIMEOUT_S = 120
RIG = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(
    __file__))), "e2e")


# ---------------------------------------------------------------- helpers

class RecordingRig(Rig):
    """The model side of the end-to-end rig, with no app: the recorder's
    handler is the one that listens."""

    def __init__(self, vhid, corpus):
        super().__init__(None, None, vhid, corpus, None)
        self.listening = True


def corpus_reports(corpus, name):
    path = os.path.join(corpus, "reports", name)
    reports = [bytes(r) for r in model.parse_hex_lines(path + ".txt")]
    decoded = model.parse_decode(path + ".wine_decode.txt")
    assert len(reports) == len(decoded)
    return reports, decoded


def feed_chunk(pad, reports, decoded, at, chunk=40):
    if at < len(reports):
        pad.feed(*reports[at:at + chunk], decoded=decoded[at:at + chunk])


def plug_and_wait_recorded(pad, path, report, decoded=None, product=None):
    """Plugs the pad (named `product`, or vhid's default name) and feeds
    `report` until the recording describes the pad; returns the interface
    path that vhid gave it. Wine announces a device a moment before it can
    describe it, and the recorder leaves out packets of a device it cannot
    describe yet; so the report fed meanwhile must be one whose repeats
    change nothing."""
    key = DEVICES[pad.name]

    def described(lines):
        return sum(1 for line in lines if line.get("type") == "device" and
                   (line["vendorId"], line["productId"]) == key)

    before = described(recorded_lines(path))
    interface_path = pad.plug(product=product)
    deadline = time.monotonic() + 60
    while True:
        pad.feed(report, decoded=None if decoded is None else [decoded])
        try:
            wait_recorded(path, lambda lines: described(lines) > before,
                          f"a device record of {pad.name}", timeout=0.5)
            return interface_path
        except AssertionError:
            if time.monotonic() > deadline:
                raise


def products_by_pad(lines):
    """(vendor id, product id) -> the product strings recorded for it, in
    order; a product record that does not follow its device's device record
    (the device connected, not removed yet) fails."""
    connected = {}  # recording device number -> (vendor id, product id)
    out = {}
    for line in lines:
        kind = line.get("type")
        if kind == "device":
            connected[line["device"]] = (line["vendorId"], line["productId"])
        elif kind == "removal":
            del connected[line["device"]]
        elif kind == "product":
            assert line["device"] in connected, line
            out.setdefault(connected[line["device"]], []).append(
                line["product"])
    return out


def strings_in(value):
    """Every string in a decoded JSON value, keys included."""
    if isinstance(value, str):
        return [value]
    if isinstance(value, dict):
        return [s for k, v in value.items() for s in [k] + strings_in(v)]
    if isinstance(value, list):
        return [s for item in value for s in strings_in(item)]
    return []


def recorded_by_pad(lines):
    """Recorded events per (vendor id, product id) in order, without the
    handler's device id; checks that each recorded device kept one handler
    id and that no two devices shared one."""
    ids = {}  # handler id -> recording device number
    devices = {}  # recording device number -> (vendor, product)
    cause = None
    out = {}
    for line in lines:
        kind = line.get("type")
        if kind == "device":
            devices[line["device"]] = (line["vendorId"], line["productId"])
        elif kind in ("packet", "removal"):
            cause = line["device"]
        elif kind == "event":
            event = dict(line["event"])
            handler_id = event.pop("deviceId")
            assert ids.setdefault(handler_id, cause) == cause, line
            out.setdefault(devices[cause], []).append(event)
    return out


def expected_by_pad(rig):
    out = {}
    for event in rig.expected:
        name = event["deviceId"].split("@")[0]
        event = {k: v for k, v in event.items() if k != "deviceId"}
        out.setdefault(DEVICES[name], []).append(event)
    return out


def run_replay(tools, *args):
    done = subprocess.run(["wine", tools.replay_exe, *args],
                          capture_output=True, timeout=RUN_TIMEOUT_S,
                          check=False)
    return (done.returncode, done.stdout.decode("utf-8", "replace"),
            done.stderr.decode("utf-8", "replace"))


def windows(path):
    return "Z:" + str(path).replace("/", "\\")


def write_lines(path, lines, tail=""):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        for line in lines:
            f.write(line + "\n")
        f.write(tail)


def text_lines(path):
    with open(path, encoding="utf-8") as f:
        return f.read().split("\n")[:-1]


def last_line(text):
    return text.strip().splitlines()[-1]


def png_size_and_colours(path):
    """Width, height and the number of distinct pixel values of an 8-bit
    RGB or RGBA PNG, read with the standard library only."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at = 8
    idat = b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), (depth, colour)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels + 1
    colours = set()
    previous = bytearray(stride - 1)
    for row in range(height):
        line = bytearray(raw[row * stride + 1:(row + 1) * stride])
        kind = raw[row * stride]
        for i in range(len(line)):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (
                    up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 0xFF
        if row % 8 == 0:
            for i in range(0, len(line), channels * 4):
                colours.add(bytes(line[i:i + 3]))
        previous = line
    return width, height, len(colours)


# ------------------------------------------------ the two-pad recording

@contextlib.contextmanager
def background_recorder(tools, path, *args):
    """The recorder under a terminal, ready once it has registered; ended
    by whatever the test does, or killed when the test fails."""
    recorder = RecorderUnderTerminal(tools.record_exe, path, *args)
    try:
        recorder.wait_output("Ctrl+C stops")
        yield recorder
    finally:
        recorder.kill()



# The product strings the pads are plugged with, in plugging order. The
# joystick's is empty: it must stay unnamed, and its query, the first to
# start, is long done once the others have answered. The DualShock 3's goes
# beyond ASCII. Wine's hidclass answers for Xbox pads, the DualShock 4 and
# the DualSense with names of its own, whatever the device holds; the Xbox
# pad is plugged with the name Wine gives it.
PAD_NAMES = {"logitech_wingman_force3d": "",
             "ds3_usb": "Manette PLAYSTATION(R)3 \u00e9\u00df",
             "xbox_one_s_bt": "Controller (Xbox One For Windows)"}
NAMED = {DEVICES[name]: product for name, product in PAD_NAMES.items()
         if product}
# A joystick without report IDs; the hat's 8 is its null state.
WINGMAN_REST = {"x": 0x80, "y": 0x80, "rz": 0x80, "hat": 8, "slider": 0}


class RecordedPads(typing.NamedTuple):
    path: object
    rig: object
    # The interface path vhid gave each pad, in plugging order.
    interface_paths: list
    # Requests for its product string that each pad's driver answered.
    product_requests: dict


def product_requests(vhid, instance):
    found = re.search(rf"served instance={instance} .*?product_requests=(\d+)",
                      vhid.list())
    assert found, f"vhid does not serve instance {instance}"
    return int(found.group(1))


@pytest.fixture(scope="module")
def recorded_pads(tools, vhid, tmp_path_factory):
    """A joystick at rest, then the corpus DualShock 3 capture and the
    Xbox One S capture played into two more virtual pads, chunk by chunk in
    turn, while the recorder runs in the background; stopped with Ctrl+C
    once every expected event and the named pads' product strings are in
    the file."""
    path = tmp_path_factory.mktemp("pads") / "pads.jsonl"
    rig = RecordingRig(vhid, tools.corpus)
    with background_recorder(tools, path) as recorder:
        joystick = rig.pad("logitech_wingman_force3d", 9300)
        ds3 = rig.pad("ds3_usb", 9301)
        xbox = rig.pad("xbox_one_s_bt", 9302)
        ds3_reports, ds3_decoded = corpus_reports(tools.corpus, "ds3_usb")
        xbox_reports, xbox_decoded = corpus_reports(tools.corpus,
                                                    "xbox_one_s_bt")
        interface_paths = [
            plug_and_wait_recorded(pad, path, report, decoded,
                                   product=PAD_NAMES[pad.name])
            for pad, report, decoded in (
                (joystick, joystick.report(WINGMAN_REST), None),
                (ds3, ds3_reports[0], ds3_decoded[0]),
                (xbox, xbox_reports[0], xbox_decoded[0]))]
        for at in range(0, max(len(ds3_reports), len(xbox_reports)), 40):
            feed_chunk(ds3, ds3_reports, ds3_decoded, at)
            feed_chunk(xbox, xbox_reports, xbox_decoded, at)
        wait_recorded(path,
                      lambda lines: len(events_of(lines)) >= len(rig.expected)
                      and set(NAMED) <= set(products_by_pad(lines)),
                      f"{len(rig.expected)} events and {len(NAMED)} product "
                      "strings")
        recorder.stop()
        asked = {pad.name: product_requests(vhid, pad.instance)
                 for pad in (joystick, ds3, xbox)}
        for pad in (joystick, ds3, xbox):
            vhid.unplug(pad.instance)
    return RecordedPads(path, rig, interface_paths, asked)


def test_recorded_events_are_the_golden_ones(recorded_pads):
    path, rig = recorded_pads.path, recorded_pads.rig
    lines = recorded_lines(path)
    header = lines[0]
    assert header["format"] == "ostrel-controller-recording"
    assert header["version"] == 1
    assert header["os"].startswith("Windows ")
    assert header["wine"]  # this runs under Wine
    devices = [line for line in lines if line.get("type") == "device"]
    assert sorted((d["vendorId"], d["productId"]) for d in devices) == sorted(
        DEVICES[name] for name in PAD_NAMES)
    for device in devices:
        assert device["usagePage"] == 1 and device["usage"] in (4, 5)
        assert device["caps"]["NumberInputValueCaps"] == len(
            device["valueCaps"])
        # Nothing that names the user's machine beyond the header.
        assert not any("path" in key.lower() for key in device)
    packets = [line for line in lines if line.get("type") == "packet"]
    assert [p["us"] for p in packets] == sorted(p["us"] for p in packets)
    assert recorded_by_pad(lines) == expected_by_pad(rig)
    assert len(events_of(lines)) == len(rig.expected)


def test_each_pad_is_named_after_its_device_record(recorded_pads):
    path, interface_paths = recorded_pads.path, recorded_pads.interface_paths
    lines = recorded_lines(path)
    assert products_by_pad(lines) == {
        key: [name] for key, name in NAMED.items()}
    # The path that opened each pad for its name names the user's machine;
    # compared without its "\\?\" prefix, in any case.
    written = [text.lower() for text in strings_in(lines)]
    for interface_path in interface_paths:
        device_part = interface_path.lower().split("\\")[-1]
        assert device_part.startswith("hid#"), interface_path
        assert not any(device_part in text for text in written)
    # Each pad's string is asked for once, by the recorder: the handler it
    # runs is given no device paths, so it asks for none. (Wine's hidclass
    # answers the Xbox pad's itself.)
    asked = recorded_pads.product_requests
    assert (asked["logitech_wingman_force3d"], asked["ds3_usb"]) == (1, 1), \
        asked


def test_replay_checks_the_recording(tools, recorded_pads):
    path = recorded_pads.path
    status, out, err = run_replay(tools, "--recording", windows(path), "--check")
    assert status == 0, err
    printed = [json.loads(line) for line in out.splitlines()]
    assert printed == events_of(recorded_lines(path))


def test_plot_draws_every_pad(tools, recorded_pads, tmp_path):
    path = recorded_pads.path
    module_source = importlib.util.spec_from_file_location("plot_recording",
                                                           tools.plot)
    plot_script = importlib.util.module_from_spec(module_source)
    module_source.loader.exec_module(plot_script)
    # Each pad's title leads with its product string, or its recording
    # number when it has none, beside its ids.
    devices = plot_script.read(str(path))
    titles = [device.title() for device in devices]
    assert len(titles) == len(PAD_NAMES), titles
    # Today's stream announces no layouts: the controls keep the Android
    # names of their key codes, as in recordings made before layouts were.
    assert [device.layout for device in devices] == [None] * len(devices)
    for number, name in enumerate(PAD_NAMES):
        vid, pid = DEVICES[name]
        lead = PAD_NAMES[name] or f"device {number}"
        assert sum(title.startswith(lead + " ") and
                   f"vendor {vid:04x}, product {pid:04x}" in title
                   for title in titles) == 1, (lead, titles)
    png = tmp_path / "pads.png"
    done = subprocess.run(["/usr/bin/python3", tools.plot, str(path),
                           str(png)], capture_output=True, text=True,
                          timeout=RUN_TIMEOUT_S, check=False)
    assert done.returncode == 0, done.stderr
    width, height, colours = png_size_and_colours(png)
    assert width >= 600 and height >= 600, (width, height)
    # A blank or one-colour image has one or two; lines in several colours,
    # bars, text and grid give many more.
    assert colours > 8, colours


def test_cut_recording_replays_its_whole_lines(tools, recorded_pads,
                                               tmp_path):
    path = recorded_pads.path
    lines = text_lines(path)
    # Cut inside an event line halfway through, as a killed recorder would.
    event_lines = [i for i, line in enumerate(lines)
                   if '"type":"event"' in line]
    cut_at = event_lines[len(event_lines) // 2]
    cut = tmp_path / "cut.jsonl"
    write_lines(cut, lines[:cut_at], tail=lines[cut_at][:20])
    status, out, err = run_replay(tools, "--recording", windows(cut), "--check")
    assert status == 0, err
    assert f"line {cut_at + 1} was cut off" in last_line(err)
    kept = events_of([json.loads(line) for line in lines[:cut_at]])
    printed = [json.loads(line) for line in out.splitlines()]
    assert printed[:len(kept)] == kept
    # The packet before the cut still ran to its end, past the cut event.
    assert len(printed) > len(kept)


def test_recording_whose_caps_differ_from_its_blob(tools, recorded_pads,
                                                   tmp_path):
    path = recorded_pads.path
    lines = text_lines(path)
    devices = [i for i, line in enumerate(lines)
               if '"type":"device"' in line]
    second = devices[1]
    record = json.loads(lines[second])
    record["valueCaps"][0]["LogicalMax"] += 1
    changed = tmp_path / "changed_caps.jsonl"
    write_lines(changed, lines[:second] + [json.dumps(record)] +
                lines[second + 1:])
    status, out, err = run_replay(tools, "--recording", windows(changed))
    assert status == 2, err
    reason = last_line(err)
    assert f"line {second + 1}:" in reason, reason
    assert "valueCaps 0 LogicalMax" in reason, reason
    # What came before the bad record was printed and stands.
    before = events_of([json.loads(line) for line in lines[:second]])
    assert [json.loads(line) for line in out.splitlines()] == before


@pytest.mark.parametrize("change, status, reason", [
    # The first event's value, off by the smallest step a double has.
    ("event", 1, "expected"),
    ("version", 2, "unknown version 2"),
    ("stream", 2, 'unknown stream "sideways"'),
    ("format", 2, "not a controller recording"),
    ("malformed", 2, "malformed line"),
    ("unknown_device", 2, "a packet of unknown device 7"),
])
def test_replay_refuses_or_reports(tools, recorded_pads, tmp_path, change,
                                   status, reason):
    path = recorded_pads.path
    lines = text_lines(path)
    at = 0
    if change == "event":
        at = next(i for i, line in enumerate(lines)
                  if '"method":"onAxisEvent"' in line)
        record = json.loads(lines[at])
        value = record["event"]["value"]
        record["event"]["value"] = value + (abs(value) or 1) * 2 ** -52
        lines[at] = json.dumps(record)
    elif change == "version":
        lines[0] = lines[0].replace('"version":1', '"version":2')
    elif change == "format":
        lines[0] = lines[0].replace("ostrel-controller-recording", "other")
    elif change == "stream":
        lines[0] = lines[0].replace('"stream":"base"', '"stream":"sideways"')
    elif change == "malformed":
        at = len(lines) // 2
        lines[at] = lines[at][:-1]
    elif change == "unknown_device":
        at = next(i for i, line in enumerate(lines)
                  if '"type":"packet"' in line)
        record = json.loads(lines[at])
        record["device"] = 7
        lines[at] = json.dumps(record)
    changed = tmp_path / "changed.jsonl"
    write_lines(changed, lines)
    got, _, err = run_replay(tools, "--recording", windows(changed), "--check")
    assert got == status, err
    assert reason in last_line(err), err
    assert f"line {at + 1}:" in last_line(err), err


def test_recording_without_a_stream_is_of_todays(tools, recorded_pads,
                                                 tmp_path):
    """Recordings made before the extended stream existed name none."""
    lines = text_lines(recorded_pads.path)
    assert '"stream":"base"' in lines[0]
    old = tmp_path / "old.jsonl"
    write_lines(old, [lines[0].replace(',"stream":"base"', "")] + lines[1:])
    status, out, err = run_replay(tools, "--recording", windows(old),
                                  "--check")
    assert status == 0, err
    assert [json.loads(line) for line in out.splitlines()] == events_of(
        recorded_lines(recorded_pads.path))


# ------------------------------------------- a recording of the extended
# stream: a DualShock 3 (face buttons 13 to 16) and the hand-made throttle
# quadrant of the end-to-end tests (a test fixture: the corpus has no
# throttle), whose rudder, two sliders and Simulation throttle are extended
# axes and whose buttons go up to 24. The expected events follow from the
# rules by hand, as in tests/e2e/test_e2e_extended.py.

GD = 0x01
THROTTLE = (os.path.join(RIG, "fixtures", "throttle_rudder.hex"), 0x1209,
            0x0001)
# Rudder in the middle, sliders and throttle at 0, no button.
THROTTLE_REST = bytes([128, 0, 0, 0, 0, 0, 0])
DS3_REST = {(GD, 0x30): 0x80, (GD, 0x31): 0x80, (GD, 0x32): 0x80,
            (GD, 0x35): 0x80}


def plug_described(vhid, path, descriptor, vid, pid, instance, rest,
                   xinput_interface=None):
    """Plugs a controller from `descriptor` (with xinput_interface, as an
    Xbox pad's XInput collection) and feeds it `rest` until the recording
    describes it (see plug_and_wait_recorded)."""
    def described(lines):
        return any(line.get("type") == "device" and
                   (line["vendorId"], line["productId"]) == (vid, pid)
                   for line in lines)
    vhid.plug(descriptor, vid, pid, instance,
              xinput_interface=xinput_interface)
    deadline = time.monotonic() + 60
    while True:
        vhid.feed(instance, rest)
        try:
            return wait_recorded(path, described, f"a device record of "
                                 f"{vid:04x}:{pid:04x}", timeout=0.5)
        except AssertionError:
            if time.monotonic() > deadline:
                raise


def axis(axis_id, value):
    return {"axisId": axis_id, "method": "onAxisEvent",
            "value": pytest.approx(value)}


def key(code, action, button=None):
    event = {"action": action, "keyCode": code, "method": "onButtonEvent"}
    if button is not None:
        event["button"] = button
    return event


@pytest.fixture(scope="module")
def extended_recording(tools, vhid, tmp_path_factory):
    path = tmp_path_factory.mktemp("extended") / "extended.jsonl"
    ds3_descriptor = os.path.join(tools.corpus, "descriptors", "ds3_usb.hex")
    ds3_layout = hid_layout.parse_descriptor(
        hid_layout.read_descriptor_file(ds3_descriptor))

    def ds3(buttons=()):
        return hid_layout.encode(ds3_layout[min(ds3_layout)], DS3_REST,
                                 buttons)
    ds3_ids = DEVICES["ds3_usb"]
    throttle_path, *throttle_ids = THROTTLE
    expected = {
        # The second slider (32) moves; then the rudder to its left end,
        # the throttle (33: a Slider has 19 already) to its top and
        # button 24.
        tuple(throttle_ids): [axis(32, 0.2), axis(20, -1.0), axis(33, 1.0),
                              key(-1, "down", 24)],
        ds3_ids: [key(200, "down", 13), key(201, "down", 14),
                  key(202, "down", 15), key(203, "down", 16),
                  key(96, "down", 1), key(-1, "down", 17),
                  key(-1, "down", 18),
                  key(200, "up", 13), key(201, "up", 14),
                  key(202, "up", 15), key(203, "up", 16)]}
    with background_recorder(tools, path, "--extended") as recorder:
        plug_described(vhid, path, throttle_path, *throttle_ids, "9310",
                       THROTTLE_REST)
        plug_described(vhid, path, ds3_descriptor, *ds3_ids, "9311", ds3())
        vhid.feed("9310", bytes([128, 0, 51, 0, 0, 0, 0]),
                  bytes([0, 0, 51, 255, 0, 0, 0x80]))
        vhid.feed("9311", ds3([13, 14, 15, 16]), ds3([1, 17, 18]))
        total = sum(len(events) for events in expected.values())
        wait_recorded(path, lambda lines: len(events_of(lines)) >= total,
                      f"{total} events")
        recorder.stop()
        for instance in ("9310", "9311"):
            vhid.unplug(instance)
    return path, expected


def test_extended_recording_holds_the_extended_events(extended_recording):
    path, expected = extended_recording
    lines = recorded_lines(path)
    assert lines[0]["stream"] == "extended"
    assert recorded_by_pad(lines) == expected
    # The extended devices channel gave the DualShock 3 its built-in layout,
    # and the throttle, which no mapping knows, none.
    layouts = {(line["vendorId"], line["productId"]): line.get("layout")
               for line in lines if line.get("type") == "device"}
    assert layouts[THROTTLE[1:]] is None
    ds3_layout = layouts[DEVICES["ds3_usb"]]
    assert (ds3_layout["name"], ds3_layout["source"]) == ("PS3 Controller",
                                                          "builtin")
    # Sony's numbering: button 5 is the D-pad's up, 15 the cross (bottom).
    assert ds3_layout["dpadUp"]["button"] == 5
    assert ds3_layout["a"]["button"] == 15


def test_extended_recording_replays_in_its_stream(tools, extended_recording):
    path, _ = extended_recording
    status, out, err = run_replay(tools, "--recording", windows(path),
                                  "--check")
    assert status == 0, err
    assert [json.loads(line) for line in out.splitlines()] == events_of(
        recorded_lines(path))


def test_check_against_the_other_stream_is_refused(tools, recorded_pads,
                                                   extended_recording):
    for path, own, other in ((extended_recording[0], "extended", "base"),
                             (recorded_pads.path, "base", "extended")):
        status, out, err = run_replay(tools, "--recording", windows(path),
                                      "--check", "--stream", other)
        assert status == 2, err
        assert out == ""
        assert (f"line 1: the recording holds events of the {own} stream; "
                f"a check compares them with the {own} stream's only, not "
                f"with the {other} stream's") in last_line(err), err


def test_extended_recording_plays_in_todays_stream_when_asked(
        tools, extended_recording):
    """Today's stream has none of the throttle's axes or buttons past 12,
    and of the DualShock 3's only button 1, without its number."""
    path, _ = extended_recording
    status, out, err = run_replay(tools, "--recording", windows(path),
                                  "--stream", "base")
    assert status == 0, err
    printed = [json.loads(line) for line in out.splitlines()]
    ds3_id = next(e["deviceId"] for e in events_of(recorded_lines(path))
                  if e.get("button") == 13)
    assert printed == [{"action": "down", "deviceId": ds3_id, "keyCode": 96,
                        "method": "onButtonEvent"}]


def test_plot_labels_the_extended_axes_and_buttons(tools, extended_recording,
                                                   tmp_path):
    path, _ = extended_recording
    module_source = importlib.util.spec_from_file_location("plot_recording",
                                                           tools.plot)
    plot_script = importlib.util.module_from_spec(module_source)
    module_source.loader.exec_module(plot_script)
    devices = {(d.vendor, d.product_id): d
               for d in plot_script.read(str(path))}
    throttle = devices[THROTTLE[1:]]
    ds3 = devices[DEVICES["ds3_usb"]]
    assert throttle.title().endswith(", extended stream)"), throttle.title()
    assert 'layout "PS3 Controller" (builtin), extended stream)' in (
        ds3.title()), ds3.title()
    assert [plot_script.axis_label(a, throttle.layout)
            for a in sorted(throttle.axes)] == [
        "20: rudder", "32: generic 1", "33: generic 2"]
    assert [plot_script.key_label(k, throttle.layout)
            for k in throttle.held] == ["button 24"]
    # The DualShock 3's controls by its layout (Sony's numbering: 1 select,
    # 13 to 16 triangle, circle, cross, square, 17 PS), not by the Android
    # names of their key codes (button 1's 96 is "A"); button 18, which the
    # layout lacks, by its number. Buttons 17 and 18 both have key code -1:
    # their numbers keep them apart.
    assert sorted(plot_script.key_label(k, ds3.layout)
                  for k in ds3.held) == sorted([
        "button 1: back (96)", "button 13: y (200)", "button 14: b (201)",
        "button 15: a (202)", "button 16: x (203)", "button 17: guide",
        "button 18"])
    # The same button of a recording made before layouts were kept: the
    # Android name of its key code, as before.
    assert plot_script.key_label((96, 1)) == "button 1: A (96)"
    assert plot_script.key_label((102, None)) == "L1 (102)"
    png = tmp_path / "extended.png"
    done = subprocess.run(["/usr/bin/python3", tools.plot, str(path),
                           str(png)], capture_output=True, text=True,
                          timeout=RUN_TIMEOUT_S, check=False)
    assert done.returncode == 0, done.stderr
    assert png_size_and_colours(png)[2] > 8


# ------------------------------------------- an Xbox pad's XInput collection
# recorded in the extended stream: its two triggers share one Z axis, and
# come apart from the split, or from XInput while a slot matches the pad.
# Wine's XInput lists no virtual pad, so every call the recorder's handler
# makes finds an empty slot; the recording holds each of them, and the
# replay answers from the recording.

def test_xinput_collection_recording_holds_what_xinput_said(tools, vhid,
                                                            tmp_path):
    path = tmp_path / "xbox.jsonl"
    descriptor = os.path.join(tools.corpus, "descriptors",
                              "xbox_xinput_hid.hex")
    layout = hid_layout.parse_descriptor(
        hid_layout.read_descriptor_file(descriptor))
    rest = {(GD, 0x30): 0x8000, (GD, 0x31): 0x8000, (GD, 0x33): 0x8000,
            (GD, 0x34): 0x8000}

    def xbox(left=0, right=0):
        # Z = 0x8000 + (left - right) * 128, as Windows and Wine write it.
        return hid_layout.encode(
            layout[min(layout)],
            {**rest, (GD, 0x32): 0x8000 + (left - right) * 128}, [])
    ids = DEVICES["xbox_xinput_hid"]
    with background_recorder(tools, path, "--extended") as recorder:
        plug_described(vhid, path, descriptor, *ids, "9312", xbox(),
                       xinput_interface=0)
        # One trigger at a time is right; both alike read as neither.
        vhid.feed("9312", xbox(left=255), xbox(right=51), xbox(90, 90))
        wait_recorded(path, lambda lines: len(events_of(lines)) >= 4,
                      "4 events")
        recorder.stop()
        vhid.unplug("9312")
    lines = recorded_lines(path)
    assert [line.get("xinputCollection") for line in lines
            if line.get("type") == "device"] == [True]
    assert recorded_by_pad(lines) == {ids: [
        axis(17, 1.0), axis(17, 0.0), axis(18, 0.2), axis(18, 0.0)]}
    calls = [call for line in lines if line.get("type") == "packet"
             for call in line.get("xinput", [])]
    assert calls, "no XInput call recorded"
    assert {call["slot"] for call in calls} == {0, 1, 2, 3}
    assert all(call == {"slot": call["slot"], "result": 1167}
               for call in calls), calls
    status, out, err = run_replay(tools, "--recording", windows(path),
                                  "--check")
    assert status == 0, err
    assert [json.loads(line) for line in out.splitlines()] == events_of(lines)
    # Without what XInput said, the replay cannot answer the handler as
    # recorded: the check says so, it does not pass.
    stripped = tmp_path / "stripped.jsonl"
    write_lines(stripped, [json.dumps({k: v for k, v in line.items()
                                       if k != "xinput"})
                           for line in lines])
    status, _, err = run_replay(tools, "--recording", windows(stripped),
                                "--check")
    assert status == 1, err
    assert "the handler asked XInput for slot 0 where the recording holds " \
        "no further call" in last_line(err), err


# ------------------------------------------------------ single recordings

def test_unplug_during_recording(tools, vhid, tmp_path):
    path = tmp_path / "unplug.jsonl"
    rig = RecordingRig(vhid, tools.corpus)
    with background_recorder(tools, path) as recorder:
        pad = rig.pad("ds4_usb", 9303)
        r = rig.scripted(pad, {"x": 0x80, "y": 0x80, "z": 0x80, "rz": 0x80,
                               "rx": 0, "ry": 0, "hat": 8})
        plug_and_wait_recorded(pad, path, r())
        # Unplugged with the stick pushed, B and L1 held and the D-pad up:
        # the removal has keys to release and an axis to bring to rest.
        pad.feed(r(), r(x=0xFF, hat=0, buttons=[2, 5]))
        pad.unplug()
        wait_recorded(path, lambda lines: any(
            line.get("type") == "removal" for line in lines) and len(
            events_of(lines)) >= len(rig.expected), "the removal's events")
        recorder.stop()
    lines = recorded_lines(path)
    kinds = [line.get("type") for line in lines[1:]]
    assert kinds.count("removal") == 1
    removal = kinds.index("removal")
    assert "packet" not in kinds[removal:]
    after = events_of(lines[removal + 2:])
    assert {(e["method"], e.get("keyCode"), e.get("action"))
            for e in after} >= {("onButtonEvent", 97, "up"),
                                ("onButtonEvent", 102, "up"),
                                ("onButtonEvent", 19, "up")}
    assert recorded_by_pad(lines) == expected_by_pad(rig)
    status, _, err = run_replay(tools, "--recording", windows(path),
                                "--check")
    assert status == 0, err


def test_ctrl_c_under_a_terminal_leaves_a_complete_file(tools, vhid,
                                                        tmp_path):
    path = tmp_path / "ctrl_c.jsonl"
    rig = RecordingRig(vhid, tools.corpus)
    with background_recorder(tools, path) as recorder:
        pad = rig.pad("xbox_one_s_bt", 9304)
        reports, decoded = corpus_reports(tools.corpus, "xbox_one_s_bt")
        plug_and_wait_recorded(pad, path, reports[0], decoded[0])
        pad.feed(*reports, decoded=decoded)
        wait_recorded(path, events_of, "an event")
        # Straight on, while the last reports may still be on their way.
        recorder.press_ctrl_c()
        assert recorder.wait() == 0, recorder.output
        vhid.unplug(pad.instance)
    with open(path, "rb") as f:
        text = f.read()
    assert text.endswith(b"\n")
    lines = [json.loads(line) for line in text.decode().split("\n")[:-1]]
    assert lines[0]["format"] == "ostrel-controller-recording"
    assert recorder.showed("ostrel_record: wrote")
    status, _, err = run_replay(tools, "--recording", windows(path),
                                "--check")
    assert status == 0, err


def test_existing_file_is_kept_unless_forced(tools, tmp_path):
    path = tmp_path / "existing.jsonl"
    path.write_text("keep me\n")
    done = subprocess.run(
        ["wine", tools.record_exe, "--out", windows(path), "--seconds", "0.2"],
        capture_output=True, text=True, timeout=RUN_TIMEOUT_S, check=False)
    assert done.returncode == 2, done.stderr
    assert "--force" in done.stderr
    assert path.read_text() == "keep me\n"
    done = subprocess.run(
        ["wine", tools.record_exe, "--out", windows(path), "--seconds", "0.2",
         "--force"],
        capture_output=True, text=True, timeout=RUN_TIMEOUT_S, check=False)
    assert done.returncode == 0, done.stderr
    assert json.loads(path.read_text().split("\n")[0])["version"] == 1
