/*
 * Builds what is told about a controller from raw input's device information and its parsed
 * layout, and fetches the path that opens it. ReadDeviceIdentity takes the ids and usage from one
 * RIDI_DEVICEINFO query and everything else from the layout. ReadInterfacePath asks for the name's
 * size first, then fetches into a string of exactly that many units.
 */
#include "manual_controls/device_identity.h"

#include <algorithm>
#include <cstddef>

namespace {

// The value GetRawInputDeviceInfoW returns when a call fails.
constexpr UINT kFailed = static_cast<UINT>(-1);

}  // namespace

DeviceIdentity ReadDeviceIdentity(RawInputApi& raw_input, HANDLE handle,
                                  const ControllerLayout& layout) {
  DeviceIdentity identity;

  RID_DEVICE_INFO info{};
  info.cbSize = sizeof(info);
  UINT size = sizeof(info);
  const UINT copied =
      raw_input.GetRawInputDeviceInfoW(handle, RIDI_DEVICEINFO, &info, &size);
  // The answer must reach the end of the hid member and fit the buffer, and the device must be
  // HID; otherwise the four fields stay 0.
  if (copied != kFailed &&
      copied >= offsetof(RID_DEVICE_INFO, hid) + sizeof(RID_DEVICE_INFO_HID) &&
      copied <= sizeof(info) && info.dwType == RIM_TYPEHID) {
    identity.vendor_id = static_cast<int32_t>(info.hid.dwVendorId);
    identity.product_id = static_cast<int32_t>(info.hid.dwProductId);
    identity.version_number = static_cast<int32_t>(info.hid.dwVersionNumber);
    identity.usage = info.hid.usUsage;
  }

  // A hat only sets has_hat; other ids are kept once, so axis ids 0, 1, 0 give axes {0, 1}.
  for (const AxisDescriptor& axis : layout.axes) {
    if (axis.is_hat) {
      identity.has_hat = true;
    } else if (std::find(identity.axes.begin(), identity.axes.end(),
                         axis.axis_id) == identity.axes.end()) {
      identity.axes.push_back(axis.axis_id);
    }
  }
  // Each has an id of its own.
  for (const AxisDescriptor& axis : layout.extended_axes) {
    identity.extended_axes.push_back(axis.axis_id);
  }
  // A ULONG above INT32_MAX is capped instead of turning negative.
  identity.max_buttons = static_cast<int32_t>(
      std::min<ULONG>(layout.button_list_length, INT32_MAX));
  identity.buttons = layout.button_usages;
  return identity;
}

std::u16string ReadInterfacePath(RawInputApi& raw_input, HANDLE handle) {
  // The size is counted in characters for this command.
  UINT units = 0;
  // A size query with a null buffer returns 0 on success; a size of 0 or above the cap yields an
  // empty path.
  if (raw_input.GetRawInputDeviceInfoW(handle, RIDI_DEVICENAME, nullptr,
                                       &units) != 0 ||
      units == 0 || units > kMaxInterfacePathUnits) {
    return {};
  }
  std::u16string path(units, u'\0');
  UINT size = units;
  const UINT copied = raw_input.GetRawInputDeviceInfoW(handle, RIDI_DEVICENAME,
                                                       &path[0], &size);
  if (copied == kFailed || copied == 0 || copied > units) return {};
  // Cuts at the first NUL or at the copied count, whichever comes first. When there is no NUL,
  // find gives npos and copied wins; with copied 8 and a NUL at 7 the path keeps 7 units.
  path.resize(std::min<std::size_t>(path.find(u'\0'), copied));
  return path;
}
