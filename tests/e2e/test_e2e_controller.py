"""ostrel.exe end to end: virtual game controllers under Wine, real raw
input and the real HID parser, the Dart side on the stand-in engine's bridge,
nothing of the product faked.

Expected events come from the reference model of the decoding rules, fed
with what the parser reads from each report (see controller_rig.py), and for
the removal and re-plug cases also from the hand-derived lists below. All
tests share one ostrel.exe run (rig), so device ids keep counting across
them.
"""

import os
import threading

import pytest

import reference_model as model
from controller_rig import MANUAL_CONTROLS

# Keys: D-pad 19 up, 20 down, 21 left, 22 right; buttons 96 A (usage 1),
# 97 B (2), 99 X (3), 100 Y (4), 102 L1 (5), 103 R1 (6), 108 start (10).


def axis(axis_id, value, device):
    return {"axisId": axis_id, "deviceId": device, "method": "onAxisEvent",
            "value": value}


def key(code, action, device):
    return {"action": action, "deviceId": device, "keyCode": code,
            "method": "onButtonEvent"}


def corpus_reports(rig, name):
    path = os.path.join(rig.corpus, "reports", name)
    reports = [bytes(r) for r in model.parse_hex_lines(path + ".txt")]
    decoded = model.parse_decode(path + ".wine_decode.txt")
    assert len(reports) == len(decoded)
    return reports, decoded


def feed_in_chunks(pad, reports, decoded=None, chunk=40):
    for at in range(0, len(reports), chunk):
        pad.feed(*reports[at:at + chunk],
                 decoded=decoded[at:at + chunk] if decoded else None)


# ------------------------------------------------------------ the devices
#
# Per device: a rest report twice (the first one only sets the baseline),
# then sticks, triggers, the hat and buttons, and back to rest. Values are
# raw field values; the hat's rest is its null state.


def ds4_script(pad):
    rest = {"x": 0x80, "y": 0x80, "z": 0x80, "rz": 0x80, "rx": 0, "ry": 0,
            "hat": 8}
    r = pad.rig.scripted(pad, rest)
    return [r(), r(), r(x=0xFF, y=0x00), r(x=0x81), r(rx=0xFF, ry=0x40),
            r(hat=0), r(hat=3), r(hat=6), r(buttons=[2, 5]),
            r(buttons=[4, 5, 13]), r(buttons=[9, 10]), r()]


def xinput_script(pad):
    # 0..-1 in the descriptor: 16-bit fields read as 0..65535. Both
    # triggers share Z, which rests in the middle. Hat 1..8, 0 is null.
    rest = {"x": 0x8000, "y": 0x8000, "rx": 0x8000, "ry": 0x8000,
            "z": 0x8000, "hat": 0}
    r = pad.rig.scripted(pad, rest)
    return [r(), r(), r(x=0xFFFF, y=0), r(rx=0x4000, ry=0xC000),
            r(z=0xFFFF), r(z=0), r(hat=1), r(hat=8), r(hat=5),
            r(buttons=[1, 3]), r(buttons=[3, 11, 16]), r()]


def switch_pro_script(pad):
    # Report 0x30; the hat is 0..7 without a null state, so 8 (the rest
    # the pad sends) is out of range. Reports 0x21 and 0x81 carry no
    # buttons and must not release the held ones.
    rest = {"x": 0x8000, "y": 0x8000, "z": 0x8000, "rz": 0x8000, "hat": 8}
    r = pad.rig.scripted(pad, rest)
    other = pad.report({}, (), report_id=0x21)
    return [r(), r(), r(x=0, y=0xFFFF), r(z=0x0100, rz=0xF000),
            r(hat=2), r(hat=4), r(buttons=[1, 2, 14]), other,
            pad.report({}, (), report_id=0x81), r(buttons=[2, 15, 18]), r()]


def wingman_script(pad):
    # A joystick without report IDs: raw input puts a 0 byte in front.
    # Rz is the twist; the slider (0x36) has no axis id.
    rest = {"x": 0x80, "y": 0x80, "rz": 0x80, "hat": 8, "slider": 0}
    r = pad.rig.scripted(pad, rest)
    return [r(), r(), r(x=0x00, y=0xFF), r(rz=0x20), r(slider=0xC0),
            r(hat=7), r(hat=1), r(buttons=[1, 7]), r(buttons=[6]), r()]


HAND_WRITTEN = [
    ("ds4_usb", ds4_script),
    ("xbox_xinput_hid", xinput_script),
    ("switch_pro_usb", switch_pro_script),
    ("logitech_wingman_force3d", wingman_script),
]


@pytest.mark.parametrize("name, script", HAND_WRITTEN,
                         ids=[n for n, _ in HAND_WRITTEN])
