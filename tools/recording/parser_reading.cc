/*
 * Turns a preparsed-data blob into a ParserReading by passing a private copy to the Windows HID
 * parser functions HidP_GetCaps, HidP_GetValueCaps and HidP_GetButtonCaps, and flattening each
 * returned structure into a name-to-number map. ReadPreparsedData makes the calls in a fixed
 * order. The top-level caps come first because their input counts size the value and button
 * arrays. The helpers in the anonymous namespace convert each Windows structure, and value and
 * button caps share their common members through one template. A refusal by the parser stops the
 * reading and reports the NTSTATUS in hex.
 */
#include "tools/recording/parser_reading.h"

#include <cstdio>
#include <vector>

#include "platform/windows_types.h"

namespace recording {
namespace {

// Formats a status as "0x" and eight uppercase hex digits; 0x110000 gives "0x00110000". Sixteen
// bytes hold those ten characters and the terminator.
std::string Status(NTSTATUS status) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX",
                static_cast<unsigned long>(status));
  return text;
}

// The union is recorded through its Range view, which covers all its bytes,
// so a difference in either view shows.
template <typename Caps>
void PutCommonFields(const Caps& caps, CapsFields* out) {
  // Works for both HIDP_VALUE_CAPS and HIDP_BUTTON_CAPS because both declare these members under
  // the same names. The keys become the JSON member names on the device line, so renaming one
  // changes the recording format.
  CapsFields& f = *out;
  f["UsagePage"] = caps.UsagePage;
  f["ReportID"] = caps.ReportID;
  f["IsAlias"] = caps.IsAlias;
  f["BitField"] = caps.BitField;
  f["LinkCollection"] = caps.LinkCollection;
  f["LinkUsage"] = caps.LinkUsage;
  f["LinkUsagePage"] = caps.LinkUsagePage;
  f["IsRange"] = caps.IsRange;
  f["IsStringRange"] = caps.IsStringRange;
  f["IsDesignatorRange"] = caps.IsDesignatorRange;
  f["IsAbsolute"] = caps.IsAbsolute;
  f["UsageMin"] = caps.Range.UsageMin;
  f["UsageMax"] = caps.Range.UsageMax;
  f["StringMin"] = caps.Range.StringMin;
  f["StringMax"] = caps.Range.StringMax;
  f["DesignatorMin"] = caps.Range.DesignatorMin;
  f["DesignatorMax"] = caps.Range.DesignatorMax;
  f["DataIndexMin"] = caps.Range.DataIndexMin;
  f["DataIndexMax"] = caps.Range.DataIndexMax;
}

// The top-level caps: the collection's usage, the report byte lengths and the per-report-type
// counts. ReadPreparsedData sizes its arrays from NumberInputValueCaps and NumberInputButtonCaps.
CapsFields CapsOf(const HIDP_CAPS& caps) {
  return CapsFields{
      {"Usage", caps.Usage},
      {"UsagePage", caps.UsagePage},
      {"InputReportByteLength", caps.InputReportByteLength},
      {"OutputReportByteLength", caps.OutputReportByteLength},
      {"FeatureReportByteLength", caps.FeatureReportByteLength},
      {"NumberLinkCollectionNodes", caps.NumberLinkCollectionNodes},
      {"NumberInputButtonCaps", caps.NumberInputButtonCaps},
      {"NumberInputValueCaps", caps.NumberInputValueCaps},
      {"NumberInputDataIndices", caps.NumberInputDataIndices},
      {"NumberOutputButtonCaps", caps.NumberOutputButtonCaps},
      {"NumberOutputValueCaps", caps.NumberOutputValueCaps},
      {"NumberOutputDataIndices", caps.NumberOutputDataIndices},
      {"NumberFeatureButtonCaps", caps.NumberFeatureButtonCaps},
      {"NumberFeatureValueCaps", caps.NumberFeatureValueCaps},
      {"NumberFeatureDataIndices", caps.NumberFeatureDataIndices},
  };
}

