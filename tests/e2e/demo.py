#!/usr/bin/env python3
"""The live demo: ostrel.exe with a virtual DualShock 3 that plays the real
capture of the corpus, the events listed in the stand-in view, and a
screenshot that shows them. With --record-exe, ostrel_record.exe records
the play in the background meanwhile, and tools/plot_recording.py draws
what it wrote.

Run in a Wine prefix and display (WINEPREFIX, DISPLAY); run_demo.sh, which
`scripts/run.sh --demo` calls, provides both:

  demo.py --ostrel-exe EXE --vhid EXE --foreground EXE --corpus DIR
          --screenshot PNG [--interval-ms 10] [--keep-open]
          [--record-exe EXE --recording FILE --plot PNG]

The capture (reports/ds3_usb.txt) has no timestamps: hid-recorder's were
dropped when it was made. The reports are played at a fixed interval, by
default 10 ms, the rate at which a DualShock 3 reports over USB while idle.
The pad lay still while it was captured: the left stick rests, the right
one jitters by a step or two, and no button is held. So a scripted play
follows, built from the pad's report layout: both sticks turn full circles,
then some buttons and the D-pad are pressed one by one.

With --keep-open the window stays until the user closes it; otherwise the
demo closes it as a user would.
"""

import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

import rig_paths  # before the rig's modules
import hid_layout
from controller_rig import (GENERIC_DESKTOP, Rig, add_program_arguments,
                            start_program)
from dart_side import MANUAL_CONTROLS, DartSide, WM_CLOSE
from recorder_process import (RecorderUnderTerminal, events_of,
                              wait_recorded)
from vhid_fixture import VhidSession

INSTANCE = 9200
DEVICES = "com.kestrovan.ostrel/manual_controls_devices"
EXTENDED = {"extended": True}
# What a DualShock 3 gives as its USB product string.
DS3_PRODUCT = "PLAYSTATION(R)3 Controller"
PLOT_SCRIPT = os.path.join(os.path.dirname(rig_paths.TESTS), "tools",
                           "plot_recording.py")
# The colour in which the stand-in view lists events.
EVENT_COLOUR = "#8FD3FF"
TIMEOUT = 60.0


# The DualShock 3's sticks: X and Y the left one, Z and Rz the right one.
STICK_USAGES = (0x30, 0x31, 0x32, 0x35)
STICK_TURN_S = 2.0
# The scripted play is built at the pad's own report rate over USB.
DS3_REPORT_MS = 10
# The DualShock 3 reports its D-pad as four buttons, not as a hat. The demo
# listens to the extended stream, as the recorder records it: every button
# comes with its number, and the devices channel gives the pad's standard
# layout, by which the plot names each control (button 5 is dpadUp).
DS3_PRESSES = [  # (the pad's label, button usage)
    ("D-pad up", 5), ("D-pad right", 6), ("D-pad down", 7),
    ("D-pad left", 8), ("L1", 11), ("R1", 12), ("triangle", 13),
    ("circle", 14), ("cross", 15), ("square", 16), ("select", 1),
    ("start", 4), ("PS", 17)]
PRESS_S = 0.3
RELEASED_S = 0.1


def say(text):
    print(f"demo: {text}", file=sys.stderr, flush=True)


def window_id():
    """The X window of the app, or the root window when the app lives on a
    Wine virtual desktop (which the session scripts use)."""
    if shutil.which("xdotool"):
        found = subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", "^Ostrel$"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            check=False).stdout.split()
        if found:
            return found[0]
    return "root"


def event_pixels(path):
    """How many pixels of the screenshot have the event colour."""
    out = subprocess.run(
        ["convert", path, "-fuzz", "8%", "-fill", "black", "+opaque",
         EVENT_COLOUR, "-fill", "white", "-opaque", EVENT_COLOUR,
         "-format", "%[fx:mean*w*h]", "info:"],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
        check=False)
    try:
        return float(out.stdout.strip())
    except ValueError:
        return 0.0


def screenshot_with_events(path):
    """Takes screenshots until one shows listed events: the view draws
    about ten frames a second, so the first may predate the events."""
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    deadline = time.monotonic() + TIMEOUT
    target = window_id()
    while time.monotonic() < deadline:
        taken = subprocess.run(["import", "-window", target, path],
                               stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, check=False)
        if taken.returncode == 0 and event_pixels(path) > 0:
            return True
        time.sleep(0.2)
    return False


