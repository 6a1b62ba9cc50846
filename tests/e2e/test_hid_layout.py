"""The report layouts that the end-to-end tests write reports with, checked
against what Wine's HID parser read from the corpus's real and sample
reports (the .wine_decode.txt files): every generic-desktop value and every
button list, and a report without buttons where the parser found none."""

import glob
import os

import pytest

import hid_layout
import reference_model as model


def report_files(corpus):
    return sorted(glob.glob(os.path.join(corpus, "reports", "*.wine_decode.txt")))


def test_the_corpus_has_report_files(corpus):
    # Guards the table below against an empty or moved corpus.
    assert len(report_files(corpus)) >= 6


@pytest.mark.parametrize("name", [
    "ds3_usb", "nexus_player_gamepad", "ps3_buzz", "razer_raiju_mobile_bt",
    "switch_pro_bt", "xbox_one_s_bt"])
def test_layout_reads_what_the_parser_read(corpus, name):
    collection = model.parse_caps(
        os.path.join(corpus, "descriptors", name + ".caps.txt"))
    layout = hid_layout.parse_descriptor(hid_layout.read_descriptor_file(
        os.path.join(corpus, "descriptors", name + ".hex")))
    reports = model.parse_hex_lines(
        os.path.join(corpus, "reports", name + ".txt"))
    decoded = model.parse_decode(
        os.path.join(corpus, "reports", name + ".wine_decode.txt"))
    assert len(reports) == len(decoded)
    for number, (report, wine) in enumerate(zip(reports, decoded), 1):
        report_id = report[0] if collection.has_report_ids else 0
        values, buttons = hid_layout.decode(layout[report_id], report)
        assert {k: v for k, v in values.items() if k[0] == 1} == {
            k: v for k, v in wine.values.items() if k[0] == 1}, number
        assert buttons == (None if wine.buttons is None
                           else sorted(wine.buttons)), number


@pytest.mark.parametrize("name, report_id, length", [
    ("ds4_usb", 1, 64),
    ("switch_pro_usb", 0x30, 64),
    ("xbox_xinput_hid", 0, 15),   # raw input adds a 0 byte: 16
    ("logitech_wingman_force3d", 0, 7),
])
def test_written_reports_have_the_device_length_and_read_back(
        corpus, name, report_id, length):
    layout = hid_layout.parse_descriptor(hid_layout.read_descriptor_file(
        os.path.join(corpus, "descriptors", name + ".hex")))[report_id]
    values = {(f.page, f.usage): (1 << f.bits) - 1 - n
              for n, f in enumerate(layout.value_fields()) if f.page == 1}
    buttons = [f.usage for f in layout.button_fields()][::2]
    data = hid_layout.encode(layout, values, buttons)
    assert len(data) == length
    read, pressed = hid_layout.decode(layout, data)
    assert {k: v for k, v in read.items() if k[0] == 1} == values
    assert pressed == sorted(buttons)


def test_values_that_do_not_fit_or_do_not_exist_are_refused(corpus):
    layout = hid_layout.parse_descriptor(hid_layout.read_descriptor_file(
        os.path.join(corpus, "descriptors", "ds4_usb.hex")))[1]
    for values, buttons in [({(1, 0x30): 256}, ()), ({(1, 0x36): 1}, ()),
                            ({}, [15])]:
        with pytest.raises(ValueError):
            hid_layout.encode(layout, values, buttons)
