// An XInput that has no pad in any slot. The recorder and the replay tool
// run the handler on it: a recording does not yet hold what XInput said, so
// an Xbox pad's triggers are recorded and replayed as the split of its
// merged axis, the same on every machine, and never read from the slots of
// the machine that replays.
#ifndef TOOLS_SEAMS_NO_XINPUT_H_
#define TOOLS_SEAMS_NO_XINPUT_H_

#include "platform/xinput_api.h"

namespace seams {

class NoXInput final : public XInputApi {
 public:
  DWORD XInputGetState(DWORD /*user_index*/, XINPUT_STATE* /*state*/) override {
    return ERROR_DEVICE_NOT_CONNECTED;
  }
};

}  // namespace seams

#endif  // TOOLS_SEAMS_NO_XINPUT_H_
