"""Where each input usage of a HID report descriptor lies in its reports,
so that a test can write a report from the values it wants and know what
the HID parser will read back from it.

A small reader of the descriptor's items: global, local and main items,
including push and pop and four-byte (page and usage) usages. Input items
only; arrays are listed but never written. It knows nothing of the product.
"""

from dataclasses import dataclass, field

BUTTON_PAGE = 0x09


@dataclass
class Field:
    """One input value: `bits` bits at bit `offset` after the report ID."""
    page: int
    usage: int
    offset: int
    bits: int
    constant: bool
    variable: bool


@dataclass
class Report:
    report_id: int  # 0 when the descriptor has no report IDs
    fields: list = field(default_factory=list)
    bits: int = 0

    def byte_length(self):
        """The report as the device sends it, report ID byte included."""
        return (self.bits + 7) // 8 + (1 if self.report_id else 0)

    def value_fields(self):
        return [f for f in self.fields
                if not f.constant and f.variable and f.page != BUTTON_PAGE]

    def button_fields(self):
        return [f for f in self.fields
                if not f.constant and f.page == BUTTON_PAGE]


class DescriptorError(ValueError):
    pass


def _signed(data):
    if not data:
        return 0
    value = int.from_bytes(data, "little")
    bits = 8 * len(data)
    return value - (1 << bits) if value & (1 << (bits - 1)) else value


def _items(descriptor):
    at = 0
    while at < len(descriptor):
        prefix = descriptor[at]
        if prefix == 0xFE:  # long item: size, tag, data
            if at + 2 >= len(descriptor):
                raise DescriptorError("long item cut off")
            at += 3 + descriptor[at + 1]
            continue
        size = (0, 1, 2, 4)[prefix & 3]
        data = bytes(descriptor[at + 1:at + 1 + size])
        if len(data) != size:
            raise DescriptorError(f"item at byte {at} cut off")
        yield (prefix >> 2) & 3, prefix >> 4, data
        at += 1 + size


def parse_descriptor(descriptor):
    """Input reports of a descriptor (list of bytes): {report id: Report}."""
    page, report_size, report_count, report_id = 0, 0, 0, 0
    stack = []
    usages, usage_min = [], None
    reports = {}

    def local_usage(data):
        value = int.from_bytes(data, "little")
        return value if len(data) == 4 else (page << 16) | value

    for kind, tag, data in _items(descriptor):
        if kind == 1:  # global
            if tag == 0:
                page = int.from_bytes(data, "little")
            elif tag == 7:
                report_size = int.from_bytes(data, "little")
            elif tag == 8:
                report_id = int.from_bytes(data, "little")
            elif tag == 9:
                report_count = int.from_bytes(data, "little")
            elif tag == 10:
                stack.append((page, report_size, report_count, report_id))
            elif tag == 11:
                if not stack:
                    raise DescriptorError("pop without push")
                page, report_size, report_count, report_id = stack.pop()
        elif kind == 2:  # local
            if tag == 0:
                usages.append(local_usage(data))
            elif tag == 1:
                usage_min = local_usage(data)
            elif tag == 2:
                if usage_min is None:
                    raise DescriptorError("usage maximum without minimum")
                usages.extend(range(usage_min, local_usage(data) + 1))
                usage_min = None
        elif kind == 0:  # main
            if tag == 8:  # input
                flags = int.from_bytes(data, "little")
                report = reports.setdefault(report_id, Report(report_id))
                constant, variable = bool(flags & 1), bool(flags & 2)
                for i in range(report_count):
                    full = (usages[min(i, len(usages) - 1)]
                            if usages and not constant else 0)
                    report.fields.append(Field(
                        page=full >> 16, usage=full & 0xFFFF,
                        offset=report.bits + i * report_size,
                        bits=report_size, constant=constant,
                        variable=variable))
                report.bits += report_size * report_count
            # Every main item ends the local state.
            usages, usage_min = [], None
    return reports


def read_descriptor_file(path):
    with open(path, encoding="utf-8") as f:
        return [int(token, 16) for line in f if not line.startswith("#")
                for token in line.split()]


def encode(report, values=None, buttons=()):
    """The bytes of `report` with `values` ({(page, usage): raw}) and the
    button usages `buttons` set, everything else 0."""
    values = dict(values or {})
    number = 0
    for f in report.value_fields():
        raw = values.pop((f.page, f.usage), 0)
        if not 0 <= raw < (1 << f.bits):
            raise ValueError(f"{raw} does not fit {f.bits} bits")
        number |= raw << f.offset
    if values:
        raise ValueError(f"report {report.report_id} has no {list(values)}")
    wanted = set(buttons)
    for f in report.button_fields():
        if f.usage in wanted and f.bits == 1 and f.variable:
            number |= 1 << f.offset
            wanted.discard(f.usage)
    if wanted:
        raise ValueError(f"report {report.report_id} has no buttons "
                         f"{sorted(wanted)}")
    body = number.to_bytes((report.bits + 7) // 8, "little")
    return (bytes([report.report_id]) if report.report_id else b"") + body


def decode(report, data):
    """What the parser reads from `data`: ({(page, usage): raw}, pressed
    button usages or None when the report has no buttons)."""
    body = data[1:] if report.report_id else data
    number = int.from_bytes(bytes(body), "little")
    values = {}
    for f in report.value_fields():
        values[(f.page, f.usage)] = (number >> f.offset) & ((1 << f.bits) - 1)
    buttons = [f.usage for f in report.button_fields()
               if f.variable and (number >> f.offset) & 1]
    return values, (sorted(buttons) if report.button_fields() else None)
