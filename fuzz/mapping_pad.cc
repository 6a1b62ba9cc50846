/*
 * Builds the fuzzers' pad from the kPadAxes and button constants, and checks the layouts and
 * bad-line reasons that the targets get back. EveryInputPad supplies the device, and CheckLayout
 * and CheckReason fault through Require.
 */
#include "fuzz/mapping_pad.h"

#include <cstddef>
#include <iterator>
#include <variant>

#include "fuzz/fault.h"

namespace ostrel::fuzz {
namespace {

using flutter::EncodableMap;
using flutter::EncodableValue;

// Y, X, Rz, Z, Rx, Ry, the slider, the brake.
constexpr std::size_t kDeclaredOrder[] = {1, 0, 5, 2, 3, 4, 6, 7};
// Each entry indexes kPadAxes, and the assert keeps the two lists the same length.
static_assert(std::size(kDeclaredOrder) == std::size(kPadAxes));

bool Has(const EncodableMap& map, const char* key) {
  return map.count(EncodableValue(key)) != 0;
}

}  // namespace

LayoutDevice EveryInputPad(const MappingDevice& ids) {
  LayoutDevice device;
  device.vendor = ids.vendor;
  device.product = ids.product;
  device.interface_path = u"\\\\?\\HID#VID_045E&PID_028E&IG_00#0";
  // Axes are pushed in declaration order, so the first entry, 1, puts Y (usage 0x31) first, while
  // its axis id still follows DirectInput's numbering.
  for (const std::size_t i : kDeclaredOrder) {
    const PadAxis& axis = kPadAxes[i];
    device.axes.push_back(
        {axis.usage_page, axis.usage, axis.axis_id, axis.centring});
  }
  // Button-page usages 1..16, each reported as the button of the same number with no key code
  // (-1).
  for (USAGE usage = 1; usage <= kPadButtons; ++usage) {
    device.buttons.push_back({0x09, usage, usage, -1});
  }
  device.buttons.push_back({0x0C, 0x223, kPadHomeButton, kPadHomeKeyCode});
  device.has_hat = true;
  return device;
}

void CheckLayout(const EncodableMap& layout) {
  Require(Has(layout, "name") && Has(layout, "source"),
          "a layout without its name or source");
  for (const auto& [key, value] : layout) {
    const auto* event = std::get_if<EncodableMap>(&value);
    // Entries that are not maps, such as name and source, are not controls and are skipped.
    if (event == nullptr) continue;
    if (Has(*event, "axisId")) {
      const int32_t rest = std::get<int32_t>(event->at(EncodableValue("rest")));
      Require(rest >= -1 && rest <= 1, "a rest outside -1..1");
      Require(!Has(*event, "button") && !Has(*event, "keyCode"),
              "an axis that is also a button");
    } else {
      Require(Has(*event, "keyCode"), "a control without its event");
    }
  }
}

void CheckReason(const std::string& reason) {
  // Only printable ASCII from space to tilde is allowed, in fewer than 160 characters.
  Require(!reason.empty() && reason.size() < 160, "a reason too long or empty");
  for (const char c : reason) {
    Require(c >= 0x20 && c < 0x7F, "an unprintable reason");
  }
}

}  // namespace ostrel::fuzz