def test_hand_written_reports_decode_by_the_rules(rig, name, script):
    pad = rig.pad(name, instance=100 + len(rig.pads))
    pad.plug()
    pad.feed(*script(pad))
    rig.check()
    pad.unplug()
    rig.check()


@pytest.mark.parametrize("name", ["ds3_usb", "xbox_one_s_bt"])
def test_corpus_reports_decode_by_the_rules(rig, name):
    # ds3_usb is a real capture of a DualShock 3; xbox_one_s_bt holds the
    # CTS's key-event samples, with the Guide button's own report 0x02.
    pad = rig.pad(name, instance=100 + len(rig.pads))
    pad.plug()
    reports, decoded = corpus_reports(rig, name)
    feed_in_chunks(pad, reports, decoded)
    rig.check()
    assert sum(1 for e in rig.expected
               if e["deviceId"] == pad.device_name()) > 0
    pad.unplug()
    rig.check()


def test_ds3_buttons_and_sticks_by_hand(rig):
    # The capture above moves the sticks only; the DualShock 3 has no hat,
    # its D-pad and face buttons are 19 buttons.
    pad = rig.pad("ds3_usb", instance=120)
    pad.plug()
    rest = {"x": 0x80, "y": 0x80, "z": 0x80, "rz": 0x80}
    r = pad.rig.scripted(pad, rest)
    pad.feed(r(), r(), r(x=0, rz=0xFF), r(buttons=[1, 4, 17]),
             r(buttons=[4, 12]), r())
    rig.check()
    pad.unplug()
    rig.check()


# ------------------------------------------------- several devices at once


def test_two_controllers_at_once_have_distinct_ids(rig):
    ds4 = rig.pad("ds4_usb", instance=130)
    xbox = rig.pad("xbox_xinput_hid", instance=131)
    ds4.plug()
    xbox.plug()
    ds4_rest = ds4_script(ds4)[0]
    xbox_rest = xinput_script(xbox)[0]
    # One device at a time first, so that each id is bound to its device.
    ds4.feed(ds4_rest, ds4.report({"x": 0, "y": 0x80, "z": 0x80, "rz": 0x80,
                                   "hat": 8}))
    rig.check()
    xbox.feed(xbox_rest, xbox.report({"x": 0x8000, "y": 0x8000, "rx": 0x8000,
                                      "ry": 0x8000, "z": 0x8000, "hat": 0},
                                     [1]))
    rig.check()
    assert rig.ids[ds4.device_name()] != rig.ids[xbox.device_name()]
    # Then interleaved: each device's events stay in its own order.
    for step in range(6):
        ds4.feed(ds4.report({"x": 40 * step, "y": 0x80, "z": 0x80,
                             "rz": 0x80, "hat": step}, [1 + step]))
        xbox.feed(xbox.report({"x": 0x8000, "y": 9000 * step, "rx": 0x8000,
                               "ry": 0x8000, "z": 0x8000, "hat": 1 + step},
                              [2 + step]))
    rig.check()
    ds4.unplug()
    xbox.unplug()
    rig.check()


def test_a_burst_decodes_completely_and_in_order(rig):
    # 60 reports handed over at once: raw input may put several into one
    # packet; every report must be decoded, in order.
    pad = rig.pad("ds4_usb", instance=140)
    pad.plug()
    reports = [pad.report({"x": (i * 37) % 256, "y": 255 - (i * 11) % 256,
                           "z": 0x80, "rz": 0x80, "hat": i % 9},
                          [1 + i % 14] if i % 3 else [])
               for i in range(60)]
    pad.feed(*reports)
    rig.check()
    pad.unplug()
    rig.check()


# -------------------------------------------------------- listen and cancel


