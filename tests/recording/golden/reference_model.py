"""An independent model of the game-controller decoding rules.

It knows nothing of the C++ code. It reads what Wine's HID parser made of a
corpus descriptor (the `.caps.txt` that the corpus validator wrote) and of its
reports (the raw `HidP_GetUsageValue` values and `HidP_GetUsages` lists in
`.wine_decode.txt`), and derives from the rules the axes that discovery finds
and the events that the host sends for a script of packets.
"""

from dataclasses import dataclass, field
import re

GENERIC_DESKTOP = 0x01
HAT_SWITCH = 0x39

# Usage -> (axis id, centred at discovery); Android motion-event numbering.
AXIS_USAGES = {
    0x30: (0, True),
    0x31: (1, True),
    0x32: (17, False),
    0x33: (11, True),
    0x34: (12, True),
    0x35: (18, False),
    HAT_SWITCH: (-1, False),
}

# Button usage (page 9) -> Android key code; every other usage has none.
BUTTON_KEY_CODES = {
    1: 96, 2: 97, 3: 99, 4: 100, 5: 102, 6: 103,
    7: 104, 8: 105, 9: 109, 10: 108, 11: 106, 12: 107,
}

DPAD_KEYS = (19, 20, 21, 22)  # up, down, left, right
# Hat direction (0 = up, clockwise in steps of 45 degrees) -> keys held.
HAT_ROWS = {
    0: (1, 0, 0, 0),
    1: (1, 0, 0, 1),
    2: (0, 0, 0, 1),
    3: (0, 1, 0, 1),
    4: (0, 1, 0, 0),
    5: (0, 1, 1, 0),
    6: (0, 0, 1, 0),
    7: (1, 0, 1, 0),
}
HAT_NONE = 255
CENTRED_ROW = (0, 0, 0, 0)

CHANGE_THRESHOLD = 0.005
CENTRE_FRACTION = 0.3


# --------------------------------------------------------------------------
# Corpus files


@dataclass
class ValueCap:
    page: int
    report_id: int
    usage_min: int
    usage_max: int
    is_range: bool
    logical_min: int
    logical_max: int
    bits: int


@dataclass
class Collection:
    """The game-pad or joystick collection as Windows would expose it."""
    usage: int
    input_report_length: int
    value_caps: list
    button_caps: int
    max_usage_list_length: int  # HidP_MaxUsageListLength(Input, page 9)
    has_report_ids: bool


_SECTION = re.compile(
    r"^== top-level collection \d+: UsagePage 0x([0-9a-f]+) Usage 0x([0-9a-f]+)")
_VALUE_CAP = re.compile(
    r"^ v\[\d+\] page 0x([0-9a-f]+) reportid 0x([0-9a-f]+) "
    r"(?:usage 0x([0-9a-f]+)|range 0x([0-9a-f]+)\.\.0x([0-9a-f]+)) "
    r"logical (-?\d+)\.\.(-?\d+) .* bits (\d+) ")


def _sections(lines):
    """(usage page, usage, section lines) of every top-level collection."""
    out = []
    for line in lines:
        m = _SECTION.match(line)
        if m:
            out.append((int(m.group(1), 16), int(m.group(2), 16), []))
        elif out:
            out[-1][2].append(line)
    return out


def parse_caps(path):
    """The game-pad or joystick collection of a `.caps.txt`, or None.

    Where the descriptor has several top-level collections, Wine folds them
    into one; the file's per-collection view then shows what Windows exposes,
    and that view is used.
    """
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    has_ids = any(
        re.match(r"^ report id 0x([0-9a-f]+) ->", l) and
        int(re.match(r"^ report id 0x([0-9a-f]+)", l).group(1), 16) != 0
        for l in lines)
    split = [i for i, l in enumerate(lines)
             if l.startswith("#### PER-TOP-LEVEL-COLLECTION VIEW")]
    if split:
        lines = lines[split[0]:]
    for page, usage, body in _sections(lines):
        if page != GENERIC_DESKTOP or usage not in (4, 5):
            continue
        return _collection(usage, body, has_ids)
    return None


def _field(body, pattern):
    for line in body:
        m = re.search(pattern, line)
        if m:
            return int(m.group(1))
    raise ValueError("no line matches " + pattern)


def _collection(usage, body, has_ids):
    caps = []
    for line in body:
        m = _VALUE_CAP.match(line)
        if not m:
            continue
        if m.group(3) is not None:
            lo = hi = int(m.group(3), 16)
            is_range = False
        else:
            lo, hi = int(m.group(4), 16), int(m.group(5), 16)
            is_range = True
        caps.append(ValueCap(page=int(m.group(1), 16),
                             report_id=int(m.group(2), 16),
                             usage_min=lo, usage_max=hi, is_range=is_range,
                             logical_min=int(m.group(6)),
                             logical_max=int(m.group(7)),
                             bits=int(m.group(8))))
    return Collection(
        usage=usage,
        input_report_length=_field(body, r"^InputReportByteLength: (\d+)"),
        value_caps=caps,
        button_caps=_field(body, r"NumberInputButtonCaps: (\d+)"),
        max_usage_list_length=_field(
            body, r"^HidP_MaxUsageListLength\(Input, page 0x0009\): (\d+)"),
        has_report_ids=has_ids)


