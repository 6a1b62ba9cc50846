"""ostrel.exe end to end on the devices channel: virtual controllers with
the vendor and product ids of the corpus devices they copy and product
strings of the test's choice are announced, named and removed, as raw input
and the HID class driver under Wine report them.

The expected onDeviceAdded entries come from the corpus capabilities through
the reference model's discovery rules, never from the product.
"""

import re
import time

import pytest

import reference_model as model
import standard_codec as codec
from controller_rig import DEVICES as DEVICE_IDS
from controller_rig import MANUAL_CONTROLS

DEVICES = "com.kestrovan.ostrel/manual_controls_devices"

# The DualShock 4's and the Xbox pad's own product strings; version numbers
# as their USB device descriptors give them.
DS4 = ("ds4_usb", "Wireless Controller", 0x0100)
XBOX = ("xbox_xinput_hid", "Controller (Xbox One For Windows)", 0x0408)

DS4_REST = {"x": 0x80, "y": 0x80, "z": 0x80, "rz": 0x80, "rx": 0, "ry": 0,
            "hat": 8}
XBOX_REST = {"x": 0x8000, "y": 0x8000, "rx": 0x8000, "ry": 0x8000,
             "z": 0x8000, "hat": 0}
REST = {"ds4_usb": DS4_REST, "xbox_xinput_hid": XBOX_REST}


def messages(rig):
    """(channel, decoded event) of every message on either channel, in the
    order the host sent them."""
    out = []
    for channel, data, _ in rig.dart_side.host_messages():
        if channel not in (DEVICES, MANUAL_CONTROLS):
            continue
        envelope = codec.decode_envelope(data)
        assert isinstance(envelope, codec.Success), envelope
        out.append((channel, envelope.result))
    return out


def device_events(rig):
    return [event for channel, event in messages(rig) if channel == DEVICES]


def wait_device_events(rig, predicate, what):
    rig.dart_side.wait_for(
        lambda frames: True if predicate(device_events(rig)) else None, what)
    return device_events(rig)


def expected_added(pad, device_id, version):
    axes = model.discover_axes(pad.collection)
    axis_ids = []
    for axis in axes:
        if not axis.hat and axis.axis_id not in axis_ids:
            axis_ids.append(axis.axis_id)
    vid, pid = DEVICE_IDS[pad.name]
    return {"axes": axis_ids, "deviceId": device_id,
            "hasHat": any(axis.hat for axis in axes),
            "maxButtons": model.button_list_length(pad.collection),
            "method": "onDeviceAdded", "productId": pid,
            "usage": pad.collection.usage, "vendorId": vid,
            "versionNumber": version}


def assert_shape(event):
    keys = list(event)
    assert keys == sorted(keys), event
    for key, value in event.items():
        if key in ("deviceId", "vendorId", "productId", "versionNumber",
                   "usage", "maxButtons"):
            assert isinstance(value, codec.Int32), (key, event)
        elif key == "axes":
            assert all(isinstance(a, codec.Int32) for a in value), event


def plug_and_discover(rig, name, instance, product, version):
    pad = rig.pad(name, instance)
    pad.plug(product=product, version=version)
    rest = pad.report(REST[name])
    pad.feed(rest, rest)
    rig.check()
    return pad


# Ids already announced in this run.
CLAIMED = set()


def host_id(rig, pad):
    """The id of the newest onDeviceAdded with the pad's vendor and product
    ids that no earlier device has; the input events later made by the pad
    must carry the same id."""
    vid, pid = DEVICE_IDS[pad.name]

    def fresh(events):
        return [e["deviceId"] for e in events
                if e["method"] == "onDeviceAdded" and e["vendorId"] == vid
                and e["productId"] == pid and e["deviceId"] not in CLAIMED]
    found = fresh(wait_device_events(rig, fresh, f"{pad.name} announced"))
    assert len(found) == 1, found
    CLAIMED.add(found[0])
    return found[0]


@pytest.fixture(scope="module")
def devices_listening(rig):
    assert rig.dart_side.call(DEVICES, "listen") == b"\x00\x00"
    return rig


def test_two_controllers_are_announced_and_named(devices_listening):
    rig = devices_listening
    pads = []
    for offset, (name, product, version) in enumerate((DS4, XBOX)):
        pads.append((plug_and_discover(rig, name, 300 + offset, product,
                                       version), product, version))
    ids = [host_id(rig, pad) for pad, _, _ in pads]
    assert ids[0] != ids[1]

    def named(events):
        return {e["deviceId"] for e in events
                if e["method"] == "onDeviceNamed"} >= set(ids)
    events = wait_device_events(rig, named, "both controllers named")

    for (pad, product, version), device_id in zip(pads, ids):
        mine = [e for e in events if e["deviceId"] == device_id]
        for event in mine:
            assert_shape(event)
        assert mine == [expected_added(pad, device_id, version),
                        {"deviceId": device_id, "method": "onDeviceNamed",
                         "name": product}]
        # Announced before any of its input events.
        order = [(c, e["method"]) for c, e in messages(rig)
                 if e["deviceId"] == device_id]
        assert order[0] == (DEVICES, "onDeviceAdded"), order
    for pad, _, _ in pads:
        pad.unplug()
    rig.check()


