// The controllers that the host announces on its devices channel, as lines
// for the view: "3  Wireless Controller  054c:09cc".
#ifndef STANDINS_FLUTTER_WINDOWS_ENGINE_CONTROLLER_LIST_H_
#define STANDINS_FLUTTER_WINDOWS_ENGINE_CONTROLLER_LIST_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace flutter_standin {

inline constexpr char kManualControlsChannel[] =
    "com.kestrovan.ostrel/manual_controls";
inline constexpr char kDevicesChannel[] =
    "com.kestrovan.ostrel/manual_controls_devices";

class ControllerList {
 public:
  // One event of the devices channel; anything else changes nothing.
  void Apply(const uint8_t* data, size_t size);
  // In id order.
  std::vector<std::string> Lines() const;

 private:
  struct Controller {
    int32_t vendor_id = 0;
    int32_t product_id = 0;
    std::string name;
  };
  std::map<int32_t, Controller> controllers_;
};

}  // namespace flutter_standin

#endif  // STANDINS_FLUTTER_WINDOWS_ENGINE_CONTROLLER_LIST_H_
