/*
 * Stands in for Raw Input and the HID parser. It answers each call from the current PacketScript
 * and faults through Require on any call that breaks its contract. BeginPacket lays out the
 * packet's bytes and hands out a handle. The handler then fetches those bytes with
 * GetRawInputData, may run discovery through GetRawInputDeviceInfoW, HidP_GetCaps,
 * HidP_GetValueCaps and HidP_MaxUsageListLength, and decodes each report with the value and usage
 * queries. Discovery builds a pending Device, which EndPacket stores in known_ for the packet's
 * slot only when the handler reports the packet as handled.
 */
#include "fuzz/scripted_platform.h"

#include <algorithm>
#include <cstring>

#include "fuzz/fault.h"
#include "platform/raw_hid_packet.h"
#include "tests/support/scripted_hid_parser.h"
#include "tests/support/windows_test_types.h"

namespace ostrel::fuzz {
namespace {

// The (UINT)-1 that the Raw Input calls return on failure.
constexpr UINT kFailed = static_cast<UINT>(-1);

NTSTATUS StatusOf(std::uint8_t scripted) {
  // Any scripted byte maps by its remainder, so 6 gives HIDP_STATUS_INCOMPATIBLE_REPORT_ID.
  // kBufferTooSmall breaks to the final return, so every path returns a status.
  switch (static_cast<Status>(scripted % kStatusCount)) {
    case Status::kSuccess:
      return HIDP_STATUS_SUCCESS;
    case Status::kUsageNotFound:
      return HIDP_STATUS_USAGE_NOT_FOUND;
    case Status::kIncompatibleReportId:
      return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
    case Status::kBufferTooSmall:
      break;
  }
  return HIDP_STATUS_BUFFER_TOO_SMALL;
}

// Reads every byte through a volatile, so that the sanitizer checks the whole
// range even where nothing else would look at it.
void Touch(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const volatile BYTE*>(data);
  for (std::size_t i = 0; i < size; ++i) static_cast<void>(bytes[i]);
}

bool AllZero(const void* data, std::size_t size) {
  // Used to require that the handler zero-filled a buffer before passing it in.
  const auto* bytes = static_cast<const BYTE*>(data);
  return std::all_of(bytes, bytes + size, [](BYTE b) { return b == 0; });
}

// Reads every byte, so that the sanitizer sees whether the buffer is as
// large as claimed.
void ReadWhole(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const volatile BYTE*>(data);
  for (std::size_t i = 0; i < size; ++i) static_cast<void>(bytes[i]);
}

// The generic-desktop usages that become axes or the hat.
bool IsAxisUsage(USAGE usage) {
  return (usage >= 0x30 && usage <= 0x35) || usage == 0x39;
}

bool Names(const ValueCapScript& cap, USAGE usage) {
  // Only generic-desktop capabilities count. A single capability names just its usage_min, while a
  // range names each usage from usage_min through usage_max inclusive, so 0x30..0x32 names 0x31
  // but not 0x33.
  if (cap.usage_page != 0x01) return false;
  if (!cap.is_range) return cap.usage_min == usage;
  return cap.usage_min <= usage && usage <= cap.usage_max;
}

HIDP_VALUE_CAPS ToValueCaps(const ValueCapScript& script) {
  // The range flag picks which test helper builds the capability; a capability without a range
  // carries usage_min as its usage.
  if (script.is_range) {
    return test::RangeCap(script.usage_min, script.usage_max,
                          script.logical_min, script.logical_max,
                          script.bit_size, script.usage_page);
  }
  return test::ValueCap(script.usage_min, script.logical_min,
                        script.logical_max, script.bit_size, script.usage_page);
}

// Different for every discovery attempt, so that a stale or foreign copy of
// preparsed data is told apart from the device's own.
std::vector<BYTE> PreparsedContent(std::int32_t attempt, std::size_t size) {
  std::vector<BYTE> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    // Byte i is attempt*31 + i*7 + 1 cut to a byte. Attempt 0 starts 1, 8, 15 and attempt 1 starts
    // 32, 39, 46, so the two contents differ.
    bytes[i] = static_cast<BYTE>(attempt * 31 + i * 7 + 1);
  }
  return bytes;
}

bool SamePreparsed(PHIDP_PREPARSED_DATA preparsed,
                   const std::vector<BYTE>& expected) {
  // A null pointer never matches. Otherwise the first expected.size() bytes must be equal.
  return preparsed != nullptr &&
         std::memcmp(preparsed, expected.data(), expected.size()) == 0;
}

}  // namespace

