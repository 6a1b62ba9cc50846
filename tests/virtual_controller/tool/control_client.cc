/*
 * Talks to the driver's control device through DeviceIoControl; Open must succeed first, since
 * Feed, FeedLater and List all use the handle it stores. Feed and FeedLater pack a fixed header
 * and the report bytes into one input buffer, and turn the driver's Win32 error codes into
 * messages about the virtual controller. Find builds on List and scans the array it returns for
 * one instance.
 */
#include "control_client.h"

#include <cstring>
#include <vector>

namespace vhid {
namespace {

// ERROR_NO_SUCH_DEVICE, what STATUS_NO_SUCH_DEVICE becomes; mingw's
// winerror.h lacks it.
constexpr DWORD kErrorNoSuchDevice = 433;

// Maps the error a feed ended with to a message. The four codes in the first group all mean the
// instance is absent, and any code not listed falls back to Win32Error's generic text.
std::string FeedFailure(unsigned long instance, DWORD code) {
  const std::string who = "virtual controller " + std::to_string(instance);
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
    case kErrorNoSuchDevice:
      return who + " is not plugged in";
    case ERROR_NOT_READY:
      return who + " has not been started by hidclass yet";
    case ERROR_NOT_FOUND:
      return "the report's first byte is not the ID of an input report of " +
             who;
    case ERROR_INVALID_USER_BUFFER:
      return "report length does not fit " + who +
             ": shorter than the input report its ID declares, or longer "
             "than its longest input report";
    case ERROR_BUSY:
      return who + ": report queue stayed full (hidclass is not reading)";
    case ERROR_INVALID_PARAMETER:
      return "report length must be 1.." + std::to_string(kMaxReportLength) +
             " bytes";
    default:
      return Win32Error("feed " + who, code);
  }
}

}  // namespace

bool ControlClient::Open(std::string* error) {
  handle_.Reset(CreateFileW(kControlUserPath, GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr));
  if (!handle_.valid()) {
    *error = Win32Error("open the driver's control device", GetLastError());
    return false;
  }
  return true;
}

bool ControlClient::Feed(unsigned long instance, const Bytes& report,
                         DWORD busy_timeout_ms, std::string* error) {
  // The input buffer is the FeedRequest header followed directly by the report. A 3-byte report
  // makes a buffer of sizeof(FeedRequest) + 3 bytes, and the header's length field tells the
  // driver where the report ends.
  std::vector<BYTE> request(sizeof(FeedRequest) + report.size());
  FeedRequest header = {instance, static_cast<unsigned long>(report.size())};
  std::memcpy(request.data(), &header, sizeof(header));
  // An empty report skips the copy, since its data() may be null; the request is still sent, with
  // length 0.
  if (!report.empty()) {
    std::memcpy(request.data() + sizeof(header), report.data(), report.size());
  }
  DWORD code = ERROR_SUCCESS;
  const bool fed = WaitUntil(
      [&] {
        DWORD returned = 0;
        if (DeviceIoControl(handle_.get(), kIoctlFeed, request.data(),
                            static_cast<DWORD>(request.size()), nullptr, 0,
                            &returned, nullptr)) {
          code = ERROR_SUCCESS;
          return true;
        }
        code = GetLastError();
        return code != ERROR_BUSY;  // only a full queue is worth a retry
      },
      busy_timeout_ms);
  // The predicate returns true on success and on every error except ERROR_BUSY, so a false result
  // from WaitUntil is reported as the queue having stayed full.
  if (fed && code == ERROR_SUCCESS) return true;
  *error = FeedFailure(instance, fed ? code : ERROR_BUSY);
  return false;
}

bool ControlClient::FeedLater(unsigned long instance,
                              const std::vector<Bytes>& reports,
                              DWORD delay_ms, DWORD interval_ms,
                              std::string* error) {
  // Layout: the ScheduledFeedRequest header, then for each report its length as a 4-byte unsigned
  // long followed by its bytes. Two reports of 2 and 3 bytes add 4+2+4+3 = 13 bytes after the
  // header.
  const ScheduledFeedRequest header = {
      instance, delay_ms, interval_ms,
      static_cast<unsigned long>(reports.size())};
  std::vector<BYTE> request(sizeof(header));
  std::memcpy(request.data(), &header, sizeof(header));
  for (const Bytes& report : reports) {
    const auto length = static_cast<unsigned long>(report.size());
    const auto* length_bytes = reinterpret_cast<const BYTE*>(&length);
    request.insert(request.end(), length_bytes, length_bytes + sizeof(length));
    request.insert(request.end(), report.begin(), report.end());
  }
  DWORD returned = 0;
  if (DeviceIoControl(handle_.get(), kIoctlFeedLater, request.data(),
                      static_cast<DWORD>(request.size()), nullptr, 0,
                      &returned, nullptr)) {
    return true;
  }
  const DWORD code = GetLastError();
  // Unlike Feed, a busy driver is not retried here: ERROR_BUSY means every scheduling slot is
  // taken. ERROR_INVALID_PARAMETER is explained with the protocol's limits.
  if (code == ERROR_BUSY) {
    *error = "the driver already runs " +
             std::to_string(kMaxScheduledBatches) + " scheduled feeds";
  } else if (code == ERROR_INVALID_PARAMETER) {
    *error = "scheduled feeds take 1.." + std::to_string(kMaxScheduledReports) +
             " reports of 1.." + std::to_string(kMaxReportLength) +
             " bytes and delays of at most " +
             std::to_string(kMaxScheduleDelayMs) + " ms";
  } else {
    *error = Win32Error("schedule reports", code);
  }
  return false;
}

bool ControlClient::List(DeviceList* list, std::string* error) {
  DWORD returned = 0;
  if (!DeviceIoControl(handle_.get(), kIoctlList, nullptr, 0, list,
                       sizeof(*list), &returned, nullptr)) {
    *error = Win32Error("list the driver's devices", GetLastError());
    return false;
  }
  // A short answer would leave part of *list unfilled, so anything but the full structure is an
  // error.
  if (returned != sizeof(*list)) {
    *error = "the driver answered the device list with " +
             std::to_string(returned) + " bytes";
    return false;
  }
  return true;
}

bool ControlClient::Find(unsigned long instance, DeviceState* state,
                         std::string* error) {
  DeviceList list = {};
  if (!List(&list, error)) return false;
  // Only the first `listed` entries of devices are filled in; the first entry with a matching
  // instance wins.
  for (unsigned long i = 0; i < list.listed; ++i) {
    if (list.devices[i].instance == instance) {
      *state = list.devices[i];
      return true;
    }
  }
  return false;
}

}  // namespace vhid