// Value caps add size, count, unit and logical and physical range members to the common ones.
// Signed members such as LogicalMin keep their sign in the int64.
CapsFields ValueCapsOf(const HIDP_VALUE_CAPS& caps) {
  CapsFields f;
  PutCommonFields(caps, &f);
  f["HasNull"] = caps.HasNull;
  f["BitSize"] = caps.BitSize;
  f["ReportCount"] = caps.ReportCount;
  f["UnitsExp"] = caps.UnitsExp;
  f["Units"] = caps.Units;
  f["LogicalMin"] = caps.LogicalMin;
  f["LogicalMax"] = caps.LogicalMax;
  f["PhysicalMin"] = caps.PhysicalMin;
  f["PhysicalMax"] = caps.PhysicalMax;
  return f;
}

// Button caps record only the members they share with value caps.
CapsFields ButtonCapsOf(const HIDP_BUTTON_CAPS& caps) {
  CapsFields f;
  PutCommonFields(caps, &f);
  return f;
}

}  // namespace

// Fills `reading` in up to three parser calls and stops at the first refusal. Because `reading` is
// reset on entry, a failure leaves it holding only what was read before the refusal: nothing, caps
// alone, or caps and value caps.
bool ReadPreparsedData(const Bytes& preparsed_data, ParserReading* reading,
                       std::string* error) {
  *reading = ParserReading();
  if (preparsed_data.empty()) {
    *error = "the preparsed data is empty";
    return false;
  }
  // hid.dll reads the blob in place; a copy keeps the caller's bytes const.
  std::vector<BYTE> blob(preparsed_data.begin(), preparsed_data.end());
  // The vector's bytes serve as the opaque preparsed-data pointer, so `blob` must outlive every
  // HidP call below.
  const PHIDP_PREPARSED_DATA preparsed =
      reinterpret_cast<PHIDP_PREPARSED_DATA>(blob.data());
  HIDP_CAPS caps = {};
  NTSTATUS status = HidP_GetCaps(preparsed, &caps);
  if (status != HIDP_STATUS_SUCCESS) {
    *error = "HidP_GetCaps refused the preparsed data (" + Status(status) + ")";
    return false;
  }
  reading->caps = CapsOf(caps);
  // A zero count skips the call rather than handing the parser an empty buffer.
  if (caps.NumberInputValueCaps > 0) {
    std::vector<HIDP_VALUE_CAPS> values(caps.NumberInputValueCaps);
    // `count` goes in as the buffer's capacity and comes back as the number of entries the parser
    // wrote.
    USHORT count = caps.NumberInputValueCaps;
    status = HidP_GetValueCaps(HidP_Input, values.data(), &count, preparsed);
    if (status != HIDP_STATUS_SUCCESS) {
      *error = "HidP_GetValueCaps refused the preparsed data (" +
               Status(status) + ")";
      return false;
    }
    // Both bounds hold: only entries the parser reported are kept, and the index never passes the
    // vector's end.
    for (USHORT i = 0; i < count && i < values.size(); ++i) {
      reading->value_caps.push_back(ValueCapsOf(values[i]));
    }
  }
  // The button caps follow the same pattern as the value caps above.
  if (caps.NumberInputButtonCaps > 0) {
    std::vector<HIDP_BUTTON_CAPS> buttons(caps.NumberInputButtonCaps);
    USHORT count = caps.NumberInputButtonCaps;
    status = HidP_GetButtonCaps(HidP_Input, buttons.data(), &count, preparsed);
    if (status != HIDP_STATUS_SUCCESS) {
      *error = "HidP_GetButtonCaps refused the preparsed data (" +
               Status(status) + ")";
      return false;
    }
    for (USHORT i = 0; i < count && i < buttons.size(); ++i) {
      reading->button_caps.push_back(ButtonCapsOf(buttons[i]));
    }
  }
  return true;
}

}  // namespace recording
