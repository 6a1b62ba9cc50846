"""ostrel.exe end to end on the extended stream: virtual controllers under
Wine, real raw input and the real HID parser, a Dart side that asks for the
extended stream with {"extended": true} on both channels.

The expected events follow from the rules by hand: the key codes (buttons
13 to 16 as 200 to 203, AC Home as 110, AC Back as 4, -1 above 16), the axis
ids (Slider and Simulation Throttle 19, Rudder 20, Accelerator 22, Brake 23,
a repeated id the next generic axis from 32) and each field's range. The
device ids come from the devices channel's "onDeviceAdded".
"""

import os

import pytest

import hid_layout
import standard_codec as codec
from controller_rig import DEVICES as DEVICE_IDS
from controller_rig import MANUAL_CONTROLS

DEVICES = "com.kestrovan.ostrel/manual_controls_devices"
EXTENDED = {"extended": True}
HERE = os.path.dirname(os.path.abspath(__file__))
# The hand-made throttle quadrant (a test fixture, see the file's comment).
THROTTLE = ("fixtures/throttle_rudder.hex", 0x1209, 0x0001)
# The virtual controller's hand-made pad for Wine's winexinput.sys, as an
# Xbox 360 pad.
XINPUT_PAD = ("../virtual_controller/fixtures/xinput_pad.hex", 0x045E, 0x028E)

GD, SIM, CONSUMER = 0x01, 0x02, 0x0C


class Device:
    """A virtual controller plugged from a descriptor, and its reports."""

    def __init__(self, rig, path, vid, pid, instance, xinput_interface=None,
                 xinput_pad=False):
        self.rig, self.path, self.vid, self.pid = rig, path, vid, pid
        self.instance = instance
        self.xinput_interface = xinput_interface
        self.xinput_pad = xinput_pad
        self.layout = hid_layout.parse_descriptor(
            hid_layout.read_descriptor_file(path))
        self.id = None

    def plug(self):
        return self.rig.vhid.plug(self.path, self.vid, self.pid, self.instance,
                                  xinput_interface=self.xinput_interface,
                                  xinput_pad=self.xinput_pad)

    def unplug(self):
        self.rig.vhid.unplug(self.instance)

    def report(self, values=None, buttons=(), report_id=None):
        if report_id is None:
            report_id = min(self.layout)
        return hid_layout.encode(self.layout[report_id], values, buttons)

    def feed(self, *reports):
        self.rig.vhid.feed(self.instance, *(bytes(r) for r in reports))


def corpus_device(rig, name, instance, xinput_interface=None):
    vid, pid = DEVICE_IDS[name]
    return Device(rig, os.path.join(rig.corpus, "descriptors", name + ".hex"),
                  vid, pid, instance, xinput_interface)


def throttle_device(rig, instance):
    path, vid, pid = THROTTLE
    return Device(rig, os.path.join(HERE, path), vid, pid, instance)


def xinput_pad_device(rig, instance):
    """A pad that Wine's XInput lists: raw input sees winexinput's &IG_
    collection, reports are fed in the fixture's own layout."""
    path, vid, pid = XINPUT_PAD
    return Device(rig, os.path.join(HERE, path), vid, pid, instance,
                  xinput_pad=True)


def events_on(rig, channel):
    out = []
    for _, data, _ in rig.dart_side.host_messages(channel):
        envelope = codec.decode_envelope(data)
        assert isinstance(envelope, codec.Success), envelope
        out.append(envelope.result)
    return out


def wait_until(rig, channel, predicate, what):
    return rig.dart_side.wait_for(
        lambda frames: predicate(events_on(rig, channel)), what)


def listen_extended(rig):
    for channel in (MANUAL_CONTROLS, DEVICES):
        assert rig.dart_side.call(channel, "listen", EXTENDED) == b"\x00\x00"


def plugged(device, first_report):
    """Plugs the device, sends its first report (which discovers it and
    sets its baseline) and returns its "onDeviceAdded"; its id is then
    known."""
    rig = device.rig
    seen = len(events_on(rig, DEVICES))
    device.plug()
    device.feed(first_report)

    def added(events):
        for event in events[seen:]:
            if (event["method"] == "onDeviceAdded"
                    and event["vendorId"] == device.vid
                    and event["productId"] == device.pid):
                return event
        return None
    event = wait_until(rig, DEVICES, added, f"{device.path} announced")
    device.id = event["deviceId"]
    return event


