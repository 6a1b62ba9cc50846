/*
 * Lightweight seams for soak tests and benchmarks of a handler that streams button and axis
 * events. LayoutHidParser returns a one-byte preparsed blob that names a layout, and decodes
 * values and buttons from report bits at the offsets the layout gives. PacketRawInput rebuilds one
 * packet buffer on each Deliver and answers GetRawInputData only for the newest handle, so a
 * packet must be read before the next one is delivered. CountingMessenger sorts outgoing messages
 * by matching encoded bytes instead of decoding them. Listen sends the registered handler a listen
 * method call and reports whether the handler answered with an empty success envelope.
 */
#include "tests/native/soak/stream_seams.h"

#include <flutter/encodable_value.h>
#include <flutter/method_call.h>
#include <flutter/standard_method_codec.h>

#include <cstring>
#include <memory>
#include <utility>

namespace ostrel::stream {
namespace {

constexpr UINT kFailed = static_cast<UINT>(-1);
constexpr NTSTATUS kInvalidReportLength = static_cast<NTSTATUS>(0xC0110003u);
constexpr char kChannel[] = "com.kestrovan.ostrel/manual_controls";

// Only the first byte is compared with the layout's report ID; the callers check the length
// separately.
bool CarriesReport(const ReportLayout& layout, PCHAR report,
                   ULONG report_length) {
  return report_length >= 1 &&
         static_cast<UCHAR>(report[0]) == layout.report_id;
}

// Little-endian bits, as HID lays out a field (at most 32 of them). Whole
// bytes at a time: the benchmarks should see the handler's cost, not this.
ULONG ReadBits(const BYTE* report, std::uint32_t bit_offset, USHORT bits) {
  // Example: bit_offset 12 with 8 bits spans bytes 1 and 2. The loop builds byte2 << 8 | byte1,
  // then shifts right by 4 and masks to 8 bits.
  const std::uint32_t first = bit_offset / 8;
  const std::uint32_t last = (bit_offset + bits - 1) / 8;
  std::uint64_t window = 0;
  // Bytes are gathered from the highest down, so the lowest byte ends up in the low bits. A 32-bit
  // field at an odd bit offset spans five bytes, which still fits the 64-bit window.
  for (std::uint32_t byte = last + 1; byte > first; --byte) {
    window = (window << 8) | report[byte - 1];
  }
  window >>= bit_offset % 8;
  return static_cast<ULONG>(
      bits >= 32 ? window : window & ((std::uint64_t{1} << bits) - 1));
}

// The size protocol of user32: a null buffer asks for the size; a buffer
// that is too small gets nothing.
UINT CopyOut(const std::vector<BYTE>& bytes, void* data, UINT* size) {
  const UINT needed = static_cast<UINT>(bytes.size());
  if (data == nullptr) {
    *size = needed;
    return 0;
  }
  if (*size < needed) return kFailed;
  std::memcpy(data, bytes.data(), bytes.size());
  return needed;
}

}  // namespace

// The blob is a single byte holding the layout's index, and Find reads that byte back.
std::vector<BYTE> LayoutHidParser::Add(ReportLayout layout) {
  layouts_.push_back(std::move(layout));
  return {static_cast<BYTE>(layouts_.size() - 1)};
}

const ReportLayout* LayoutHidParser::Find(
    PHIDP_PREPARSED_DATA preparsed) const {
  if (preparsed == nullptr) return nullptr;
  const BYTE index = *reinterpret_cast<const BYTE*>(preparsed);
  return index < layouts_.size() ? &layouts_[index] : nullptr;
}

NTSTATUS LayoutHidParser::HidP_GetCaps(PHIDP_PREPARSED_DATA preparsed,
                                       HIDP_CAPS* caps) {
  const ReportLayout* layout = Find(preparsed);
  if (layout == nullptr) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  caps->UsagePage = 0x01;
  caps->Usage = 0x05;
  // InputReportByteLength is the full layout length, the same minimum that the value and button
  // reads require of a report.
  caps->InputReportByteLength = static_cast<USHORT>(layout->length);
  caps->NumberInputValueCaps = static_cast<USHORT>(layout->values.size());
  // All buttons are described as one button cap, or as none when the layout has no buttons.
  caps->NumberInputButtonCaps = layout->button_count != 0 ? 1 : 0;
  return HIDP_STATUS_SUCCESS;
}

NTSTATUS LayoutHidParser::HidP_GetValueCaps(HIDP_REPORT_TYPE report_type,
                                            HIDP_VALUE_CAPS* value_caps,
                                            USHORT* value_caps_length,
                                            PHIDP_PREPARSED_DATA preparsed) {
  const ReportLayout* layout = Find(preparsed);
  if (layout == nullptr || report_type != HidP_Input) {
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
  // A short caller array is refused outright, and nothing is written to it.
  if (*value_caps_length < layout->values.size()) {
    return HIDP_STATUS_BUFFER_TOO_SMALL;
  }
  // Each field becomes an absolute single-usage cap tagged with the layout's report ID.
  for (std::size_t i = 0; i < layout->values.size(); ++i) {
    const Field& field = layout->values[i];
    HIDP_VALUE_CAPS caps{};
    caps.UsagePage = field.usage_page;
    caps.ReportID = layout->report_id;
    caps.BitSize = field.bits;
    caps.ReportCount = 1;
    caps.IsAbsolute = 1;
    caps.LogicalMin = field.logical_min;
    caps.LogicalMax = field.logical_max;
    caps.NotRange.Usage = field.usage;
    value_caps[i] = caps;
  }
  *value_caps_length = static_cast<USHORT>(layout->values.size());
  return HIDP_STATUS_SUCCESS;
}

ULONG LayoutHidParser::HidP_MaxUsageListLength(HIDP_REPORT_TYPE report_type,
                                               USAGE usage_page,
                                               PHIDP_PREPARSED_DATA preparsed) {
  const ReportLayout* layout = Find(preparsed);
  if (layout == nullptr || report_type != HidP_Input || usage_page != 0x09) {
    return 0;
  }
  return layout->button_count;
}

NTSTATUS LayoutHidParser::HidP_GetUsageValue(
    HIDP_REPORT_TYPE report_type, USAGE usage_page, USHORT /*link_collection*/,
    USAGE usage, ULONG* usage_value, PHIDP_PREPARSED_DATA preparsed,
    PCHAR report, ULONG report_length) {
  const ReportLayout* layout = Find(preparsed);
  if (layout == nullptr || report_type != HidP_Input) {
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
  // A field must match on both page and usage. The report checks run only after a match, so an
  // unknown usage returns not found even for a bad report.
  for (const Field& field : layout->values) {
    if (field.usage_page != usage_page || field.usage != usage) continue;
    if (!CarriesReport(*layout, report, report_length)) {
      return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
    }
    // The report must be at least the full layout length, not just long enough for this field.
    if (report_length < layout->length) return kInvalidReportLength;
    *usage_value = ReadBits(reinterpret_cast<const BYTE*>(report),
                            field.bit_offset, field.bits);
    return HIDP_STATUS_SUCCESS;
  }
  return HIDP_STATUS_USAGE_NOT_FOUND;
}

NTSTATUS LayoutHidParser::HidP_GetUsages(HIDP_REPORT_TYPE report_type,
                                         USAGE usage_page,
                                         USHORT /*link_collection*/,
                                         USAGE* usage_list, ULONG* usage_length,
                                         PHIDP_PREPARSED_DATA preparsed,
                                         PCHAR report, ULONG report_length) {
  const ReportLayout* layout = Find(preparsed);
  // usage_length is zeroed before any check, so every failure leaves a count of 0.
  const ULONG capacity = *usage_length;
  *usage_length = 0;
  if (layout == nullptr || report_type != HidP_Input || usage_page != 0x09) {
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
  if (!CarriesReport(*layout, report, report_length)) {
    return HIDP_STATUS_INCOMPATIBLE_REPORT_ID;
  }
  if (report_length < layout->length) return kInvalidReportLength;
  const auto* bytes = reinterpret_cast<const BYTE*>(report);
  ULONG count = 0;
  // Buttons are consecutive bits starting at buttons_bit_offset, and a set bit i gives usage i +
  // 1. With offset 8, bits 0 and 2 of byte 1 give usages 1 and 3.
  for (USHORT i = 0; i < layout->button_count; ++i) {
    const std::uint32_t bit = layout->buttons_bit_offset + i;
    if (((bytes[bit / 8] >> (bit % 8)) & 1u) == 0) continue;
    if (count == capacity) return HIDP_STATUS_BUFFER_TOO_SMALL;
    usage_list[count++] = static_cast<USAGE>(i + 1);
  }
  *usage_length = count;
  return HIDP_STATUS_SUCCESS;
}

void PacketRawInput::AddDevice(HANDLE device, std::vector<BYTE> preparsed) {
  preparsed_[device] = std::move(preparsed);
}

HRAWINPUT PacketRawInput::Deliver(HANDLE device, const BYTE* reports,
                                  DWORD report_length, DWORD report_count) {
  const std::size_t report_bytes =
      static_cast<std::size_t>(report_length) * report_count;
  // resize() keeps the capacity, so steady input reuses the buffer.
  packet_.resize(sizeof(RAWINPUTHEADER) + 2 * sizeof(DWORD) + report_bytes);
  RAWINPUTHEADER header{};
  header.dwType = RIM_TYPEHID;
  header.dwSize = static_cast<DWORD>(packet_.size());
  header.hDevice = device;
  const DWORD counts[] = {report_length, report_count};
  BYTE* at = packet_.data();
  std::memcpy(at, &header, sizeof header);
  std::memcpy(at + sizeof header, counts, sizeof counts);
  // The caller's reports must hold report_length times report_count bytes.
  std::memcpy(at + sizeof header + sizeof counts, reports, report_bytes);
  // The handle is just the packet number, counting up from 1, and is never dereferenced.
  return reinterpret_cast<HRAWINPUT>(++packet_number_);
}

BOOL PacketRawInput::RegisterRawInputDevices(const RAWINPUTDEVICE*, UINT,
                                             UINT) {
  return 1;
}

UINT PacketRawInput::GetRawInputData(HRAWINPUT input, UINT command, void* data,
                                     UINT* size, UINT header_size) {
  // Any handle other than the newest fails, because the one buffer now holds a later packet.
  if (input != reinterpret_cast<HRAWINPUT>(packet_number_) ||
      command != RID_INPUT || header_size != sizeof(RAWINPUTHEADER)) {
    return kFailed;
  }
  return CopyOut(packet_, data, size);
}

UINT PacketRawInput::GetRawInputDeviceInfoW(HANDLE device, UINT command,
                                            void* data, UINT* size) {
  const auto found = preparsed_.find(device);
  // Only preparsed data is served; device info and name queries fail.
  if (found == preparsed_.end() || command != RIDI_PREPARSEDDATA) {
    return kFailed;
  }
  return CopyOut(found->second, data, size);
}

void CountingMessenger::Send(const std::string& channel,
                             const std::uint8_t* message,
                             std::size_t message_size,
                             flutter::BinaryReply /*reply*/) const {
  // A success envelope of a four-entry map whose first key, in key order,
  // is "action" for a button event and "axisId" for an axis event.
  constexpr std::uint8_t kPrefix[] = {0x00, 0x0D, 0x04, 0x07, 0x06};
  // The key's bytes follow the prefix directly. A message must hold the prefix plus six bytes
  // before a key is compared, and both keys are six letters long.
  constexpr std::size_t kKey = sizeof kPrefix;
  if (channel != kChannel || message == nullptr || message_size < kKey + 6 ||
      std::memcmp(message, kPrefix, sizeof kPrefix) != 0) {
    ++other_messages_;
  } else if (std::memcmp(message + kKey, "action", 6) == 0) {
    ++button_events_;
  } else if (std::memcmp(message + kKey, "axisId", 6) == 0) {
    ++axis_events_;
  } else {
    ++other_messages_;
  }
}

void CountingMessenger::SetMessageHandler(
    const std::string& channel, flutter::BinaryMessageHandler handler) {
  // An empty handler removes the channel's entry instead of storing it.
  if (handler) {
    handlers_[channel] = std::move(handler);
  } else {
    handlers_.erase(channel);
  }
}

bool CountingMessenger::Listen() {
  const auto found = handlers_.find(kChannel);
  // Returns false when no handler is registered on the channel.
  if (found == handlers_.end()) return false;
  const auto& codec = flutter::StandardMethodCodec::GetInstance();
  const auto call =
      codec.EncodeMethodCall(flutter::MethodCall<flutter::EncodableValue>(
          "listen", std::make_unique<flutter::EncodableValue>()));
  const auto success = codec.EncodeSuccessEnvelope();
  bool answered = false;
  // Only a reply made before the handler returns is seen, since the callback writes to answered on
  // this stack frame.
  found->second(call->data(), call->size(),
                [&](const std::uint8_t* reply, std::size_t size) {
                  // Success means a reply that is byte for byte equal to an encoded success
                  // envelope with no result.
                  answered = reply != nullptr && size == success->size() &&
                             std::memcmp(reply, success->data(), size) == 0;
                });
  return answered;
}

}  // namespace ostrel::stream
