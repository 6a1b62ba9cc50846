#include "tools/seams/recording_xinput.h"

#include <utility>

namespace seams {

RecordingXInput::RecordingXInput(XInputApi& inner, Observer observer)
    : inner_(inner), observer_(std::move(observer)) {}

DWORD RecordingXInput::XInputGetState(DWORD user_index, XINPUT_STATE* state) {
  const DWORD result = inner_.XInputGetState(user_index, state);
  // A failed call may leave the buffer as it was; none of it is recorded.
  XINPUT_STATE seen{};
  if (result == ERROR_SUCCESS) seen = *state;
  if (observer_) observer_(user_index, result, seen);
  return result;
}

}  // namespace seams
