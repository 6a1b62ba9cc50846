#!/usr/bin/env python3
"""Measures feed-to-WM_INPUT latency of the virtual controller: the time from
vhid.exe's QueryPerformanceCounter stamp just before it hands a report to
the driver, to the probe window's stamp on WM_INPUT. Both stamps come from
the same clock. Reports one at a time, each after the previous arrived.

Run in a Wine session
(tests/support/wine/run_in_wine.sh <state> <this script> ...):
  measure_latency.py --vhid vhid.exe --probe raw_input_probe.exe
                     --corpus ../shared/corpus [--count 200]
"""
import argparse
import os
import statistics
import sys

from vhid_fixture import RawInputProbe, VhidSession

INSTANCE = 9000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vhid", required=True)
    parser.add_argument("--probe", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--count", type=int, default=200)
    args = parser.parse_args()

    descriptor = os.path.join(args.corpus, "descriptors", "ds4_usb.hex")
    with VhidSession(args.vhid) as vhid, RawInputProbe(args.probe) as probe:
        frequency = probe.wait_ready()["qpc_frequency"]
        since = probe.mark()
        path = vhid.plug(descriptor, 0x054C, 0x05C4, INSTANCE)
        handle = probe.wait_arrival(path, since)["handle"]
        latencies_ms = []
        try:
            for n in range(args.count):
                report = bytes([0x01, n % 256, 0x80, 0x80, 0x80, 0x08]) + \
                    bytes(58)
                (fed,) = vhid.feed(INSTANCE, report)
                probe.wait_reports(handle, n + 1)
                received = probe.inputs(handle)[n]["qpc"]
                latencies_ms.append((received - fed) * 1000.0 / frequency)
        finally:
            vhid.unplug(INSTANCE)
    latencies_ms.sort()
    print(f"reports: {len(latencies_ms)}")
    print(f"median: {statistics.median(latencies_ms):.3f} ms")
    print(f"p10: {latencies_ms[len(latencies_ms) // 10]:.3f} ms  "
          f"p90: {latencies_ms[len(latencies_ms) * 9 // 10]:.3f} ms  "
          f"max: {latencies_ms[-1]:.3f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
