// The Flutter host window under Wine, with the stand-in embedding: start-up,
// the first frame, and how messages are routed between the embedding's hook,
// the gamepad handler and the base window.
#include "shell/flutter_window.h"

#include <flutter/dart_project.h>
#include <flutter_messenger.h>
#include <flutter_standin.h>
#include <flutter_windows.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/hid_parser_api.h"
#include "platform/raw_input_api.h"
#include "tests/support/import_patch.h"
#include "tests/support/message_pump.h"

namespace {

// Raw input handles are opaque to the system; any distinct values will do.
const HRAWINPUT kPacket = reinterpret_cast<HRAWINPUT>(0x5150);
const HANDLE kDevice = reinterpret_cast<HANDLE>(0x0D1);

// Raw Input with one device that delivers one-byte reports, recording what
// the gamepad handler asks of it.
class RecordingRawInput : public RawInputApi {
 public:
  struct Registration {
    USHORT usage_page;
    USHORT usage;
    DWORD flags;
    HWND target;
  };
  std::vector<Registration> registrations;
  // Packets whose size the handler asked for: one per handled WM_INPUT.
  std::vector<HRAWINPUT> packets_fetched;
  // Devices whose preparsed data the handler asked for: discoveries.
  std::vector<HANDLE> devices_discovered;

  BOOL RegisterRawInputDevices(const RAWINPUTDEVICE* devices, UINT count,
                               UINT entry_size) override {
    EXPECT_EQ(entry_size, sizeof(RAWINPUTDEVICE));
    for (UINT i = 0; i < count; ++i) {
      registrations.push_back({devices[i].usUsagePage, devices[i].usUsage,
                               devices[i].dwFlags, devices[i].hwndTarget});
    }
    return TRUE;
  }

  UINT GetRawInputData(HRAWINPUT input, UINT command, void* data, UINT* size,
                       UINT header_size) override {
    EXPECT_EQ(command, static_cast<UINT>(RID_INPUT));
    EXPECT_EQ(header_size, sizeof(RAWINPUTHEADER));
    // One 1-byte report, written field by field: the packet is shorter than
    // a RAWINPUT record, so it is not written through one.
    std::vector<BYTE> packet(offsetof(RAWINPUT, data.hid.bRawData) + 1);
    RAWINPUTHEADER header{};
    header.dwType = RIM_TYPEHID;
    header.dwSize = static_cast<DWORD>(packet.size());
    header.hDevice = kDevice;
    const DWORD size_and_count[] = {1, 1};
    std::memcpy(packet.data(), &header, sizeof(header));
    std::memcpy(packet.data() + offsetof(RAWINPUT, data.hid.dwSizeHid),
                size_and_count, sizeof(size_and_count));
    return Answer(packet, data, size,
                  [&] { packets_fetched.push_back(input); });
  }

  UINT GetRawInputDeviceInfoW(HANDLE device, UINT command, void* data,
                              UINT* size) override {
    // The device's identity is not this test's business: those calls fail.
    if (command == RIDI_DEVICEINFO || command == RIDI_DEVICENAME) {
      return static_cast<UINT>(-1);
    }
    EXPECT_EQ(command, static_cast<UINT>(RIDI_PREPARSEDDATA));
    const std::vector<BYTE> preparsed(16, 0x5A);
    return Answer(preparsed, data, size,
                  [&] { devices_discovered.push_back(device); });
  }

