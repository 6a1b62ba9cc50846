// The XInput binding on a real Win32: it loads xinput1_4.dll from the
// system folder and calls it.
#include <gtest/gtest.h>

#include <memory>

#include "platform/xinput_api.h"

namespace {

TEST(XInputBindingTest, CallsTheSystemLibrary) {
  XInputApi& xinput = DefaultXInputApi();
  XINPUT_STATE state{};
  // No XInput pad is connected in the test session; the library answers
  // each slot, and refuses an index past the last one, which the binding's
  // own fallback (every slot empty) never does.
  for (DWORD slot = 0; slot < XUSER_MAX_COUNT; ++slot) {
    EXPECT_EQ(xinput.XInputGetState(slot, &state), ERROR_DEVICE_NOT_CONNECTED)
        << "slot " << slot;
  }
  EXPECT_EQ(xinput.XInputGetState(XUSER_MAX_COUNT, &state),
            static_cast<DWORD>(ERROR_BAD_ARGUMENTS));
}

// Where the library is missing (Windows 7, some trimmed images) every slot
// is empty, which gives an Xbox pad's triggers the split; the call never
// fails otherwise, and nothing is loaded from elsewhere.
TEST(XInputBindingTest, AMissingLibraryLeavesEverySlotEmpty) {
  const std::unique_ptr<XInputApi> missing =
      SystemXInputApi(L"ostrel_no_such_xinput.dll");
  XINPUT_STATE state{};
  for (DWORD slot = 0; slot <= XUSER_MAX_COUNT; ++slot) {
    EXPECT_EQ(missing->XInputGetState(slot, &state), ERROR_DEVICE_NOT_CONNECTED)
        << "slot " << slot;
  }
}

}  // namespace
