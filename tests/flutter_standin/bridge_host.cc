// A minimal host of the stand-in engine, for tests of the engine and the
// bridge that do not depend on the product: a top-level window holding the
// view, a few test channels, and the same message routing as the product's
// host window (hook first, then font changes).
//
//   dart_side_bridge_host.exe [arguments for the Dart entry point...]
//
// Channels it handles:
//   ostrel.test/echo        answers with the message, and sends it back on
//                           ostrel.test/events as well;
//   ostrel.test/thread      answers 1 when it runs on the window's thread, 0
//                           otherwise;
//   ostrel.test/reply_twice answers twice (the wrapper refuses the second);
//   ostrel.test/ask         sends the message on ostrel.test/question with a
//                           reply; the Dart side's answer is sent on
//                           ostrel.test/answer_was. Answers empty at once.
#include <flutter/dart_project.h>
#include <flutter/flutter_view_controller.h>
#include <shellapi.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kClassName[] = L"OstrelBridgeHost";

std::unique_ptr<flutter::FlutterViewController> controller;
DWORD window_thread = 0;

std::string ToUtf8(const wchar_t* text) {
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<size_t>(size - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

std::vector<std::string> EntryPointArguments() {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  for (int i = 1; words != nullptr && i < count; ++i) {
    out.push_back(ToUtf8(words[i]));
  }
  LocalFree(words);
  return out;
}

void InstallTestChannels(flutter::BinaryMessenger* messenger) {
  messenger->SetMessageHandler(
      "ostrel.test/echo", [messenger](const uint8_t* message, size_t size,
                                      flutter::BinaryReply reply) {
        std::vector<uint8_t> copy(message, message + size);
        reply(copy.data(), copy.size());
        messenger->Send("ostrel.test/events", copy.data(), copy.size());
      });
  messenger->SetMessageHandler(
      "ostrel.test/thread",
      [](const uint8_t*, size_t, flutter::BinaryReply reply) {
        const uint8_t on_window_thread =
            GetCurrentThreadId() == window_thread ? 1 : 0;
        reply(&on_window_thread, 1);
      });
  messenger->SetMessageHandler(
      "ostrel.test/reply_twice",
      [](const uint8_t* message, size_t size, flutter::BinaryReply reply) {
        reply(message, size);
        reply(message, size);
      });
  messenger->SetMessageHandler(
      "ostrel.test/ask", [messenger](const uint8_t* message, size_t size,
                                     flutter::BinaryReply reply) {
        messenger->Send("ostrel.test/question", message, size,
                        [messenger](const uint8_t* answer, size_t length) {
                          messenger->Send("ostrel.test/answer_was", answer,
                                          length);
                        });
        reply(nullptr, 0);
      });
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                            LPARAM lparam) {
  if (controller) {
    if (std::optional<LRESULT> result = controller->HandleTopLevelWindowProc(
            window, message, wparam, lparam)) {
      return *result;
    }
  }
  switch (message) {
    case WM_FONTCHANGE:
      if (controller && controller->engine()) {
        controller->engine()->ReloadSystemFonts();
      }
      break;
    case WM_SIZE:
      if (controller && controller->view()) {
        RECT client;
        GetClientRect(window, &client);
        MoveWindow(controller->view()->GetNativeWindow(), 0, 0, client.right,
                   client.bottom, TRUE);
      }
      return 0;
    case WM_DESTROY:
      controller.reset();
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, wchar_t*, int) {
  window_thread = GetCurrentThreadId();
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = kClassName;
  RegisterClassW(&window_class);
  HWND window =
      CreateWindowExW(0, kClassName, L"Bridge host", WS_OVERLAPPEDWINDOW, 0, 0,
                      640, 480, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;

  flutter::DartProject project(L"data");
  project.set_dart_entrypoint_arguments(EntryPointArguments());
  RECT client;
  GetClientRect(window, &client);
  controller = std::make_unique<flutter::FlutterViewController>(
      client.right, client.bottom, project);
  if (!controller->engine() || !controller->view()) {
    controller.reset();
    DestroyWindow(window);
    return 1;
  }
  HWND view = controller->view()->GetNativeWindow();
  SetParent(view, window);
  MoveWindow(view, 0, 0, client.right, client.bottom, TRUE);
  InstallTestChannels(controller->engine()->messenger());
  controller->engine()->SetNextFrameCallback(
      [window] { ShowWindow(window, SW_SHOWNOACTIVATE); });
  controller->ForceRedraw();

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}
