#include "tools/record/recorder.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "manual_controls/device_identity.h"
#include "platform/product_string_api.h"
#include "platform/raw_hid_packet.h"
#include "platform/raw_input_api.h"
#include "tools/recording/parser_reading.h"
#include "tools/recording/recording_format.h"

namespace record {
namespace {

constexpr char kChannel[] = "com.kestrovan.ostrel/manual_controls";
constexpr UINT kFailed = static_cast<UINT>(-1);

bool FetchPreparsedData(HANDLE device, std::vector<BYTE>* blob) {
  UINT size = 0;
  if (GetRawInputDeviceInfoW(device, RIDI_PREPARSEDDATA, nullptr, &size) != 0 ||
      size == 0) {
    return false;
  }
  blob->assign(size, 0);
  return GetRawInputDeviceInfoW(device, RIDI_PREPARSEDDATA, blob->data(),
                                &size) == size;
}

}  // namespace

Recorder::Recorder(std::function<void(const std::string&)> write_line,
                   LONGLONG start, LONGLONG frequency)
    : write_line_(std::move(write_line)),
      start_(start),
      frequency_(frequency),
      messenger_(kChannel,
                 [this](const std::string& event) {
                   write_line_(recording::EventLine(event));
                   ++events_;
                 }),
      handler_(raw_input_, DefaultHidParserApi()) {
  name_queries_.emplace(
      DefaultProductStringApi(),
      [this](std::vector<ProductNameQueries::Answer> answers) {
        OnProductNames(std::move(answers));
      });
}

bool Recorder::Start(std::string* error) {
  handler_.Initialize(&messenger_, nullptr);
  return messenger_.CallMethod("listen", error);
}

std::int64_t Recorder::Microseconds() const {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const LONGLONG ticks = now.QuadPart - start_;
  // Whole seconds and the rest apart, so that the product cannot overflow.
  return (ticks / frequency_) * 1000000 +
         (ticks % frequency_) * 1000000 / frequency_;
}

bool Recorder::NumberOf(HANDLE device, std::uint32_t* number) {
  auto found = numbers_.find(device);
  if (found != numbers_.end()) {
    *number = found->second;
    return true;
  }
  RID_DEVICE_INFO info = {};
  info.cbSize = sizeof info;
  UINT size = sizeof info;
  if (GetRawInputDeviceInfoW(device, RIDI_DEVICEINFO, &info, &size) ==
          kFailed ||
      info.dwType != RIM_TYPEHID) {
    return false;
  }
  recording::DeviceRecord record;
  if (!FetchPreparsedData(device, &record.preparsed_data)) return false;
  record.device = next_number_;
  record.vendor_id = info.hid.dwVendorId;
  record.product_id = info.hid.dwProductId;
  record.version_number = info.hid.dwVersionNumber;
  record.usage_page = info.hid.usUsagePage;
  record.usage = info.hid.usUsage;
  std::string ignored;
  // A blob that this parser refuses is recorded with an empty reading: a
  // replay whose parser refuses it as well then plays it the same way.
  recording::ReadPreparsedData(record.preparsed_data, &record.reading,
                               &ignored);
  write_line_(recording::DeviceLine(record));
  raw_input_.SetPreparsedData(device, std::move(record.preparsed_data));
  // The path only opens the device for its product string; it names the
  // user's machine and stays out of the recording.
  const std::u16string path = ReadInterfacePath(DefaultRawInputApi(), device);
  if (!path.empty() && name_queries_.has_value()) {
    name_queries_->Start(static_cast<std::int32_t>(next_number_), path);
  }
  numbers_[device] = next_number_;
  *number = next_number_++;
  return true;
}

void Recorder::OnProductNames(std::vector<ProductNameQueries::Answer> answers) {
  for (ProductNameQueries::Answer& answer : answers) {
    // A failed, timed-out or empty answer leaves the device unnamed.
    if (!answer.name.has_value()) continue;
    const auto device = static_cast<std::uint32_t>(answer.key);
    // A query that ended just before its device's removal still answers
    // after it; the replay refuses a product record of a device that is no
    // longer connected.
    const bool connected = std::any_of(
        numbers_.begin(), numbers_.end(),
        [device](const auto& entry) { return entry.second == device; });
    if (!connected) continue;
    write_line_(recording::ProductLine({device, std::move(*answer.name)}));
  }
}

void Recorder::StopProductQueries() { name_queries_.reset(); }

void Recorder::OnRawInput(HRAWINPUT input) {
  UINT size = 0;
  if (GetRawInputData(input, RID_INPUT, nullptr, &size,
                      sizeof(RAWINPUTHEADER)) != 0 ||
      size < kRawHidReportsOffset) {
    return;
  }
  std::vector<BYTE> packet(size, 0);
  if (GetRawInputData(input, RID_INPUT, packet.data(), &size,
                      sizeof(RAWINPUTHEADER)) != size) {
    return;
  }
  RawHidPacket hid;
  // Only a packet whose every claimed report it carries is recorded.
  if (!ReadRawHidPacket(packet.data(), packet.size(), &hid) ||
      hid.header.dwType != RIM_TYPEHID || hid.whole_reports == 0 ||
      !hid.complete()) {
    return;
  }
  std::uint32_t number = 0;
  if (!NumberOf(hid.header.hDevice, &number)) {
    ++skipped_;
    return;
  }
  const std::size_t reports_size =
      std::size_t{hid.report_length} * hid.whole_reports;
  recording::PacketRecord record;
  record.us = Microseconds();
  record.device = number;
  record.size_hid = hid.report_length;
  record.count = hid.claimed_count;
  record.reports.assign(packet.begin() + kRawHidReportsOffset,
                        packet.begin() + kRawHidReportsOffset +
                            static_cast<std::ptrdiff_t>(reports_size));
  write_line_(recording::PacketLine(record));
  ++packets_;
  // The packet record goes first, so that the events it causes follow it.
  handler_.HandleRawInput(raw_input_.Deliver(std::move(packet)));
}

void Recorder::OnDeviceChange(WPARAM change, HANDLE device) {
  if (change != GIDC_REMOVAL) return;
  auto found = numbers_.find(device);
  if (found == numbers_.end()) return;
  write_line_(recording::RemovalLine({Microseconds(), found->second}));
  if (name_queries_.has_value()) {
    name_queries_->Cancel(static_cast<std::int32_t>(found->second));
  }
  handler_.OnDeviceRemoved(device);
  raw_input_.Forget(device);
  numbers_.erase(found);
}

}  // namespace record
