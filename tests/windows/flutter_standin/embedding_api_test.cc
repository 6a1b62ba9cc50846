// The stand-in embedding through its C interface and the wrapper classes, in
// this process: the project's files come from the data folder beside this
// test program.
#include <flutter/dart_project.h>
#include <flutter/flutter_engine.h>
#include <flutter/flutter_view_controller.h>
#include <flutter_standin.h>
#include <flutter_windows.h>
#include <fvp/fvp_plugin_c_api.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Runs this thread's messages until |done| holds; false after |timeout_ms|.
bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms = 20000) {
  // A 64-bit tick count, so the deadline does not wrap during a long run.
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  while (!done()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    // Sleeps until input arrives or the deadline passes, instead of spinning on done().
    MsgWaitForMultipleObjects(0, nullptr, FALSE,
                              static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    MSG message;
    // Drains everything queued before checking done() again, so one pass can handle several
    // frames' messages.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

FlutterDesktopStandinCounters Counters(flutter::FlutterViewController& c) {
  FlutterDesktopStandinCounters counters{};
  EXPECT_TRUE(
      FlutterDesktopStandinGetCounters(c.view()->GetNativeWindow(), &counters));
  return counters;
}

class EmbeddingTest : public testing::Test {
 protected:
  // Every test starts from a 320×200 controller whose engine and view both exist.
  void SetUp() override {
    controller_ = std::make_unique<flutter::FlutterViewController>(
        320, 200, flutter::DartProject(L"data"));
    ASSERT_NE(controller_->engine(), nullptr);
    ASSERT_NE(controller_->view(), nullptr);
  }

  // Resetting it destroys the controller, and with it the view window.
  std::unique_ptr<flutter::FlutterViewController> controller_;
};

TEST_F(EmbeddingTest, ViewIsAChildWindowOfTheRequestedSize) {
  HWND view = controller_->view()->GetNativeWindow();
  ASSERT_TRUE(IsWindow(view));
  // WS_CHILD tested through the long-pointer getter: the view is meant to be parented by a
  // top-level window.
  EXPECT_NE(GetWindowLongPtrW(view, GWL_STYLE) & WS_CHILD, 0);
  RECT client{};
  GetClientRect(view, &client);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 200);
  // Destroying the controller must take the view's window with it.
  controller_.reset();
  EXPECT_FALSE(IsWindow(view));
}

TEST_F(EmbeddingTest, NextFrameCallbackRunsOnceAfterAFrame) {
  int calls = 0;
  int frames_before_call = -1;
  flutter::FlutterViewController& controller = *controller_;
  // Records how many frames had been drawn when the callback ran.
  controller.engine()->SetNextFrameCallback([&] {
    ++calls;
    frames_before_call = Counters(controller).frames_drawn;
  });
  controller.ForceRedraw();
  // ForceRedraw only requests a frame; the callback waits until one has been drawn.
  EXPECT_EQ(calls, 0) << "ran before any frame was drawn";
  ASSERT_TRUE(
      PumpUntil([&] { return Counters(controller).frames_drawn >= 4; }));
  EXPECT_EQ(calls, 1);
  EXPECT_GE(frames_before_call, 1);
  EXPECT_EQ(Counters(controller).next_frame_callbacks_run, 1);

  // A new callback is taken, and run once, too.
  const int frames_now = Counters(controller).frames_drawn;
  controller.engine()->SetNextFrameCallback([&] { ++calls; });
  ASSERT_TRUE(PumpUntil(
      [&] { return Counters(controller).frames_drawn >= frames_now + 3; }));
  EXPECT_EQ(calls, 2);
}

TEST_F(EmbeddingTest, HookConsumesOnlyWhatItWasAskedTo) {
  // A plain top-level window, since the hook is given a top-level handle and a message.
  HWND top = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                             nullptr, nullptr, nullptr);
  // Nothing has been marked for consumption yet, so the hook passes the message on.
  EXPECT_EQ(controller_->HandleTopLevelWindowProc(top, WM_FONTCHANGE, 0, 0),
            std::nullopt);
  ASSERT_TRUE(FlutterDesktopStandinConsumeMessage(
      controller_->view()->GetNativeWindow(), WM_FONTCHANGE, 42));
  EXPECT_EQ(controller_->HandleTopLevelWindowProc(top, WM_FONTCHANGE, 0, 0),
            std::optional<LRESULT>(42));
  // Only the message that was marked is consumed; WM_INPUT still passes through, and the count
  // stays at 1.
  EXPECT_EQ(controller_->HandleTopLevelWindowProc(top, WM_INPUT, 0, 0),
            std::nullopt);
  EXPECT_EQ(Counters(*controller_).messages_consumed, 1);
  DestroyWindow(top);
}

TEST_F(EmbeddingTest, FontReloadsAreCounted) {
  controller_->engine()->ReloadSystemFonts();
  controller_->engine()->ReloadSystemFonts();
  // Each call is counted, with no folding of repeated reloads.
  EXPECT_EQ(Counters(*controller_).system_font_reloads, 2);
}

TEST_F(EmbeddingTest, OneRegistrarPerPluginNameReachesThePlugin) {
  flutter::PluginRegistry* registry = controller_->engine();
  FlutterDesktopPluginRegistrarRef fvp =
      registry->GetRegistrarForPlugin("FvpPluginCApi");
  ASSERT_NE(fvp, nullptr);
  // The same name gives the same registrar, while a different name gives another one.
  EXPECT_EQ(registry->GetRegistrarForPlugin("FvpPluginCApi"), fvp);
  EXPECT_NE(registry->GetRegistrarForPlugin("Other"), fvp);
  EXPECT_NE(FlutterDesktopPluginRegistrarGetMessenger(fvp), nullptr);

  FvpPluginCApiRegisterWithRegistrar(fvp);
  EXPECT_EQ(Counters(*controller_).plugin_registrations, 1);
  // A registrar that no engine handed out is not counted.
  int forged = 0;
  testing::internal::CaptureStderr();
  FvpPluginCApiRegisterWithRegistrar(
      reinterpret_cast<FlutterDesktopPluginRegistrarRef>(&forged));
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "got a registrar that no engine handed out"),
            std::string::npos);
  EXPECT_EQ(Counters(*controller_).plugin_registrations, 1);
  // The forged registrar also gets no messenger.
  EXPECT_EQ(FlutterDesktopPluginRegistrarGetMessenger(
                reinterpret_cast<FlutterDesktopPluginRegistrarRef>(&forged)),
            nullptr);
}

