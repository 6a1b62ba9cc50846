#!/usr/bin/python3
"""Draws a controller recording of ostrel_record.exe as one PNG.

  /usr/bin/python3 tools/plot_recording.py RECORDING OUT.png

Per device (in the order the recording met them): its axes over time, one
line per axis id (sticks -1..1, triggers 0..1), and its buttons and D-pad
keys as bars where they were held. The title names the device (its product
string when the recording has one) and its vendor and product ids.

A recording of the extended stream (its header's "stream") also has the
extended axes (19 to 23, the generic axes 32 to 47) and button events that
carry their "button" number: those are told apart by it, since buttons
above 16 all have key code -1.

Where a device record carries the standard layout that the extended
stream announced for the pad ("layout"), its controls are named by it
(a DualShock 3's first D-pad button is "dpadUp", whatever its key code);
the Android names of key codes label only devices without a layout, such
as every device of a recording of today's stream.

Events carry the handler's device id, not the recording's device number;
an event belongs to the device of the packet or removal record before it,
which is the record that caused it, and takes that record's time.
"""

import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

FORMAT = "ostrel-controller-recording"
STREAMS = ("base", "extended")

# The HID usage each axis id comes from (Z and Rz are triggers unless they
# rest in the middle, and then stay 17 and 18 but move -1..1); 19 to 23 are
# the extended stream's (a Slider or Simulation Throttle, a Dial or Rudder,
# a Wheel or Steering, Accelerator, Brake).
AXIS_NAMES = {0: "X", 1: "Y", 11: "Rx", 12: "Ry", 17: "Z", 18: "Rz",
              19: "throttle", 20: "rudder", 21: "wheel", 22: "gas",
              23: "brake"}
# Axes whose usage another axis of the device has already taken.
GENERIC_AXES = range(32, 48)
KEY_NAMES = {4: "back", 19: "D-pad up", 20: "D-pad down",
             21: "D-pad left", 22: "D-pad right", 96: "A", 97: "B", 99: "X",
             100: "Y", 102: "L1", 103: "R1", 104: "L2", 105: "R2",
             106: "L3", 107: "R3", 108: "start", 109: "select", 110: "mode"}
# Consumer-page buttons of the extended stream: "button" is page << 16 |
# usage.
CONSUMER_NAMES = {0x000C0223: "AC Home", 0x000C0224: "AC Back"}


class Layout:
    """A device's standard layout, looked up from the event's side: which
    control a button, a D-pad key or (half of) an axis is."""

    def __init__(self, layout):
        self.buttons = {}  # "button" number -> control
        self.keys = {}     # key code of a D-pad key without "button"
        self.name = layout.get("name")
        self.source = layout.get("source")
        self.axes = {}     # axis id -> {"" whole, "+" or "-" half: control}
        for control, value in sorted(layout.items()):
            if not isinstance(value, dict):
                continue  # "name", "source"
            if "axisId" in value:
                self.axes.setdefault(value["axisId"], {})[
                    value.get("half", "")] = control
            elif "button" in value:
                self.buttons[value["button"]] = control
            elif "keyCode" in value:
                self.keys[value["keyCode"]] = control

    def axis(self, axis_id):
        """The control(s) on the axis, as "leftX" or "leftTrigger + /
        rightTrigger -"; None when the layout names none."""
        halves = self.axes.get(axis_id)
        if not halves:
            return None
        if "" in halves:
            return halves[""]
        return " / ".join(f"{halves[half]} {half}"
                          for half in ("+", "-") if half in halves)

    def key(self, code, button):
        if button is None:
            return self.keys.get(code)
        return self.buttons.get(button)


def axis_label(axis_id, layout=None):
    if axis_id in GENERIC_AXES:
        name = f"generic {axis_id - GENERIC_AXES.start + 1}"
    else:
        name = AXIS_NAMES.get(axis_id, "axis")
    control = layout.axis(axis_id) if layout is not None else None
    if control is not None:
        return f"{axis_id}: {control} ({name})"
    return f"{axis_id}: {name}"


def key_label(key, layout=None):
    """A bar's label; `key` is (key code, "button" or None). With the
    device's layout, a key code is shown as a number only: its Android
    name says what a button would be on some pad, not on this one."""
    code, button = key
    control = layout.key(code, button) if layout is not None else None
    if button is None:
        name = control if control is not None else (
            "key" if layout is not None else KEY_NAMES.get(code, "key"))
        return f"{name} ({code})"
    if button >> 16:
        name = CONSUMER_NAMES.get(
            button, f"page {button >> 16:#04x} usage {button & 0xFFFF:#06x}")
    else:
        name = f"button {button}"
    if control is not None:
        name = f"{name}: {control}"
    elif layout is None and code in KEY_NAMES:
        return f"{name}: {KEY_NAMES[code]} ({code})"
    # 200 to 203 are buttons 13 to 16 by their number alone; -1 has none.
    return name if code == -1 else f"{name} ({code})"


class Device:
    def __init__(self, record, stream="base"):
        self.number = record["device"]
        self.stream = stream
        self.vendor = record.get("vendorId", 0)
        self.product_id = record.get("productId", 0)
        self.product = None
        layout = record.get("layout")
        self.layout = Layout(layout) if isinstance(layout, dict) else None
        self.axes = {}  # axis id -> ([seconds], [values])
        # (key code, "button" or None) -> [(down, up or None)]
        self.held = {}
        self.first = None  # seconds of its first packet
        self.last = 0.0

    def title(self):
        name = self.product or f"device {self.number}"
        layout = ""
        if self.layout is not None and isinstance(self.layout.name, str):
            layout = f"layout \"{self.layout.name}\" ({self.layout.source}), "
        return (f"{name}  (vendor {self.vendor:04x}, product "
                f"{self.product_id:04x}, recording device {self.number}, "
                f"{layout}{self.stream} stream)")