 private:
  // user32's size protocol: no buffer asks for the size.
  template <typename OnSizeQuery>
  UINT Answer(const std::vector<BYTE>& bytes, void* data, UINT* size,
              OnSizeQuery on_size_query) {
    const UINT needed = static_cast<UINT>(bytes.size());
    if (data == nullptr) {
      on_size_query();
      *size = needed;
      return 0;
    }
    if (*size < needed) return static_cast<UINT>(-1);
    std::copy(bytes.begin(), bytes.end(), static_cast<BYTE*>(data));
    return needed;
  }
};

// A device without axes or buttons: discovery succeeds, decoding finds
// nothing to send.
class EmptyDeviceHidParser : public HidParserApi {
 public:
  NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA, HIDP_CAPS* caps) override {
    *caps = HIDP_CAPS{};
    caps->Usage = 5;
    caps->UsagePage = 1;
    return HIDP_STATUS_SUCCESS;
  }
  NTSTATUS HidP_GetValueCaps(HIDP_REPORT_TYPE, HIDP_VALUE_CAPS*, USHORT* length,
                             PHIDP_PREPARSED_DATA) override {
    *length = 0;
    return HIDP_STATUS_SUCCESS;
  }
  NTSTATUS HidP_GetButtonCaps(HIDP_REPORT_TYPE, HIDP_BUTTON_CAPS*,
                              USHORT* length, PHIDP_PREPARSED_DATA) override {
    *length = 0;
    return HIDP_STATUS_SUCCESS;
  }
  ULONG HidP_MaxUsageListLength(HIDP_REPORT_TYPE, USAGE,
                                PHIDP_PREPARSED_DATA) override {
    return 0;
  }
  NTSTATUS HidP_GetUsageValue(HIDP_REPORT_TYPE, USAGE, USHORT, USAGE, ULONG*,
                              PHIDP_PREPARSED_DATA, PCHAR, ULONG) override {
    return HIDP_STATUS_USAGE_NOT_FOUND;
  }
  NTSTATUS HidP_GetUsages(HIDP_REPORT_TYPE, USAGE, USHORT, USAGE*,
                          ULONG* length, PHIDP_PREPARSED_DATA, PCHAR,
                          ULONG) override {
    *length = 0;
    return HIDP_STATUS_SUCCESS;
  }
  ULONG HidP_MaxDataListLength(HIDP_REPORT_TYPE,
                               PHIDP_PREPARSED_DATA) override {
    return 0;
  }
  NTSTATUS HidP_GetData(HIDP_REPORT_TYPE, HIDP_DATA*, ULONG* length,
                        PHIDP_PREPARSED_DATA, PCHAR, ULONG) override {
    *length = 0;
    return HIDP_STATUS_SUCCESS;
  }
  NTSTATUS HidP_InitializeReportForID(HIDP_REPORT_TYPE, UCHAR,
                                      PHIDP_PREPARSED_DATA, PCHAR,
                                      ULONG) override {
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
  NTSTATUS HidP_SetUsageValue(HIDP_REPORT_TYPE, USAGE, USHORT, USAGE, ULONG,
                              PHIDP_PREPARSED_DATA, PCHAR, ULONG) override {
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
  NTSTATUS HidP_SetUsages(HIDP_REPORT_TYPE, USAGE, USHORT, USAGE*,
                          ULONG* length, PHIDP_PREPARSED_DATA, PCHAR,
                          ULONG) override {
    *length = 0;
    return HIDP_STATUS_INVALID_PREPARSED_DATA;
  }
};

// The DefWindowProcW calls made by the shell's own code (the stand-in DLL
// calls its own copy). A message with an entry in g_default_results is
// answered with it instead of being forwarded, so that a test can see
// whose result a window procedure returns.
struct DefaultCall {
  HWND window;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};
std::vector<DefaultCall> g_default_calls;
std::map<UINT, LRESULT> g_default_results;
ImportPatch* g_default_patch = nullptr;

LRESULT WINAPI RecordDefWindowProcW(HWND window, UINT message, WPARAM wparam,
                                    LPARAM lparam) {
  g_default_calls.push_back({window, message, wparam, lparam});
  const auto answer = g_default_results.find(message);
  if (answer != g_default_results.end()) return answer->second;
  return g_default_patch->original<WNDPROC>()(window, message, wparam, lparam);
}

int DefaultCallsFor(UINT message) {
  int count = 0;
  for (const DefaultCall& call : g_default_calls) {
    if (call.message == message) ++count;
  }
  return count;
}

// The next-frame callbacks that the shell's code sets through the wrapper
// (linked into this program, so its calls go through the import table), and
// whether one is set while a callback runs. One set from a callback is only
// recorded, never handed on: the wrapper clears it at once, and the embedding
// would call back for nothing (see README).
struct NextFrameCallbacks {
  int set = 0;
  int set_from_a_callback = 0;
  int run = 0;
  bool running = false;
  VoidCallback callback = nullptr;
  void* user_data = nullptr;
};
NextFrameCallbacks g_next_frame;
ImportPatch* g_next_frame_patch = nullptr;

void RunWatchedNextFrameCallback(void*) {
  g_next_frame.running = true;
  ++g_next_frame.run;
  g_next_frame.callback(g_next_frame.user_data);
  g_next_frame.running = false;
}

void WatchSetNextFrameCallback(FlutterDesktopEngineRef engine,
                               VoidCallback callback, void* user_data) {
  ++g_next_frame.set;
  if (g_next_frame.running) {
    ++g_next_frame.set_from_a_callback;
    return;
  }
  g_next_frame.callback = callback;
  g_next_frame.user_data = user_data;
  g_next_frame_patch
      ->original<decltype(&FlutterDesktopEngineSetNextFrameCallback)>()(
          engine, &RunWatchedNextFrameCallback, nullptr);
}

class FlutterWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_default_calls.clear();
    g_default_results.clear();
    default_patch_ = std::make_unique<ImportPatch>(
        "user32.dll", "DefWindowProcW",
        reinterpret_cast<void*>(&RecordDefWindowProcW));
    g_default_patch = default_patch_.get();
    ASSERT_TRUE(default_patch_->installed());
  }

