"""A folder laid out as the SDK's bin/cache/artifacts/engine/windows-x64/
(the five C headers, cpp_client_wrapper/, icudtl.dat), made from our
stand-ins, for the builds on engine artifacts. By hand:

    python3 tests/flutter_app/engine_artifacts.py DIR [--full-record]

lays out DIR as an SDK of mid-2024 without its DLL (an engine source
checkout): a six-field engine record and an ICU data file of the SDK's
kind; --full-record keeps the record's three settings."""

import argparse
import pathlib
import re
import shutil
import struct

C_HEADERS = ["flutter_export.h", "flutter_windows.h", "flutter_messenger.h",
             "flutter_plugin_registrar.h", "flutter_texture_registrar.h"]

# What a six-field header lacks: the record's last three fields and the enum
# types and constants that only they use.
SETTINGS_FIELDS = re.compile(
    r"\n  FlutterDesktopGpuPreference gpu_preference;\n.*?"
    r"FlutterDesktopAccessibilityMode accessibility_mode;\n", re.S)
SETTINGS_TYPES = [
    re.compile(r"typedef enum \{\n[^}]*\} " + name + r";\n\n")
    for name in ("FlutterDesktopGpuPreference", "FlutterDesktopUIThreadPolicy",
                 "FlutterDesktopAccessibilityMode")]
SETTINGS_NAMES = ["FlutterDesktopGpuPreference", "FlutterDesktopUIThreadPolicy",
                  "FlutterDesktopAccessibilityMode", "gpu_preference",
                  "ui_thread_policy", "accessibility_mode", "NoPreference",
                  "LowPowerPreference", "HighPerformancePreference",
                  "RunOnPlatformThread", "RunOnSeparateThread",
                  "DefaultAccessibilityMode"]


def icu_common_data():
    """An ICU common data file as the SDK ships one, shortened: the data
    header (magic 0xDA27, format "CmnD"), a table of contents, and items.
    Nothing of it is the stand-in's placeholder."""
    copyright_text = (b"Copyright (C) 2016 and later: Unicode, Inc. and "
                      b"others. License & terms of use: "
                      b"http://www.unicode.org/copyright.html ")
    info = struct.pack("<HHBBBB4s4B4B", 20, 0, 0, 0, 2, 0, b"CmnD",
                       1, 0, 0, 0, 74, 2, 0, 0)
    header_size = 4 + len(info) + len(copyright_text)
    header_size += -header_size % 16
    header = struct.pack("<HBB", header_size, 0xDA, 0x27) + info + \
        copyright_text
    header += b"\0" * (header_size - len(header))
    names = [b"icudt74l/brkitr/root.res", b"icudt74l/cnvalias.icu",
             b"icudt74l/root.res", b"icudt74l/unames.icu"]
    items = [bytes((i * 37 + n) % 256 for i in range(4096))
             for n in range(len(names))]
    toc_size = 4 + 8 * len(names)
    name_offsets, name_blob = [], b""
    for name in names:
        name_offsets.append(toc_size + len(name_blob))
        name_blob += name + b"\0"
    data_start = toc_size + len(name_blob)
    data_start += -data_start % 16
    toc = struct.pack("<I", len(names))
    offset = data_start
    for name_offset, item in zip(name_offsets, items):
        toc += struct.pack("<II", name_offset, offset)
        offset += len(item)
    body = toc + name_blob
    body += b"\0" * (data_start - len(body)) + b"".join(items)
    return header + body


def cut_engine_settings(header):
    """As an SDK of mid-2024 declares the record: it ends after the argument
    array, and the settings' types and constants are not declared at all."""
    text = header.read_text()
    text, count = SETTINGS_FIELDS.subn("\n", text)
    assert count == 1, "the record's settings were not found"
    for declaration in SETTINGS_TYPES:
        text, count = declaration.subn("", text)
        assert count == 1, f"{declaration.pattern} was not found"
    left = [name for name in SETTINGS_NAMES if name in text]
    assert not left, f"{header} still names {left}"
    header.write_text(text)


def lay_out_engine_artifacts(source, target, six_field_record=False,
                             icu_data=None):
    """The artifacts folder `target`, from the repository `source`. Its
    icudtl.dat holds `icu_data`, by default the stand-in's placeholder."""
    standins = pathlib.Path(source) / "standins"
    target = pathlib.Path(target)
    target.mkdir(parents=True)
    for header in C_HEADERS:
        shutil.copy2(standins / "flutter/include" / header, target / header)
    shutil.copytree(standins / "flutter/cpp_client_wrapper",
                    target / "cpp_client_wrapper")
    if icu_data is None:
        icu_data = (standins / "flutter_tool/artifacts/icudtl.dat").read_bytes()
    (target / "icudtl.dat").write_bytes(icu_data)
    if six_field_record:
        cut_engine_settings(target / "flutter_windows.h")
    return target


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", type=pathlib.Path,
                        help="the folder to make; it must not exist")
    parser.add_argument("--full-record", action="store_true",
                        help="keep the engine record's three settings")
    arguments = parser.parse_args()
    source = pathlib.Path(__file__).resolve().parents[2]
    lay_out_engine_artifacts(source, arguments.folder,
                             six_field_record=not arguments.full_record,
                             icu_data=icu_common_data())
    print(f"laid out {arguments.folder}")


if __name__ == "__main__":
    main()
