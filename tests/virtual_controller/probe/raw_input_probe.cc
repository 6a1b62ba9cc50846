// raw_input_probe.exe: a shown window that registers for game pads and
// joysticks (usage page 1, usages 5 and 4) the way the product does, and
// prints one line per raw input packet and device notice:
//
//   ready hwnd=0x.. foreground=0|1 qpc_frequency=N
//   arrival handle=0x.. name=<device interface path, or empty>
//   name handle=0x.. name=<path> ms=<since the arrival>
//   input handle=0x.. size=<dwSizeHid> count=<dwCount> data=<hex> qpc=N
//         preparsed=<bytes of the device's preparsed data, 0 if unavailable>
//   removal handle=0x..
//
// Wine sends the arrival notice before it can name the device; the probe
// then asks again every few milliseconds and prints a "name" line once
// GetRawInputDeviceInfo answers. `data` is every report of the packet, back to
// back. `qpc` is QueryPerformanceCounter on receipt, comparable with vhid.exe's
// feed stamps. The probe ends on end of input or a "quit" line on stdin.
//
// Options: --sink registers with RIDEV_INPUTSINK too, so input arrives
// without the foreground.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "wait_for_quit.h"

namespace {

constexpr UINT_PTR kForegroundTimer = 1;
constexpr UINT_PTR kNameTimer = 2;
constexpr UINT kNamePollMs = 10;
constexpr UINT kForegroundPollMs = 20;
constexpr int kForegroundPolls = 500;  // 10 s, then report not foreground

struct UnnamedDevice {
  HANDLE handle;
  ULONGLONG arrived_ms;
};

HWND g_window = nullptr;
std::vector<UnnamedDevice> g_unnamed;
bool g_ready = false;
int g_polls = 0;

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                       static_cast<int>(text.size()), nullptr,
                                       0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      &result[0], size, nullptr, nullptr);
  return result;
}