// As with the SDK, a failed controller keeps its engine(), whose handle the
// embedding has already destroyed, and has no view.
TEST(EmbeddingFailureTest, MissingProjectFilesLeaveADestroyedEngineAndNoView) {
  // Captures stderr so the failure message can be checked.
  testing::internal::CaptureStderr();
  flutter::FlutterViewController controller(
      320, 200, flutter::DartProject(L"no_such_folder"));
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(controller.engine(), nullptr);
  EXPECT_EQ(controller.view(), nullptr);
  EXPECT_NE(errors.find("Failed to create view controller.\n"),
            std::string::npos)
      << errors;
  // Calls on the controller itself are harmless.
  controller.ForceRedraw();
  // The controller's own hook returns nullopt without a view, even for a null window.
  EXPECT_EQ(controller.HandleTopLevelWindowProc(nullptr, WM_CLOSE, 0, 0),
            std::nullopt);
}

// A call through that engine would use freed memory with the real
// embedding; the stand-in ends the process instead, saying why.
TEST(EmbeddingFailureDeathTest, CallThroughTheEngineOfAFailedControllerEnds) {
  // Runs in the death test's child process, so the exit does not end the test program.
  const auto reload_fonts_after_failure = [] {
    flutter::FlutterViewController controller(
        320, 200, flutter::DartProject(L"no_such_folder"));
    controller.engine()->ReloadSystemFonts();
  };
  EXPECT_EXIT(reload_fonts_after_failure(),
              testing::ExitedWithCode(FLUTTER_DESKTOP_STANDIN_TOMBSTONE_EXIT),
              "FlutterDesktopEngineReloadSystemFonts was called with an "
              "engine that has already been destroyed");
}