  void TearDown() override {
    window_.reset();
    default_patch_.reset();
    g_default_patch = nullptr;
  }

  // Creates the window on the laid-out "data" folder (or `folder`) and,
  // when creation succeeds, waits for the first frame to show it.
  void MakeWindow(const wchar_t* folder = L"data") {
    window_ = std::make_unique<FlutterWindow>(flutter::DartProject(folder),
                                              raw_input_, hid_parser_);
    created_ = window_->Create(L"Ostrel", {10, 10}, {1280, 720});
    top_ = window_->WindowHandle();
    view_ = ::GetWindow(top_, GW_CHILD);
    if (!created_) return;
    visible_after_create_ = ::IsWindowVisible(top_) != 0;
    ASSERT_TRUE(PumpMessagesUntil([&] {
                  return ::IsWindowVisible(top_) != 0;
                }).condition_met)
        << "no first frame";
  }

  FlutterDesktopStandinCounters Counters() {
    FlutterDesktopStandinCounters counters{};
    EXPECT_TRUE(FlutterDesktopStandinGetCounters(view_, &counters));
    return counters;
  }

  RecordingRawInput raw_input_;
  EmptyDeviceHidParser hid_parser_;
  std::unique_ptr<FlutterWindow> window_;
  bool created_ = false;
  bool visible_after_create_ = false;
  HWND top_ = nullptr;
  HWND view_ = nullptr;

 private:
  std::unique_ptr<ImportPatch> default_patch_;
};

RECT ClientRect(HWND window) {
  RECT rect{};
  ::GetClientRect(window, &rect);
  return rect;
}

