#!/usr/bin/env python3
"""The host's CPU time per 1,000 controller reports under Wine, with reports
fed through a virtual controller at about 1,000 a second.

vhid.exe's --interval-ms is a Sleep between feeds, on top of the feed
itself (0.4 to 1 ms under Wine here): 0 gave 1,000 to 2,300 reports a
second, depending on the machine's load, and 1 gave 420 to 580. The script
prints the rate it achieved.

Under Wine each Windows process is a Linux process, so the CPU time of
ostrel.exe (user + system, every thread) is read from /proc/<pid>/stat
before and after the feed. Run in a Wine session; run_cpu_benchmark.sh
starts one and runs this:

  cpu_benchmark.py --ostrel-exe EXE --vhid EXE --foreground EXE
                   --corpus DIR [--count 2000] [--interval-ms 0]
                   [--idle-s 2]

Every report moves the left stick from one side to the other, which gives
exactly one axis event; the CPU time is read only once all of them arrived
at the Dart side. What the wineserver does on the host's behalf (routing
raw input, for one) is not counted.
"""

import argparse
import os
import sys
import tempfile
import time

import rig_paths  # noqa: F401  (before the rig's modules)
from controller_rig import (add_program_arguments, plug_swinging_pad,
                            running_rig)
from dart_side import DartSide

INSTANCE = 9301
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def wine_process(exe_name):
    """The pid of the one process of this Wine prefix whose command line
    names `exe_name`; `wine` may have started it under a wrapper pid."""
    prefix = os.environ.get("WINEPREFIX")
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv0 = f.read().split(b"\0")[0].decode("utf-8", "replace")
            with open(f"/proc/{entry}/environ", "rb") as f:
                environ = f.read().split(b"\0")
        except OSError:
            continue
        name = argv0.replace("\\", "/").rsplit("/", 1)[-1].lower()
        if name != exe_name.lower():
            continue
        if prefix is not None and \
                f"WINEPREFIX={prefix}".encode() not in environ:
            continue  # another test run's Wine session
        found.append(int(entry))
    if len(found) != 1:
        raise RuntimeError(f"expected one {exe_name} process in this Wine "
                           f"prefix, found pids {found}")
    return found[0]


def cpu_ticks(pid):
    """utime + stime of `pid`, in clock ticks."""
    with open(f"/proc/{pid}/stat") as f:
        stat = f.read()
    # The command name may hold spaces; fields after it are plain.
    fields = stat[stat.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])  # stat fields 14 and 15


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    add_program_arguments(parser)
    parser.add_argument("--count", type=int, default=2000)
    parser.add_argument("--interval-ms", type=int, default=0)
    parser.add_argument("--idle-s", type=float, default=2.0,
                        help="also read the host's CPU over this long "
                        "without reports, before the feed")
    args = parser.parse_args()

    with running_rig(args, DartSide()) as rig:
        _, sides = plug_swinging_pad(rig, INSTANCE)
        before_events = len(rig.check())  # device known, baseline set
        pid = wine_process(os.path.basename(args.ostrel_exe))
        idle = idle_cpu(pid, args.idle_s)
        measured = run(rig, rig.vhid, pid, sides, args.count,
                       args.interval_ms, before_events)
        measured["idle_ms_per_s"] = idle
        rig.vhid.unplug(INSTANCE)
    report(measured, args.count, args.interval_ms)
    return 0


def idle_cpu(pid, seconds):
    """ms of CPU per second that the host spends with no reports coming,
    the share of the feed's figure that is not the reports' own."""
    if seconds <= 0:
        return None
    ticks = cpu_ticks(pid)
    start = time.monotonic()
    time.sleep(seconds)
    ticks = cpu_ticks(pid) - ticks
    return ticks * 1000.0 / CLOCK_TICKS / (time.monotonic() - start)


def run(rig, vhid, pid, sides, count, interval_ms, before_events):
    with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
        for n in range(count):
            f.write(bytes(sides[n % 2]).hex() + "\n")
        reports_path = f.name
    try:
        ticks_before = cpu_ticks(pid)
        wall_start = time.monotonic()
        answer = vhid.command("feed-file", INSTANCE,
                              "Z:" + reports_path.replace("/", "\\"),
                              "--interval-ms", interval_ms,
                              timeout=60 + count * interval_ms / 1000 * 10)
        fed = time.monotonic()
        stamps = [int(s.split("=", 1)[1]) for s in answer.split()]
        if len(stamps) != count:
            raise RuntimeError(f"vhid.exe fed {len(stamps)} of {count}")
        rig.wait_events(before_events + count)
        arrived = time.monotonic()
        ticks_after = cpu_ticks(pid)
    finally:
        os.unlink(reports_path)
    events = rig.events()[before_events:]
    axis = [e for e in events if e.get("method") == "onAxisEvent"]
    if len(events) != count or len(axis) != count:
        raise RuntimeError(f"expected {count} axis events after the feed, "
                           f"got {len(events)} events, {len(axis)} axis")
    return {"ticks": ticks_after - ticks_before, "feed_s": fed - wall_start,
            "arrived_s": arrived - wall_start}


def report(m, count, interval_ms):
    cpu_ms = m["ticks"] * 1000.0 / CLOCK_TICKS
    print(f"reports: {count} (ds4_usb, one axis event each, "
          f"fed {interval_ms} ms apart), all {count} events arrived")
    print(f"ostrel.exe CPU (user+system): {cpu_ms:.0f} ms "
          f"({m['ticks']} ticks of 1/{CLOCK_TICKS} s)")
    print(f"CPU per 1,000 reports: {cpu_ms * 1000.0 / count:.1f} ms")
    print(f"feed wall time: {m['feed_s'] * 1000:.0f} ms; achieved rate "
          f"{count / m['feed_s']:.0f} reports/s; last event "
          f"{m['arrived_s'] * 1000:.0f} ms after the feed began")
    if m["idle_ms_per_s"] is not None:
        print(f"idle, before the feed: {m['idle_ms_per_s']:.0f} ms CPU "
              "per second")
    print(f"load average: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")


if __name__ == "__main__":
    sys.exit(main())