TEST(EmbeddingFailureTest, EngineWithoutRunningEngineHandsOutNoRegistrar) {
  // Shut down before any lookup, so the engine is no longer running.
  flutter::FlutterEngine engine{flutter::DartProject(L"data")};
  engine.ShutDown();
  testing::internal::CaptureStderr();
  // The refusal returns nullptr and prints exactly this line.
  EXPECT_EQ(engine.GetRegistrarForPlugin("FvpPluginCApi"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot get plugin registrar on an engine that isn't running; "
            "call Run first.\n");
  // The messenger stays usable, and does nothing.
  engine.messenger()->Send("ch", nullptr, 0);
}

TEST(EmbeddingFailureTest, EngineRunsWithoutAViewOnlyWithItsFiles) {
  flutter::FlutterEngine good{flutter::DartProject(L"data")};
  // Runs without any view when the project's files are there.
  EXPECT_TRUE(good.Run());
  testing::internal::CaptureStderr();
  flutter::FlutterEngine bad{flutter::DartProject(L"no_such_folder")};
  // Run fails for a missing folder and says why on stderr.
  EXPECT_FALSE(bad.Run());
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "cannot run the Dart project"),
            std::string::npos);
}

TEST(EmbeddingFailureTest, BadArgumentsAreRefusedNotFollowed) {
  // The null second entry lets a count of 2 reach a null argument.
  const char* arguments[] = {"a", nullptr};
  FlutterDesktopEngineProperties properties{};
  properties.assets_path = L"data\\flutter_assets";
  properties.icu_data_path = L"data\\icudtl.dat";
  properties.aot_library_path = L"data\\app.so";
  const struct {
    const char* name;
    int argc;
    const char** argv;
  } kBadArguments[] = {
      {"count without array", 2, nullptr},
      {"null argument", 2, arguments},
      {"negative count", -1, arguments},
  };
  // Captured only to keep the refusals' messages out of the test output; the text is not checked.
  testing::internal::CaptureStderr();
  for (const auto& c : kBadArguments) {
    properties.dart_entrypoint_argc = c.argc;
    properties.dart_entrypoint_argv = c.argv;
    EXPECT_EQ(FlutterDesktopEngineCreate(&properties), nullptr) << c.name;
  }
  testing::internal::GetCapturedStderr();

  EXPECT_EQ(FlutterDesktopEngineCreate(nullptr), nullptr);
  EXPECT_EQ(FlutterDesktopViewControllerCreate(1, 1, nullptr), nullptr);
  EXPECT_FALSE(FlutterDesktopEngineDestroy(nullptr));
  EXPECT_FALSE(FlutterDesktopEngineRun(nullptr, nullptr));
  EXPECT_EQ(FlutterDesktopEngineGetMessenger(nullptr), nullptr);
  EXPECT_EQ(FlutterDesktopEngineGetPluginRegistrar(nullptr, "x"), nullptr);
  EXPECT_FALSE(FlutterDesktopMessengerSend(nullptr, "ch", nullptr, 0));
  EXPECT_EQ(FlutterDesktopViewGetHWND(nullptr), nullptr);
  FlutterDesktopStandinCounters counters{};
  EXPECT_FALSE(FlutterDesktopStandinGetCounters(GetDesktopWindow(), &counters));
  EXPECT_FALSE(FlutterDesktopStandinConsumeMessage(nullptr, WM_CLOSE, 0));
}

}  // namespace
