"""The virtual controller seen through raw input: plugging, reports,
refused reports, removal, and clean-up of the prefix."""

import os

import pytest

from vhid_fixture import VhidError

DS4 = ("ds4_usb", 0x054C, 0x05C4)            # report ID 1, 64 bytes
WINGMAN = ("logitech_wingman_force3d", 0x046D, 0xC283)  # no IDs, 7 bytes
SAITEK = ("saitek_gamepad_ff", 0x06A3, 0xFF0D)  # ID 1: 7 bytes, ID 2: 3
NEXUS = ("nexus_player_gamepad", 0x18D1, 0x2C40)  # ID 1: 9 bytes
XINPUT_PAD = os.path.join(
    os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "fixtures",
    "xinput_pad.hex")

# A report of the XInput pad in the fixture's layout.
PAD_REPORT = bytes([
    0xFF, 0xFF,  # X: right
    0x00, 0x00,  # Y: up
    0x00, 0x80,  # Rx: centre
    0xFF, 0xFF,  # Ry: down
    0xFF,        # Z, the left trigger: 255
    0x80,        # Rz, the right trigger: 128
    0x01,        # hat: up (1..8 clockwise), then 4 bits of padding
    0x81, 0x00,  # buttons 1 (A) and 8 (Start)
])
assert len(PAD_REPORT) == 13
# The packet raw input shows of it: winexinput's &IG_ collection, whose
# reports have no ID (a 0 byte in front), the sticks rescaled to 0..65535,
# one trigger axis 0x8000 + (left - right) * 128, buttons 1 to 10 in bits
# 0 to 9 and the hat in bits 10 to 13.
IG_PACKET = bytes([
    0x00,
    0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF,  # X, Y, Rx, Ry
    0x80, 0xBF,  # 0x8000 + (255 - 128) * 128
    0x81, 0x04,  # buttons 1 and 8, hat 1
    0x00, 0x00,
])
assert len(IG_PACKET) == 15
# And what XInput shows: both triggers apart, the sticks -32768..32767 with
# Y pointing up, A | Start | D-pad up.
PAD_STATE = {"connected": 1, "buttons": 0x1000 | 0x0010 | 0x0001,
             "lt": 255, "rt": 128, "lx": 32767, "ly": 32767, "rx": 0,
             "ry": -32768}


def descriptor(corpus, device):
    return os.path.join(corpus, "descriptors", device[0] + ".hex")


def plug(vhid, probe, corpus, device, instance):
    """Plugs `device` and returns its raw input handle from the arrival."""
    since = probe.mark()
    path = vhid.plug(descriptor(corpus, device), device[1], device[2],
                     instance)
    return probe.wait_arrival(path, since)["handle"]


def ds4_report(lx, ly, buttons):
    """A DualShock 4 USB input report: ID 1, sticks, hat+buttons, 64 bytes."""
    report = bytes([0x01, lx, ly, 0x80, 0x80, 0x08 | buttons, 0x00, 0x00])
    return report + bytes(64 - len(report))


def test_reports_reach_the_window_exactly_and_unplug_sends_removal(
        vhid, probe, corpus):
    handle = plug(vhid, probe, corpus, DS4, 1)
    reports = [ds4_report(0x00, 0x80, 0x10), ds4_report(0x80, 0xFF, 0x20),
               ds4_report(0xFF, 0x00, 0x00)]
    vhid.feed(1, *reports)
    assert probe.wait_reports(handle, 3) == reports
    for packet in probe.inputs(handle):
        assert packet["size"] == 64
    vhid.unplug(1)
    probe.wait_removal(handle)


def test_a_device_without_report_ids_gets_a_zero_byte_in_front(
        vhid, probe, corpus):
    handle = plug(vhid, probe, corpus, WINGMAN, 2)
    vhid.feed(2, bytes.fromhex("11223344556677"))
    assert probe.wait_reports(handle, 1) == [bytes.fromhex("0011223344556677")]
    vhid.unplug(2)
    probe.wait_removal(handle)


def test_a_burst_arrives_complete_and_in_order(vhid, probe, corpus):
    handle = plug(vhid, probe, corpus, DS4, 3)
    reports = [ds4_report(i, 255 - i, i % 16 << 4) for i in range(60)]
    vhid.feed(3, *reports)
    assert probe.wait_reports(handle, 60) == reports
    vhid.unplug(3)
    probe.wait_removal(handle)


def test_corpus_reports_fed_from_a_file(vhid, probe, corpus):
    handle = plug(vhid, probe, corpus, NEXUS, 4)
    path = os.path.join(corpus, "reports", NEXUS[0] + ".txt")
    expected = [bytes.fromhex(line.split("#")[0])
                for line in open(path) if line.split("#")[0].strip()]
    stamps = vhid.feed_file(4, path)
    assert len(stamps) == len(expected)
    assert probe.wait_reports(handle, len(expected)) == expected
    vhid.unplug(4)
    probe.wait_removal(handle)