HRAWINPUT ScriptedPlatform::BeginPacket(const PacketScript& packet) {
  // The script is held by pointer until EndPacket, so it must outlive the packet.
  packet_ = &packet;
  // Each packet gets a new number, which becomes its handle below, so GetRawInputData can reject a
  // handle kept from an earlier packet.
  ++packet_number_;
  fetched_ = nullptr;
  fetched_size_ = 0;
  fetch_result_ = 0;
  attempted_ = false;
  pending_ = Device();

  // The header type is RIM_TYPEHID unless the script gives one, which lets EndPacket fault when
  // the handler reports a non-HID packet as handled.
  WriteRawHidPacket(
      reinterpret_cast<HANDLE>(DeviceHandleValue(slot())), packet.report_length,
      packet.report_count, packet.report_bytes.data(),
      packet.report_bytes.size(), &packet_bytes_,
      (packet.flags & PacketScript::kHeaderTypeGiven) ? packet.header_type
                                                      : RIM_TYPEHID);
  return reinterpret_cast<HRAWINPUT>(packet_number_);
}

void ScriptedPlatform::EndPacket(bool handled) {
  if (handled) {
    // Handling needs a completed fetch: a buffer was handed in, the call returned exactly its
    // size, and that size was not zero.
    Require(fetched_ != nullptr && fetch_result_ == fetched_size_ &&
                fetched_size_ != 0,
            "a packet whose fetch failed was reported as handled");
    // The header is read from the script's bytes, cut to what the fetch copied, so the check sees
    // what the handler saw.
    const std::size_t copied = std::min(fetched_size_, packet_bytes_.size());
    RAWINPUTHEADER header{};
    std::memcpy(&header, packet_bytes_.data(), std::min(copied, sizeof header));
    Require(header.dwType == RIM_TYPEHID,
            "a packet that is not HID input was reported as handled");
    // A discovery in this packet commits the pending device to the slot. Without one, the slot
    // must already hold a device from an earlier packet.
    if (attempted_) {
      known_[slot()] = pending_;
    } else {
      Require(known_[slot()].has_value(),
              "a packet of a device that failed discovery was handled");
    }
  } else if (attempted_) {
    // A failed discovery stores nothing.
    known_[slot()].reset();
  }
  // After this, GetRawInputData, GetRawInputDeviceInfoW and report decoding fault until the next
  // BeginPacket.
  packet_ = nullptr;
  fetched_ = nullptr;
}

void ScriptedPlatform::Forget(std::uint8_t slot) {
  // Slot bytes fold onto the four slots, as they do in DeviceHandleValue.
  known_[slot % kDeviceSlots].reset();
}

std::int32_t ScriptedPlatform::CurrentDeviceId() const {
  // -1 means no device: either outside a packet, or for a packet of an unknown slot that starts no
  // discovery. During discovery the pending id counts before it is stored.
  if (packet_ == nullptr) return -1;
  if (attempted_) return pending_.id;
  return known_[slot()] ? known_[slot()]->id : -1;
}

std::int32_t ScriptedPlatform::KnownDeviceId(std::uint8_t slot) const {
  const auto& device = known_[slot % kDeviceSlots];
  return device ? device->id : -1;
}

BOOL ScriptedPlatform::RegisterRawInputDevices(const RAWINPUTDEVICE* devices,
                                               UINT count, UINT entry_size) {
  // The handler must register both entries in one call, each entry of RAWINPUTDEVICE's own size.
  Require(
      devices != nullptr && count == 2 && entry_size == sizeof(RAWINPUTDEVICE),
      "RegisterRawInputDevices: not two entries of 16 bytes");
  for (UINT i = 0; i < count; ++i) {
    Require(devices[i].usUsagePage == 0x01 &&
                (devices[i].usUsage == 0x05 || devices[i].usUsage == 0x04),
            "RegisterRawInputDevices: not a game pad or joystick entry");
  }
  return 1;
}