def input_of(rig, device, start, count):
    """The device's first `count` input events from index `start` on."""
    def enough(events):
        mine = [e for e in events[start:] if e["deviceId"] == device.id]
        return mine if len(mine) >= count else None
    mine = wait_until(rig, MANUAL_CONTROLS, enough,
                      f"{count} events of device {device.id}")
    return [dict(e) for e in mine]


def axis(device, axis_id, value):
    return {"axisId": axis_id, "deviceId": device.id,
            "method": "onAxisEvent", "value": pytest.approx(value)}


def key(device, code, action, button=None):
    event = {"action": action, "deviceId": device.id, "keyCode": code,
             "method": "onButtonEvent"}
    if button is not None:
        event["button"] = button
    return event


def assert_events(got, expected):
    assert [sorted(e) for e in got] == [sorted(e) for e in expected], got
    assert got == expected


@pytest.fixture
def extended(rig):
    listen_extended(rig)
    yield rig
    # Today's stream again for whatever runs next.
    assert rig.dart_side.call(MANUAL_CONTROLS, "listen") == b"\x00\x00"
    assert rig.dart_side.call(DEVICES, "listen") == b"\x00\x00"


# DualShock 3: sticks in the middle, the rest 0.
DS3_REST = {(GD, 0x30): 0x80, (GD, 0x31): 0x80, (GD, 0x32): 0x80,
            (GD, 0x35): 0x80}
# The throttle's bytes: rudder, slider, second slider, Simulation throttle,
# then three bytes of buttons (hid_layout cannot tell the sliders apart).
THROTTLE_REST = bytes([128, 0, 0, 0, 0, 0, 0])


def test_ds3_face_buttons_are_200_to_203_with_their_number(extended):
    rig = extended
    pad = corpus_device(rig, "ds3_usb", "301")
    plugged(pad, pad.report(DS3_REST))
    try:
        start = len(events_on(rig, MANUAL_CONTROLS))
        pad.feed(pad.report(DS3_REST, buttons=[13, 14, 15, 16]),
                 pad.report(DS3_REST, buttons=[1, 17]))
        assert_events(input_of(rig, pad, start, 10), [
            key(pad, 200, "down", 13), key(pad, 201, "down", 14),
            key(pad, 202, "down", 15), key(pad, 203, "down", 16),
            key(pad, 96, "down", 1), key(pad, -1, "down", 17),
            key(pad, 200, "up", 13), key(pad, 201, "up", 14),
            key(pad, 202, "up", 15), key(pad, 203, "up", 16)])
    finally:
        pad.unplug()


def test_joystick_slider_is_the_throttle_axis(extended):
    rig = extended
    stick = corpus_device(rig, "logitech_wingman_force3d", "302")
    rest = {(GD, 0x30): 0x80, (GD, 0x31): 0x80, (GD, 0x35): 0x80,
            (GD, 0x39): 8}
    added = plugged(stick, stick.report(rest))
    try:
        assert added["extendedAxes"] == [19]
        start = len(events_on(rig, MANUAL_CONTROLS))
        stick.feed(stick.report({**rest, (GD, 0x36): 0xCC}))
        # Not centred: 0..255 read from the minimum.
        assert_events(input_of(rig, stick, start, 1),
                      [axis(stick, 19, 0xCC / 255)])
    finally:
        stick.unplug()