TEST_F(FlutterWindowTest, HostsTheViewAndShowsItselfOnTheFirstFrame) {
  MakeWindow();
  ASSERT_TRUE(created_);
  EXPECT_FALSE(visible_after_create_) << "shown before the first frame";
  ASSERT_NE(view_, nullptr);
  EXPECT_EQ(::GetParent(view_), top_);
  EXPECT_EQ(::GetWindow(view_, GW_HWNDNEXT), nullptr) << "more than one child";
  RECT view_rect{};
  ::GetWindowRect(view_, &view_rect);
  ::MapWindowPoints(HWND_DESKTOP, top_, reinterpret_cast<POINT*>(&view_rect),
                    2);
  const RECT client = ClientRect(top_);
  EXPECT_TRUE(::EqualRect(&view_rect, &client));

  const FlutterDesktopStandinCounters counters = Counters();
  EXPECT_EQ(counters.next_frame_callbacks_run, 1);
  EXPECT_EQ(counters.plugin_registrations, 1);

  // Game pads, then joysticks, of the generic desktop page, delivered to the
  // top-level window rather than the view.
  ASSERT_EQ(raw_input_.registrations.size(), 2u);
  EXPECT_EQ(raw_input_.registrations[0].usage_page, 1);
  EXPECT_EQ(raw_input_.registrations[0].usage, 5);
  EXPECT_EQ(raw_input_.registrations[1].usage_page, 1);
  EXPECT_EQ(raw_input_.registrations[1].usage, 4);
  for (const auto& registration : raw_input_.registrations) {
    EXPECT_EQ(registration.target, top_);
  }

  // Closing the window unregisters both usages.
  ASSERT_TRUE(::PostMessageW(top_, WM_CLOSE, 0, 0));
  ASSERT_TRUE(
      PumpMessagesUntil([&] { return !::IsWindow(top_); }).condition_met);
  ASSERT_EQ(raw_input_.registrations.size(), 4u);
  for (size_t i = 2; i < 4; ++i) {
    EXPECT_EQ(raw_input_.registrations[i].flags,
              static_cast<DWORD>(RIDEV_REMOVE));
    EXPECT_EQ(raw_input_.registrations[i].target, nullptr);
  }
  EXPECT_EQ(raw_input_.registrations[2].usage, 5);
  EXPECT_EQ(raw_input_.registrations[3].usage, 4);
}

// The wrapper clears a next-frame callback when it returns, so the shell's
// one must not set the next: it sets one, before the first frame, and that
// one runs once.
TEST_F(FlutterWindowTest, SetsOneNextFrameCallbackAndNoneFromIt) {
  g_next_frame = NextFrameCallbacks();
  ImportPatch patch("flutter_windows.dll",
                    "FlutterDesktopEngineSetNextFrameCallback",
                    reinterpret_cast<void*>(&WatchSetNextFrameCallback));
  ASSERT_TRUE(patch.installed());
  g_next_frame_patch = &patch;
  MakeWindow();
  ASSERT_TRUE(created_);
  // A few frames more, in which a callback set by the first would run.
  const int frames = Counters().frames_drawn;
  ASSERT_TRUE(PumpMessagesUntil([&] {
                return Counters().frames_drawn >= frames + 3;
              }).condition_met);
  window_.reset();
  g_next_frame_patch = nullptr;
  EXPECT_EQ(g_next_frame.set, 1);
  EXPECT_EQ(g_next_frame.set_from_a_callback, 0);
  EXPECT_EQ(g_next_frame.run, 1);
}

TEST_F(FlutterWindowTest, FailedEngineLeavesAHiddenWindowWithoutHandler) {
  MakeWindow(L"no_such_data_folder");
  EXPECT_FALSE(created_);
  ASSERT_NE(top_, nullptr);
  EXPECT_EQ(view_, nullptr);
  EXPECT_FALSE(::IsWindowVisible(top_));
  EXPECT_TRUE(raw_input_.registrations.empty());

  // Still routed: raw input is released by the default procedure. No
  // message may reach the failed controller, which would hand the embedding
  // a null controller, nor its engine(), whose handle the embedding has
  // destroyed: the stand-in ends the process on either.
  EXPECT_EQ(::SendMessageW(top_, WM_INPUT, RIM_INPUT,
                           reinterpret_cast<LPARAM>(kPacket)),
            0);
  EXPECT_EQ(DefaultCallsFor(WM_INPUT), 1);
  EXPECT_TRUE(raw_input_.packets_fetched.empty());
  EXPECT_EQ(::SendMessageW(top_, WM_FONTCHANGE, 0, 0), 0);
  EXPECT_EQ(DefaultCallsFor(WM_FONTCHANGE), 1);
}