@dataclass
class DecodedReport:
    """What Wine's parser read from one report."""
    # (usage page, usage) -> raw value; a read that failed is absent.
    values: dict
    # Pressed button usages, or None when HidP_GetUsages failed.
    buttons: list


_READ = re.compile(r"([0-9a-f]+):([0-9a-f]+)=(\d+|err\([A-Z_]+\))/")


def parse_decode(path):
    """The reports of a `.wine_decode.txt`, in file order."""
    reports = []
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    i = 0
    while i < len(lines):
        if not re.match(r"^report \d+ \(", lines[i]):
            i += 1
            continue
        decoded = [l for l in lines[i + 1:i + 2] if l.startswith("  tlc ")]
        if not decoded:
            raise ValueError(f"{path}: {lines[i]} was not decoded")
        body = decoded[0].split(":", 1)[1]
        values = {}
        for page, usage, raw in _READ.findall(body):
            key = (int(page, 16), int(usage, 16))
            if key in values:
                # HidP_GetUsageValue would return only one of them.
                raise ValueError(f"{path}: {lines[i]} reads {key} twice")
            if not raw.startswith("err"):
                values[key] = int(raw)
        m = re.search(r"buttons=\[([0-9,]*)\]", body)
        if m:
            buttons = [int(b) for b in m.group(1).split(",") if b]
        else:
            buttons = None
        reports.append(DecodedReport(values=values, buttons=buttons))
        i += 2
    return reports


def parse_hex_lines(path):
    """The reports of a corpus report file, as lists of bytes."""
    out = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                out.append([int(t, 16) for t in line.split()])
    return out


def as_raw_input_report(report, collection):
    """A report as raw input hands it over: with a 0x00 in front when the
    device has no report IDs, zero-padded to the input report length."""
    data = list(report) if collection.has_report_ids else [0] + list(report)
    if len(data) > collection.input_report_length:
        raise ValueError("report longer than the input report length")
    return data + [0] * (collection.input_report_length - len(data))


# --------------------------------------------------------------------------
# Discovery


@dataclass
class Axis:
    usage: int
    logical_min: int
    logical_max: int
    bits: int
    axis_id: int
    hat: bool
    centred: bool

    def as_json(self):
        return {"axisId": self.axis_id, "bits": self.bits,
                "centred": self.centred, "hat": self.hat,
                "max": self.logical_max, "min": self.logical_min,
                "usage": self.usage}


def effective_max(cap):
    """XInput pads write a 16-bit maximum of 0xFFFF in two bytes, which reads
    back as -1: a maximum below the minimum means the unsigned field range."""
    if cap.logical_max < cap.logical_min and 1 <= cap.bits <= 31:
        return cap.logical_max & ((1 << cap.bits) - 1)
    return cap.logical_max


def discover_axes(collection):
    axes = []
    for cap in collection.value_caps:
        if cap.page != GENERIC_DESKTOP:
            continue
        usages = (range(cap.usage_min, cap.usage_max + 1) if cap.is_range
                  else [cap.usage_min])
        for usage in usages:
            if usage not in AXIS_USAGES:
                continue
            axis_id, centred = AXIS_USAGES[usage]
            axes.append(Axis(usage=usage, logical_min=cap.logical_min,
                             logical_max=effective_max(cap), bits=cap.bits,
                             axis_id=axis_id, hat=usage == HAT_SWITCH,
                             centred=centred))
    return axes


def button_list_length(collection):
    return collection.max_usage_list_length if collection.button_caps else 0


def describe(collection):
    """The --describe line that discovery of this collection must give."""
    return {"axes": [a.as_json() for a in discover_axes(collection)],
            "buttonListLength": button_list_length(collection),
            "collectionUsage": collection.usage,
            "inputReportLength": collection.input_report_length}


# --------------------------------------------------------------------------
# Decoding


def signed32(raw):
    raw &= 0xFFFFFFFF
    return raw - (1 << 32) if raw & 0x80000000 else raw


def sign_extend(raw, bits):
    if not 1 <= bits <= 31:
        return signed32(raw)
    low = raw & ((1 << bits) - 1)
    return low - (1 << bits) if low & (1 << (bits - 1)) else low


def field_value(raw, axis):
    """Only a field whose logical minimum is negative holds a two's-
    complement number; 1..8 hats and 0..255 sticks are unsigned."""
    if axis.logical_min < 0:
        return sign_extend(raw, axis.bits)
    return signed32(raw)


def normalise(x, axis):
    lo, hi = axis.logical_min, axis.logical_max
    if hi == lo:
        return 0.0
    if axis.centred:
        mid = (float(hi) + float(lo)) * 0.5
        half = float(hi - lo) * 0.5
        return min(1.0, max(-1.0, (float(x) - mid) / half))
    return min(1.0, max(0.0, float(x - lo) / float(hi - lo)))


