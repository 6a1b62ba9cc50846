"""The reference model against the worked examples of the decoding rules,
so that the golden expectations rest on a model that is itself checked."""

import pytest

import reference_model as model

X, Y, Z, RX, HAT = 0x30, 0x31, 0x32, 0x33, 0x39


def cap(usage, lo, hi, bits, page=1, usage_max=None):
    return model.ValueCap(page=page, report_id=1, usage_min=usage,
                          usage_max=usage if usage_max is None else usage_max,
                          is_range=usage_max is not None, logical_min=lo,
                          logical_max=hi, bits=bits)


def collection(*caps, buttons=0):
    return model.Collection(usage=5, input_report_length=8,
                            value_caps=list(caps), button_caps=int(buttons > 0),
                            max_usage_list_length=buttons,
                            has_report_ids=True)


def report(values=None, buttons=()):
    return model.DecodedReport(
        values={(1, u): v for u, v in (values or {}).items()},
        buttons=None if buttons is None else list(buttons))


def events_of(coll, *reports):
    host = model.Host(coll)
    for r in reports:
        host.packet([r])
    return host.events


def axis(axis_id, value, device=0):
    return model.axis_event(device, axis_id, value)


def key(code, pressed, device=0):
    return model.button_event(device, code, pressed)


# ------------------------------------------------------------ discovery


def test_a_range_capability_names_each_listed_usage_once_in_order():
    axes = model.discover_axes(collection(cap(0x30, 0, 255, 8,
                                              usage_max=0x37)))
    assert [(a.usage, a.axis_id, a.centred) for a in axes] == [
        (0x30, 0, True), (0x31, 1, True), (0x32, 17, False),
        (0x33, 11, True), (0x34, 12, True), (0x35, 18, False)]
    assert {(a.logical_min, a.logical_max, a.bits) for a in axes} == {
        (0, 255, 8)}


@pytest.mark.parametrize("caps,usages", [
    ([cap(0x31, 0, 255, 8, usage_max=0x30)], []),       # empty range
    ([cap(0x30, 0, 255, 8, page=2)], []),                # not page 1
    ([cap(0x36, 0, 255, 8)], []),                        # slider
    ([cap(X, 0, 255, 8), cap(X, 0, 1023, 10)], [X, X]),  # named twice
])
def test_capabilities_that_give_no_or_several_descriptors(caps, usages):
    assert [a.usage for a in model.discover_axes(collection(*caps))] == usages


def test_a_hat_is_neither_an_axis_nor_centred():
    (hat,) = model.discover_axes(collection(cap(HAT, 0, 7, 4)))
    assert (hat.axis_id, hat.hat, hat.centred) == (-1, True, False)


@pytest.mark.parametrize("lo,hi,bits,effective", [
    (0, -1, 16, 65535),   # the XInput axes
    (0, -1, 8, 255),
    (1, 8, 4, 8),         # ordinary range unchanged
    (0, -1, 32, -1),      # no field width to take the range from
])
def test_a_maximum_below_the_minimum_is_the_unsigned_field_range(
        lo, hi, bits, effective):
    (a,) = model.discover_axes(collection(cap(X, lo, hi, bits)))
    assert a.logical_max == effective


# ------------------------------------------------------------- axes


@pytest.mark.parametrize("centred,steps,sends", [
    (False, 1, False),  # 1/255 is below the threshold
    (False, 2, True),
    (True, 1, True),    # 1/127.5 is above it
])
def test_threshold_of_an_8_bit_axis(centred, steps, sends):
    usage = X if centred else Z
    coll = collection(cap(usage, 0, 255, 8))
    # Z starts at its minimum so that centre detection leaves it alone.
    start = 128 if centred else 0
    events = events_of(coll, report({usage: start}), report({usage: start}),
                       report({usage: start + steps}))
    assert bool(events) == sends


@pytest.mark.parametrize("steps,sends", [(163, False), (164, True)])
def test_threshold_of_a_signed_16_bit_axis(steps, sends):
    coll = collection(cap(X, -32768, 32767, 16))
    events = events_of(coll, report({X: 0}), report({X: 0}),
                       report({X: steps}))
    assert bool(events) == sends


@pytest.mark.parametrize("hi,first,centred", [
    (20, 7, False), (20, 8, True), (20, 12, True), (20, 13, False),
    (255, 89, False), (255, 90, True), (255, 165, True), (255, 166, False),
])
def test_centre_detection_on_the_first_sample(hi, first, centred):
    host = model.Host(collection(cap(Z, 0, hi, 16)))
    host.packet([report({Z: first})])
    assert host.device.axes[0].centred == centred


@pytest.mark.parametrize("raw,value", [(0x80, -1.0), (0x81, -1.0),
                                       (0x7F, 1.0), (0x00, 0.0)])
def test_a_signed_8_bit_axis_reads_twos_complement(raw, value):
    coll = collection(cap(X, -127, 127, 8))
    events = events_of(coll, report({X: 0x10}), report({X: raw}))
    assert events == [axis(0, value)]


def test_an_axis_without_range_is_0_and_sends_only_its_late_first_sample():
    coll = collection(cap(X, 0, 0, 8), cap(Y, 0, 255, 8))
    events = events_of(coll, report({Y: 128}), report({X: 3, Y: 128}),
                       report({X: 200, Y: 128}))
    assert events == [axis(0, 0.0)]


