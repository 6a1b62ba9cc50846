"""ostrel.exe end to end: a virtual DualShock 4 is announced, in the devices
channel's extended mode, with the standard layout of the built-in table:
its right stick's X is Z, which arrives as axis 17, and the bottom face
button (cross) is HID button 2, key code 97.

The expected entries come from the pad's documentation (the DualShock 4's
button numbering and its descriptor's usages), not from the product.
"""

import standard_codec as codec
from controller_rig import DEVICES as DEVICE_IDS

DEVICES = "com.kestrovan.ostrel/manual_controls_devices"

DS4_REST = {"x": 0x80, "y": 0x80, "z": 0x80, "rz": 0x80, "rx": 0, "ry": 0,
            "hat": 8}


def device_events(rig):
    out = []
    for channel, data, _ in rig.dart_side.host_messages():
        if channel != DEVICES:
            continue
        envelope = codec.decode_envelope(data)
        assert isinstance(envelope, codec.Success), envelope
        out.append(envelope.result)
    return out


def test_a_dualshock4_is_announced_with_its_standard_layout(rig):
    assert rig.dart_side.call(DEVICES, "listen", {"extended": True}) == \
        b"\x00\x00"
    pad = rig.pad("ds4_usb", 340)
    pad.plug(product="Wireless Controller", version=0x0100)
    rest = pad.report(DS4_REST)
    pad.feed(rest, rest)
    rig.check()
    vid, pid = DEVICE_IDS["ds4_usb"]

    def added(frames):
        found = [e for e in device_events(rig)
                 if e["method"] == "onDeviceAdded" and e["vendorId"] == vid
                 and e["productId"] == pid]
        return found or None
    event = rig.dart_side.wait_for(added, "the DualShock 4 announced")[-1]
    layout = event["layout"]
    assert layout["rightX"] == {"axisId": 17, "rest": 0}
    assert layout["rightY"] == {"axisId": 18, "rest": 0}
    assert layout["a"] == {"button": 2, "keyCode": 97}
    assert layout["leftTrigger"] == {"axisId": 11, "rest": -1}
    assert layout["dpadUp"] == {"keyCode": 19}
    assert layout["name"] == "PS4 Controller"
    assert layout["source"] == "builtin"
    pad.unplug()
    rig.check()
