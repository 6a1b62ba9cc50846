// XInput as a recording saw it: each packet's recorded XInputGetState calls
// are answered in order, so that an Xbox pad's triggers replay as they were
// read, whatever pads the replaying machine has.
#ifndef TOOLS_REPLAY_RECORDED_XINPUT_H_
#define TOOLS_REPLAY_RECORDED_XINPUT_H_

#include <cstddef>
#include <string>
#include <vector>

#include "platform/windows_types.h"
#include "platform/xinput_api.h"
#include "tools/recording/recording_format.h"

namespace replay {

class RecordedXInput final : public XInputApi {
 public:
  // The calls that the packet about to be played was recorded with; they
  // must outlive its handling.
  void Serve(const std::vector<recording::XInputCall>& calls);

  // The next recorded call when it asks the same slot. Any other call was
  // not recorded: it finds no pad, so the handler falls back as it would
  // without XInput, and Finish tells of it.
  DWORD XInputGetState(DWORD user_index, XINPUT_STATE* state) override;

  // After the packet: empty when the handler made exactly the recorded
  // calls, else the first way in which it did not.
  std::string Finish();

 private:
  const std::vector<recording::XInputCall>* calls_ = nullptr;
  std::size_t next_ = 0;
  std::string difference_;
};

}  // namespace replay

#endif  // TOOLS_REPLAY_RECORDED_XINPUT_H_