UINT ScriptedPlatform::GetRawInputData(HRAWINPUT input, UINT command,
                                       void* data, UINT* size,
                                       UINT header_size) {
  // The handle must be the one BeginPacket just returned.
  Require(packet_ != nullptr &&
              input == reinterpret_cast<HRAWINPUT>(packet_number_),
          "GetRawInputData: not the packet being handled");
  Require(command == RID_INPUT && header_size == sizeof(RAWINPUTHEADER) &&
              size != nullptr,
          "GetRawInputData: command, header size or size pointer");
  const UINT actual = static_cast<UINT>(packet_bytes_.size());
  // With kSizeGiven the size query reports claimed_size, which can differ from the bytes that
  // exist. The fetch below still copies no more than exist.
  if (data == nullptr) {
    *size = (packet_->flags & PacketScript::kSizeGiven) ? packet_->claimed_size
                                                        : actual;
    return 0;
  }
  // Only one fetch per packet: a second call finds fetched_ already set.
  Require(fetched_ == nullptr, "GetRawInputData: the packet fetched twice");
  // The handler keeps its packet buffer from packet to packet, so the
  // buffer may hold an earlier packet's bytes; what it decodes must come
  // from this fetch only, which the events show.
  ReadWhole(data, *size);
  // The buffer's address and size are kept so EndPacket and CheckReport can judge results and
  // report pointers against this fetch.
  fetched_ = static_cast<const BYTE*>(data);
  fetched_size_ = *size;
  // Copies the smaller of the two lengths. With 40 packet bytes and a 32-byte buffer, 32 bytes are
  // copied and, unless the script says otherwise, the call returns (UINT)-1.
  const std::size_t copied = std::min<std::size_t>(*size, actual);
  std::memcpy(data, packet_bytes_.data(), copied);
  fetch_result_ = (packet_->flags & PacketScript::kFetchResultGiven)
                      ? packet_->fetch_result
                      : (*size >= actual ? actual : kFailed);
  return fetch_result_;
}

UINT ScriptedPlatform::GetRawInputDeviceInfoW(HANDLE device, UINT command,
                                              void* data, UINT* size) {
  // Device queries are allowed only after this packet's fetch, and only for this packet's own
  // device handle.
  Require(packet_ != nullptr && fetched_ != nullptr,
          "GetRawInputDeviceInfoW outside a fetched packet");
  Require(device == reinterpret_cast<HANDLE>(DeviceHandleValue(slot())),
          "GetRawInputDeviceInfoW: not the packet's device");
  // The identity of a discovered device is not scripted: its calls fail,
  // which leaves the device's input path as it is.
  if (command == RIDI_DEVICEINFO || command == RIDI_DEVICENAME) return kFailed;
  Require(command == RIDI_PREPARSEDDATA && size != nullptr,
          "GetRawInputDeviceInfoW: command or size pointer");
  // A scripted size of 0 reads as 1, so the preparsed buffer is never empty.
  const std::size_t preparsed_size =
      std::max<std::size_t>(discovery().preparsed_size, 1);
  if (data == nullptr) {
    // The size query starts the attempt. It may come once per packet and only for a device not yet
    // known, and it takes the next id from attempts_ even when the query then fails.
    Require(!attempted_, "two discovery attempts for one packet");
    Require(!known_[slot()].has_value(), "a known device discovered again");
    attempted_ = true;
    pending_ = Device();
    pending_.id = attempts_++;
    // A failed size query leaves *size unwritten and the attempt counted, so EndPacket clears the
    // slot when the packet goes unhandled.
    if (discovery().flags & DiscoveryScript::kSizeQueryFails) return kFailed;
    *size = (discovery().flags & DiscoveryScript::kSizeIsZero)
                ? 0
                : static_cast<UINT>(preparsed_size);
    return 0;
  }
  // The buffer must be exactly the size reported above and zeroed. With kSizeIsZero that size was
  // 0, which never equals preparsed_size, so a fetch after it faults.
  Require(attempted_, "preparsed data fetched without a size query");
  Require(*size == preparsed_size && AllZero(data, *size),
          "GetRawInputDeviceInfoW: buffer not of the size got, or not zeroed");
  // Fresh content for this attempt's id, kept in pending_ so later calls can tell whether they
  // were given this copy.
  pending_.preparsed = PreparsedContent(pending_.id, preparsed_size);
  std::memcpy(data, pending_.preparsed.data(), preparsed_size);
  // kFetchFallsShort returns one less than was copied, so a size of 16 returns 15 while the buffer
  // holds all 16 bytes.
  return static_cast<UINT>(
      (discovery().flags & DiscoveryScript::kFetchFallsShort)
          ? preparsed_size - 1
          : preparsed_size);
}

