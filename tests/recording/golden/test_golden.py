"""Golden tests: ostrel_replay.exe, i.e. the GamepadHandler with Wine's real
HID parser, against the corpus of real descriptors and reports.

Expected axes and events come from reference_model.py, which derives them
from the decoding rules and from what Wine's parser read out of each report
(the corpus's .wine_decode.txt), or from the hand-written expectations in
cases/. Nothing here is taken from the output of the code under test.
"""

import glob
import json
import os
import re

import pytest

import reference_model as model
from replay_runner import (caps_path, compact_json, corpus_dir,
                           descriptor_path, run_replay, script_text)

HERE = os.path.dirname(os.path.abspath(__file__))


def corpus_names(folder, suffix):
    paths = glob.glob(os.path.join(corpus_dir(), folder, "*" + suffix))
    names = [os.path.basename(p)[:-len(suffix)] for p in paths]
    return sorted(n for n in names if "." not in n)


def ordered_event(line):
    """The event of one output line; its keys must be in ascending order,
    which is the order in which the map encodes them."""
    pairs = json.loads(line, object_pairs_hook=lambda p: p)
    keys = [k for k, _ in pairs]
    assert keys == sorted(keys), line
    return dict(pairs)


def significant_digits(number_text):
    mantissa = re.split("[eE]", number_text.lstrip("-"))[0]
    return len(mantissa.replace(".", "").strip("0"))


def assert_shortest_values(lines):
    """Every value reads back exactly (checked by the comparison of events)
    and uses no more digits than the shortest such form."""
    for line in lines:
        m = re.search(r'"value":([^,}]+)', line)
        if m:
            shortest = repr(float(m.group(1)))
            assert significant_digits(m.group(1)) <= significant_digits(
                shortest), line


# ---------------------------------------------------------------- discovery


@pytest.mark.parametrize("name", corpus_names("descriptors", ".hex"))
def test_discovery_finds_the_axes_that_the_rules_give(name):
    collection = model.parse_caps(caps_path(name))
    run = run_replay("--describe", descriptor_path(name))
    if collection is None:
        assert run.status == 2
        assert run.stdout == ""
        assert "no game-pad (page 1 usage 5) or joystick" in run.stderr
        return
    assert run.status == 0, run.stderr
    assert run.lines() == [compact_json(model.describe(collection))]


def test_the_corpus_has_one_descriptor_without_a_game_pad_collection():
    # Guards the negative case above against a corpus change.
    without = [n for n in corpus_names("descriptors", ".hex")
               if model.parse_caps(caps_path(n)) is None]
    assert without == ["steam_controller_vendor"]


# ---------------------------------------------------------- corpus reports


