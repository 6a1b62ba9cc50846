#include <flutter/dart_project.h>
#include <windows.h>

#include "shell/flutter_window.h"
#include "shell/utils.h"
#include "shell/win32_window.h"

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  // Started from a command prompt: write to it. Started from a debugger
  // without one: open a console so that the embedding's diagnostics show.
  if (::AttachConsole(ATTACH_PARENT_PROCESS) == 0 && ::IsDebuggerPresent()) {
    OpenConsole();
  }

  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  flutter::DartProject project(L"data");
  project.set_dart_entrypoint_arguments(ReadCommandLineArguments());

  FlutterWindow window(project);
  if (!window.Create(L"Ostrel", Win32Window::Point(10, 10),
                     Win32Window::Size(1280, 720))) {
    return 1;
  }
  window.SetQuitOnClose(true);

  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }

  ::CoUninitialize();
  return 0;
}
