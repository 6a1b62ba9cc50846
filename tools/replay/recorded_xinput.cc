/*
 * Answers the handler's XInputGetState calls from one packet's recorded calls, in order. Serve
 * borrows the vector and clears the cursor and the noted difference. Each matching call consumes
 * the next recorded one. Finish reports the first mismatch, or any calls left over, and lets go of
 * the vector. So Serve must come before the handler runs, and Finish after it.
 */
#include "tools/replay/recorded_xinput.h"

namespace replay {

void RecordedXInput::Serve(const std::vector<recording::XInputCall>& calls) {
  calls_ = &calls;
  next_ = 0;
  difference_.clear();
}

DWORD RecordedXInput::XInputGetState(DWORD user_index, XINPUT_STATE* state) {
  // With no Serve, or with every recorded call already used, any request counts as unrecorded.
  const bool recorded = calls_ != nullptr && next_ < calls_->size();
  if (!recorded || (*calls_)[next_].slot != user_index) {
    // Only the first mismatch is kept, so Finish names where the handler first left the recording.
    if (difference_.empty()) {
      difference_ =
          "the handler asked XInput for slot " + std::to_string(user_index) +
          " where the recording holds " +
          (recorded ? "a call for slot " + std::to_string((*calls_)[next_].slot)
                    : std::string("no further call"));
    }
    return ERROR_DEVICE_NOT_CONNECTED;
  }
  const recording::XInputCall& call = (*calls_)[next_++];
  // A recorded failure is returned as it was, and `state` is left as the caller passed it.
  if (call.result != ERROR_SUCCESS) return call.result;
  state->dwPacketNumber = call.packet_number;
  state->Gamepad.wButtons = call.buttons;
  state->Gamepad.bLeftTrigger = call.left_trigger;
  state->Gamepad.bRightTrigger = call.right_trigger;
  state->Gamepad.sThumbLX = call.thumb_lx;
  state->Gamepad.sThumbLY = call.thumb_ly;
  state->Gamepad.sThumbRX = call.thumb_rx;
  state->Gamepad.sThumbRY = call.thumb_ry;
  return ERROR_SUCCESS;
}

std::string RecordedXInput::Finish() {
  // Leftover calls count only when nothing went wrong earlier; for example, 3 recorded and 1 made
  // gives "2 XInput call(s)".
  if (difference_.empty() && calls_ != nullptr && next_ < calls_->size()) {
    difference_ = "the recording holds " +
                  std::to_string(calls_->size() - next_) +
                  " XInput call(s) that the handler did not make";
  }
  calls_ = nullptr;
  std::string difference;
  difference.swap(difference_);
  return difference;
}

}  // namespace replay
