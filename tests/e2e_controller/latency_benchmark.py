#!/usr/bin/env python3
"""Controller latency under Wine: from feeding a report to a virtual
controller to its event arriving at the Dart side, and the host's own share
of it, from WM_INPUT to the send on the channel.

Needs an ostrel.exe built with -DOSTREL_LATENCY_PROBE=ON (the stand-in
engine then reports, after each message the host sends, the
QueryPerformanceCounter values of the latest WM_INPUT and of the send).
Run in a Wine session; run_latency_benchmark.sh builds and runs it:

  latency_benchmark.py --ostrel-exe EXE --vhid EXE --foreground EXE
                       --corpus DIR [--count 1000]

Reports go one at a time, each after the previous one's event arrived, so
that no report waits behind another. Each moves the left stick from one side
to the other, which gives exactly one axis event.
"""

import argparse
import math
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
for folder in (os.path.join(TESTS, "dart_side"),
               os.path.join(TESTS, "virtual_controller"),
               os.path.join(TESTS, "windows", "golden")):
    sys.path.insert(0, folder)

from controller_rig import Rig, start_program  # noqa: E402
from dart_side import DartSide, MANUAL_CONTROLS, WM_CLOSE  # noqa: E402
from vhid_fixture import VhidSession  # noqa: E402

INSTANCE = 9300


def now_ns():
    # The clock that Wine's QueryPerformanceCounter counts (in 100 ns
    # steps here), so that vhid.exe's feed stamps and the Dart side's
    # arrival times can be subtracted; report() checks that they agree.
    return time.clock_gettime_ns(time.CLOCK_MONOTONIC_RAW)


class StampedFrames(list):
    """The Dart side's frame list, with the time (now_ns) at which each
    frame was read off the socket."""

    def __init__(self):
        super().__init__()
        self.arrived_ns = []

    def append(self, frame):
        self.arrived_ns.append(now_ns())
        super().append(frame)


def percentile(sorted_values, share):
    return sorted_values[max(0, math.ceil(share * len(sorted_values)) - 1)]


def summary(name, values_ms):
    values = sorted(values_ms)
    return (f"{name:<34} median {statistics.median(values):8.3f} ms   "
            f"p99 {percentile(values, 0.99):8.3f} ms   "
            f"max {values[-1]:8.3f} ms")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--ostrel-exe", required=True)
    parser.add_argument("--vhid", required=True)
    parser.add_argument("--foreground", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--count", type=int, default=1000)
    args = parser.parse_args()

    with VhidSession(args.vhid) as vhid:
        vhid.cleanup()
        dart_side = DartSide()
        dart_side.frames = StampedFrames()
        program = start_program(dart_side, args.ostrel_exe)
        try:
            rig = Rig(dart_side, program, vhid, args.corpus, args.foreground)
            rig.listen()
            rig.ensure_foreground()
            pad = rig.pad("ds4_usb", INSTANCE)
            pad.plug()
            rest = {"x": 0x80, "y": 0x80, "z": 0x80, "rz": 0x80, "hat": 8}
            sides = [pad.report(dict(rest, x=0x10)),
                     pad.report(dict(rest, x=0xF0))]
            pad.feed(pad.report(rest), sides[1])
            rig.check()  # the device is known and its baseline set
            measured = run(rig, vhid, sides, args.count)
            vhid.unplug(INSTANCE)
            dart_side.post_to_top_level(WM_CLOSE)
            program.wait()
        finally:
            program.stop()
            dart_side.close()
            vhid.cleanup()
    report(measured, args.count)
    return 0


def run(rig, vhid, sides, count):
    dart_side = rig.dart_side
    frames = dart_side.frames
    channel = MANUAL_CONTROLS.encode()
    out = []
    for n in range(count):
        start = dart_side.mark()
        sent_ns = now_ns()
        (fed_qpc,) = vhid.feed(INSTANCE, sides[n % 2])
        answered_ns = now_ns()

        def probe_after_event(found_frames):
            event = None
            for i in range(start, len(found_frames)):
                kind, fields = found_frames[i]
                if kind == "M" and fields[0] == channel and event is None:
                    event = i
                elif (event is not None and kind == "O"
                      and fields[0] == b"latency_probe"):
                    return event, [int(f) for f in fields[1:4]]
            return None
        event, (input_qpc, send_qpc, frequency) = dart_side.wait_for(
            probe_after_event, f"the event of report {n}")
        out.append({"sent_ns": sent_ns, "answered_ns": answered_ns,
                    "fed_qpc": fed_qpc, "input_qpc": input_qpc,
                    "send_qpc": send_qpc, "frequency": frequency,
                    "arrived_ns": frames.arrived_ns[event]})
    return out


def report(measured, count):
    frequency = measured[0]["frequency"]

    def qpc_ms(ticks):
        return ticks * 1000.0 / frequency

    # When every feed stamp lies between the moments the command was sent
    # and answered, the two clocks agree and the stamp is the feed time;
    # otherwise the time the command was sent stands in for it.
    same_clock = all(
        m["sent_ns"] <= m["fed_qpc"] * 1e9 / frequency <= m["answered_ns"]
        for m in measured)
    if same_clock:
        to_dart = [(m["arrived_ns"] - m["fed_qpc"] * 1e9 / frequency) / 1e6
                   for m in measured]
        label = "feed -> event at the Dart side"
    else:
        to_dart = [(m["arrived_ns"] - m["sent_ns"]) / 1e6 for m in measured]
        label = "feed command -> event at Dart side"
    host = [qpc_ms(m["send_qpc"] - m["input_qpc"]) for m in measured]
    to_input = [qpc_ms(m["input_qpc"] - m["fed_qpc"]) for m in measured]
    print(f"reports: {count} (one at a time; ds4_usb, one axis event each)")
    print(f"clocks: QueryPerformanceCounter at {frequency} Hz, "
          f"{'the same' if same_clock else 'not the same'} as the "
          "Dart side's CLOCK_MONOTONIC_RAW")
    print(summary(label, to_dart))
    print(summary("host: WM_INPUT -> channel send", host))
    print(summary("feed -> WM_INPUT (Wine, driver)", to_input))


if __name__ == "__main__":
    sys.exit(main())