def corpus_steps(reports, variant):
    """Script steps over the report indices: each step a list of indices (a
    packet) or a word."""
    n = len(reports)
    single = [[i] for i in range(n)]
    if variant == "one report per packet":
        return single
    if variant == "three reports per packet":
        return [list(range(i, min(i + 3, n))) for i in range(0, n, 3)]
    if variant == "stream closed for the middle third":
        return single[:n // 3] + ["cancel"] + single[n // 3:2 * n // 3] + [
            "listen"] + single[2 * n // 3:]
    if variant == "removed halfway and at the end":
        return single[:n // 2] + ["remove"] + single[n // 2:] + ["remove"]
    raise ValueError(variant)


VARIANTS = ["one report per packet", "three reports per packet",
            "stream closed for the middle third",
            "removed halfway and at the end"]


def expected_events(collection, decoded, steps):
    host = model.Host(collection)
    for step in steps:
        if step == "remove":
            host.remove()
        elif step == "cancel":
            host.cancel()
        elif step == "listen":
            host.listen()
        else:
            host.packet([decoded[i] for i in step])
    return host.events


@pytest.mark.parametrize("variant", VARIANTS)
@pytest.mark.parametrize("name", corpus_names("reports", ".txt"))
def test_corpus_reports_give_the_events_of_the_rules(name, variant, tmp_path):
    collection = model.parse_caps(caps_path(name))
    reports = model.parse_hex_lines(
        os.path.join(corpus_dir(), "reports", name + ".txt"))
    decoded = model.parse_decode(
        os.path.join(corpus_dir(), "reports", name + ".wine_decode.txt"))
    assert len(reports) == len(decoded)
    steps = corpus_steps(reports, variant)
    script = tmp_path / "reports.txt"
    script.write_text(script_text(
        [s if isinstance(s, str) else [reports[i] for i in s] for s in steps],
        collection))

    run = run_replay(descriptor_path(name), str(script))

    assert run.status == 0, run.stderr
    assert run.stderr == ""
    assert [ordered_event(l) for l in run.lines()] == expected_events(
        collection, decoded, steps)
    assert_shortest_values(run.lines())


# ------------------------------------------------------ hand-written cases


def hand_cases():
    return sorted(os.path.basename(p)[:-len(".txt")]
                  for p in glob.glob(os.path.join(HERE, "cases", "*.txt")))


def read_case(name):
    with open(os.path.join(HERE, "cases", name + ".txt"),
              encoding="utf-8") as f:
        lines = f.read().splitlines()
    device = re.match(r"^# descriptor: (\S+)$", lines[0]).group(1)
    steps = []
    for line in lines[1:]:
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line in ("remove", "cancel", "listen"):
            steps.append(line)
        else:
            steps.append([[int(t, 16) for t in part.split()]
                          for part in line.split("|")])
    with open(os.path.join(HERE, "cases", name + ".expected"),
              encoding="utf-8") as f:
        expected = [l for l in f.read().splitlines()
                    if l.strip() and not l.startswith("#")]
    return device, steps, expected


@pytest.mark.parametrize("name", hand_cases())
def test_hand_written_case(name, tmp_path):
    device, steps, expected = read_case(name)
    collection = model.parse_caps(caps_path(device))
    script = tmp_path / "reports.txt"
    script.write_text(script_text(steps, collection))

    run = run_replay(descriptor_path(device), str(script))

    assert run.status == 0, run.stderr
    assert run.lines() == expected


# ----------------------------------------------------------------- bad input

XBOX = "xbox_one_s_bt"  # 17-byte input reports
XBOX_REST = "01 ff 7f ff 7f ff 7f ff 7f 00 00 00 00 00 00 00 00"

BAD_INPUT = [
    # (case, descriptor text or None for the corpus's, reports text or None
    #  for no file, words that the message must hold)
    ("missing descriptor file", "MISSING", XBOX_REST, "cannot open"),
    ("missing reports file", None, None, "cannot open"),
    ("bad hex in the descriptor", "05 01 09 05 a1 01 zz", XBOX_REST,
     "line 1: \"zz\" is not a hex byte"),
    ("descriptor of comments only", "# nothing here\n", XBOX_REST,
     "no bytes"),
    ("descriptor the parser rejects", "c0", XBOX_REST,
     "HID parser rejects the descriptor"),
    ("no game-pad or joystick collection",
     "STEAM", XBOX_REST, "no game-pad (page 1 usage 5) or joystick"),
    ("bad hex in a report", None, "# a comment\n" + XBOX_REST[:-2] + "0g",
     "line 2: \"0g\" is not a hex byte"),
    ("unknown word", None, "unplug", "\"unplug\" is not a hex byte"),
    ("report one byte short", None, XBOX_REST[:-3],
     "line 1: report 1 has 16 bytes"),
    ("report one byte long", None, XBOX_REST + " 00",
     "line 1: report 1 has 18 bytes"),
    ("second report of a packet short", None,
     XBOX_REST + " | " + XBOX_REST[:-3], "line 1: report 2 has 16 bytes"),
    ("empty report between bars", None, XBOX_REST + " | | " + XBOX_REST,
     "line 1: report 2 is empty"),
]


@pytest.mark.parametrize("case,descriptor,reports,message", BAD_INPUT,
                         ids=[c[0] for c in BAD_INPUT])
def test_bad_input_is_named_and_exits_with_status_2(case, descriptor, reports,
                                                     message, tmp_path):
    if descriptor is None:
        descriptor_file = descriptor_path(XBOX)
    elif descriptor == "MISSING":
        descriptor_file = str(tmp_path / "missing.hex")
    elif descriptor == "STEAM":
        descriptor_file = descriptor_path("steam_controller_vendor")
    else:
        descriptor_file = str(tmp_path / "descriptor.hex")
        with open(descriptor_file, "w", encoding="utf-8") as f:
            f.write(descriptor)
    reports_file = tmp_path / "reports.txt"
    if reports is not None:
        reports_file.write_text(reports + "\n")

    run = run_replay(descriptor_file, str(reports_file))

    assert run.status == 2, run.stderr
    assert run.stdout == ""
    assert run.stderr.startswith("ostrel_replay: ")
    assert message in run.stderr
    assert len(run.stderr.splitlines()) == 1


def test_wrong_arguments_print_the_usage():
    run = run_replay("only-one-argument")
    assert run.status == 2
    assert run.stdout == ""
    assert run.stderr.startswith("usage: ostrel_replay.exe DESCRIPTOR REPORTS")


def test_stream_commands_follow_the_channel_protocol(tmp_path):
    # A cancel with no stream open is answered by the channel with an error
    # and never reaches the handler; the tool says so and goes on. Events
    # found while the stream is closed are dropped.
    pressed = "01 ff 7f ff 7f ff 7f ff 7f 00 00 00 00 00 01 00 00"  # A held
    script = tmp_path / "reports.txt"
    script.write_text("\n".join([XBOX_REST, "cancel", "cancel", pressed,
                                 "listen", XBOX_REST]) + "\n")

    run = run_replay(descriptor_path(XBOX), str(script))

    assert run.status == 0, run.stderr
    assert run.lines() == [
        '{"action":"up","deviceId":0,"keyCode":96,"method":"onButtonEvent"}']
    assert run.stderr.splitlines() == [
        "ostrel_replay: " + str(script) + ": line 3: cancel got an error "
        "envelope \"error\": No active stream to cancel"]
