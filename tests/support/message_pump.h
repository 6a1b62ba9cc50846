// Runs the test thread's message loop while a test waits for something that
// the window system or the embedding does asynchronously.
#ifndef TESTS_SUPPORT_MESSAGE_PUMP_H_
#define TESTS_SUPPORT_MESSAGE_PUMP_H_

#include <windows.h>

#include <functional>

// Generous: a bound for a broken test, not a measure of speed.
constexpr DWORD kWaitLimitMs = 20000;

struct PumpResult {
  bool condition_met = false;
  bool quit_seen = false;
  WPARAM quit_code = 0;
};

// Dispatches the thread's messages until `condition` holds or `limit_ms`
// have passed. A WM_QUIT is taken off the queue and reported, not dispatched.
PumpResult PumpMessagesUntil(const std::function<bool()>& condition,
                             DWORD limit_ms = kWaitLimitMs);

#endif  // TESTS_SUPPORT_MESSAGE_PUMP_H_
