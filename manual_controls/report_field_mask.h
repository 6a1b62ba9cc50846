// Which bits of a device's input reports the handler's reads can see.
//
// Decoding reads a report only through the parser's fields of the standard
// usage pages. A pad's report also carries vendor-defined bytes that move in
// every report (a DualShock 4's report counter shares a byte with two of its
// buttons; its timestamp and motion sensors follow), so two reports that
// differ only there decode alike. The mask tells them apart from reports
// that differ in a field that is read.
#ifndef MANUAL_CONTROLS_REPORT_FIELD_MASK_H_
#define MANUAL_CONTROLS_REPORT_FIELD_MASK_H_

#include <cstddef>
#include <vector>

#include "platform/hid_parser_api.h"
#include "platform/windows_types.h"

struct ReportFieldMask {
  UCHAR report_id = 0;
  // A bit is set where some read field lies; byte 0 (the report ID) is
  // always set. As long as InputReportByteLength.
  std::vector<BYTE> bits;
};

// Vendor-defined usage pages (0xFF00 to 0xFFFF) are never read.
constexpr bool IsVendorDefinedPage(USAGE page) { return page >= 0xFF00; }

// One mask per report ID whose fields the parser could place: it writes
// every field of the standard pages into a blank report of that ID, once
// with all bits set and once with none, and the bits that differ are the
// fields'. A report ID for which any step fails, or that holds an array of
// button indices (whose unused bits the parser may still read), gets no
// mask, and its reports are compared whole.
std::vector<ReportFieldMask> BuildReportFieldMasks(
    HidParserApi& hid_parser, PHIDP_PREPARSED_DATA preparsed,
    const HIDP_CAPS& caps, const std::vector<HIDP_VALUE_CAPS>& value_caps);

#endif  // MANUAL_CONTROLS_REPORT_FIELD_MASK_H_
