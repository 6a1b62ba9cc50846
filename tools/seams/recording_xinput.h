// XInput recorded as it passes through: every call goes on to the real
// XInput, and the call with its answer is shown to an observer. The recorder
// puts it under the handler, so that a recording holds what XInput said
// beside the packet during which the handler asked.
#ifndef TOOLS_SEAMS_RECORDING_XINPUT_H_
#define TOOLS_SEAMS_RECORDING_XINPUT_H_

#include <functional>

#include "platform/windows_types.h"
#include "platform/xinput_api.h"

namespace seams {

class RecordingXInput final : public XInputApi {
 public:
  // `state` is what the call wrote, with a result of ERROR_SUCCESS only.
  using Observer = std::function<void(DWORD user_index, DWORD result,
                                      const XINPUT_STATE& state)>;

  RecordingXInput(XInputApi& inner, Observer observer);

  DWORD XInputGetState(DWORD user_index, XINPUT_STATE* state) override;

 private:
  XInputApi& inner_;
  const Observer observer_;
};

}  // namespace seams

#endif  // TOOLS_SEAMS_RECORDING_XINPUT_H_
