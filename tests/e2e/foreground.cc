// ostrel_e2e_foreground.exe <window title> [timeout ms]
//
// Waits until a top-level window with exactly this title exists and owns the
// foreground, asking for it when another window has it. Game controllers
// registered for raw input without RIDEV_INPUTSINK report only to the
// foreground window, so a test must know that before it feeds reports.
// Prints "foreground hwnd=0x.." and exits 0, or names what it last saw and
// exits 1 when the time runs out.
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

constexpr DWORD kPollMs = 20;
constexpr DWORD kDefaultTimeoutMs = 30000;

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: ostrel_e2e_foreground.exe <window title> [timeout ms]\n",
               stderr);
    return 2;
  }
  DWORD timeout_ms = kDefaultTimeoutMs;
  if (argc == 3) {
    wchar_t* end = nullptr;
    timeout_ms = std::wcstoul(argv[2], &end, 10);
    if (end == argv[2] || *end != L'\0') {
      std::fputs("ostrel_e2e_foreground: the timeout is not a number\n",
                 stderr);
      return 2;
    }
  }
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  HWND window = nullptr;
  HWND foreground = nullptr;
  for (;;) {
    window = FindWindowW(nullptr, argv[1]);
    foreground = GetForegroundWindow();
    if (window != nullptr && IsWindowVisible(window) && foreground == window) {
      std::printf(
          "foreground hwnd=0x%llx\n",
          static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(window)));
      return 0;
    }
    if (GetTickCount64() >= deadline) break;
    if (window != nullptr && IsWindowVisible(window)) {
      SetForegroundWindow(window);
    }
    Sleep(kPollMs);
  }
  std::fprintf(
      stderr, "ostrel_e2e_foreground: %s; the foreground is 0x%llx\n",
      window == nullptr ? "no such window"
                        : "the window did not get the foreground",
      static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(foreground)));
  return 1;
}