def test_xbox_triggers_are_gas_and_brake_and_guide_is_mode(extended):
    rig = extended
    pad = corpus_device(rig, "xbox_one_s_bt", "307")
    # Report 1: sticks in the middle, the hat at rest (0), triggers and
    # AC Back as given; report 2 holds AC Home alone.
    rest = {(GD, 0x30): 0x8000, (GD, 0x31): 0x8000, (GD, 0x32): 0x8000,
            (GD, 0x35): 0x8000}

    def main(brake=0, accelerator=0, back=0, buttons=()):
        return pad.report({**rest, (SIM, 0xC5): brake,
                           (SIM, 0xC4): accelerator,
                           (CONSUMER, 0x224): back}, buttons, report_id=1)

    def guide(home):
        return pad.report({(CONSUMER, 0x223): home}, report_id=2)
    added = plugged(pad, main())
    try:
        assert added["extendedAxes"] == [23, 22]
        assert added["buttons"] == 15
        start = len(events_on(rig, MANUAL_CONTROLS))
        pad.feed(main(accelerator=1023), main(brake=1023, accelerator=1023),
                 guide(1), main(brake=1023, accelerator=1023, back=1),
                 guide(0))
        assert_events(input_of(rig, pad, start, 5), [
            axis(pad, 22, 1.0), axis(pad, 23, 1.0),
            key(pad, 110, "down", 0x000C0223),
            key(pad, 4, "down", 0x000C0224),
            key(pad, 110, "up", 0x000C0223)])
    finally:
        pad.unplug()


def test_hand_made_throttle_second_slider_is_generic_axis_1(extended):
    rig = extended
    throttle = throttle_device(rig, "303")
    added = plugged(throttle, THROTTLE_REST)
    try:
        assert added["extendedAxes"] == [20, 19, 32, 33]
        start = len(events_on(rig, MANUAL_CONTROLS))
        throttle.feed(bytes([128, 0, 51, 0, 0, 0, 0]),
                      bytes([0, 0, 51, 255, 0, 0, 0x80]))
        assert_events(input_of(rig, throttle, start, 4), [
            axis(throttle, 32, 0.2), axis(throttle, 20, -1.0),
            axis(throttle, 33, 1.0), key(throttle, -1, "down", 24)])
    finally:
        throttle.unplug()


def test_new_listener_gets_the_held_state_first(extended):
    """A Dart hot restart listens again: before the reply it hears what is
    held, in id order, also what the pad held in its first report, which
    was never sent as a change."""
    rig = extended
    throttle = throttle_device(rig, "304")
    pad = corpus_device(rig, "ds3_usb", "305")
    plugged(throttle, THROTTLE_REST)
    plugged(pad, pad.report(DS3_REST, buttons=[13]))
    try:
        start = len(events_on(rig, MANUAL_CONTROLS))
        throttle.feed(bytes([128, 0, 204, 0, 0x02, 0, 0]))
        assert_events(input_of(rig, throttle, start, 2), [
            axis(throttle, 32, 0.8), key(throttle, 97, "down", 2)])

        start = len(events_on(rig, MANUAL_CONTROLS))
        assert rig.dart_side.call(MANUAL_CONTROLS, "listen",
                                  EXTENDED) == b"\x00\x00"
        held = {throttle.id: [key(throttle, 97, "down", 2),
                              axis(throttle, 32, 0.8)],
                pad.id: [key(pad, 200, "down", 13)]}
        first, second = sorted(held)
        # Sent before the reply to "listen": here already.
        got = [dict(e) for e in events_on(rig, MANUAL_CONTROLS)[start:]]
        assert_events(got, held[first] + held[second])
    finally:
        throttle.unplug()
        pad.unplug()


def xbox_collection_reports(pad):
    """Reports of the XInput collection with the triggers given 0..255, as
    Windows and Wine write them: Z = 0x8000 + (left - right) * 128."""
    rest = {(GD, 0x30): 0x8000, (GD, 0x31): 0x8000, (GD, 0x33): 0x8000,
            (GD, 0x34): 0x8000}

    def report(left=0, right=0):
        return pad.report({**rest, (GD, 0x32): 0x8000 + (left - right) * 128})
    return report


def test_xinput_collection_triggers_arrive_apart(extended):
    rig = extended
    pad = corpus_device(rig, "xbox_xinput_hid", "308", xinput_interface=0)
    report = xbox_collection_reports(pad)
    plugged(pad, report())
    try:
        start = len(events_on(rig, MANUAL_CONTROLS))
        # One trigger at a time is right; both alike read as neither,
        # since no XInput slot holds this pad.
        pad.feed(report(left=255), report(right=51), report(90, 90))
        assert_events(input_of(rig, pad, start, 4), [
            axis(pad, 17, 1.0), axis(pad, 17, 0.0), axis(pad, 18, 0.2),
            axis(pad, 18, 0.0)])
    finally:
        pad.unplug()


