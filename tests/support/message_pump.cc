#include "tests/support/message_pump.h"

PumpResult PumpMessagesUntil(const std::function<bool()>& condition,
                             DWORD limit_ms) {
  PumpResult result;
  const ULONGLONG deadline = ::GetTickCount64() + limit_ms;
  for (;;) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        result.quit_seen = true;
        result.quit_code = message.wParam;
        continue;
      }
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
    if (condition()) {
      result.condition_met = true;
      return result;
    }
    const ULONGLONG now = ::GetTickCount64();
    if (now >= deadline) return result;
    // Wakes for any new message, or after a short while for conditions that
    // change without one (another process, a timer in a DLL).
    const DWORD remaining = static_cast<DWORD>(deadline - now);
    ::MsgWaitForMultipleObjectsEx(0, nullptr, remaining < 50 ? remaining : 50,
                                  QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}
