// Root-enumerated devices that carry the virtual controllers, made and
// removed with SetupAPI, and the HID interface that hidclass puts on top of
// each.
#ifndef TESTS_VIRTUAL_CONTROLLER_TOOL_ROOT_DEVICES_H_
#define TESTS_VIRTUAL_CONTROLLER_TOOL_ROOT_DEVICES_H_

#include <string>
#include <vector>

#include "hex_text.h"

namespace vhid {

struct PlugRequest {
  unsigned long instance = 0;
  unsigned short vendor_id = 0;
  unsigned short product_id = 0;
  unsigned short version = 0x0100;
  std::wstring product;
  unsigned long product_delay_ms = 0;
  // Names the device as an Xbox pad's XInput collection ("&IG_nn") when
  // set: 0..99.
  int xinput_interface = -1;
  // A pad of the XInput bus (kXinputBusServiceName) instead of a HID device
  // of the minidriver: Wine's winexinput.sys makes of it an "&IG_" game pad
  // and the "&XI_" device that XInput lists.
  bool xinput_pad = false;
  Bytes descriptor;
};

// ROOT\VID_xxxx&PID_yyyy\NNNN, ROOT\VID_xxxx&PID_yyyy&IG_nn\NNNN, or for an
// XInput pad ROOT\OSTREL_VHID_XINPUT\NNNN
std::wstring RootInstanceId(const PlugRequest& request);

// Registers the device with its identity and descriptor in its device key,
// and assigns it to the driver service last, so the driver never sees it
// half written.
bool RegisterRootDevice(const PlugRequest& request, std::string* error);

struct OwnedDevice {
  std::wstring instance_id;
  bool has_instance = false;  // false: registration never finished
  unsigned long instance = 0;
};

// Every root device assigned to the driver service or tagged with its
// hardware id, present or left over from an earlier run.
bool ListOwnedDevices(std::vector<OwnedDevice>* devices, std::string* error);

// SetupAPI's remove request: the driver gets IRP_MN_REMOVE_DEVICE and raw
// input users get their removal notice.
bool RemoveRootDevice(const std::wstring& instance_id, std::string* error);

// The path of the present HID interface whose serial number names
// `instance`, once it can be opened; empty until then.
std::wstring FindHidInterface(unsigned long instance);

}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_TOOL_ROOT_DEVICES_H_
