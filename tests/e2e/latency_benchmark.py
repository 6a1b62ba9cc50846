#!/usr/bin/env python3
"""Controller latency under Wine: from feeding a report to a virtual
controller to its event arriving at the Dart side, and the host's own share
of it, from WM_INPUT to the send on the channel.

Needs an ostrel.exe bundle whose stand-in DLL carries the latency probe,
built with OSTREL_STANDIN_LATENCY_PROBE=1 (see run_latency_benchmark.sh). (The
stand-in engine then reports, after each message the host sends, the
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
import statistics
import sys
import time

import rig_paths  # noqa: F401  (before the rig's modules)
from controller_rig import (add_program_arguments, plug_swinging_pad,
                            running_rig)
from dart_side import DartSide, MANUAL_CONTROLS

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
    add_program_arguments(parser)
    parser.add_argument("--count", type=int, default=1000)
    args = parser.parse_args()

    dart_side = DartSide()
    dart_side.frames = StampedFrames()
    with running_rig(args, dart_side) as rig:
        _, sides = plug_swinging_pad(rig, INSTANCE)
        rig.check()  # the device is known and its baseline set
        measured = run(rig, rig.vhid, sides, args.count)
        rig.vhid.unplug(INSTANCE)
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
