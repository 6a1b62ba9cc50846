"""The stand-in engine and its bridge, driven through a minimal host of its
own (dart_side_bridge_host.exe), so that these tests hold whatever the
product does."""

import os
import pathlib
import shutil
import socket
import struct
import time

import pytest

import standard_codec as codec
from dart_side import TIMEOUT, WM_CLOSE, WM_FONTCHANGE, windows_path


def close_and_expect_exit_0(dart_side, program):
    dart_side.post_to_top_level(WM_CLOSE)
    assert program.wait() == 0
    dart_side.wait_closed()
    assert dart_side.observations("engine_destroyed")


def test_project_paths_resolve_against_the_exe_folder_not_the_cwd(
        start, dart_side, bridge_host_exe, tmp_path):
    # A data folder planted in the current directory must not be used.
    planted = tmp_path / "data"
    (planted / "flutter_assets").mkdir(parents=True)
    (planted / "flutter_assets" / "AssetManifest.json").write_text("{}")
    (planted / "icudtl.dat").write_text("planted\n")
    (planted / "app.so").write_text("planted\n")
    program = start(bridge_host_exe, ["--verbose", "file.txt"], cwd=tmp_path)

    props = dart_side.properties()
    assert (props.assets_path, props.icu_data_path, props.aot_library_path) \
        == ("data\\flutter_assets", "data\\icudtl.dat", "data\\app.so")
    exe_folder = windows_path(os.path.dirname(bridge_host_exe))
    resolved = (props.assets_resolved, props.icu_data_resolved,
                props.aot_library_resolved)
    assert [p.lower() for p in resolved] == [
        (exe_folder + "\\data\\" + name).lower()
        for name in ("flutter_assets", "icudtl.dat", "app.so")]
    assert props.arguments == [b"--verbose", b"file.txt"]
    assert props.entrypoint == b""
    assert props.settings in ([], [0, 0, 0])
    dart_side.wait_observation("engine_run")
    dart_side.wait_observation("window_shown", ["Bridge host"])
    close_and_expect_exit_0(dart_side, program)


def test_window_is_shown_by_the_next_frame_callback_after_the_first_frame(
        start, dart_side, bridge_host_exe):
    program = start(bridge_host_exe)
    dart_side.wait_observation("window_shown", ["Bridge host"])
    order = [n for n in dart_side.names() if n in (
        "view_created", "first_frame", "next_frame_callback_run",
        "window_shown")]
    assert order == ["view_created", "first_frame", "next_frame_callback_run",
                     "window_shown"]
    assert dart_side.observations("view_created")[0].details[2] == "child"
    close_and_expect_exit_0(dart_side, program)


AXIS = codec.encode_success_envelope(
    {"axisId": 11, "deviceId": 0, "method": "onAxisEvent", "value": 0.5})
BUTTON = codec.encode_success_envelope(
    {"action": "up", "deviceId": 3, "keyCode": 96, "method": "onButtonEvent"})

# What the host sends -> the line the view lists for it.
VIEW_LINES = [
    (AXIS, "onAxisEvent dev 0 axis 11 value 0.500"),
    (BUTTON, "onButtonEvent dev 3 key 96 up"),
    (codec.encode_success_envelope([1, "a", None]), '[1, "a", null]'),
    (codec.encode_error_envelope("bad", "news"), "error bad: news"),
    (b"", "end of stream"),
    (b"\x07", "<1 bytes, not an envelope>"),
]


def test_messages_go_both_ways_with_exact_bytes_on_the_window_thread(
        start, dart_side, bridge_host_exe):
    program = start(bridge_host_exe)
    dart_side.wait_handler("ostrel.test/echo")

    for i, (message, line) in enumerate(VIEW_LINES):
        start_mark = dart_side.mark()
        assert dart_side.deliver("ostrel.test/echo", message) == (
            "reply", message), line
        sent = dart_side.wait_host_messages("ostrel.test/events", i + 1)
        assert sent[i] == message, line
        assert dart_side.wait_observation(
            "view_line", start=start_mark).details == [line]

    assert dart_side.deliver("ostrel.test/thread", b"") == ("reply", b"\x01")
    assert dart_side.deliver("no.such/channel", b"x") == ("no_handler", b"")

    # A second answer to one message is refused by the wrapper, which says
    # so and sends nothing more to the embedding.
    assert dart_side.deliver("ostrel.test/reply_twice", b"once") == (
        "reply", b"once")
    wait_for_stderr(program, "Error: Response can be set only once. "
                    "Ignoring duplicate response.")
    dart_side.sync()
    replies = [f for k, f in dart_side.frames if k == "R"
               and f[2] == b"once"]
    assert len(replies) == 1
    assert not dart_side.observations("response_refused")

    # The host asks, the Dart side answers through the reply token.
    dart_side.deliver("ostrel.test/ask", b"question?")
    [(channel, asked, token)] = dart_side.host_messages("ostrel.test/question")
    assert (asked, token != 0) == (b"question?", True)
    dart_side.answer(token, b"answer!")
    assert dart_side.wait_host_messages("ostrel.test/answer_was", 1) == [
        b"answer!"]
    close_and_expect_exit_0(dart_side, program)


