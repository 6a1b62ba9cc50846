#!/usr/bin/python3
"""Draws a controller recording of ostrel_record.exe as one PNG.

  /usr/bin/python3 tools/plot_recording.py RECORDING OUT.png

Per device (in the order the recording met them): its axes over time, one
line per axis id (sticks -1..1, triggers 0..1), and its buttons and D-pad
keys as bars where they were held. The title names the device (its product
string when the recording has one) and its vendor and product ids.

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

# The HID usage each axis id comes from (Z and Rz are triggers unless they
# rest in the middle, and then stay 17 and 18 but move -1..1).
AXIS_NAMES = {0: "X", 1: "Y", 11: "Rx", 12: "Ry", 17: "Z", 18: "Rz"}
KEY_NAMES = {19: "D-pad up", 20: "D-pad down", 21: "D-pad left",
             22: "D-pad right", 96: "A", 97: "B", 99: "X", 100: "Y",
             102: "L1", 103: "R1", 104: "L2", 105: "R2", 106: "L3",
             107: "R3", 108: "start", 109: "select", 110: "mode"}


class Device:
    def __init__(self, record):
        self.number = record["device"]
        self.vendor = record.get("vendorId", 0)
        self.product_id = record.get("productId", 0)
        self.product = None
        self.axes = {}  # axis id -> ([seconds], [values])
        self.held = {}  # key code -> [(down, up or None)]
        self.first = None  # seconds of its first packet
        self.last = 0.0

    def title(self):
        name = self.product or f"device {self.number}"
        return (f"{name}  (vendor {self.vendor:04x}, product "
                f"{self.product_id:04x}, recording device {self.number})")


class BadRecording(Exception):
    pass


def read(path):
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
    for number, line in enumerate(lines[1:], start=2):
        record = json.loads(line)
        kind = record.get("type")
        if kind == "device":
            device = Device(record)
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
        spans = device.held.setdefault(event["keyCode"], [])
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
                           label=f"{axis_id}: "
                           f"{AXIS_NAMES.get(axis_id, 'axis')}")
        axes_plot.set_ylim(-1.08, 1.08)
        axes_plot.set_ylabel("axis value")
        axes_plot.grid(alpha=0.3)
        if device.axes:
            axes_plot.legend(loc="upper right", fontsize=8)
        codes = sorted(device.held)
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
            colour = "tab:orange" if 19 <= code <= 22 else "tab:blue"
            keys_plot.broken_barh(bars, (row - 0.4, 0.8), color=colour)
        keys_plot.set_yticks(range(len(codes)))
        keys_plot.set_yticklabels(
            [f"{KEY_NAMES.get(c, 'key')} ({c})" for c in codes], fontsize=8)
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