class BadRecording(Exception):
    pass


def read(path):
    """The recording's devices, in the order it met them, each with the
    recording's stream."""
    devices = []
    current = {}  # recording number -> Device, while connected
    cause = None  # the device of the last packet or removal
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] != "":
        print(f"plot_recording: {path}: line {len(lines)} was cut off; "
              "plotting the lines before it", file=sys.stderr)
    lines = lines[:-1]
    if not lines:
        raise BadRecording("empty file")
    header = json.loads(lines[0])
    if not isinstance(header, dict) or header.get("format") != FORMAT:
        raise BadRecording("not a controller recording")
    if header.get("version") != 1:
        raise BadRecording(f"unknown version {header.get('version')}")
    stream = header.get("stream", "base")
    if stream not in STREAMS:
        raise BadRecording(f"unknown stream {json.dumps(stream)}")
    for number, line in enumerate(lines[1:], start=2):
        record = json.loads(line)
        kind = record.get("type")
        if kind == "device":
            device = Device(record, stream)
            devices.append(device)
            current[device.number] = device
        elif kind == "product" and record.get("device") in current:
            current[record["device"]].product = record.get("product")
        elif kind in ("packet", "removal"):
            cause = current.get(record.get("device"))
            if cause is None:
                raise BadRecording(f"line {number}: unknown device")
            cause.last = record["us"] / 1e6
            if cause.first is None:
                cause.first = cause.last
            if kind == "removal":
                del current[cause.number]
        elif kind == "event" and cause is not None:
            take_event(cause, record["event"])
    return devices


def take_event(device, event):
    t = device.last
    if event.get("method") == "onAxisEvent":
        times, values = device.axes.setdefault(event["axisId"], ([], []))
        times.append(t)
        values.append(event["value"])
    elif event.get("method") == "onButtonEvent":
        spans = device.held.setdefault(
            (event["keyCode"], event.get("button")), [])
        if event["action"] == "down":
            spans.append([t, None])
        elif spans and spans[-1][1] is None:
            spans[-1][1] = t


def plot(devices, out):
    rows = max(1, len(devices))
    fig, grid = plt.subplots(rows * 2, 1, figsize=(12, 5.5 * rows),
                             squeeze=False,
                             gridspec_kw={"height_ratios": [3, 2] * rows})
    for index in range(rows):
        axes_plot = grid[index * 2][0]
        keys_plot = grid[index * 2 + 1][0]
        if index >= len(devices):
            axes_plot.set_title("no devices in this recording")
            keys_plot.axis("off")
            continue
        device = devices[index]
        end = device.last
        axes_plot.set_title(device.title(), fontsize=10)
        for axis_id in sorted(device.axes):
            times, values = device.axes[axis_id]
            # A value holds until the next event: a step line, drawn on to
            # the device's last record.
            axes_plot.step(times + [end], values + values[-1:], where="post",
                           label=axis_label(axis_id, device.layout))
        axes_plot.set_ylim(-1.08, 1.08)
        axes_plot.set_ylabel("axis value")
        axes_plot.grid(alpha=0.3)
        if device.axes:
            axes_plot.legend(loc="upper right", fontsize=8)
        # D-pad keys and buttons by key code; numbered buttons by number
        # among them.
        codes = sorted(device.held, key=lambda key: (
            key[1] is not None, key[1] or 0, key[0]))
        if not codes:
            keys_plot.text(0.5, 0.5, "no button or D-pad key pressed",
                           transform=keys_plot.transAxes, ha="center",
                           va="center", color="grey")
        if not device.axes:
            axes_plot.text(0.5, 0.5, "no axis moved", ha="center",
                           va="center", transform=axes_plot.transAxes,
                           color="grey")
        for row, code in enumerate(codes):
            bars = [(down, (up if up is not None else end) - down)
                    for down, up in device.held[code]]
            # A press and its release in one packet still shows.
            bars = [(down, max(width, (end - (device.first or 0)) / 500 or
                               0.001))
                    for down, width in bars]
            control = (device.layout.key(*code)
                       if device.layout is not None else None)
            dpad = (control.startswith("dpad") if control is not None else
                    code[1] is None and 19 <= code[0] <= 22)
            colour = "tab:orange" if dpad else "tab:blue"
            keys_plot.broken_barh(bars, (row - 0.4, 0.8), color=colour)
        keys_plot.set_yticks(range(len(codes)))
        keys_plot.set_yticklabels(
            [key_label(code, device.layout) for code in codes], fontsize=8)
        keys_plot.set_ylim(-0.6, max(len(codes), 1) - 0.4)
        start = device.first if device.first is not None else 0.0
        span = max(end - start, 0.01)
        axes_plot.set_xlim(start - span * 0.02, end + span * 0.02)
        keys_plot.set_xlim(axes_plot.get_xlim())
        keys_plot.set_xlabel("seconds since the recording started")
        keys_plot.grid(axis="x", alpha=0.3)
    fig.tight_layout()
    fig.savefig(out, dpi=80)


def main(argv):
    if len(argv) != 3:
        print("usage: plot_recording.py RECORDING OUT.png", file=sys.stderr)
        return 2
    try:
        devices = read(argv[1])
    except (OSError, ValueError, KeyError, TypeError, BadRecording) as error:
        print(f"plot_recording: {argv[1]}: {error}", file=sys.stderr)
        return 2
    plot(devices, argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
