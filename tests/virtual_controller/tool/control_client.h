// vhid.exe's side of the driver's control device.
#ifndef TESTS_VIRTUAL_CONTROLLER_TOOL_CONTROL_CLIENT_H_
#define TESTS_VIRTUAL_CONTROLLER_TOOL_CONTROL_CLIENT_H_

#include <windows.h>

#include <string>
#include <vector>

#include "../driver/vhid_protocol.h"
#include "hex_text.h"
#include "win_util.h"

namespace vhid {

class ControlClient {
 public:
  // Fails while the driver is not loaded.
  bool Open(std::string* error);
  bool is_open() const { return handle_.valid(); }

  // Hands one report to the device; waits while its queue is full, up to
  // `busy_timeout_ms`. On failure, *error says why in the driver's terms.
  bool Feed(unsigned long instance, const Bytes& report, DWORD busy_timeout_ms,
            std::string* error);

  // Has the driver feed `reports` later: the first after `delay_ms`, each
  // next `interval_ms` after the one before. Returns once they are taken.
  bool FeedLater(unsigned long instance, const std::vector<Bytes>& reports,
                 DWORD delay_ms, DWORD interval_ms, std::string* error);

  bool List(DeviceList* list, std::string* error);

  // The state of `instance`. False when the driver does not serve it;
  // *error is set only when the driver could not be asked.
  bool Find(unsigned long instance, DeviceState* state, std::string* error);

 private:
  ScopedHandle handle_;
};

}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_TOOL_CONTROL_CLIENT_H_
