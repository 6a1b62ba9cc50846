/*
 * Stands in for the HID parser functions and checks how a handler calls them. Add stores a
 * ScriptedDevice and returns a preparsed blob whose bytes encode the device's index, so each HidP_
 * call can map the blob back to its device through Find and refuse blobs that are altered or
 * belong to no device. Wrong report types, usage pages, link collections, unzeroed buffers and
 * wrong lengths are recorded as text in misuse_ while the call still answers, so one test can see
 * several mistakes. Failure counters and optional overrides on each device script the errors, and
 * HidP_GetUsages keeps a copy of each report it is given.
 */
#include "tests/native/manual_controls/scripted_hid_parser.h"

#include <algorithm>
#include <stdexcept>

namespace ostrel::test {

// Builds a single-usage value cap with ReportCount 1 and every other field zero, IsRange included,
// so a handler has to read it through NotRange.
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

// Starts from a single-usage cap with usage 0 and turns it into a range. Range and NotRange share
// storage in the caps union, so the range bounds are written after the base cap is built.
HIDP_VALUE_CAPS RangeCap(USAGE first, USAGE last, LONG min, LONG max,
                         USHORT bits, USAGE page) {
  HIDP_VALUE_CAPS caps = ValueCap(0, min, max, bits, page);
  caps.IsRange = 1;
  caps.Range.UsageMin = first;
  caps.Range.UsageMax = last;
  return caps;
}

std::vector<BYTE> ScriptedHidParser::Add(ScriptedDevice device) {
  const std::size_t index = devices_.size();
  devices_.push_back(std::move(device));
  // Byte i of the blob is index + i, cut to a byte: for device 2 and a size of 4 the blob is
  // {2,3,4,5}. Find checks the whole run, so a blob that was copied short or shifted does not
  // match.
  std::vector<BYTE> preparsed(kPreparsedSize);
  for (std::size_t i = 0; i < preparsed.size(); ++i) {
    preparsed[i] = static_cast<BYTE>(index + i);
  }
  return preparsed;
}

void ScriptedHidParser::Misuse(const char* call, const std::string& what) {
  misuse_.push_back(std::string(call) + ": " + what);
}

ScriptedDevice* ScriptedHidParser::Find(PHIDP_PREPARSED_DATA preparsed,
                                        const char* call) {
  const auto* bytes = reinterpret_cast<const BYTE*>(preparsed);
  // Byte 0 is the device index. If it names no stored device, the blob is refused before any later
  // byte is read.
  if (bytes == nullptr || bytes[0] >= devices_.size()) {
    Misuse(call, "unknown preparsed data");
    return nullptr;
  }
  // Each later byte must continue the run from byte 0. This catches a buffer that holds only part
  // of the blob, or bytes that belong to another device.
  for (std::size_t i = 0; i < kPreparsedSize; ++i) {
    if (bytes[i] != static_cast<BYTE>(bytes[0] + i)) {
      Misuse(call, "preparsed data is not the device's");
      return nullptr;
    }
  }
  // The pointer is good only until the next Add, because push_back may move devices_.
  return &devices_[bytes[0]];
}

NTSTATUS ScriptedHidParser::HidP_GetCaps(PHIDP_PREPARSED_DATA preparsed,
                                         HIDP_CAPS* caps) {
  ScriptedDevice* device = Find(preparsed, "HidP_GetCaps");
  if (device == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  // caps_failures scripts that many failed calls before a success; each failure uses up one.
  if (device->caps_failures > 0) {
    --device->caps_failures;
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
  caps->UsagePage = 0x01;
  caps->Usage = 0x05;
  // The count reported here is the length HidP_GetValueCaps later expects from the caller, which
  // keeps the two calls in step.
  caps->NumberInputValueCaps = static_cast<USHORT>(device->value_caps.size());
  caps->NumberInputButtonCaps = device->button_caps;
  return HIDP_STATUS_SUCCESS;
}

NTSTATUS ScriptedHidParser::HidP_GetValueCaps(HIDP_REPORT_TYPE report_type,
                                              HIDP_VALUE_CAPS* value_caps,
                                              USHORT* value_caps_length,
                                              PHIDP_PREPARSED_DATA preparsed) {
  ScriptedDevice* device = Find(preparsed, "HidP_GetValueCaps");
  if (device == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (report_type != HidP_Input) Misuse("HidP_GetValueCaps", "report type");
  if (*value_caps_length != device->value_caps.size()) {
    Misuse("HidP_GetValueCaps", "length is not NumberInputValueCaps");
  }
  // The caller's whole array is scanned as raw bytes (length times the struct size), so any
  // leftover field in a reused buffer is caught.
  const auto* raw = reinterpret_cast<const BYTE*>(value_caps);
  if (std::any_of(raw, raw + *value_caps_length * sizeof(HIDP_VALUE_CAPS),
                  [](BYTE b) { return b != 0; })) {
    Misuse("HidP_GetValueCaps", "array not zero-filled");
  }
  // value_caps_filled can script a short fill, and the copy never goes past the caller's length.
  // With 3 caps, a scripted fill of 1 and a length of 3, one cap is copied and the length becomes
  // 1.
  const std::size_t filled =
      std::min(device->value_caps_filled.value_or(device->value_caps.size()),
               static_cast<std::size_t>(*value_caps_length));
  std::copy_n(device->value_caps.begin(), filled, value_caps);
  *value_caps_length = static_cast<USHORT>(filled);
  // The status comes from the script whatever was filled, so a test can pair a success code with a
  // short fill.
  return device->value_caps_status;
}

ULONG ScriptedHidParser::HidP_MaxUsageListLength(
    HIDP_REPORT_TYPE report_type, USAGE usage_page,
    PHIDP_PREPARSED_DATA preparsed) {
  ScriptedDevice* device = Find(preparsed, "HidP_MaxUsageListLength");
  if (device == nullptr) return 0;
  if (report_type != HidP_Input) Misuse("MaxUsageListLength", "report type");
  if (usage_page != 0x09) Misuse("MaxUsageListLength", "usage page");
  return device->max_usage_list_length;
}

NTSTATUS ScriptedHidParser::HidP_GetUsageValue(
    HIDP_REPORT_TYPE report_type, USAGE usage_page, USHORT link_collection,
    USAGE usage, ULONG* usage_value, PHIDP_PREPARSED_DATA preparsed,
    PCHAR report, ULONG report_length) {
  // Counted before any check, so tests see how many reads a report cost, failed reads included.
  ++value_reads_;
  ScriptedDevice* device = Find(preparsed, "HidP_GetUsageValue");
  if (device == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (report_type != HidP_Input) Misuse("HidP_GetUsageValue", "report type");
  if (usage_page != 0x01) Misuse("HidP_GetUsageValue", "usage page");
  if (link_collection != 0) Misuse("HidP_GetUsageValue", "link collection");
  if (*usage_value != 0) Misuse("HidP_GetUsageValue", "value not zeroed");

  // Only the usage selects the field; the page checked above is used only to record misuse.
  const auto field =
      std::find_if(device->values.begin(), device->values.end(),
                   [usage](const ValueField& f) { return f.usage == usage; });
  if (field == device->values.end()) return HIDP_STATUS_USAGE_NOT_FOUND;
  const auto* bytes = reinterpret_cast<const BYTE*>(report);
  if (report_length < 1 || bytes[0] != field->report_id) {
    return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
  }
  // Fields of up to 8 bits take one byte, and wider ones take bits/8 bytes, read little-endian. A
  // 16-bit field at offset 3 reads byte3 | byte4 << 8.
  const std::size_t width = field->bits <= 8 ? 1 : field->bits / 8;
  if (field->offset + width > report_length) return kStatusInvalidReportLength;
  ULONG value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    value |= static_cast<ULONG>(bytes[field->offset + i]) << (8 * i);
  }
  // A 4-bit field is the low nibble of its byte; other widths below 8 bits come back unmasked.
  if (field->bits == 4) value &= 0x0F;
  *usage_value = value;
  return HIDP_STATUS_SUCCESS;
}

NTSTATUS ScriptedHidParser::HidP_GetUsages(
    HIDP_REPORT_TYPE report_type, USAGE usage_page, USHORT link_collection,
    USAGE* usage_list, ULONG* usage_length, PHIDP_PREPARSED_DATA preparsed,
    PCHAR report, ULONG report_length) {
  ScriptedDevice* device = Find(preparsed, "HidP_GetUsages");
  if (device == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  if (report_type != HidP_Input) Misuse("HidP_GetUsages", "report type");
  if (usage_page != 0x09) Misuse("HidP_GetUsages", "usage page");
  if (link_collection != 0) Misuse("HidP_GetUsages", "link collection");
  if (*usage_length != device->max_usage_list_length) {
    Misuse("HidP_GetUsages", "list length is not MaxUsageListLength");
  }
  if (std::any_of(usage_list, usage_list + *usage_length,
                  [](USAGE u) { return u != 0; })) {
    Misuse("HidP_GetUsages", "list not zeroed");
  }
  // A handler that believes a bogus report count would decode for minutes;
  // end the test instead.
  if (button_reports_.size() >= kMaxReports) {
    throw std::length_error("more reports than any test sends");
  }
  // Copying the whole report makes a read past the packet visible to the
  // address sanitizer.
  const auto* bytes = reinterpret_cast<const BYTE*>(report);
  button_reports_.emplace_back(bytes, bytes + report_length);

  // A failed parse leaves the count at 0; the handler must not take that
  // for a report with no button held.
  const ULONG capacity = *usage_length;
  *usage_length = 0;
  // The report ID is checked after the copy, so reports with the wrong ID are still recorded.
  if (report_length < 1 || bytes[0] != device->button_report_id) {
    return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
  }
  // Buttons are scripted as button_slots bytes starting at button_offset. Each byte holds a usage
  // number, or 0 for an empty slot.
  if (device->button_offset + device->button_slots > report_length) {
    return kStatusInvalidReportLength;
  }
  ULONG count = 0;
  for (std::size_t i = 0; i < device->button_slots; ++i) {
    const BYTE usage = bytes[device->button_offset + i];
    if (usage == 0) continue;
    // Overflow returns before usage_length is written back, so the count stays 0 even though the
    // list was partly filled.
    if (count == capacity) return HIDP_STATUS_BUFFER_TOO_SMALL;
    usage_list[count++] = usage;
  }
  *usage_length = count;
  return HIDP_STATUS_SUCCESS;
}

}  // namespace ostrel::test