TEST_F(FlutterWindowTest, RawInputGoesToTheHandlerAndTheDefaultProcedure) {
  MakeWindow();
  ASSERT_TRUE(created_);
  // Whatever the default procedure answers, WM_INPUT returns 0.
  g_default_results[WM_INPUT] = 77;

  EXPECT_EQ(::SendMessageW(top_, WM_INPUT, RIM_INPUTSINK,
                           reinterpret_cast<LPARAM>(kPacket)),
            0);
  ASSERT_EQ(raw_input_.packets_fetched.size(), 1u);
  EXPECT_EQ(raw_input_.packets_fetched[0], kPacket);
  ASSERT_EQ(DefaultCallsFor(WM_INPUT), 1);
  const DefaultCall& call = g_default_calls.back();
  EXPECT_EQ(call.window, top_);
  EXPECT_EQ(call.wparam, static_cast<WPARAM>(RIM_INPUTSINK));
  EXPECT_EQ(call.lparam, reinterpret_cast<LPARAM>(kPacket));
}

TEST_F(FlutterWindowTest, OnlyARemovalNoticeForgetsTheDevice) {
  struct Case {
    WPARAM change;
    size_t discoveries_after_notice;
  };
  const Case cases[] = {
      {GIDC_ARRIVAL, 1},  // still known: the next packet needs no discovery
      {GIDC_REMOVAL, 2},  // forgotten: the next packet discovers it again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "wParam " << c.change);
    raw_input_ = RecordingRawInput();
    g_default_calls.clear();
    MakeWindow();
    ASSERT_TRUE(created_);

    ::SendMessageW(top_, WM_INPUT, RIM_INPUT,
                   reinterpret_cast<LPARAM>(kPacket));
    ASSERT_EQ(raw_input_.devices_discovered.size(), 1u);
    EXPECT_EQ(raw_input_.devices_discovered[0], kDevice);

    g_default_results[WM_INPUT_DEVICE_CHANGE] = 31;
    EXPECT_EQ(::SendMessageW(top_, WM_INPUT_DEVICE_CHANGE, c.change,
                             reinterpret_cast<LPARAM>(kDevice)),
              31)
        << "the base window's result";
    EXPECT_EQ(DefaultCallsFor(WM_INPUT_DEVICE_CHANGE), 1);

    ::SendMessageW(top_, WM_INPUT, RIM_INPUT,
                   reinterpret_cast<LPARAM>(kPacket));
    EXPECT_EQ(raw_input_.packets_fetched.size(), 2u);
    EXPECT_EQ(raw_input_.devices_discovered.size(), c.discoveries_after_notice);
    g_default_results.clear();
    window_.reset();
  }
}

TEST_F(FlutterWindowTest, FontChangeReloadsFontsAndGetsDefaultProcessing) {
  MakeWindow();
  ASSERT_TRUE(created_);
  const int reloads_before = Counters().system_font_reloads;
  g_default_results[WM_FONTCHANGE] = 19;

  EXPECT_EQ(::SendMessageW(top_, WM_FONTCHANGE, 0, 0), 19);
  EXPECT_EQ(Counters().system_font_reloads, reloads_before + 1);
  EXPECT_EQ(DefaultCallsFor(WM_FONTCHANGE), 1);
}