void ScriptedPlatform::CheckDiscoveryData(
    PHIDP_PREPARSED_DATA preparsed) const {
  // Capability queries need this packet's attempt to have fetched preparsed data, and must be
  // given a copy with that content.
  Require(attempted_ && !pending_.preparsed.empty() &&
              SamePreparsed(preparsed, pending_.preparsed),
          "a capability query without the device's fresh preparsed data");
}

NTSTATUS ScriptedPlatform::HidP_GetCaps(PHIDP_PREPARSED_DATA preparsed,
                                        HIDP_CAPS* caps) {
  CheckDiscoveryData(preparsed);
  // The handler must zero the structure before the call.
  Require(caps != nullptr && AllZero(caps, sizeof *caps),
          "HidP_GetCaps: capabilities not zero-filled");
  if (discovery().flags & DiscoveryScript::kCapsFail) {
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
  // On success it reports page 0x01, usage 0x05, the pair registration also accepts, with the
  // scripted capability counts.
  caps->UsagePage = 0x01;
  caps->Usage = 0x05;
  caps->NumberInputValueCaps = discovery().declared_value_caps;
  caps->NumberInputButtonCaps = discovery().button_caps;
  return HIDP_STATUS_SUCCESS;
}

NTSTATUS ScriptedPlatform::HidP_GetValueCaps(HIDP_REPORT_TYPE report_type,
                                             HIDP_VALUE_CAPS* value_caps,
                                             USHORT* value_caps_length,
                                             PHIDP_PREPARSED_DATA preparsed) {
  CheckDiscoveryData(preparsed);
  // The array must be sized by the count HidP_GetCaps reported.
  Require(report_type == HidP_Input && value_caps_length != nullptr &&
              *value_caps_length == discovery().declared_value_caps,
          "HidP_GetValueCaps: report type or length");
  Require(AllZero(value_caps, *value_caps_length * sizeof(HIDP_VALUE_CAPS)),
          "HidP_GetValueCaps: array not zero-filled");
  // Writes the smaller of the scripted and array counts: with 5 declared and 2 scripted, entries 2
  // to 4 stay zero.
  const std::size_t filled =
      std::min<std::size_t>(discovery().value_caps.size(), *value_caps_length);
  for (std::size_t i = 0; i < filled; ++i) {
    value_caps[i] = ToValueCaps(discovery().value_caps[i]);
  }
  // Only the filled entries become the pending device's capabilities, and these later bound the
  // usages HidP_GetUsageValue accepts. The length handed back is value_caps_returned, which can
  // differ from both counts.
  pending_.value_caps.assign(
      discovery().value_caps.begin(),
      discovery().value_caps.begin() + static_cast<long>(filled));
  *value_caps_length = discovery().value_caps_returned;
  return StatusOf(discovery().value_caps_status);
}

NTSTATUS ScriptedPlatform::HidP_GetButtonCaps(HIDP_REPORT_TYPE,
                                              HIDP_BUTTON_CAPS*,
                                              USHORT* button_caps_length,
                                              PHIDP_PREPARSED_DATA preparsed) {
  // Button capabilities are never offered: whatever the script says, the call reports zero of them
  // and fails.
  CheckDiscoveryData(preparsed);
  *button_caps_length = 0;
  return HIDP_STATUS_INVALID_PREPARSED_DATA;
}

NTSTATUS ScriptedPlatform::HidP_InitializeReportForID(HIDP_REPORT_TYPE, UCHAR,
                                                      PHIDP_PREPARSED_DATA,
                                                      PCHAR, ULONG) {
  // Building reports fails whatever the arguments, and HidP_SetUsages also reports that no usages
  // were set.
  return HIDP_STATUS_INVALID_PREPARSED_DATA;
}

NTSTATUS ScriptedPlatform::HidP_SetUsageValue(HIDP_REPORT_TYPE, USAGE, USHORT,
                                              USAGE, ULONG,
                                              PHIDP_PREPARSED_DATA, PCHAR,
                                              ULONG) {
  return HIDP_STATUS_INVALID_PREPARSED_DATA;
}

NTSTATUS ScriptedPlatform::HidP_SetUsages(HIDP_REPORT_TYPE, USAGE, USHORT,
                                          USAGE*, ULONG* usage_length,
                                          PHIDP_PREPARSED_DATA, PCHAR, ULONG) {
  *usage_length = 0;
  return HIDP_STATUS_INVALID_PREPARSED_DATA;
}

ULONG ScriptedPlatform::HidP_MaxUsageListLength(
    HIDP_REPORT_TYPE report_type, USAGE usage_page,
    PHIDP_PREPARSED_DATA preparsed) {
  CheckDiscoveryData(preparsed);
  // Only the button page is asked about. The answer is stored so HidP_GetUsages can require the
  // handler to pass this same length.
  Require(report_type == HidP_Input && usage_page == 0x09,
          "HidP_MaxUsageListLength: report type or page");
  pending_.max_usage_list_length = discovery().max_usage_list_length;
  return pending_.max_usage_list_length;
}

const ScriptedPlatform::Device& ScriptedPlatform::Decoding() const {
  // During a discovery packet the pending device decodes; otherwise the slot must hold a stored
  // device.
  if (attempted_) return pending_;
  Require(known_[slot()].has_value(), "decoding for an unknown device");
  return *known_[slot()];
}

std::size_t ScriptedPlatform::CheckReport(PHIDP_PREPARSED_DATA preparsed,
                                          PCHAR report,
                                          ULONG report_length) const {
  Require(packet_ != nullptr && fetched_ != nullptr,
          "a report decoded outside a fetched packet");
  // The preparsed data must hold the decoding device's own content, so a copy from another device
  // or an earlier attempt faults.
  Require(SamePreparsed(preparsed, Decoding().preparsed),
          "a report decoded with another device's preparsed data");
  // Every report must have the packet's scripted report length, and that length must not be zero.
  Require(report_length != 0 && report_length == packet_->report_length,
          "a report whose length is not the packet's report length");
  // As addresses: a report outside the packet is not comparable as a
  // pointer into it.
  const auto begin = reinterpret_cast<std::uintptr_t>(report);
  // Reports start kRawHidReportsOffset bytes into the fetched buffer and end where the bytes the
  // fetch was given end.
  const auto reports =
      reinterpret_cast<std::uintptr_t>(fetched_) + kRawHidReportsOffset;
  const auto end = reinterpret_cast<std::uintptr_t>(fetched_) + fetched_size_;
  // A report must start a whole number of report lengths past the first report and fit before the
  // end. With a length of 10, a report at reports + 20 is report 2.
  Require(begin >= reports && begin <= end && report_length <= end - begin &&
              (begin - reports) % report_length == 0,
          "a report that does not lie inside the fetched packet");
  // The parser may read every byte of the report.
  Touch(report, report_length);
  return static_cast<std::size_t>((begin - reports) / report_length);
}

const ReportAnswers* ScriptedPlatform::AnswersFor(
    std::size_t report_index) const {
  // With three answer sets, report 4 uses answers[1].
  if (packet_->answers.empty()) return nullptr;
  return &packet_->answers[report_index % packet_->answers.size()];
}

NTSTATUS ScriptedPlatform::HidP_GetUsageValue(
    HIDP_REPORT_TYPE report_type, USAGE usage_page, USHORT link_collection,
    USAGE usage, ULONG* usage_value, PHIDP_PREPARSED_DATA preparsed,
    PCHAR report, ULONG report_length) {
  const std::size_t index = CheckReport(preparsed, report, report_length);
  // The handler must zero the value before asking, and may query only generic-desktop input on
  // collection 0.
  Require(report_type == HidP_Input && usage_page == 0x01 &&
              link_collection == 0 && usage_value != nullptr &&
              *usage_value == 0,
          "HidP_GetUsageValue: type, page, collection or unzeroed value");
  const auto& caps = Decoding().value_caps;
  // The usage must be an axis or hat usage named by a capability that discovery actually filled
  // in.
  Require(IsAxisUsage(usage) && std::any_of(caps.begin(), caps.end(),
                                            [usage](const ValueCapScript& cap) {
                                              return Names(cap, usage);
                                            }),
          "HidP_GetUsageValue: a usage the device's capabilities do not name");
  const ReportAnswers* answers = AnswersFor(index);
  if (answers == nullptr) return HIDP_STATUS_USAGE_NOT_FOUND;
  // The first answer for the usage wins. Its value is written even when its scripted status is a
  // failure.
  for (const ValueAnswer& answer : answers->values) {
    if (answer.usage != usage) continue;
    *usage_value = answer.value;
    return StatusOf(answer.status);
  }
  return HIDP_STATUS_USAGE_NOT_FOUND;
}

NTSTATUS ScriptedPlatform::HidP_GetUsages(
    HIDP_REPORT_TYPE report_type, USAGE usage_page, USHORT link_collection,
    USAGE* usage_list, ULONG* usage_length, PHIDP_PREPARSED_DATA preparsed,
    PCHAR report, ULONG report_length) {
  const std::size_t index = CheckReport(preparsed, report, report_length);
  Require(report_type == HidP_Input && usage_page == 0x09 &&
              link_collection == 0 && usage_length != nullptr,
          "HidP_GetUsages: type, page or collection");
  // The list length must be the one HidP_MaxUsageListLength gave at discovery, so a device whose
  // scripted maximum was 0 cannot decode buttons.
  Require(
      *usage_length == Decoding().max_usage_list_length && *usage_length != 0,
      "HidP_GetUsages: list length is not the device's list length");
  Require(AllZero(usage_list, *usage_length * sizeof(USAGE)),
          "HidP_GetUsages: list not zeroed");
  const ReportAnswers* answers = AnswersFor(index);
  // With no answers, the read fails with an empty list.
  if (answers == nullptr) {
    *usage_length = 0;
    return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
  }
  // At most the list's length of usages is copied, but the length handed back is buttons_count,
  // which may claim more or fewer.
  const std::size_t written =
      std::min<std::size_t>(answers->buttons.size(), *usage_length);
  std::copy_n(answers->buttons.begin(), written, usage_list);
  *usage_length = answers->buttons_count;
  return StatusOf(answers->buttons_status);
}

ULONG ScriptedPlatform::HidP_MaxDataListLength(HIDP_REPORT_TYPE report_type,
                                               PHIDP_PREPARSED_DATA preparsed) {
  // Data lists are never offered. The maximum is 0, and HidP_GetData below, after the usual report
  // checks, succeeds with no entries.
  CheckDiscoveryData(preparsed);
  Require(report_type == HidP_Input, "HidP_MaxDataListLength: report type");
  return 0;
}

NTSTATUS ScriptedPlatform::HidP_GetData(HIDP_REPORT_TYPE report_type,
                                        HIDP_DATA* /*data_list*/,
                                        ULONG* data_length,
                                        PHIDP_PREPARSED_DATA preparsed,
                                        PCHAR report, ULONG report_length) {
  CheckReport(preparsed, report, report_length);
  Require(report_type == HidP_Input && data_length != nullptr,
          "HidP_GetData: type or length");
  *data_length = 0;
  return HIDP_STATUS_SUCCESS;
}

}  // namespace ostrel::fuzz
