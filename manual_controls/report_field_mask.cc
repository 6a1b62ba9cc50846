#include "manual_controls/report_field_mask.h"

#include <algorithm>
#include <tuple>

namespace {

// The Variable flag of a main item: clear for an array of indices.
constexpr USHORT kVariableBit = 0x02;

// A blank report of one ID that the parser writes fields into. Fields are
// named by usage: the parser's by-index call (HidP_SetData) is missing from
// Wine's hid.dll, where calling it ends the process.
class BlankReport {
 public:
  BlankReport(HidParserApi& hid_parser, PHIDP_PREPARSED_DATA preparsed,
              UCHAR report_id, std::size_t length)
      : hid_parser_(hid_parser), preparsed_(preparsed), bytes_(length) {
    ok_ = hid_parser_.HidP_InitializeReportForID(
              HidP_Input, report_id, preparsed_, Bytes(),
              static_cast<ULONG>(bytes_.size())) == HIDP_STATUS_SUCCESS;
  }

  void SetValue(const HIDP_VALUE_CAPS& caps, USAGE usage, ULONG value) {
    if (!ok_) return;
    ok_ = hid_parser_.HidP_SetUsageValue(
              HidP_Input, caps.UsagePage, caps.LinkCollection, usage, value,
              preparsed_, Bytes(),
              static_cast<ULONG>(bytes_.size())) == HIDP_STATUS_SUCCESS;
  }
  void Press(const HIDP_BUTTON_CAPS& caps, USAGE first, USAGE last) {
    if (!ok_) return;
    std::vector<USAGE> usages;
    for (ULONG usage = first; usage <= last; ++usage) {
      usages.push_back(static_cast<USAGE>(usage));
    }
    ULONG count = static_cast<ULONG>(usages.size());
    ok_ = hid_parser_.HidP_SetUsages(
              HidP_Input, caps.UsagePage, caps.LinkCollection, usages.data(),
              &count, preparsed_, Bytes(),
              static_cast<ULONG>(bytes_.size())) == HIDP_STATUS_SUCCESS &&
          count == usages.size();
  }
  void Fail() { ok_ = false; }

  bool ok() const { return ok_; }
  const std::vector<BYTE>& bytes() const { return bytes_; }

 private:
  PCHAR Bytes() { return reinterpret_cast<PCHAR>(bytes_.data()); }

  HidParserApi& hid_parser_;
  const PHIDP_PREPARSED_DATA preparsed_;
  std::vector<BYTE> bytes_;
  bool ok_ = false;
};

template <typename Caps>
USAGE FirstUsage(const Caps& caps) {
  return caps.IsRange ? caps.Range.UsageMin : caps.NotRange.Usage;
}
template <typename Caps>
USAGE LastUsage(const Caps& caps) {
  return caps.IsRange ? caps.Range.UsageMax : caps.NotRange.Usage;
}

ULONG AllOnes(USHORT bit_size) {
  return bit_size >= 32 ? ~ULONG{0} : (ULONG{1} << bit_size) - 1;
}

// A field named by usage is reachable only if no other field of its report
// has the same page, usage and collection: the parser writes the first.
bool HasRepeatedUsage(const std::vector<HIDP_VALUE_CAPS>& value_caps,
                      UCHAR report_id) {
  std::vector<std::tuple<USAGE, USHORT, USAGE>> seen;
  for (const HIDP_VALUE_CAPS& v : value_caps) {
    if (v.ReportID != report_id || IsVendorDefinedPage(v.UsagePage)) continue;
    for (ULONG usage = FirstUsage(v); usage <= LastUsage(v); ++usage) {
      seen.emplace_back(v.UsagePage, v.LinkCollection,
                        static_cast<USAGE>(usage));
    }
  }
  std::sort(seen.begin(), seen.end());
  return std::adjacent_find(seen.begin(), seen.end()) != seen.end();
}

}  // namespace

std::vector<ReportFieldMask> BuildReportFieldMasks(
    HidParserApi& hid_parser, PHIDP_PREPARSED_DATA preparsed,
    const HIDP_CAPS& caps, const std::vector<HIDP_VALUE_CAPS>& value_caps) {
  std::vector<ReportFieldMask> masks;
  const std::size_t length = caps.InputReportByteLength;
  if (length == 0) return masks;

  std::vector<HIDP_BUTTON_CAPS> button_caps(caps.NumberInputButtonCaps);
  if (!button_caps.empty()) {
    USHORT count = caps.NumberInputButtonCaps;
    if (hid_parser.HidP_GetButtonCaps(HidP_Input, button_caps.data(), &count,
                                      preparsed) != HIDP_STATUS_SUCCESS ||
        count != caps.NumberInputButtonCaps) {
      return masks;
    }
  }
  // Value caps the parser left unfilled (page 0) place nothing; a report
  // whose fields were not all listed is compared whole.
  if (std::any_of(value_caps.begin(), value_caps.end(),
                  [](const HIDP_VALUE_CAPS& v) { return v.UsagePage == 0; })) {
    return masks;
  }

  std::vector<UCHAR> report_ids;
  for (const HIDP_VALUE_CAPS& v : value_caps) report_ids.push_back(v.ReportID);
  for (const HIDP_BUTTON_CAPS& b : button_caps) {
    report_ids.push_back(b.ReportID);
  }
  std::sort(report_ids.begin(), report_ids.end());
  report_ids.erase(std::unique(report_ids.begin(), report_ids.end()),
                   report_ids.end());

  for (const UCHAR report_id : report_ids) {
    BlankReport all_set(hid_parser, preparsed, report_id, length);
    BlankReport none_set(hid_parser, preparsed, report_id, length);
    if (HasRepeatedUsage(value_caps, report_id)) all_set.Fail();
    for (const HIDP_VALUE_CAPS& v : value_caps) {
      if (v.ReportID != report_id || IsVendorDefinedPage(v.UsagePage)) continue;
      // An array of values under one usage is set by another call.
      if (!v.IsRange && v.ReportCount > 1) all_set.Fail();
      for (ULONG usage = FirstUsage(v); usage <= LastUsage(v); ++usage) {
        all_set.SetValue(v, static_cast<USAGE>(usage), AllOnes(v.BitSize));
        none_set.SetValue(v, static_cast<USAGE>(usage), 0);
      }
    }
    for (const HIDP_BUTTON_CAPS& b : button_caps) {
      if (b.ReportID != report_id || IsVendorDefinedPage(b.UsagePage)) continue;
      if ((b.BitField & kVariableBit) == 0) all_set.Fail();
      all_set.Press(b, FirstUsage(b), LastUsage(b));
    }
    if (!all_set.ok() || !none_set.ok()) continue;

    ReportFieldMask mask;
    mask.report_id = report_id;
    mask.bits.resize(length);
    for (std::size_t i = 0; i < length; ++i) {
      mask.bits[i] =
          static_cast<BYTE>(all_set.bytes()[i] ^ none_set.bytes()[i]);
    }
    mask.bits[0] = 0xFF;
    masks.push_back(std::move(mask));
  }
  return masks;
}
