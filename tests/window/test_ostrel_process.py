"""ostrel.exe end to end under Wine, with this driver as its Dart side and
nothing of the product faked."""

import pathlib
import shutil

import pytest

import standard_codec as codec
from dart_side import MANUAL_CONTROLS, WM_CLOSE, WM_FONTCHANGE

SUCCESS_NULL = b"\x00\x00"          # success envelope, null result
NO_ACTIVE_STREAM = (
    b"\x01"                          # error envelope
    + b"\x07\x05error"               # code
    + b"\x07\x1aNo active stream to cancel"  # message
    + b"\x00")                       # details: null


def wait_running(dart_side):
    dart_side.wait_observation("window_shown", ["Ostrel"])
    dart_side.wait_handler(MANUAL_CONTROLS)


# What the SDK's wrapper says when its user runs an engine twice or answers a
# message twice; the host does neither.
WRAPPER_COMPLAINTS = ("Cannot run an engine", "Failed to start engine.",
                      "Response can be set only once")


def close_and_expect_exit_0(dart_side, program):
    dart_side.post_to_top_level(WM_CLOSE)
    assert program.wait() == 0
    dart_side.wait_closed()
    assert dart_side.observations("engine_destroyed")
    for complaint in WRAPPER_COMPLAINTS:
        assert complaint not in program.stderr(), complaint
    # The view controller runs the engine; the host never runs it again.
    assert len(dart_side.observations("engine_run")) == 1
    assert not dart_side.observations("engine_run_again")


@pytest.mark.parametrize("command_line, expected", [
    ("", []),
    ("--verbose file.txt", [b"--verbose", b"file.txt"]),
    ('"two words" x', [b"two words", b"x"]),
    # U+00E9; U+1F600 (a surrogate pair); an empty argument; an unpaired
    # surrogate, which becomes an empty string in its place.
    ('\u00e9 \U0001F600 "" \ud800 last',
     [b"\xc3\xa9", b"\xf0\x9f\x98\x80", b"", b"", b"last"]),
], ids=["none", "verbose-file", "quoted-group", "unicode-empty-unpaired"])
def test_arguments_reach_the_engine_as_utf8(
        start, dart_side, ostrel_exe, launcher_exe, command_line, expected):
    program = start(ostrel_exe, command_line, launcher=launcher_exe)
    props = dart_side.properties()
    assert props.arguments == expected
    assert (props.assets_path, props.icu_data_path, props.aot_library_path) \
        == ("data\\flutter_assets", "data\\icudtl.dat", "data\\app.so")
    # Either wrapper hands over the default entry point as an empty string
    # and the default settings as zeros, where the record in use has them.
    assert props.entrypoint == b""
    assert props.settings in ([], [0, 0, 0])
    wait_running(dart_side)
    close_and_expect_exit_0(dart_side, program)


def test_window_shows_after_the_first_frame_and_closing_exits_0(
        start, dart_side, ostrel_exe, tmp_path):
    # Started from another folder that holds a planted data folder: the
    # engine still takes the one beside ostrel.exe.
    shutil.copytree(pathlib.Path(ostrel_exe).parent / "data",
                    tmp_path / "data")
    (tmp_path / "data" / "app.so").write_text("planted\n")
    program = start(ostrel_exe, ["--verbose", "file.txt"], cwd=tmp_path)
    assert dart_side.properties().arguments == [b"--verbose", b"file.txt"]
    wait_running(dart_side)
    order = [n for n in dart_side.names() if n in (
        "view_created", "first_frame", "next_frame_callback_run",
        "window_shown")]
    assert order == ["view_created", "first_frame", "next_frame_callback_run",
                     "window_shown"]
    assert dart_side.observations("view_created")[0].details[2] == "child"
    assert [o.details for o in dart_side.observations("window_shown")] == [
        ["Ostrel"]]

    # Closing with a stream open sends nothing to the Dart side.
    assert dart_side.call(MANUAL_CONTROLS, "listen") == SUCCESS_NULL
    close_and_expect_exit_0(dart_side, program)
    assert dart_side.host_messages(MANUAL_CONTROLS) == []