def test_xinput_collection_keeps_the_merged_axis_in_todays_stream(rig):
    pad = corpus_device(rig, "xbox_xinput_hid", "309", xinput_interface=0)
    report = xbox_collection_reports(pad)
    assert rig.dart_side.call(DEVICES, "listen") == b"\x00\x00"
    plugged(pad, report())
    try:
        start = len(events_on(rig, MANUAL_CONTROLS))
        pad.feed(report(left=255))
        # Z read around its midpoint, as before.
        assert_events(input_of(rig, pad, start, 1),
                      [axis(pad, 17, (0x8000 + 255 * 128 - 32767.5) /
                            32767.5)])
    finally:
        pad.unplug()


def xinput_pad_reports(pad):
    """Reports of the pad below winexinput, sticks centred and the triggers
    given 0..255 on their own axes; winexinput merges them for raw input."""
    rest = {(GD, 0x30): 0x8000, (GD, 0x31): 0x8000, (GD, 0x33): 0x8000,
            (GD, 0x34): 0x8000}

    def report(left=0, right=0):
        return pad.report({**rest, (GD, 0x32): left, (GD, 0x35): right})
    return report


def last_axes(rig, pad, start):
    """Each axis's last value among the pad's events from `start` on, and
    whether anything but axis events came."""
    last, others = {}, []
    for event in events_on(rig, MANUAL_CONTROLS)[start:]:
        if event["deviceId"] != pad.id:
            continue
        if event["method"] == "onAxisEvent":
            last[event["axisId"]] = event["value"]
        else:
            others.append(event)
    return last, others


def test_xinput_pad_triggers_pressed_together_arrive_apart(extended):
    rig = extended
    pad = xinput_pad_device(rig, "310")
    report = xinput_pad_reports(pad)
    plugged(pad, report())
    try:
        start = len(events_on(rig, MANUAL_CONTROLS))
        # Both triggers at once put the merged axis at rest, so the split
        # reads neither: only XInput, matched to the pad, tells them apart.
        # XInput reads each report on a thread of its own and may do so
        # after the raw-input packet has been handled, and the match takes
        # two reports, so the same report goes again until both triggers
        # have arrived (the third feed, mostly).
        both = report(left=255, right=255)

        def apart(frames):
            last, _ = last_axes(rig, pad, start)
            return last if last.get(17) and last.get(18) else None
        last = None
        for _ in range(20):
            pad.feed(both)
            try:
                last = rig.dart_side.wait_for(apart, "both triggers",
                                              timeout=1)
                break
            except AssertionError:
                continue
        assert last is not None, last_axes(rig, pad, start)
        last, others = last_axes(rig, pad, start)
        assert last == {17: pytest.approx(1.0), 18: pytest.approx(1.0)}
        assert others == []
        # One trigger let go, then the other, a report each, fed once: each
        # is heard in its own report, whether or not XInput has caught up
        # (a slot that has not no longer fits the merged axis, and that
        # report takes the split).
        start = len(events_on(rig, MANUAL_CONTROLS))
        pad.feed(report(left=255))
        assert_events(input_of(rig, pad, start, 1), [axis(pad, 18, 0.0)])
        pad.feed(report())
        assert_events(input_of(rig, pad, start, 2),
                      [axis(pad, 18, 0.0), axis(pad, 17, 0.0)])
    finally:
        pad.unplug()


def test_xinput_pad_keeps_the_merged_axis_in_todays_stream(rig):
    pad = xinput_pad_device(rig, "311")
    report = xinput_pad_reports(pad)
    assert rig.dart_side.call(DEVICES, "listen") == b"\x00\x00"
    plugged(pad, report())
    try:
        start = len(events_on(rig, MANUAL_CONTROLS))
        pad.feed(report(left=255), report(left=255, right=255),
                 report(right=255))
        # winexinput's Z = 0x8000 + (left - right) * 128, read around its
        # midpoint as axis 17: the left trigger, both (which is rest), the
        # right trigger; nothing on 18.
        assert_events(input_of(rig, pad, start, 3), [
            axis(pad, 17, (0x8000 + 255 * 128 - 32767.5) / 32767.5),
            axis(pad, 17, (0x8000 - 32767.5) / 32767.5),
            axis(pad, 17, (0x8000 - 255 * 128 - 32767.5) / 32767.5)])
    finally:
        pad.unplug()