# Instance 5 is a Saitek pad: input report 1 has 7 bytes, report 2 has 3.
REFUSED = [
    # hidclass would drop a report shorter than its ID's input report
    (5, "010102030405", "does not fit"),
    (5, "0201", "does not fit"),
    # longer than the longest input report
    (5, "0101020304050607", "does not fit"),
    (5, "03aabbcc", "not the ID of an input report"),
    (6, "01010203040506", "is not plugged in"),
    (5, "01 0", "odd number of hex digits"),
]


def test_refused_reports_fail_and_never_arrive(vhid, probe, corpus):
    handle = plug(vhid, probe, corpus, SAITEK, 5)
    good = [bytes([0x02, n, 0xBB]) for n in range(len(REFUSED))]
    for (instance, report, reason), next_good in zip(REFUSED, good):
        with pytest.raises(VhidError, match=reason):
            vhid.command("feed", instance, report)
        vhid.feed(5, next_good)
    # Reports reach the window in feed order: had a refused report got
    # through, it would sit among the good ones.
    assert probe.wait_reports(handle, len(good)) == \
        [report + bytes(4) for report in good]
    vhid.unplug(5)
    probe.wait_removal(handle)


def test_plugging_an_instance_again_replaces_the_old_device(
        vhid, probe, corpus):
    old = plug(vhid, probe, corpus, DS4, 7)
    new = plug(vhid, probe, corpus, WINGMAN, 7)
    probe.wait_removal(old)
    vhid.feed(7, bytes.fromhex("01020304050607"))
    assert probe.wait_reports(new, 1) == [bytes.fromhex("0001020304050607")]
    assert "instance=7 vid=046d pid=c283" in vhid.list()
    vhid.unplug(7)
    probe.wait_removal(new)


def test_cleanup_removes_devices_and_service_and_plugging_works_after(
        vhid, probe, corpus):
    first = plug(vhid, probe, corpus, DS4, 8)
    second = plug(vhid, probe, corpus, SAITEK, 9)
    vhid.cleanup()
    probe.wait_removal(first)
    probe.wait_removal(second)
    state = vhid.list()
    assert "registered" not in state and "served" not in state, state
    assert "service absent" in state, state
    # The driver loads again into the device host it was unloaded from.
    handle = plug(vhid, probe, corpus, SAITEK, 9)
    vhid.feed(9, bytes.fromhex("0102030405060708")[:7])
    assert probe.wait_reports(handle, 1) == [bytes.fromhex("01020304050607")]
    vhid.unplug(9)
    probe.wait_removal(handle)


def plug_xinput_pad(vhid, probe, xinput_probe, instance):
    """Plugs an XInput pad; returns its raw input handle and the first state
    line of the XInput slot that lists it."""
    since, listed_since = probe.mark(), xinput_probe.mark()
    path = vhid.plug(XINPUT_PAD, 0x045E, 0x028E, instance, xinput_pad=True)
    assert "&ig_00" in path.lower(), path
    handle = probe.wait_arrival(path, since)["handle"]
    listed = xinput_probe.wait_state(
        None, lambda state: state["connected"] == 1, "a connected slot",
        since=listed_since)
    return handle, listed


def test_an_xinput_pad_is_the_ig_collection_to_raw_input_and_listed_by_xinput(
        vhid, probe, xinput_probe):
    handle, listed = plug_xinput_pad(vhid, probe, xinput_probe, 10)
    slot = listed["slot"]
    vhid.feed(10, PAD_REPORT)
    assert probe.wait_reports(handle, 1) == [IG_PACKET]
    state = xinput_probe.wait_state(
        slot, lambda state: state.get("packet", 0) > listed["packet"],
        "the report in XInput")
    assert {key: state[key] for key in PAD_STATE} == PAD_STATE, state["line"]
    since = xinput_probe.mark()
    vhid.unplug(10)
    probe.wait_removal(handle)
    xinput_probe.wait_state(slot, lambda state: state["connected"] == 0,
                            "the slot emptied", since=since)


def test_cleanup_removes_xinput_pads_and_their_bus_which_loads_again(
        vhid, probe, xinput_probe):
    handle, listed = plug_xinput_pad(vhid, probe, xinput_probe, 11)
    since = xinput_probe.mark()
    vhid.cleanup()
    probe.wait_removal(handle)
    xinput_probe.wait_state(listed["slot"],
                            lambda state: state["connected"] == 0,
                            "the slot emptied", since=since)
    state = vhid.list()
    assert "registered" not in state and "served" not in state, state
    assert "xinput-bus absent" in state, state
    # Both services load the image again, the bus into the minidriver's
    # device host.
    handle, listed = plug_xinput_pad(vhid, probe, xinput_probe, 11)
    vhid.feed(11, PAD_REPORT)
    assert probe.wait_reports(handle, 1) == [IG_PACKET]
    vhid.unplug(11)
    probe.wait_removal(handle)
