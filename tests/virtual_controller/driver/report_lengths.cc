/*
 * Walks a HID report descriptor item by item, tracking the Report Size, Report Count and Report ID
 * globals, with Push and Pop saving and restoring them. At each Input item it adds size times
 * count bits to the current report ID's total. InputReportLength then turns those bit totals into
 * byte lengths. Bounds checks on each item, on the push stack and on the totals make a malformed
 * descriptor fail instead of reading past its end or wrapping a sum.
 */
#include "report_lengths.h"

namespace vhid {
namespace {

// Item tags (prefix byte with its size bits cleared).
constexpr unsigned char kInput = 0x80;
constexpr unsigned char kReportSize = 0x74;
constexpr unsigned char kReportId = 0x84;
constexpr unsigned char kReportCount = 0x94;
constexpr unsigned char kPush = 0xA4;
constexpr unsigned char kPop = 0xB4;
constexpr unsigned char kLongItem = 0xFE;

// A report is at most 65535 bytes.
constexpr unsigned long kMaxReportBits = 0xFFFFul * 8;
constexpr int kMaxPushDepth = 16;

// The global state that Push saves and Pop restores; report_id stays 0 until a Report ID item
// appears.
struct Globals {
  unsigned long report_size;
  unsigned long report_count;
  unsigned char report_id;
};

// HID item data is little-endian: the bytes 0x10 0x01 give 0x110.
unsigned long ItemData(const unsigned char* data, unsigned long size) {
  unsigned long value = 0;
  for (unsigned long i = 0; i < size; ++i) {
    value |= static_cast<unsigned long>(data[i]) << (8 * i);
  }
  return value;
}

}  // namespace

bool ComputeReportLengths(const unsigned char* descriptor, unsigned long length,
                          ReportLengths* lengths) {
  lengths->uses_report_ids = false;
  for (unsigned long& bits : lengths->input_bits) bits = 0;

  Globals globals = {0, 0, 0};
  Globals stack[kMaxPushDepth];
  int depth = 0;
  unsigned long at = 0;
  while (at < length) {
    const unsigned char prefix = descriptor[at];
    // A long item is the prefix, a data-size byte, a tag byte and that many data bytes, so it
    // spans 3 + size bytes.
    if (prefix == kLongItem) {
      if (at + 1 >= length) return false;
      const unsigned long skip = 3ul + descriptor[at + 1];
      if (skip > length - at) return false;
      at += skip;
      continue;
    }
    // A size code of 3 means 4 bytes. For example, prefix 0x95 has size code 1 and tag 0x94
    // (Report Count), and its one data byte follows.
    const unsigned long size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    // Since at < length here, length - at - 1 cannot wrap.
    if (size > length - at - 1) return false;
    const unsigned long value = ItemData(descriptor + at + 1, size);
    at += 1 + size;

    switch (prefix & 0xFC) {
      case kReportSize:
        globals.report_size = value;
        break;
      case kReportCount:
        globals.report_count = value;
        break;
      case kReportId:
        // Report ID 0 is reserved, and an ID above 0xFF would not fit the 256-entry table.
        if (value == 0 || value > 0xFF) return false;
        globals.report_id = static_cast<unsigned char>(value);
        lengths->uses_report_ids = true;
        break;
      case kPush:
        if (depth == kMaxPushDepth) return false;
        stack[depth++] = globals;
        break;
      case kPop:
        if (depth == 0) return false;
        globals = stack[--depth];
        break;
      case kInput: {
        // Checked one factor at a time so the product cannot wrap.
        if (globals.report_size > kMaxReportBits ||
            globals.report_count > kMaxReportBits) {
          return false;
        }
        const unsigned long long bits =
            static_cast<unsigned long long>(globals.report_size) *
            globals.report_count;
        // Input items that come before any Report ID item add to entry 0.
        unsigned long& total = lengths->input_bits[globals.report_id];
        // The test is written as a subtraction so that total + bits cannot overflow.
        if (bits > kMaxReportBits - total) return false;
        total += static_cast<unsigned long>(bits);
        break;
      }
      default:
        break;
    }
  }
  return true;
}

unsigned long InputReportLength(const ReportLengths& lengths,
                                unsigned char report_id) {
  const unsigned long bits = lengths.input_bits[report_id];
  if (bits == 0) return 0;
  // With IDs in use, every report starts with a non-zero ID, so bits counted under 0 belong to no
  // report the device can send.
  if (lengths.uses_report_ids && report_id == 0) return 0;
  // For example, 10 bits with IDs in use gives 2 bytes plus the ID byte, which is 3.
  return (bits + 7) / 8 + (lengths.uses_report_ids ? 1 : 0);
}

}  // namespace vhid