TEST_F(FlutterWindowTest, MessagesConsumedByTheEmbeddingGoNoFurther) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
  };
  const Case cases[] = {
      {"WM_INPUT", WM_INPUT, RIM_INPUT, reinterpret_cast<LPARAM>(kPacket)},
      {"WM_INPUT_DEVICE_CHANGE removal", WM_INPUT_DEVICE_CHANGE, GIDC_REMOVAL,
       reinterpret_cast<LPARAM>(kDevice)},
      {"WM_FONTCHANGE", WM_FONTCHANGE, 0, 0},
      {"WM_SIZE", WM_SIZE, SIZE_RESTORED, 0},
      {"WM_CLOSE", WM_CLOSE, 0, 0},
  };
  LRESULT hook_result = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    raw_input_ = RecordingRawInput();
    MakeWindow();
    ASSERT_TRUE(created_);
    // A known device, so that a removal would be visible as a rediscovery.
    ::SendMessageW(top_, WM_INPUT, RIM_INPUT,
                   reinterpret_cast<LPARAM>(kPacket));
    ASSERT_EQ(raw_input_.devices_discovered.size(), 1u);
    // Off its place, so that the base's WM_SIZE handling would show.
    ::MoveWindow(view_, 3, 4, 50, 60, TRUE);
    const int reloads_before = Counters().system_font_reloads;
    const size_t fetched_before = raw_input_.packets_fetched.size();
    g_default_calls.clear();

    ++hook_result;
    ASSERT_TRUE(
        FlutterDesktopStandinConsumeMessage(view_, c.message, hook_result));
    EXPECT_EQ(::SendMessageW(top_, c.message, c.wparam, c.lparam), hook_result);

    EXPECT_EQ(DefaultCallsFor(c.message), 0) << "reached the default procedure";
    EXPECT_EQ(raw_input_.packets_fetched.size(), fetched_before)
        << "reached the gamepad handler";
    EXPECT_EQ(Counters().system_font_reloads, reloads_before);
    EXPECT_TRUE(::IsWindow(top_)) << "WM_CLOSE reached the base";
    RECT view_rect{};
    ::GetWindowRect(view_, &view_rect);
    EXPECT_EQ(view_rect.right - view_rect.left, 50)
        << "WM_SIZE reached the base";
    // Had the removal reached the handler, this packet would rediscover.
    ::SendMessageW(top_, WM_INPUT, RIM_INPUT,
                   reinterpret_cast<LPARAM>(kPacket));
    if (c.message != WM_INPUT) {
      EXPECT_EQ(raw_input_.devices_discovered.size(), 1u);
    }
    window_.reset();
  }
}

// The wrapper's calls into the embedding that matter at teardown, in order:
// message handlers removed from the messenger, and the view controller
// (with its engine) destroyed. Forwarded, so that the embedding still does
// what was asked.
std::vector<std::string> g_teardown_calls;
ImportPatch* g_set_callback_patch = nullptr;
ImportPatch* g_destroy_controller_patch = nullptr;

void RecordSetCallback(FlutterDesktopMessengerRef messenger,
                       const char* channel,
                       FlutterDesktopMessageCallback callback,
                       void* user_data) {
  if (callback == nullptr) {
    g_teardown_calls.push_back(std::string("remove handler ") + channel);
  }
  g_set_callback_patch
      ->original<decltype(&FlutterDesktopMessengerSetCallback)>()(
          messenger, channel, callback, user_data);
}

void RecordViewControllerDestroy(FlutterDesktopViewControllerRef controller) {
  g_teardown_calls.push_back("destroy view controller");
  g_destroy_controller_patch
      ->original<decltype(&FlutterDesktopViewControllerDestroy)>()(controller);
}

// The gamepad handler's stream handler lives on the engine's messenger, and
// the handler removes it when it goes; so the handler must go first, while
// the engine and its messenger still exist. Both ways a window ends.
TEST_F(FlutterWindowTest, HandlerLeavesTheMessengerBeforeTheEngineGoes) {
  ImportPatch set_callback("flutter_windows.dll",
                           "FlutterDesktopMessengerSetCallback",
                           reinterpret_cast<void*>(&RecordSetCallback));
  ImportPatch destroy_controller(
      "flutter_windows.dll", "FlutterDesktopViewControllerDestroy",
      reinterpret_cast<void*>(&RecordViewControllerDestroy));
  g_set_callback_patch = &set_callback;
  g_destroy_controller_patch = &destroy_controller;
  ASSERT_TRUE(set_callback.installed());
  ASSERT_TRUE(destroy_controller.installed());

  const std::vector<std::string> expected = {
      "remove handler com.kestrovan.ostrel/manual_controls",
      "remove handler com.kestrovan.ostrel/manual_controls_devices",
      "destroy view controller"};
  for (const bool closed : {true, false}) {
    SCOPED_TRACE(closed ? "window closed" : "window object destroyed");
    MakeWindow();
    ASSERT_TRUE(created_);
    g_teardown_calls.clear();
    if (closed) {
      ASSERT_TRUE(::PostMessageW(top_, WM_CLOSE, 0, 0));
      ASSERT_TRUE(
          PumpMessagesUntil([&] { return !::IsWindow(top_); }).condition_met);
    }
    window_.reset();
    EXPECT_EQ(g_teardown_calls, expected);
  }
}

}  // namespace
