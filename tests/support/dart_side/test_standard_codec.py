"""The driver's own codec against bytes worked out by hand from the format
description. The end-to-end tests judge the host's bytes with this codec,
so it has to be right on its own."""

import struct

import pytest

import standard_codec as codec
from standard_codec import (CodecError, Error, Float32List, Float64List,
                            Int32, Int32List, Int64, Int64List, Success)


def s(text):
    """A short string value: type 7, one size byte, UTF-8."""
    data = text.encode()
    assert len(data) < 254
    return bytes([7, len(data)]) + data


AXIS_EVENT = (
    b"\x00"                                   # success envelope
    + b"\x0d\x04"                             # map of 4 entries
    + s("axisId") + b"\x03" + struct.pack("<i", 11)
    + s("deviceId") + b"\x03" + struct.pack("<i", 0)
    + s("method") + s("onAxisEvent")
    + s("value") + b"\x06"                    # float64 type at offset 59,
    + b"\x00" * 4                             # padding up to offset 64
    + struct.pack("<d", 0.5))
assert len(AXIS_EVENT) == 72

BUTTON_EVENT = (
    b"\x00\x0d\x04"
    + s("action") + s("up")
    + s("deviceId") + b"\x03" + struct.pack("<i", 3)
    + s("keyCode") + b"\x03" + struct.pack("<i", 96)
    + s("method") + s("onButtonEvent"))

NO_ACTIVE_STREAM = (
    b"\x01" + s("error") + s("No active stream to cancel") + b"\x00")


@pytest.mark.parametrize("encoded, expected", [
    (AXIS_EVENT, Success({"axisId": Int32(11), "deviceId": Int32(0),
                          "method": "onAxisEvent", "value": 0.5})),
    (BUTTON_EVENT, Success({"action": "up", "deviceId": Int32(3),
                            "keyCode": Int32(96),
                            "method": "onButtonEvent"})),
    (NO_ACTIVE_STREAM, Error("error", "No active stream to cancel", None)),
    (b"\x00\x00", Success(None)),
    # A newer Dart side may add a stack trace to an error envelope.
    (b"\x01" + s("e") + b"\x00\x00" + s("trace"), Error("e", None, None)),
], ids=["axis", "button", "no-stream", "null", "stack-trace"])
def test_envelopes_round_trip_in_exact_bytes(encoded, expected):
    assert codec.decode_envelope(encoded) == expected
    if isinstance(expected, Success):
        assert codec.encode_success_envelope(expected.result) == encoded
    elif encoded == NO_ACTIVE_STREAM:
        assert codec.encode_error_envelope(
            expected.code, expected.message, expected.details) == encoded


def test_method_call_is_name_then_arguments():
    assert codec.encode_method_call("listen") == s("listen") + b"\x00"
    assert codec.encode_method_call("cancel", {"a": 1}) == (
        s("cancel") + b"\x0d\x01" + s("a") + b"\x03\x01\x00\x00\x00")
    assert codec.decode_method_call(s("listen") + b"\x00") == ("listen", None)


@pytest.mark.parametrize("value, prefix, decoded_type", [
    # Sizes: one byte below 254, then 254 + uint16, then 255 + uint32.
    ("x" * 253, b"\x07\xfd", str),
    ("x" * 254, b"\x07\xfe\xfe\x00", str),
    ("x" * 0xFFFF, b"\x07\xfe\xff\xff", str),
    ("x" * 0x10000, b"\x07\xff\x00\x00\x01\x00", str),
    # Typed lists align after their size, counted from the message start.
    (Int32List([1]), b"\x09\x01\x00\x00\x01", Int32List),
    (Int64List([1]), b"\x0a\x01" + b"\x00" * 6 + b"\x01", Int64List),
    (Float32List([1.0]), b"\x0e\x01\x00\x00" + struct.pack("<f", 1),
     Float32List),
    (Float64List([1.0]), b"\x0b\x01" + b"\x00" * 6
     + struct.pack("<d", 1), Float64List),
    (1.0, b"\x06" + b"\x00" * 7 + struct.pack("<d", 1), float),
    # The Dart side writes an integer as int32 when it fits.
    (Int64(5), b"\x04\x05", Int64),
    (2**31, b"\x04\x00\x00\x00\x80", Int64),
    (-2**31, b"\x03\x00\x00\x00\x80", Int32),
], ids=lambda v: None)
def test_sizes_alignment_and_integer_width(value, prefix, decoded_type):
    encoded = codec.encode_message(value)
    assert encoded.startswith(prefix)
    decoded = codec.decode_message(encoded)
    assert decoded == value
    assert type(decoded) is decoded_type


def test_alignment_counts_from_the_message_start_inside_lists():
    # [true, 1.0]: list header 2 bytes, true 1 byte, float type at 3, data
    # at 8.
    encoded = codec.encode_message([True, 1.0])
    assert encoded == b"\x0c\x02\x01\x06" + b"\x00" * 4 + struct.pack("<d", 1)
    assert codec.decode_message(encoded) == [True, 1.0]


@pytest.mark.parametrize("data", [
    b"",                                   # nothing at all
    b"\x02",                               # not an envelope kind
    b"\x00",                               # success without a value
    b"\x00\x00\x00",                       # trailing byte
    b"\x00\x07\x05ab",                     # string cut short
    b"\x00\x06\x00\x00\x00\x00\x00\x00\x00",  # float cut short
    b"\x00\x06\x01" + b"\x00" * 13,        # non-zero padding
    b"\x00\x0f",                           # unknown type
    b"\x01\x03\x01\x00\x00\x00\x00\x00",   # error code not a string
    b"\x00\x07\x02\xc3\x28",               # bad UTF-8
    b"\x00" + b"\x0c\x01" * 70 + b"\x00",  # nested too deeply
], ids=lambda v: v[:12].hex())
def test_malformed_envelopes_are_refused(data):
    with pytest.raises(CodecError):
        codec.decode_envelope(data)