void PrintLine(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string HandleText(const void* handle) {
  char text[32];
  std::snprintf(text, sizeof(text), "0x%llx",
                static_cast<unsigned long long>(
                    reinterpret_cast<std::uintptr_t>(handle)));
  return text;
}

std::string DeviceName(HANDLE device) {
  UINT chars = 0;
  if (GetRawInputDeviceInfoW(device, RIDI_DEVICENAME, nullptr, &chars) != 0 ||
      chars == 0) {
    return std::string();
  }
  std::wstring name(chars, L'\0');
  if (GetRawInputDeviceInfoW(device, RIDI_DEVICENAME, &name[0], &chars) ==
      static_cast<UINT>(-1)) {
    return std::string();
  }
  name.resize(std::wcslen(name.c_str()));
  return Narrow(name);
}

// What a raw input user that discovers devices on their first packet would
// get at this moment.
UINT PreparsedDataSize(HANDLE device) {
  UINT size = 0;
  if (GetRawInputDeviceInfoW(device, RIDI_PREPARSEDDATA, nullptr, &size) != 0) {
    return 0;
  }
  return size;
}

void PrintInput(HRAWINPUT packet) {
  LARGE_INTEGER received;
  QueryPerformanceCounter(&received);
  UINT size = 0;
  if (GetRawInputData(packet, RID_INPUT, nullptr, &size,
                      sizeof(RAWINPUTHEADER)) != 0 ||
      size == 0) {
    PrintLine("error GetRawInputData size query failed");
    return;
  }
  std::vector<BYTE> buffer(size);
  if (GetRawInputData(packet, RID_INPUT, buffer.data(), &size,
                      sizeof(RAWINPUTHEADER)) != size) {
    PrintLine("error GetRawInputData fetch failed");
    return;
  }
  const auto* input = reinterpret_cast<const RAWINPUT*>(buffer.data());
  if (input->header.dwType != RIM_TYPEHID) {
    PrintLine("other type=" + std::to_string(input->header.dwType));
    return;
  }
  const RAWHID& hid = input->data.hid;
  const std::size_t offset = offsetof(RAWINPUT, data.hid.bRawData);
  const std::size_t length =
      static_cast<std::size_t>(hid.dwSizeHid) * hid.dwCount;
  if (offset + length > buffer.size()) {
    PrintLine("error packet shorter than dwSizeHid * dwCount");
    return;
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string data;
  for (std::size_t i = 0; i < length; ++i) {
    const BYTE byte = buffer[offset + i];
    data.push_back(kDigits[byte >> 4]);
    data.push_back(kDigits[byte & 0x0F]);
  }
  PrintLine("input handle=" + HandleText(input->header.hDevice) +
            " size=" + std::to_string(hid.dwSizeHid) +
            " count=" + std::to_string(hid.dwCount) + " data=" + data +
            " qpc=" + std::to_string(received.QuadPart) + " preparsed=" +
            std::to_string(PreparsedDataSize(input->header.hDevice)));
}

void PrintArrival(HWND window, HANDLE device) {
  const std::string name = DeviceName(device);
  PrintLine("arrival handle=" + HandleText(device) + " name=" + name);
  if (!name.empty()) return;
  g_unnamed.push_back({device, GetTickCount64()});
  SetTimer(window, kNameTimer, kNamePollMs, nullptr);
}

// Stops asking after a removal notice or a minute.
void RetryNames(HWND window) {
  for (std::size_t i = 0; i < g_unnamed.size();) {
    const UnnamedDevice device = g_unnamed[i];
    const std::string name = DeviceName(device.handle);
    const ULONGLONG waited = GetTickCount64() - device.arrived_ms;
    if (name.empty() && waited < 60000) {
      ++i;
      continue;
    }
    if (!name.empty()) {
      PrintLine("name handle=" + HandleText(device.handle) + " name=" + name +
                " ms=" + std::to_string(waited));
    }
    g_unnamed.erase(g_unnamed.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (g_unnamed.empty()) KillTimer(window, kNameTimer);
}

void ForgetUnnamed(HANDLE device) {
  for (std::size_t i = 0; i < g_unnamed.size(); ++i) {
    if (g_unnamed[i].handle == device) {
      g_unnamed.erase(g_unnamed.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void ReportReadyOnce(HWND window) {
  if (g_ready) return;
  const bool foreground = GetForegroundWindow() == window;
  if (!foreground && ++g_polls < kForegroundPolls) return;
  g_ready = true;
  KillTimer(window, kForegroundTimer);
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  PrintLine("ready hwnd=" + HandleText(window) +
            " foreground=" + (foreground ? "1" : "0") +
            " qpc_frequency=" + std::to_string(frequency.QuadPart));
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                            LPARAM lparam) {
  switch (message) {
    case WM_INPUT:
      PrintInput(reinterpret_cast<HRAWINPUT>(lparam));
      break;  // DefWindowProc frees the packet
    case WM_INPUT_DEVICE_CHANGE: {
      const HANDLE device = reinterpret_cast<HANDLE>(lparam);
      if (wparam == GIDC_ARRIVAL) {
        PrintArrival(window, device);
      } else if (wparam == GIDC_REMOVAL) {
        ForgetUnnamed(device);
        PrintLine("removal handle=" + HandleText(device));
      }
      return 0;
    }
    case WM_TIMER:
      if (wparam == kForegroundTimer) ReportReadyOnce(window);
      if (wparam == kNameTimer) RetryNames(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

DWORD WINAPI WatchStdin(void*) {
  WaitForQuit();
  PostMessageW(g_window, WM_CLOSE, 0, 0);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  bool sink = false;
  for (int i = 1; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--sink") == 0) {
      sink = true;
    } else {
      std::fprintf(stderr, "usage: raw_input_probe [--sink]\n");
      return 2;
    }
  }

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = L"OstrelRawInputProbe";
  if (RegisterClassW(&window_class) == 0) {
    std::fprintf(stderr, "raw_input_probe: RegisterClass failed (%lu)\n",
                 GetLastError());
    return 1;
  }
  g_window = CreateWindowExW(0, window_class.lpszClassName, L"raw input probe",
                             WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr,
                             nullptr, instance, nullptr);
  if (g_window == nullptr) {
    std::fprintf(stderr, "raw_input_probe: CreateWindow failed (%lu)\n",
                 GetLastError());
    return 1;
  }

  const DWORD flags = RIDEV_DEVNOTIFY | (sink ? RIDEV_INPUTSINK : 0);
  RAWINPUTDEVICE devices[2] = {{0x01, 0x05, flags, g_window},
                               {0x01, 0x04, flags, g_window}};
  if (!RegisterRawInputDevices(devices, 2, sizeof(RAWINPUTDEVICE))) {
    std::fprintf(stderr,
                 "raw_input_probe: RegisterRawInputDevices failed (%lu)\n",
                 GetLastError());
    return 1;
  }

  ShowWindow(g_window, SW_SHOW);
  SetForegroundWindow(g_window);
  UpdateWindow(g_window);
  SetTimer(g_window, kForegroundTimer, kForegroundPollMs, nullptr);

  const HANDLE watcher =
      CreateThread(nullptr, 0, WatchStdin, nullptr, 0, nullptr);
  if (watcher != nullptr) CloseHandle(watcher);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  PrintLine("exit");
  return 0;
}