def scripted_play(pad, rest_report):
    """Reports of `pad`, one per DS3_REPORT_MS: the left stick turns one
    full circle and the right stick two in STICK_TURN_S; then, with the
    sticks as in `rest_report`, each of DS3_PRESSES is held for PRESS_S and
    let go for RELEASED_S."""
    values, _ = hid_layout.decode(pad.layout[rest_report[0]], rest_report)
    rest = {usage: values[(GENERIC_DESKTOP, usage)] for usage in STICK_USAGES}

    def per_interval(seconds):
        return round(seconds * 1000 / DS3_REPORT_MS)

    def full_range(angle):
        return round(127.5 + 127.5 * math.cos(angle))

    x, y, z, rz = STICK_USAGES
    reports = []
    steps = per_interval(STICK_TURN_S)
    for step in range(steps + 1):
        turn = 2 * math.pi * step / steps
        reports.append(pad.report({
            x: full_range(turn), y: full_range(turn - math.pi / 2),
            z: full_range(2 * turn + math.pi),
            rz: full_range(2 * turn + math.pi / 2)}))
    for _, usage in DS3_PRESSES:
        reports += [pad.report(rest, [usage])] * per_interval(PRESS_S)
        reports += [pad.report(rest)] * per_interval(RELEASED_S)
    return reports


def play_scripted(vhid, pad, rest_report, interval_ms):
    """Plays scripted_play at one report per `interval_ms`; returns how many
    reports were played."""
    reports = scripted_play(pad, rest_report)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "ds3_scripted.txt")
        with open(path, "w", encoding="utf-8") as f:
            f.write("# DualShock 3: both sticks in circles, then "
                    + ", ".join(label for label, _ in DS3_PRESSES) + "\n")
            f.writelines(report.hex(" ") + "\n" for report in reports)
        return len(vhid.feed_file(INSTANCE, path, interval_ms=interval_ms))


def start_recorder(args):
    os.makedirs(os.path.dirname(args.recording) or ".", exist_ok=True)
    recorder = RecorderUnderTerminal(args.record_exe, args.recording,
                                     "--force", "--extended")
    recorder.wait_output("Ctrl+C stops")
    say(f"recording in the background to {args.recording}")
    return recorder


def finish_recording(args, recorder, app_events):
    """Stops the recorder once it holds as many events as the app got (the
    same handler on the same packets), and plots the recording."""
    wait_recorded(args.recording,
                  lambda lines: len(events_of(lines)) >= app_events,
                  f"the app's {app_events} events")
    recorder.stop()
    say(f"recording saved to {args.recording}")
    plotted = subprocess.run(["/usr/bin/python3", PLOT_SCRIPT,
                              args.recording, args.plot], check=False)
    if plotted.returncode != 0:
        say("the recording could not be plotted")
        return False
    say(f"plot saved to {args.plot}")
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    add_program_arguments(parser)
    parser.add_argument("--screenshot", required=True)
    parser.add_argument("--interval-ms", type=int, default=10)
    parser.add_argument("--keep-open", action="store_true")
    parser.add_argument("--record-exe")
    parser.add_argument("--recording")
    parser.add_argument("--plot")
    args = parser.parse_args()

    capture = os.path.join(args.corpus, "reports", "ds3_usb.txt")
    with VhidSession(args.vhid) as vhid:
        vhid.cleanup()
        dart_side = DartSide()
        program = start_program(dart_side, args.ostrel_exe)
        recorder = None
        try:
            rig = Rig(dart_side, program, vhid, args.corpus, args.foreground)
            for channel in (MANUAL_CONTROLS, DEVICES):
                assert dart_side.call(channel, "listen",
                                      EXTENDED) == b"\x00\x00"
            rig.ensure_foreground()
            if args.record_exe:
                recorder = start_recorder(args)
            say("window up, stream open; plugging a virtual DualShock 3")
            pad = rig.pad("ds3_usb", INSTANCE)
            pad.plug(product=DS3_PRODUCT)
            say(f"playing {capture} at one report per {args.interval_ms} ms")
            stamps = vhid.feed_file(INSTANCE, capture,
                                    interval_ms=args.interval_ms)
            with open(capture, encoding="utf-8") as f:
                first = bytes.fromhex(next(line for line in f
                                           if not line.startswith("#")))
            say("then both sticks in circles, and "
                + ", ".join(label for label, _ in DS3_PRESSES))
            scripted = play_scripted(vhid, pad, first, args.interval_ms)
            dart_side.wait_for(
                lambda frames: True if rig.events() else None,
                "events from the capture")
            events = rig.events()
            say(f"{len(stamps) + scripted} reports played, "
                f"{len(events)} events; "
                "the latest:")
            for line in [o.details[0] for o in
                         dart_side.observations("view_line")][-8:]:
                say(f"  {line}")
            if not screenshot_with_events(args.screenshot):
                say("no screenshot with events could be taken")
                return 1
            say(f"screenshot saved to {args.screenshot}")
            if recorder is not None and not finish_recording(
                    args, recorder, len(rig.events())):
                return 1
            if args.keep_open:
                say("close the window to end the demo")
                status = program.process.wait()
            else:
                dart_side.post_to_top_level(WM_CLOSE)
                status = program.wait()
            vhid.unplug(INSTANCE)
            say(f"ostrel.exe exited with code {status}")
            return status
        finally:
            if recorder is not None:
                recorder.kill()
            program.stop()
            dart_side.close()
            vhid.cleanup()


if __name__ == "__main__":
    sys.exit(main())
