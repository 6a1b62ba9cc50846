#include "shell/flutter_window.h"

#include <cstdio>
#include <optional>

#include "flutter/generated_plugin_registrant.h"
#include "platform/mapping_file_api.h"

FlutterWindow::FlutterWindow(const flutter::DartProject& project)
    : FlutterWindow(project, DefaultRawInputApi(), DefaultHidParserApi()) {}

FlutterWindow::FlutterWindow(const flutter::DartProject& project,
                             RawInputApi& raw_input, HidParserApi& hid_parser)
    : project_(project), raw_input_(raw_input), hid_parser_(hid_parser) {}

FlutterWindow::~FlutterWindow() {
  // The handler first: its stream handler stays installed on the engine's
  // messenger, so the engine must not outlive it by a single message.
  gamepad_handler_ = nullptr;
  flutter_controller_ = nullptr;
}

bool FlutterWindow::OnCreate() {
  if (!Win32Window::OnCreate()) return false;

  // The window covers a monitor, so this is the monitor's size in pixels.
  const RECT frame = ClientBounds();
  flutter_controller_ = std::make_unique<flutter::FlutterViewController>(
      frame.right - frame.left, frame.bottom - frame.top, project_);
  if (flutter_controller_->engine() == nullptr ||
      flutter_controller_->view() == nullptr) {
    // Dropped at once: the failed controller would pass a null handle to the
    // embedding for every message of this window, and its engine() is a
    // handle that the embedding has already destroyed.
    flutter_controller_ = nullptr;
    return false;
  }
  RegisterPlugins(flutter_controller_->engine());
  SetContent(flutter_controller_->view()->GetNativeWindow());

  // The start-up line on standard error says what the mapping files
  // brought; it comes from a thread of its own, a moment later.
  mappings_ =
      std::make_unique<StartUpMappings>(DefaultMappingFileApi(), stderr);
  gamepad_handler_ = std::make_unique<GamepadHandler>(raw_input_, hid_parser_);
  gamepad_handler_->UseMappings(&mappings_->database());
  // Raw input goes to the top-level window, not the view's child window.
  gamepad_handler_->Initialize(flutter_controller_->engine()->messenger(),
                               WindowHandle());

  // Shown only once there is a first frame to show.
  flutter_controller_->engine()->SetNextFrameCallback([this]() { Show(); });
  // Draws a frame after the callback is in place, so that it runs.
  flutter_controller_->ForceRedraw();
  return true;
}

void FlutterWindow::OnDestroy() {
  if (flutter_controller_) {
    gamepad_handler_ = nullptr;
    flutter_controller_ = nullptr;
  }
  Win32Window::OnDestroy();
}

LRESULT FlutterWindow::HandleMessage(HWND window, UINT message, WPARAM wparam,
                                     LPARAM lparam) noexcept {
  if (flutter_controller_) {
    const std::optional<LRESULT> result =
        flutter_controller_->HandleTopLevelWindowProc(window, message, wparam,
                                                      lparam);
    if (result) return *result;
  }

  switch (message) {
    case WM_FONTCHANGE:
      if (flutter_controller_) {
        flutter_controller_->engine()->ReloadSystemFonts();
      }
      break;

    case WM_INPUT_DEVICE_CHANGE:
      if (wparam == GIDC_REMOVAL && gamepad_handler_) {
        gamepad_handler_->OnDeviceRemoved(reinterpret_cast<HANDLE>(lparam));
      }
      break;

    case WM_INPUT:
      if (gamepad_handler_) {
        gamepad_handler_->HandleRawInput(reinterpret_cast<HRAWINPUT>(lparam));
      }
      // DefWindowProcW releases the packet's system buffer.
      ::DefWindowProcW(window, WM_INPUT, wparam, lparam);
      return 0;
  }
  return Win32Window::HandleMessage(window, message, wparam, lparam);
}