@pytest.mark.parametrize("consume, reloads, consumed", [
    (None, ["1"], []),
    ("0x1D=5", [], ["0x001D"]),
], ids=["routed", "consumed-by-hook"])
def test_font_change_reloads_fonts_unless_the_hook_consumes_it(
        start, dart_side, bridge_host_exe, consume, reloads, consumed):
    env = {"OSTREL_STANDIN_CONSUME_MESSAGE": consume} if consume else {}
    program = start(bridge_host_exe, env=env)
    dart_side.wait_observation("window_shown")
    dart_side.post_to_top_level(WM_FONTCHANGE)
    dart_side.sync()
    assert [o.details[0] for o in dart_side.observations("fonts_reloaded")] \
        == reloads
    assert [o.details[0] for o in dart_side.observations(
        "message_consumed")] == consumed
    close_and_expect_exit_0(dart_side, program)


def remove(path):
    if path.is_dir():
        shutil.rmtree(path)
    else:
        path.unlink()


@pytest.mark.parametrize("damage", [
    lambda data: remove(data),
    lambda data: remove(data / "flutter_assets" / "AssetManifest.json"),
    lambda data: remove(data / "icudtl.dat"),
    lambda data: (data / "app.so").write_text("a real library\n"),
], ids=["no-data", "no-asset-manifest", "no-icu-data", "foreign-app-so"])
def test_unusable_project_files_fail_with_exit_1_and_no_window(
        start, dart_side, bridge_host_exe, copied_program, damage):
    exe = copied_program(bridge_host_exe)
    shutil.copytree(os.path.join(os.path.dirname(bridge_host_exe), "data"),
                    os.path.join(os.path.dirname(exe), "data"))
    damage(pathlib.Path(exe).parent / "data")
    program = start(exe)
    assert program.wait() == 1
    dart_side.wait_closed()
    assert "Failed to create view controller." in program.stderr()
    names = dart_side.names()
    assert "engine_run_failed" in names
    assert "view_controller_create_failed" in names
    assert "view_created" not in names and "window_shown" not in names


def wait_for_stderr(program, text):
    """Polls the program's standard error until `text` shows up."""
    deadline = time.monotonic() + TIMEOUT
    while text not in program.stderr():
        assert program.alive(), program.stderr()
        assert time.monotonic() < deadline, (
            f"no {text!r} on standard error: {program.stderr()}")
        time.sleep(0.05)


def unused_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return str(s.getsockname()[1])


@pytest.mark.parametrize("port, message", [
    ("abc", 'OSTREL_DART_SIDE_PORT="abc" is not a port number'),
    ("70000", 'OSTREL_DART_SIDE_PORT="70000" is not a port number'),
    ("8080 ", 'OSTREL_DART_SIDE_PORT="8080 " is not a port number'),
    (unused_port, "cannot reach the Dart side at 127.0.0.1:"),
], ids=["letters", "too-big", "trailing-space", "nobody-listens"])
def test_a_bad_port_is_reported_and_the_program_runs_on(
        start, bridge_host_exe, port, message):
    port = port() if callable(port) else port
    program = start(bridge_host_exe, env={"OSTREL_DART_SIDE_PORT": port},
                    bridge=False)
    wait_for_stderr(program, message)
    assert program.alive()


@pytest.mark.parametrize("frame, message", [
    (struct.pack("<I", 0), "bad frame length 0"),
    (struct.pack("<I", 16 * 1024 * 1024 + 1), "bad frame length 16777217"),
    (struct.pack("<IB", 1, ord("Z")), "malformed frame"),
    (struct.pack("<IBI", 5, ord("D"), 7), "malformed frame"),
], ids=["empty", "too-long", "unknown-kind", "field-past-end"])
def test_a_broken_frame_closes_the_bridge_not_the_program(
        start, dart_side, bridge_host_exe, frame, message):
    program = start(bridge_host_exe)
    dart_side.wait_observation("window_shown")
    dart_side.send_raw(frame)
    wait_for_stderr(program, message)
    assert program.alive()