def test_unplug_is_announced_after_the_releases_and_replug_is_new(
        devices_listening):
    rig = devices_listening
    name, product, version = DS4
    pad = plug_and_discover(rig, name, 310, product, version)
    first_id = host_id(rig, pad)
    pad.feed(pad.report(dict(DS4_REST, x=0xFF, hat=2), [2, 5]))
    rig.check()
    assert rig.ids[pad.device_name()] == first_id

    pad.unplug()
    rig.check()
    wait_device_events(
        rig, lambda events: {"deviceId": first_id,
                             "method": "onDeviceRemoved"} in events,
        "the removal announced")
    last = [(c, e["method"]) for c, e in messages(rig)
            if e["deviceId"] == first_id][-1]
    assert last == (DEVICES, "onDeviceRemoved")
    releases = [e for c, e in messages(rig)
                if c == MANUAL_CONTROLS and e["deviceId"] == first_id
                and e.get("action") == "up"]
    assert len(releases) == 3  # D-pad right, buttons 2 and 5

    pad.plug(product=product, version=version)
    rest = pad.report(DS4_REST)
    pad.feed(rest, rest)
    rig.check()
    second_id = host_id(rig, pad)
    assert second_id != first_id
    events = wait_device_events(
        rig, lambda events: {"deviceId": second_id, "method": "onDeviceNamed",
                             "name": product} in events,
        "the re-plugged controller named")
    assert expected_added(pad, second_id, version) in events
    pad.unplug()
    rig.check()


def test_late_listener_hears_of_the_connected_controllers(devices_listening):
    rig = devices_listening
    name, product, version = XBOX
    pad = plug_and_discover(rig, name, 320, product, version)
    device_id = host_id(rig, pad)
    wait_device_events(
        rig, lambda events: any(e["method"] == "onDeviceNamed"
                                and e["deviceId"] == device_id
                                for e in events),
        "the controller named")

    assert rig.dart_side.call(DEVICES, "cancel") == b"\x00\x00"
    before = len(device_events(rig))
    assert rig.dart_side.call(DEVICES, "listen") == b"\x00\x00"
    # Sent before the listen call's reply, so they are here already.
    replay = device_events(rig)[before:]
    assert replay == [expected_added(pad, device_id, version),
                      {"deviceId": device_id, "method": "onDeviceNamed",
                       "name": product}]
    pad.unplug()
    rig.check()



# The driver lets a held product-string request go by itself only after
# this; longer than any wait of the rig, so a host that waited for the name
# on its window thread would show its events only after the hold.
HOLD_LIMIT_MS = 50000
# The host bounds its request at about 2 s; the hold lasts well past that.
HOLD_PAST_THE_BOUND_S = 3


def product_held(rig):
    return rig.vhid.command("product-held") == "held=1"


def test_a_stalled_product_string_holds_up_no_input_and_times_out(
        devices_listening):
    """A controller that does not answer the request for its product string,
    as some devices and hubs do for many seconds: its input still reaches
    the Dart side at once, and an answer that comes after the host's bound
    gives no name."""
    rig = devices_listening
    name, product, version = XBOX
    pad = rig.pad(name, 330)
    pad.plug(product=product, version=version, product_delay_ms=HOLD_LIMIT_MS)
    rest = pad.report(XBOX_REST)
    moves = [pad.report(dict(XBOX_REST, x=0x8000 + 0x0C00 * step,
                             ry=0x8000 - 0x0C00 * step))
             for step in range(1, 9)]
    # Wine's device host waits for the held request on the thread that
    # dispatches every request of the driver, so a feed after the host
    # asked for the name would wait for the hold. The driver feeds these
    # itself: discovery at the first report starts the host's request.
    pad.feed_later(0, 100, rest, rest, *moves)
    device_id = host_id(rig, pad)
    rig.check()
    assert product_held(rig), \
        "every event arrived, but the product string was no longer held"

    time.sleep(HOLD_PAST_THE_BOUND_S)
    assert product_held(rig)
    assert rig.vhid.command("release-products") == "released"
    deadline = time.monotonic() + 30
    while product_held(rig):
        assert time.monotonic() < deadline, "the held request was not let go"
        time.sleep(0.05)
    served = rig.vhid.list()
    answered = re.search(
        rf"served instance={pad.instance} .*?product_requests=(\d+)", served)
    assert answered and answered.group(1) == "1", served
    assert rig.vhid.scheduled_feed_failures() == 0

    # The late answer went back to the host; the window still answers, and
    # no name came of it.
    pad.feed(pad.report(dict(XBOX_REST, x=0xFFFF)))
    rig.check()
    time.sleep(0.5)
    assert not [e for e in device_events(rig)
                if e["method"] == "onDeviceNamed"
                and e["deviceId"] == device_id]

    pad.unplug()
    rig.check()
    wait_device_events(
        rig, lambda events: {"deviceId": device_id,
                             "method": "onDeviceRemoved"} in events,
        "the removal announced")