def hat_direction(v, axis):
    lo, hi = axis.logical_min, axis.logical_max
    if lo <= v <= hi and v - lo < 8:
        return v - lo
    return HAT_NONE


def axis_event(device_id, axis_id, value):
    return {"axisId": axis_id, "deviceId": device_id, "method": "onAxisEvent",
            "value": value}


def button_event(device_id, key_code, pressed):
    return {"action": "down" if pressed else "up", "deviceId": device_id,
            "keyCode": key_code, "method": "onButtonEvent"}


@dataclass
class Device:
    device_id: int
    axes: list
    button_list_length: int
    last_raw: dict = field(default_factory=dict)
    pressed: set = field(default_factory=set)
    hat: int = HAT_NONE
    initialized: bool = False


class Host:
    """One device of `collection`, fed report by report as the replay tool
    feeds the handler; collects the events that reach an open stream."""

    def __init__(self, collection):
        self.collection = collection
        self.device = None
        self.next_id = 0
        self.listening = True  # the replay tool opens the stream at start
        self.events = []

    def _send(self, event):
        if self.listening:
            self.events.append(event)

    def _lookup(self):
        if self.device is None:
            self.device = Device(device_id=self.next_id,
                                 axes=discover_axes(self.collection),
                                 button_list_length=button_list_length(
                                     self.collection))
            self.next_id += 1
        return self.device

    def packet(self, reports):
        """`reports`: the DecodedReport of each report in the packet."""
        device = self._lookup()
        for report in reports:
            self._decode_axes(report, device)
            self._decode_buttons(report, device)
            device.initialized = True

    def _hat_change(self, device, old, new):
        old_row = HAT_ROWS.get(old, CENTRED_ROW)
        new_row = HAT_ROWS.get(new, CENTRED_ROW)
        for key, was, now in zip(DPAD_KEYS, old_row, new_row):
            if was != now:
                self._send(button_event(device.device_id, key, bool(now)))

    def _decode_axes(self, report, device):
        for axis in device.axes:
            raw = report.values.get((GENERIC_DESKTOP, axis.usage))
            if raw is None:
                continue
            v = field_value(raw, axis)
            if axis.hat:
                d = hat_direction(v, axis)
                if d != device.hat:
                    if device.initialized:
                        self._hat_change(device, device.hat, d)
                    device.hat = d
                continue
            if axis.usage not in device.last_raw:
                device.last_raw[axis.usage] = v
                if not axis.centred:
                    lo, hi = axis.logical_min, axis.logical_max
                    half = float(hi - lo) * 0.5
                    mid = (float(hi) + float(lo)) * 0.5
                    if half > 0 and half * CENTRE_FRACTION > abs(float(v) - mid):
                        axis.centred = True
                if device.initialized:
                    self._send(axis_event(device.device_id, axis.axis_id,
                                          normalise(v, axis)))
                continue
            now = normalise(v, axis)
            before = normalise(device.last_raw[axis.usage], axis)
            if abs(now - before) > CHANGE_THRESHOLD:
                device.last_raw[axis.usage] = v
                if device.initialized:
                    self._send(axis_event(device.device_id, axis.axis_id, now))

    def _decode_buttons(self, report, device):
        if device.button_list_length == 0:
            return
        if report.buttons is None:
            # A report that carries no buttons (another report ID) says
            # nothing about them: the held buttons stay held.
            return
        current = set(report.buttons)
        if device.initialized:
            for usage in sorted(current - device.pressed):
                if usage in BUTTON_KEY_CODES:
                    self._send(button_event(device.device_id,
                                            BUTTON_KEY_CODES[usage], True))
            for usage in sorted(device.pressed - current):
                if usage in BUTTON_KEY_CODES:
                    self._send(button_event(device.device_id,
                                            BUTTON_KEY_CODES[usage], False))
        device.pressed = current

    def remove(self):
        """The removal notice: what the device held is released, its axes go
        back to rest, and the device is forgotten."""
        device = self.device
        if device is None:
            return
        if device.initialized and self.listening:
            self._hat_change(device, device.hat, HAT_NONE)
            for usage in sorted(device.pressed):
                if usage in BUTTON_KEY_CODES:
                    self._send(button_event(device.device_id,
                                            BUTTON_KEY_CODES[usage], False))
            seen = set()
            for axis in device.axes:
                if axis.hat or axis.usage in seen:
                    continue
                seen.add(axis.usage)
                if axis.usage not in device.last_raw:
                    continue
                last = normalise(device.last_raw[axis.usage], axis)
                if abs(last - 0.0) > CHANGE_THRESHOLD:
                    self._send(axis_event(device.device_id, axis.axis_id, 0.0))
        self.device = None

    def cancel(self):
        self.listening = False

    def listen(self):
        self.listening = True
