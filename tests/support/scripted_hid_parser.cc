/*
 * Serves the HID parser calls from scripted devices, so tests can drive the input handler without
 * a real parser. Add stores a device and returns a preparsed blob that encodes its index. Every
 * HidP_ call first resolves that blob through Find. When checked, a call then records any broken
 * caller contract as a misuse string and carries on rather than failing. Read calls answer from
 * the script: capabilities are copied from stored lists, values are bit fields at scripted
 * offsets, and buttons are byte slots, bit slots or single consumer bits; the Set calls write the
 * same layouts so tests can build reports.
 */
#include "tests/support/scripted_hid_parser.h"

#include <algorithm>
#include <stdexcept>

namespace ostrel::test {
namespace {

// Little-endian bits, as HID lays out a field: `bits` of them (at most 32)
// from bit `first_bit` of the byte at `bytes`.
ULONG ReadBits(const BYTE* bytes, int first_bit, int bits) {
  // The bytes the field touches, counted from the byte holding first_bit; e.g. first_bit 6 and
  // bits 4 give (6 + 4 + 7) / 8 = 2 bytes, and at most 5 bytes (first_bit 7, bits 32), which fits
  // in 64 bits.
  const int byte_count = (first_bit + bits + 7) / 8;
  std::uint64_t window = 0;
  // Shifts in bytes from the last down, so byte 0 ends lowest: with bytes {0xB4, 0x03}, window is
  // 0x03B4.
  for (int i = byte_count; i > 0; --i) window = (window << 8) | bytes[i - 1];
  // Drops the bits below the field, then keeps the low `bits`; continuing the example with
  // first_bit 6 and bits 4, 0x03B4 >> 6 is 0x0E, and masking with 0xF leaves 0xE.
  window >>= first_bit;
  return static_cast<ULONG>(
      bits >= 32 ? window : window & ((std::uint64_t{1} << bits) - 1));
}

// Writes the field bit by bit, clearing as well as setting, so the field's old contents never
// survive while neighbouring bits in the same bytes stay as they were.
void WriteBits(BYTE* bytes, int first_bit, int bits, ULONG value) {
  for (int i = 0; i < bits; ++i) {
    const int bit = first_bit + i;
    const auto flag = static_cast<BYTE>(1u << (bit % 8));
    // Field bits past bit 31 of value are cleared rather than taken from a shift of value by 32 or
    // more.
    if (i < 32 && ((value >> i) & 1u) != 0) {
      bytes[bit / 8] = static_cast<BYTE>(bytes[bit / 8] | flag);
    } else {
      bytes[bit / 8] = static_cast<BYTE>(bytes[bit / 8] & ~flag);
    }
  }
}

// Bytes touched by `bits` bits starting at first_bit; e.g. first_bit 7 with 1 bit is 1 byte, but
// with 2 bits it is 2.
std::size_t BytesSpanned(int first_bit, std::size_t bits) {
  return (static_cast<std::size_t>(first_bit) + bits + 7) / 8;
}

// The usage that a button slot holds: its byte, or slot + 1 where the
// device has a bit per button and the slot's bit is set.
USAGE SlotUsage(const ScriptedDevice& device, const BYTE* slots,
                std::size_t slot) {
  // Byte mode hands back the slot's byte as the usage itself, so 0 means the slot is empty.
  if (!device.button_bits) return slots[slot];
  // Bit mode counts from button_first_bit of the first slot byte; e.g. first bit 0 and slot 9 read
  // byte 1, bit 1, and give usage 10.
  const std::size_t bit = device.button_first_bit + slot;
  return ((slots[bit / 8] >> (bit % 8)) & 1u) != 0
             ? static_cast<USAGE>(slot + 1)
             : USAGE{0};
}

// The field's bits, or why a report does not carry them.
NTSTATUS ReadField(const ScriptedDevice& device, const ValueField& field,
                   PCHAR report, ULONG report_length, ULONG* value) {
  const auto* bytes = reinterpret_cast<const BYTE*>(report);
  // The report ID is checked before any length, so a short report with a foreign ID reports the
  // ID, not the length.
  if (report_length < 1 || bytes[0] != field.report_id) {
    return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
  }
  // A report shorter than the device's input_report_length is refused even when this field would
  // fit; then the field's own span must fit, e.g. offset 9, first_bit 0 and 16 bits need 11 bytes.
  if (report_length < device.input_report_length ||
      field.offset + BytesSpanned(field.first_bit,
                                  static_cast<std::size_t>(field.bits)) >
          report_length) {
    return HIDP_STATUS_INVALID_REPORT_LENGTH;
  }
  *value = ReadBits(bytes + field.offset, field.first_bit, field.bits);
  // *value is written only on success and is left as it was on either failure.
  return HIDP_STATUS_SUCCESS;
}

}  // namespace

// A single-usage cap with ReportCount 1; everything not set here, report ID and IsRange included,
// stays zero from the value-initialisation.
HIDP_VALUE_CAPS ValueCap(USAGE usage, LONG min, LONG max, USHORT bits,
                         USAGE page) {
  HIDP_VALUE_CAPS caps{};
  caps.UsagePage = page;
  caps.BitSize = bits;
  caps.ReportCount = 1;
  caps.LogicalMin = min;
  caps.LogicalMax = max;
  caps.NotRange.Usage = usage;
  return caps;
}

// Only page, report ID, bit field, IsAbsolute and the usage range are set; every other member
// stays zero.
HIDP_BUTTON_CAPS ButtonRangeCap(USAGE first, USAGE last, UCHAR report_id,
                                USAGE page) {
  HIDP_BUTTON_CAPS caps{};
  caps.UsagePage = page;
  caps.ReportID = report_id;
  caps.BitField = 0x02;  // Data, Variable, Absolute
  caps.IsAbsolute = 1;
  caps.IsRange = 1;
  caps.Range.UsageMin = first;
  caps.Range.UsageMax = last;
  return caps;
}

HIDP_VALUE_CAPS RangeCap(USAGE first, USAGE last, LONG min, LONG max,
                         USHORT bits, USAGE page) {
  // Starts from ValueCap's single cap with no usage, then marks it a range of usages.
  HIDP_VALUE_CAPS caps = ValueCap(0, min, max, bits, page);
  caps.IsRange = 1;
  caps.Range.UsageMin = first;
  caps.Range.UsageMax = last;
  return caps;
}

std::vector<BYTE> ScriptedHidParser::Add(ScriptedDevice device) {
  // Taken before the push, so it is the new device's position in devices_, which Find later reads
  // back from byte 0.
  const std::size_t index = devices_.size();
  devices_.push_back(std::move(device));
  // The caller owns the returned bytes; the parser keeps no pointer to them and recognises them
  // only by their pattern.
  std::vector<BYTE> preparsed(kPreparsedSize);
  for (std::size_t i = 0; i < preparsed.size(); ++i) {
    preparsed[i] = static_cast<BYTE>(index + i);
  }
  return preparsed;
}

void ScriptedHidParser::Misuse(const char* call, const std::string& what) {
  // Entries read "call: what", in the order the breaches happened.
  misuse_.push_back(std::string(call) + ": " + what);
}

void ScriptedHidParser::Check(bool kept, const char* call, const char* what) {
  // Records a breach only; the call still goes on and answers as usual.
  if (!kept) Misuse(call, what);
}

ScriptedDevice* ScriptedHidParser::Find(PHIDP_PREPARSED_DATA preparsed,
                                        const char* call) {
  const auto* bytes = reinterpret_cast<const BYTE*>(preparsed);
  // A null blob, or one whose first byte is past the last device, matches nothing; callers turn
  // nullptr into INVALID_PREPARSED_DATA or a zero length.
  if (bytes == nullptr || bytes[0] >= devices_.size()) {
    if (checked_) Misuse(call, "unknown preparsed data");
    return nullptr;
  }
  // Checked, all kPreparsedSize bytes must follow byte 0's pattern, so a truncated copy or a blob
  // meant for another device is refused; unchecked, byte 0 alone picks the device.
  if (checked_) {
    for (std::size_t i = 0; i < kPreparsedSize; ++i) {
      if (bytes[i] != static_cast<BYTE>(bytes[0] + i)) {
        Misuse(call, "preparsed data is not the device's");
        return nullptr;
      }
    }
  }
  // The pointer is used only inside the calling method, since a later Add may reallocate devices_.
  return &devices_[bytes[0]];
}

NTSTATUS ScriptedHidParser::HidP_GetCaps(PHIDP_PREPARSED_DATA preparsed,
                                         HIDP_CAPS* caps) {
  ScriptedDevice* device = Find(preparsed, "HidP_GetCaps");
  if (device == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  // Counts down per call: caps_failures 2 makes the first two calls fail and the third succeed.
  if (device->caps_failures > 0) {
    --device->caps_failures;
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
  // Page and usage are fixed for every device; members of *caps not set here keep whatever the
  // caller left in them.
  caps->UsagePage = 0x01;
  caps->Usage = 0x05;
  caps->InputReportByteLength = device->input_report_length;
  caps->NumberInputValueCaps = static_cast<USHORT>(device->value_caps.size());
  caps->NumberInputButtonCaps = device->button_caps;
  return HIDP_STATUS_SUCCESS;
}

NTSTATUS ScriptedHidParser::HidP_GetValueCaps(HIDP_REPORT_TYPE report_type,
                                              HIDP_VALUE_CAPS* value_caps,
                                              USHORT* value_caps_length,
                                              PHIDP_PREPARSED_DATA preparsed) {
  constexpr char kCall[] = "HidP_GetValueCaps";
  ScriptedDevice* device = Find(preparsed, kCall);
  if (device == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (checked_) {
    Check(report_type == HidP_Input, kCall, "report type");
    // The caller must ask for exactly NumberInputValueCaps entries in an all-zero buffer.
    Check(*value_caps_length == device->value_caps.size(), kCall,
          "length is not NumberInputValueCaps");
    const auto* raw = reinterpret_cast<const BYTE*>(value_caps);
    Check(std::all_of(raw, raw + *value_caps_length * sizeof(HIDP_VALUE_CAPS),
                      [](BYTE b) { return b == 0; }),
          kCall, "array not zero-filled");
  }
  // Fills value_caps_filled entries, or all of them when unset, capped by the caller's length;
  // e.g. 5 caps with value_caps_filled 3 copy 3 and report length 3.
  const std::size_t filled =
      std::min(device->value_caps_filled.value_or(device->value_caps.size()),
               static_cast<std::size_t>(*value_caps_length));
  std::copy_n(device->value_caps.begin(), filled, value_caps);
  *value_caps_length = static_cast<USHORT>(filled);
  // The status is scripted separately from the fill, so a test can pair success with a short fill
  // or a failure with a full one.
  return device->value_caps_status;
}

NTSTATUS ScriptedHidParser::HidP_GetButtonCaps(HIDP_REPORT_TYPE report_type,
                                               HIDP_BUTTON_CAPS* button_caps,
                                               USHORT* button_caps_length,
                                               PHIDP_PREPARSED_DATA preparsed) {
  constexpr char kCall[] = "HidP_GetButtonCaps";
  ScriptedDevice* device = Find(preparsed, kCall);
  if (device == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (checked_) Check(report_type == HidP_Input, kCall, "report type");
  const std::vector<HIDP_BUTTON_CAPS>& listed = device->button_caps_list;
  // A count that disagrees with the list makes the call fail with length 0, even when the list is
  // empty.
  if (listed.size() != device->button_caps) {
    *button_caps_length = 0;
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
  // Too small a buffer gets nothing copied, only the length it needs.
  if (*button_caps_length < listed.size()) {
    *button_caps_length = static_cast<USHORT>(listed.size());
    return HIDP_STATUS_BUFFER_TOO_SMALL;
  }
  std::copy(listed.begin(), listed.end(), button_caps);
  *button_caps_length = static_cast<USHORT>(listed.size());
  return HIDP_STATUS_SUCCESS;
}

ULONG ScriptedHidParser::HidP_MaxUsageListLength(
    HIDP_REPORT_TYPE report_type, USAGE usage_page,
    PHIDP_PREPARSED_DATA preparsed) {
  constexpr char kCall[] = "MaxUsageListLength";
  ScriptedDevice* device = Find(preparsed, "HidP_MaxUsageListLength");
  if (device == nullptr) return 0;
  if (checked_) {
    Check(report_type == HidP_Input, kCall, "report type");
    Check(usage_page == 0x09 || usage_page == 0x0C, kCall, "usage page");
  }
  // Page 0x0C sizes the list by the consumer bits; any other page gets the scripted
  // max_usage_list_length.
  return usage_page == 0x0C ? static_cast<ULONG>(device->consumer_bits.size())
                            : device->max_usage_list_length;
}

NTSTATUS ScriptedHidParser::HidP_GetUsageValue(
    HIDP_REPORT_TYPE report_type, USAGE usage_page, USHORT link_collection,
    USAGE usage, ULONG* usage_value, PHIDP_PREPARSED_DATA preparsed,
    PCHAR report, ULONG report_length) {
  constexpr char kCall[] = "HidP_GetUsageValue";
  // Counted before the lookup, so failed calls count too.
  ++value_reads_;
  ScriptedDevice* device = Find(preparsed, kCall);
  if (device == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (checked_) {
    Check(report_type == HidP_Input, kCall, "report type");
    Check(usage_page == 0x01, kCall, "usage page");
    Check(link_collection == 0, kCall, "link collection");
    // The caller must zero the output before the call.
    Check(*usage_value == 0, kCall, "value not zeroed");
  }

  // The first field with this page and usage wins; a later duplicate is never read here.
  const auto field =
      std::find_if(device->values.begin(), device->values.end(),
                   [usage_page, usage](const ValueField& f) {
                     return f.usage_page == usage_page && f.usage == usage;
                   });
  // An unscripted usage leaves *usage_value untouched.
  if (field == device->values.end()) return HIDP_STATUS_USAGE_NOT_FOUND;
  return ReadField(*device, *field, report, report_length, usage_value);
}

NTSTATUS ScriptedHidParser::HidP_GetUsages(
    HIDP_REPORT_TYPE report_type, USAGE usage_page, USHORT link_collection,
    USAGE* usage_list, ULONG* usage_length, PHIDP_PREPARSED_DATA preparsed,
    PCHAR report, ULONG report_length) {
  constexpr char kCall[] = "HidP_GetUsages";
  ScriptedDevice* device = Find(preparsed, kCall);
  if (device == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  const auto* bytes = reinterpret_cast<const BYTE*>(report);
  // Consumer-page calls branch off before the button checks, so they are neither checked here nor
  // kept in button_reports_.
  if (usage_page == 0x0C) {
    return ConsumerUsages(*device, usage_list, usage_length, bytes,
                          report_length);
  }
  if (checked_) {
    Check(report_type == HidP_Input, kCall, "report type");
    Check(usage_page == 0x09, kCall, "usage page");
    Check(link_collection == 0, kCall, "link collection");
    // The list must be exactly MaxUsageListLength long and all zero.
    Check(*usage_length == device->max_usage_list_length, kCall,
          "list length is not MaxUsageListLength");
    Check(std::all_of(usage_list, usage_list + *usage_length,
                      [](USAGE u) { return u == 0; }),
          kCall, "list not zeroed");
    // A handler that believes a bogus report count would decode for
    // minutes; end the test instead.
    if (button_reports_.size() >= kMaxReports) {
      // Thrown only when checked, since only then are reports kept.
      throw std::length_error("more reports than any test sends");
    }
    // Copying the whole report makes a read past the packet visible to the
    // address sanitizer.
    button_reports_.emplace_back(bytes, bytes + report_length);
  }

  // A failed parse leaves the count at 0; the handler must not take that
  // for a report with no button held.
  const ULONG capacity = *usage_length;
  *usage_length = 0;
  // The ID and length failures below return with *usage_length already 0.
  if (report_length < 1 || bytes[0] != device->button_report_id) {
    return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
  }
  // Bit mode spans whole bytes of bits, byte mode one byte per slot; e.g. 16 bit slots from bit 0
  // span 2 bytes, so offset 12 needs a report of 14.
  const std::size_t spanned =
      device->button_bits
          ? BytesSpanned(device->button_first_bit, device->button_slots)
          : device->button_slots;
  if (report_length < device->input_report_length ||
      device->button_offset + spanned > report_length) {
    return HIDP_STATUS_INVALID_REPORT_LENGTH;
  }
  const BYTE* slots = bytes + device->button_offset;
  ULONG count = 0;
  // Slots are walked in order, so usages come out by slot and empty slots are skipped.
  for (std::size_t i = 0; i < device->button_slots; ++i) {
    const USAGE usage = SlotUsage(*device, slots, i);
    if (usage == 0) continue;
    // An overflow returns with *usage_length still 0, though the usages found so far are already
    // in the list.
    if (count == capacity) return HIDP_STATUS_BUFFER_TOO_SMALL;
    usage_list[count++] = usage;
  }
  *usage_length = count;
  return HIDP_STATUS_SUCCESS;
}

NTSTATUS ScriptedHidParser::HidP_InitializeReportForID(
    HIDP_REPORT_TYPE report_type, UCHAR report_id,
    PHIDP_PREPARSED_DATA preparsed, PCHAR report, ULONG report_length) {
  constexpr char kCall[] = "HidP_InitializeReportForID";
  ScriptedDevice* device = Find(preparsed, kCall);
  if (device == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (checked_) Check(report_type == HidP_Input, kCall, "report type");
  // The length must equal input_report_length exactly, so a device scripted with length 0 always
  // fails here.
  if (report_length == 0 || report_length != device->input_report_length) {
    return HIDP_STATUS_INVALID_REPORT_LENGTH;
  }
  std::fill_n(report, report_length, char{0});
  // The ID goes in after the fill so it is the only nonzero byte.
  report[0] = static_cast<char>(report_id);
  return HIDP_STATUS_SUCCESS;
}

NTSTATUS ScriptedHidParser::HidP_SetUsageValue(
    HIDP_REPORT_TYPE report_type, USAGE usage_page, USHORT /*link_collection*/,
    USAGE usage, ULONG usage_value, PHIDP_PREPARSED_DATA preparsed,
    PCHAR report, ULONG report_length) {
  constexpr char kCall[] = "HidP_SetUsageValue";
  ScriptedDevice* device = Find(preparsed, kCall);
  if (device == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (checked_) Check(report_type == HidP_Input, kCall, "report type");
  auto* bytes = reinterpret_cast<BYTE*>(report);
  // Stays USAGE_NOT_FOUND unless some field has this usage, in which case it becomes
  // INCOMPATIBLE_REPORT_ID; the loop goes on so the same usage in another report can still be
  // written.
  NTSTATUS status = HIDP_STATUS_USAGE_NOT_FOUND;
  for (const ValueField& field : device->values) {
    if (field.usage_page != usage_page || field.usage != usage) continue;
    if (field.report_id != bytes[0]) {
      status = HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
      continue;
    }
    // Only the field's span is checked here, not the device's input_report_length.
    if (field.offset + BytesSpanned(field.first_bit,
                                    static_cast<std::size_t>(field.bits)) >
        report_length) {
      return HIDP_STATUS_INVALID_REPORT_LENGTH;
    }
    WriteBits(bytes + field.offset, field.first_bit, field.bits, usage_value);
    return HIDP_STATUS_SUCCESS;
  }
  return status;
}

NTSTATUS ScriptedHidParser::HidP_SetUsages(
    HIDP_REPORT_TYPE report_type, USAGE usage_page, USHORT /*link_collection*/,
    USAGE* usage_list, ULONG* usage_length, PHIDP_PREPARSED_DATA preparsed,
    PCHAR report, ULONG report_length) {
  constexpr char kCall[] = "HidP_SetUsages";
  ScriptedDevice* device = Find(preparsed, kCall);
  if (device == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (checked_) Check(report_type == HidP_Input, kCall, "report type");
  auto* bytes = reinterpret_cast<BYTE*>(report);
  const ULONG count = *usage_length;
  *usage_length = 0;
  // Only page 0x09 on a bit-per-button device is supported; byte-slot devices answer
  // USAGE_NOT_FOUND.
  if (usage_page != 0x09 || !device->button_bits) {
    return HIDP_STATUS_USAGE_NOT_FOUND;
  }
  if (bytes[0] != device->button_report_id) {
    return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
  }
  if (device->button_offset +
          BytesSpanned(device->button_first_bit, device->button_slots) >
      report_length) {
    return HIDP_STATUS_INVALID_REPORT_LENGTH;
  }
  // Each usage u sets bit u - 1 after button_first_bit and is never cleared, so earlier buttons
  // stay set; e.g. first bit 0 and usage 10 set byte 1, bit 1. On a bad usage *usage_length tells
  // how many were set before it.
  for (ULONG k = 0; k < count; ++k) {
    const USAGE usage = usage_list[k];
    if (usage == 0 || usage > device->button_slots) {
      return HIDP_STATUS_USAGE_NOT_FOUND;
    }
    WriteBits(bytes + device->button_offset,
              device->button_first_bit + usage - 1, 1, 1);
    *usage_length = k + 1;
  }
  return HIDP_STATUS_SUCCESS;
}

}  // namespace ostrel::test

namespace ostrel::test {

ULONG ScriptedHidParser::HidP_MaxDataListLength(
    HIDP_REPORT_TYPE report_type, PHIDP_PREPARSED_DATA preparsed) {
  ScriptedDevice* device = Find(preparsed, "HidP_MaxDataListLength");
  if (device == nullptr) return 0;
  if (checked_) {
    Check(report_type == HidP_Input, "HidP_MaxDataListLength", "report type");
  }
  // The exact length that HidP_GetData expects when checked.
  return static_cast<ULONG>(device->values.size() + device->button_slots);
}

NTSTATUS ScriptedHidParser::HidP_GetData(HIDP_REPORT_TYPE report_type,
                                         HIDP_DATA* data_list,
                                         ULONG* data_length,
                                         PHIDP_PREPARSED_DATA preparsed,
                                         PCHAR report, ULONG report_length) {
  constexpr char kCall[] = "HidP_GetData";
  // Counted before the lookup, so failed calls count too.
  ++data_reads_;
  ScriptedDevice* device = Find(preparsed, kCall);
  if (device == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (checked_) {
    Check(report_type == HidP_Input, kCall, "report type");
    Check(*data_length == device->values.size() + device->button_slots, kCall,
          "length is not MaxDataListLength");
  }
  const ULONG capacity = *data_length;
  *data_length = 0;
  const auto* bytes = reinterpret_cast<const BYTE*>(report);
  // An empty report has no ID byte to match.
  if (report_length < 1) return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
  ULONG count = 0;
  bool carried = false;
  for (const ValueField& field : device->values) {
    // Fields of other reports are skipped here; ReadField checks the ID again and the lengths.
    if (field.report_id != bytes[0]) continue;
    carried = true;
    ULONG value = 0;
    const NTSTATUS status =
        ReadField(*device, field, report, report_length, &value);
    // The first field that cannot be read ends the call with *data_length 0.
    if (status != HIDP_STATUS_SUCCESS) return status;
    if (count == capacity) return HIDP_STATUS_BUFFER_TOO_SMALL;
    data_list[count].DataIndex = field.data_index;
    data_list[count].RawValue = value;
    ++count;
  }
  // A report whose ID no field has is refused even though nothing failed to read.
  if (!carried) return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
  *data_length = count;
  return HIDP_STATUS_SUCCESS;
}

}  // namespace ostrel::test

namespace ostrel::test {

// Tests every consumer bit carrying the report's ID and lists the set ones in script order; unlike
// the button path, it checks no input_report_length and keeps no report bytes.
NTSTATUS ScriptedHidParser::ConsumerUsages(const ScriptedDevice& device,
                                           USAGE* usage_list,
                                           ULONG* usage_length,
                                           const BYTE* report,
                                           ULONG report_length) {
  constexpr char kCall[] = "HidP_GetUsages";
  if (checked_) {
    Check(*usage_length == device.consumer_bits.size(), kCall,
          "consumer list length is not MaxUsageListLength");
    Check(std::all_of(usage_list, usage_list + *usage_length,
                      [](USAGE u) { return u == 0; }),
          kCall, "list not zeroed");
  }
  const ULONG capacity = *usage_length;
  *usage_length = 0;
  if (report_length < 1) return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
  bool carried = false;
  ULONG count = 0;
  for (const ConsumerBit& button : device.consumer_bits) {
    if (button.report_id != report[0]) continue;
    carried = true;
    // Only the single byte the bit lives in has to fit in the report.
    if (button.offset >= report_length)
      return HIDP_STATUS_INVALID_REPORT_LENGTH;
    if (((report[button.offset] >> button.bit) & 1u) == 0) continue;
    if (count == capacity) return HIDP_STATUS_BUFFER_TOO_SMALL;
    usage_list[count++] = button.usage;
  }
  // A report whose ID no consumer bit has is refused, even when the list would be empty.
  if (!carried) return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
  *usage_length = count;
  return HIDP_STATUS_SUCCESS;
}

}  // namespace ostrel::test