def remove_data(data):
    shutil.rmtree(data)


def foreign_app_so(data):
    (data / "app.so").write_bytes(b"MZ\x90\x00 a real library\n")


@pytest.mark.parametrize("damage", [remove_data, foreign_app_so],
                         ids=["no-data", "foreign-app-so"])
def test_unusable_data_exits_1_without_a_window(
        start, dart_side, ostrel_exe, copied_program, damage):
    exe = pathlib.Path(copied_program(ostrel_exe))
    shutil.copytree(pathlib.Path(ostrel_exe).parent / "data",
                    exe.parent / "data")
    damage(exe.parent / "data")
    program = start(str(exe))
    assert program.wait() == 1
    dart_side.wait_closed()
    assert "Failed to create view controller." in program.stderr()
    names = dart_side.names()
    assert "view_controller_create_failed" in names
    for never in ("view_created", "window_shown", "registrar_requested",
                  "handler_set", "first_frame"):
        assert never not in names, never


def test_listen_and_cancel_answer_in_the_protocols_bytes(
        start, dart_side, ostrel_exe):
    program = start(ostrel_exe)
    wait_running(dart_side)
    steps = [
        ("listen", None, SUCCESS_NULL),
        ("listen", None, SUCCESS_NULL),      # again, without cancel
        ("cancel", None, SUCCESS_NULL),
        ("cancel", None, NO_ACTIVE_STREAM),  # no stream open
        ("listen", {"rate": 60}, SUCCESS_NULL),
        ("cancel", {"rate": 60}, SUCCESS_NULL),
        ("resume", None, b""),               # not a method of the protocol
    ]
    for method, arguments, expected in steps:
        reply = dart_side.call(MANUAL_CONTROLS, method, arguments)
        assert reply == expected, (method, arguments, reply)
    assert codec.decode_envelope(NO_ACTIVE_STREAM) == codec.Error(
        "error", "No active stream to cancel", None)

    # A string that claims more bytes than the message holds gets an empty
    # answer from either wrapper (ours refuses the call; a lenient decoder
    # reads a name of zero bytes, which is no method of the protocol), and
    # the channel goes on answering.
    assert dart_side.deliver(MANUAL_CONTROLS, b"\x07\x09") == ("reply", b"")
    assert dart_side.call(MANUAL_CONTROLS, "listen") == SUCCESS_NULL
    assert dart_side.call(MANUAL_CONTROLS, "cancel") == SUCCESS_NULL
    # Nothing above produced an event or an end of stream.
    assert dart_side.host_messages(MANUAL_CONTROLS) == []
    close_and_expect_exit_0(dart_side, program)


def test_video_plugin_gets_the_registrar_of_fvp_plugin_c_api(
        start, dart_side, ostrel_exe):
    program = start(ostrel_exe)
    wait_running(dart_side)
    assert [o.details for o in dart_side.observations(
        "registrar_requested")] == [["FvpPluginCApi"]]
    assert [o.details for o in dart_side.observations(
        "plugin_registered")] == [
            ["FvpPluginCApi", "FvpPluginCApiRegisterWithRegistrar"]]
    close_and_expect_exit_0(dart_side, program)


@pytest.mark.parametrize("consume, reloads, consumed", [
    (None, ["1"], []),
    ("0x001D=3", [], ["0x001D"]),
], ids=["routed", "consumed-by-hook"])
def test_font_change_reloads_fonts_unless_the_hook_consumes_it(
        start, dart_side, ostrel_exe, consume, reloads, consumed):
    env = {"OSTREL_STANDIN_CONSUME_MESSAGE": consume} if consume else {}
    program = start(ostrel_exe, env=env)
    wait_running(dart_side)
    dart_side.post_to_top_level(WM_FONTCHANGE)
    dart_side.sync()
    assert [o.details[0] for o in dart_side.observations("fonts_reloaded")] \
        == reloads
    assert [o.details[0] for o in dart_side.observations(
        "message_consumed")] == consumed, dart_side.summary()
    close_and_expect_exit_0(dart_side, program)