def test_listen_and_cancel_while_reports_flow(rig):
    """A feeder keeps sending reports while the Dart side cancels and
    listens again three times. Nothing arrives between a cancel's answer and
    the next listen's answer; what arrives is, report by report, what the
    rules give with the device state carried through the closed stream."""
    pad = rig.pad("ds4_usb", instance=150)
    pad.plug()
    rest = {"x": 0x80, "y": 0x80, "z": 0x80, "rz": 0x80, "hat": 8}
    pad.feed(pad.report(rest), pad.report(dict(rest, x=0x10)))
    rig.check()

    # Every report moves X (one event at least); buttons 1 and 2 change
    # every few reports, so a state that stood still while the stream was
    # closed would show up as a wrong press or release.
    count = 120
    flow = [pad.report(dict(rest, x=20 + (i * 3) % 200),
                       [u for u, period in ((1, 4), (2, 7))
                        if (i // period) % 2])
            for i in range(count)]
    groups = []
    for report in flow:
        before = len(pad.model.events)
        pad.model.packet([pad.decoded(report)])
        groups.append([dict(e, deviceId=pad.device_name(e["deviceId"]))
                       for e in pad.model.events[before:]])
        assert groups[-1], "every report must give an event"
    rig._seen[id(pad)] = len(pad.model.events)

    fed = [0]
    fed_changed = threading.Condition()
    failure = []

    def feeder():
        pace = threading.Event()
        try:
            for report in flow:
                rig.vhid.feed(pad.instance, report)
                with fed_changed:
                    fed[0] += 1
                    fed_changed.notify_all()
                pace.wait(0.004)  # pacing, like a pad's report interval
        except Exception as e:  # noqa: BLE001  (reported below)
            failure.append(e)
            with fed_changed:
                fed[0] = count
                fed_changed.notify_all()

    def wait_fed(n):
        with fed_changed:
            assert fed_changed.wait_for(lambda: fed[0] >= n, timeout=60), \
                f"the feeder fed {fed[0]} of {n} reports"

    start = rig.dart_side.mark()
    events_before = len(rig.events())
    thread = threading.Thread(target=feeder, daemon=True)
    thread.start()
    windows = []  # (frame index of cancel's answer, of listen's answer)
    for cycle in range(3):
        wait_fed((cycle + 1) * count // 4)
        at = rig.dart_side.mark()
        rig.cancel()
        cancelled = replies_after(rig, at)[0]
        # Reports flow into the closed stream; the round trip after them
        # lets the window's thread take the input already queued.
        wait_fed(fed[0] + 5)
        rig.dart_side.sync()
        at = rig.dart_side.mark()
        rig.listen()
        windows.append((cancelled, replies_after(rig, at)[0]))
    thread.join(timeout=120)
    assert not thread.is_alive() and not failure, failure

    # The last report is fed while listening: its events close the flow.
    device_id = rig.ids[pad.device_name()]
    last = [dict(e, deviceId=device_id) for e in groups[-1]]
    rig.dart_side.wait_for(
        lambda frames: True if rig.events()[events_before:][-len(last):]
        == last else None, "the events of the last report")

    frames = rig.dart_side.frames
    for cancelled, listened in windows:
        inside = [f for f in frames[cancelled + 1:listened]
                  if f[0] == "M" and f[1][0] == MANUAL_CONTROLS.encode()]
        assert inside == [], "events while the stream was closed"
    assert start < windows[0][0]

    received = rig.named(rig.events()[events_before:])
    taken, at = [], 0
    for i, group in enumerate(groups):
        if received[at:at + len(group)] == group:
            taken.append(i)
            at += len(group)
    assert at == len(received), ("events that no report explains",
                                 received[at:at + 5])
    dropped = sorted(set(range(count)) - set(taken))
    gaps = sum(1 for i in dropped if i - 1 not in dropped)
    assert dropped, "no report fell into a closed stream"
    assert gaps <= 3, dropped
    assert taken[-1] == count - 1
    for i in taken:
        rig.expected.extend(groups[i])

    pad.unplug()
    rig.check()


# ------------------------------------------------------- unplug and re-plug


def test_unplug_releases_what_is_held_and_replug_is_a_new_device(rig):
    pad = rig.pad("xbox_xinput_hid", instance=160)
    pad.plug()
    rest = {"x": 0x8000, "y": 0x8000, "rx": 0x8000, "ry": 0x8000,
            "z": 0x8000, "hat": 0}
    held = dict(rest, x=0xFFFF, ry=0, hat=2)  # hat 2: up and right
    pad.feed(pad.report(rest), pad.report(rest),
             pad.report(held, [5, 2, 13]))
    rig.check()
    old = pad.device_name()

    mark = len(rig.expected)
    pad.unplug()
    # D-pad ups in key order, then button ups in ascending order (usage 13
    # has no key code), then 0.0 for each deflected axis in the order the
    # device lists them (Y, X, Ry, Rx, Z).
    assert rig.expected[mark:] == [
        key(19, "up", old), key(22, "up", old),
        key(97, "up", old), key(102, "up", old),
        axis(0, 0.0, old), axis(12, 0.0, old)]
    rig.check()

    # The same device again, held as before: its first report is only a
    # baseline, and so is a repeat of it.
    pad.plug()
    pad.feed(pad.report(held, [5, 2, 13]), pad.report(held, [5, 2, 13]))
    new = pad.device_name()
    assert new != old
    mark = len(rig.expected)
    pad.feed(pad.report(dict(held, hat=0), [2]))
    assert rig.expected[mark:] == [
        key(19, "up", new), key(22, "up", new), key(102, "up", new)]
    rig.check()
    assert rig.ids[new] > rig.ids[old]
    pad.unplug()
    rig.check()


def replies_after(rig, start):
    """Frame indices of the bridge's answers ('R') from `start` on."""
    return [i for i, (kind, _) in enumerate(rig.dart_side.frames[start:],
                                            start) if kind == "R"]
