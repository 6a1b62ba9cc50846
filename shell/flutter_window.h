// The application window: hosts the Flutter view, registers the plugins and
// feeds game-controller input to the manual-controls handler.
#ifndef SHELL_FLUTTER_WINDOW_H_
#define SHELL_FLUTTER_WINDOW_H_

#include <flutter/dart_project.h>
#include <flutter/flutter_view_controller.h>
#include <windows.h>

#include <memory>

#include "manual_controls/gamepad_handler.h"
#include "manual_controls/mapping_files.h"
#include "platform/hid_parser_api.h"
#include "platform/raw_input_api.h"
#include "shell/win32_window.h"

class FlutterWindow : public Win32Window {
 public:
  // Keeps a copy of `project` for the view controller that OnCreate makes.
  explicit FlutterWindow(const flutter::DartProject& project);
  // The same, with the Raw Input and HID parser calls of the gamepad handler
  // going to the given seams, which must outlive the window.
  FlutterWindow(const flutter::DartProject& project, RawInputApi& raw_input,
                HidParserApi& hid_parser);
  ~FlutterWindow() override;

 protected:
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam,
                        LPARAM lparam) noexcept override;
  bool OnCreate() override;
  void OnDestroy() override;

 private:
  flutter::DartProject project_;
  std::unique_ptr<flutter::FlutterViewController> flutter_controller_;
  // Read once, when the window is made; the handler points into it, so it
  // goes after the handler.
  std::unique_ptr<StartUpMappings> mappings_;
  std::unique_ptr<GamepadHandler> gamepad_handler_;

  RawInputApi& raw_input_;
  HidParserApi& hid_parser_;
};

#endif  // SHELL_FLUTTER_WINDOW_H_
