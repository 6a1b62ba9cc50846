// xinput_probe.exe: what XInput (xinput1_4.dll, loaded as the product loads
// it) shows of its four slots. Prints "ready" once the library is loaded,
// then a line each time a slot's state changes:
//
//   state slot=N connected=1 packet=P buttons=<hex> lt=L rt=R lx=X ly=Y
//         rx=X ry=Y
//   state slot=N connected=0
//
// Sticks and triggers as XInput reports them (Y axes point up). The probe
// asks every few milliseconds and ends on end of input or a "quit" line on
// stdin.
#include <windows.h>
#include <xinput.h>

#include <atomic>
#include <cstdio>

#include "wait_for_quit.h"

namespace {

constexpr DWORD kPollMs = 5;

using GetStateFunction = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

std::atomic<bool> g_quit(false);

DWORD WINAPI WatchStdin(void*) {
  WaitForQuit();
  g_quit = true;
  return 0;
}

struct Slot {
  bool connected = false;
  XINPUT_STATE state = {};
};

bool Same(const Slot& slot, bool connected, const XINPUT_STATE& state) {
  if (slot.connected != connected) return false;
  if (!connected) return true;
  const XINPUT_GAMEPAD& a = slot.state.Gamepad;
  const XINPUT_GAMEPAD& b = state.Gamepad;
  return slot.state.dwPacketNumber == state.dwPacketNumber &&
         a.wButtons == b.wButtons && a.bLeftTrigger == b.bLeftTrigger &&
         a.bRightTrigger == b.bRightTrigger && a.sThumbLX == b.sThumbLX &&
         a.sThumbLY == b.sThumbLY && a.sThumbRX == b.sThumbRX &&
         a.sThumbRY == b.sThumbRY;
}

void Print(DWORD index, bool connected, const XINPUT_STATE& state) {
  if (!connected) {
    std::printf("state slot=%lu connected=0\n", index);
  } else {
    const XINPUT_GAMEPAD& pad = state.Gamepad;
    std::printf(
        "state slot=%lu connected=1 packet=%lu buttons=%04x lt=%u rt=%u "
        "lx=%d ly=%d rx=%d ry=%d\n",
        index, state.dwPacketNumber, pad.wButtons, pad.bLeftTrigger,
        pad.bRightTrigger, pad.sThumbLX, pad.sThumbLY, pad.sThumbRX,
        pad.sThumbRY);
  }
  std::fflush(stdout);
}

}  // namespace

int main() {
  const HMODULE library =
      LoadLibraryExW(L"xinput1_4.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  const auto get_state =
      library == nullptr
          ? nullptr
          : reinterpret_cast<GetStateFunction>(reinterpret_cast<void*>(
                GetProcAddress(library, "XInputGetState")));
  if (get_state == nullptr) {
    std::fprintf(stderr, "xinput_probe: no XInputGetState in xinput1_4.dll\n");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  const HANDLE watcher =
      CreateThread(nullptr, 0, WatchStdin, nullptr, 0, nullptr);
  Slot slots[XUSER_MAX_COUNT];
  bool first = true;
  while (!g_quit) {
    for (DWORD index = 0; index < XUSER_MAX_COUNT; ++index) {
      XINPUT_STATE state = {};
      const bool connected = get_state(index, &state) == ERROR_SUCCESS;
      if (!first && Same(slots[index], connected, state)) continue;
      slots[index].connected = connected;
      slots[index].state = state;
      Print(index, connected, state);
    }
    first = false;
    Sleep(kPollMs);
  }
  if (watcher != nullptr) CloseHandle(watcher);
  return 0;
}