def test_a_trigger_at_its_minimum_stays_a_trigger():
    coll = collection(cap(Z, 0, 255, 8))
    events = events_of(coll, report({Z: 0}), report({Z: 255}),
                       report({Z: 51}))
    assert events == [axis(17, 1.0), axis(17, 0.2)]


def test_a_failed_read_keeps_the_stored_value():
    coll = collection(cap(X, 0, 255, 8))
    events = events_of(coll, report({X: 128}), report({}), report({X: 129}))
    assert events == [axis(0, (129 - 127.5) / 127.5)]


# -------------------------------------------------------------- hat


@pytest.mark.parametrize("lo,hi,bits,raw,direction", [
    (0, 7, 4, 8, 255),    # null state above the maximum
    (0, 7, 4, 15, 255),
    (1, 8, 4, 8, 7),      # a 1..8 hat is unsigned: 8 is up and left
    (1, 8, 4, 0, 255),    # its null state
    (1, 8, 4, 1, 0),
    (0, 239, 16, 30, 255),  # only the first eight values are directions
    (-4, 3, 4, 0xC, 0),   # negative minimum: two's complement
])
def test_hat_direction(lo, hi, bits, raw, direction):
    hat = model.discover_axes(collection(cap(HAT, lo, hi, bits)))[0]
    assert model.hat_direction(model.field_value(raw, hat), hat) == direction


@pytest.mark.parametrize("old,new,expected", [
    (0, 2, [key(19, False), key(22, True)]),
    (None, 7, [key(19, True), key(21, True)]),
    (3, None, [key(20, False), key(22, False)]),
])
def test_hat_transitions(old, new, expected):
    null = 8  # above the 0..7 range
    coll = collection(cap(HAT, 0, 7, 4))
    events = events_of(coll, report({HAT: null}),
                       report({HAT: null if old is None else old}),
                       report({HAT: null if new is None else new}))
    assert events[-len(expected):] == expected


def test_a_hat_held_at_the_first_report_only_releases():
    coll = collection(cap(HAT, 0, 7, 4))
    assert events_of(coll, report({HAT: 1}), report({HAT: 8})) == [
        key(19, False), key(22, False)]


# ----------------------------------------------------------- buttons


@pytest.mark.parametrize("before,after,expected", [
    ([], [2, 5], [key(97, True), key(102, True)]),
    ([3], [4], [key(100, True), key(99, False)]),
    ([], [9, 10], [key(109, True), key(108, True)]),
    ([], [13, 14], []),
    ([1, 4], [], [key(96, False), key(100, False)]),
    ([], [2, 2], [key(97, True)]),
    ([1], None, []),  # the parse failed: nothing is known to have changed
])
def test_button_changes(before, after, expected):
    host = model.Host(collection(buttons=16))
    host.packet([report(buttons=[]), report(buttons=before)])
    host.events.clear()
    host.packet([report(buttons=after)])
    assert host.events == expected


def test_a_failed_parse_keeps_buttons_held():
    coll = collection(buttons=16)
    events = events_of(coll, report(buttons=[]), report(buttons=[1]),
                       report(buttons=None), report(buttons=[1]),
                       report(buttons=[]))
    assert events == [key(96, True), key(96, False)]


def test_the_first_report_is_only_a_baseline():
    coll = collection(cap(X, 0, 255, 8), cap(HAT, 0, 7, 4), buttons=16)
    first = report({X: 255, HAT: 2}, buttons=[1])
    assert events_of(coll, first, first) == []


def test_packets_of_several_reports_send_from_the_second_report_on():
    coll = collection(buttons=16)
    host = model.Host(coll)
    host.packet([report(buttons=[1]), report(buttons=[]),
                 report(buttons=[2])])
    assert host.events == [key(96, False), key(97, True)]


# ------------------------------------------------- stream and removal


def test_no_events_while_the_stream_is_closed_but_state_advances():
    coll = collection(buttons=16)
    host = model.Host(coll)
    host.packet([report(buttons=[])])
    host.cancel()
    host.packet([report(buttons=[1])])
    host.listen()
    host.packet([report(buttons=[1, 2])])
    assert host.events == [key(97, True)]


def test_removal_releases_what_is_held_and_rests_the_axes():
    coll = collection(cap(X, 0, 255, 8), cap(Y, 0, 255, 8),
                      cap(X, 0, 1023, 10), cap(HAT, 0, 7, 4), buttons=16)
    host = model.Host(coll)
    host.packet([report({X: 128, Y: 128, HAT: 8}, buttons=[])])
    # X deflected, Y within the threshold of the centre; hat down and
    # right; buttons 9 (109), 10 (108) and 13 (no key code) held. Releases
    # go in usage order, as they do for any report.
    host.packet([report({X: 255, Y: 128, HAT: 3}, buttons=[9, 10, 13])])
    host.events.clear()
    host.remove()
    assert host.events == [key(20, False), key(22, False), key(109, False),
                           key(108, False), axis(0, 0.0)]
    host.packet([report({X: 128})])
    assert host.device.device_id == 1 and not host.events[5:]


def test_removal_of_a_device_that_never_reported_sends_nothing():
    host = model.Host(collection(cap(X, 0, 255, 8), buttons=16))
    host.remove()
    host.packet([report({X: 255}, buttons=[1])])
    host.cancel()
    host.remove()
    assert host.events == []
