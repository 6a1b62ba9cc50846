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

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/import_patch.h"

namespace {

// Runs this thread's messages until |done| holds; false after |timeout_ms|.
bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms = 20000) {
  // GetTickCount64 does not wrap, so the deadline comparison stays valid over long runs.
  const ULONGLONG deadline = GetTickCount64() + timeout_ms;
  while (!done()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    // With no handles, this waits until any message enters the queue or the time left runs out.
    // The queue is then drained in full before |done| is checked again, so the check sees whatever
    // the dispatched messages changed. False is returned only once the deadline has passed.
    MsgWaitForMultipleObjects(0, nullptr, FALSE,
                              static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

// Reads the embedding's counters for the controller's view window. If they cannot be read, a test
// failure is recorded and zeroed counters are returned.
FlutterDesktopStandinCounters Counters(flutter::FlutterViewController& c) {
  FlutterDesktopStandinCounters counters{};
  EXPECT_TRUE(
      FlutterDesktopStandinGetCounters(c.view()->GetNativeWindow(), &counters));
  return counters;
}

// What the wrapper passed to the embedding, seen through this program's
// import table (the wrapper is linked into it) and handed on unless the test
// answers itself.
struct WrapperCalls {
  // The strings are copied, so the record stays valid after the engine call returns. An entry
  // point passed as a null pointer is recorded as nullopt.
  struct Properties {
    std::wstring assets_path, icu_data_path, aot_library_path;
    std::optional<std::string> entrypoint;
  };
  std::vector<Properties> created;
  std::vector<std::optional<std::string>> run_entry_points;
  std::vector<FlutterDesktopViewControllerRef> force_redraws;
  std::vector<FlutterDesktopViewControllerRef> window_procs;
  // Creation answered with null instead of handed on.
  bool fail_creation = false;
};
// The replacement functions are plain function pointers with no context, so they reach the test's
// record and patches through these pointers. They are set by SetUp and nulled by TearDown.
WrapperCalls* g_calls = nullptr;
std::vector<std::unique_ptr<ImportPatch>>* g_patches = nullptr;

// |index| is a position in SetUp's kPatches: 0 Create, 1 Run, 2 ForceRedraw, 3
// HandleTopLevelWindowProc. Each replacement passes its own position.
template <typename Function>
Function Original(size_t index) {
  return (*g_patches)[index]->original<Function>();
}

// Records every creation. When fail_creation is set, it answers null without calling the embedding
// at all.
FlutterDesktopEngineRef RecordCreate(
    const FlutterDesktopEngineProperties* properties) {
  g_calls->created.push_back(
      {properties->assets_path, properties->icu_data_path,
       properties->aot_library_path,
       properties->dart_entrypoint == nullptr
           ? std::nullopt
           : std::optional<std::string>(properties->dart_entrypoint)});
  if (g_calls->fail_creation) return nullptr;
  return Original<decltype(&FlutterDesktopEngineCreate)>(0)(properties);
}

// Records the entry point that the wrapper hands to Run, with a null pointer recorded as nullopt,
// then forwards the call.
bool RecordRun(FlutterDesktopEngineRef engine, const char* entry_point) {
  g_calls->run_entry_points.push_back(
      entry_point == nullptr ? std::nullopt
                             : std::optional<std::string>(entry_point));
  return Original<decltype(&FlutterDesktopEngineRun)>(1)(engine, entry_point);
}

// A null controller is recorded only: the embedding ends the process on it.
void RecordForceRedraw(FlutterDesktopViewControllerRef controller) {
  g_calls->force_redraws.push_back(controller);
  if (controller != nullptr) {
    Original<decltype(&FlutterDesktopViewControllerForceRedraw)>(2)(controller);
  }
}

// A null controller is recorded and answered with false without being forwarded. The wrapper turns
// that false into nullopt.
bool RecordWindowProc(FlutterDesktopViewControllerRef controller, HWND hwnd,
                      UINT message, WPARAM wparam, LPARAM lparam,
                      LRESULT* result) {
  g_calls->window_procs.push_back(controller);
  return controller != nullptr &&
         Original<
             decltype(&FlutterDesktopViewControllerHandleTopLevelWindowProc)>(
             3)(controller, hwnd, message, wparam, lparam, result);
}

class WrapperCallsTest : public testing::Test {
 protected:
  // Routes this program's imports of the four embedding functions from flutter_windows.dll to the
  // recorders. If any patch cannot be installed, the ASSERT stops the test before the globals are
  // set.
  void SetUp() override {
    const struct {
      const char* name;
      void* replacement;
    } kPatches[] = {
        {"FlutterDesktopEngineCreate", reinterpret_cast<void*>(&RecordCreate)},
        {"FlutterDesktopEngineRun", reinterpret_cast<void*>(&RecordRun)},
        {"FlutterDesktopViewControllerForceRedraw",
         reinterpret_cast<void*>(&RecordForceRedraw)},
        {"FlutterDesktopViewControllerHandleTopLevelWindowProc",
         reinterpret_cast<void*>(&RecordWindowProc)},
    };
    for (const auto& patch : kPatches) {
      patches_.push_back(std::make_unique<ImportPatch>(
          "flutter_windows.dll", patch.name, patch.replacement));
      ASSERT_TRUE(patches_.back()->installed()) << patch.name;
    }
    g_calls = &calls_;
    g_patches = &patches_;
  }

  void TearDown() override {
    patches_.clear();
    g_calls = nullptr;
    g_patches = nullptr;
  }

  WrapperCalls calls_;

 private:
  std::vector<std::unique_ptr<ImportPatch>> patches_;
};

// The entry point goes to the embedding with the project; Run() asks for
// none, and only once, also after a run that failed.
TEST_F(WrapperCallsTest, RunPassesNoEntryPointAndRunsOnlyOnce) {
  // first_line is text expected in the first Run's stderr, and an empty string means nothing at
  // all may be written. second_line is the exact stderr of the second Run. runs is how many Run
  // calls reach the embedding.
  const struct {
    const char* name;
    const wchar_t* folder;
    bool fail_creation;
    bool first_result;
    const char* first_line;
    const char* second_line;
    size_t runs;
  } kCases[] = {
      {"runs", L"data", false, true, "", "Cannot run an engine more than once.",
       1},
      {"run fails", L"no_such_folder", false, false, "Failed to start engine.",
       "Cannot run an engine more than once.", 1},
      {"creation fails", L"data", true, false,
       "Cannot run an engine that failed creation.",
       "Cannot run an engine that failed creation.", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The record is reset for each case, so the checks below count only this case's calls.
    calls_ = WrapperCalls{};
    calls_.fail_creation = c.fail_creation;
    flutter::DartProject project(c.folder);
    project.set_dart_entrypoint("secondMain");
    flutter::FlutterEngine engine(project);
    // Each FlutterEngine creates its engine exactly once. The project's entry point travels in the
    // creation properties, not in the Run call.
    ASSERT_EQ(calls_.created.size(), 1u);
    EXPECT_EQ(calls_.created[0].entrypoint, "secondMain");

    testing::internal::CaptureStderr();
    EXPECT_EQ(engine.Run(), c.first_result);
    const std::string first = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(engine.Run());
    const std::string second = testing::internal::GetCapturedStderr();

    if (*c.first_line == '\0') {
      EXPECT_EQ(first, "");
    } else {
      EXPECT_NE(first.find(std::string(c.first_line) + "\n"), std::string::npos)
          << first;
    }
    EXPECT_EQ(second, std::string(c.second_line) + "\n");
    // Every Run that reaches the embedding carries a null entry point. A run that failed is not
    // tried again, and a failed creation never reaches Run at all.
    EXPECT_EQ(calls_.run_entry_points,
              std::vector<std::optional<std::string>>(c.runs, std::nullopt));
  }
}

// The folder, or its three files one by one; an empty entry point leaves
// the one set before.
TEST_F(WrapperCallsTest, ProjectFilesAndEntryPointReachTheEmbedding) {
  // The folder form must produce the same three paths that the by-files form names one by one.
  flutter::DartProject by_folder(L"data");
  flutter::DartProject by_files(L"data\\flutter_assets", L"data\\icudtl.dat",
                                L"data\\app.so");
  for (flutter::DartProject* project : {&by_folder, &by_files}) {
    project->set_dart_entrypoint("secondMain");
    // An empty entry point leaves "secondMain" in place, and that is what reaches creation for
    // both projects.
    project->set_dart_entrypoint("");
    EXPECT_EQ(project->dart_entrypoint(), "secondMain");
    flutter::FlutterEngine engine(*project);
    EXPECT_TRUE(engine.Run());
  }
  ASSERT_EQ(calls_.created.size(), 2u);
  for (const WrapperCalls::Properties& created : calls_.created) {
    EXPECT_EQ(created.assets_path, L"data\\flutter_assets");
    EXPECT_EQ(created.icu_data_path, L"data\\icudtl.dat");
    EXPECT_EQ(created.aot_library_path, L"data\\app.so");
    EXPECT_EQ(created.entrypoint, "secondMain");
  }
}

// A failed controller hands the embedding a null controller, which the
// stand-in refuses loudly (see the death test below).
TEST_F(WrapperCallsTest, FailedControllerPassesANullControllerOn) {
  // The failed controller's error text is captured only to keep it out of the output.
  testing::internal::CaptureStderr();
  flutter::FlutterViewController controller(
      320, 200, flutter::DartProject(L"no_such_folder"));
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(controller.view(), nullptr);
  // Even without a view, the wrapper calls the embedding with the null controller.
  // RecordForceRedraw records the call but does not forward it.
  controller.ForceRedraw();
  EXPECT_EQ(controller.HandleTopLevelWindowProc(nullptr, WM_CLOSE, 0, 0),
            std::nullopt);
  EXPECT_EQ(calls_.force_redraws,
            std::vector<FlutterDesktopViewControllerRef>{nullptr});
  EXPECT_EQ(calls_.window_procs,
            std::vector<FlutterDesktopViewControllerRef>{nullptr});
}

// Each call with a null controller must end its death-test child process with the tombstone exit
// code and a stderr that names the function.
TEST(EmbeddingFailureDeathTest, NullViewControllerEndsTheProcess) {
  const struct {
    const char* function;
    void (*call)();
  } kCases[] = {
      {"FlutterDesktopViewControllerForceRedraw",
       [] { FlutterDesktopViewControllerForceRedraw(nullptr); }},
      {"FlutterDesktopViewControllerHandleTopLevelWindowProc",
       [] {
         LRESULT result = 0;
         FlutterDesktopViewControllerHandleTopLevelWindowProc(
             nullptr, nullptr, WM_CLOSE, 0, 0, &result);
       }},
  };
  for (const auto& c : kCases) {
    EXPECT_EXIT(c.call(),
                testing::ExitedWithCode(FLUTTER_DESKTOP_STANDIN_TOMBSTONE_EXIT),
                std::string(c.function) +
                    " was called with a null view "
                    "controller")
        << c.function;
  }
}

class EmbeddingTest : public testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a fresh 320 by 200 controller on the data folder. If the engine or the view
    // is missing, the ASSERT skips the test body.
    controller_ = std::make_unique<flutter::FlutterViewController>(
        320, 200, flutter::DartProject(L"data"));
    ASSERT_NE(controller_->engine(), nullptr);
    ASSERT_NE(controller_->view(), nullptr);
  }

  std::unique_ptr<flutter::FlutterViewController> controller_;
};

// The view is a child window whose client area is exactly the size requested. Destroying the
// controller destroys the window.
TEST_F(EmbeddingTest, ViewIsAChildWindowOfTheRequestedSize) {
  HWND view = controller_->view()->GetNativeWindow();
  ASSERT_TRUE(IsWindow(view));
  EXPECT_NE(GetWindowLongPtrW(view, GWL_STYLE) & WS_CHILD, 0);
  RECT client{};
  GetClientRect(view, &client);
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 200);
  controller_.reset();
  EXPECT_FALSE(IsWindow(view));
}

// ForceRedraw alone does not run the callback. After four drawn frames it has run exactly once,
// and at least one frame was drawn before it ran. A second callback is then taken, and three more
// frames run it once.
TEST_F(EmbeddingTest, NextFrameCallbackRunsOnceAfterAFrame) {
  int calls = 0;
  int frames_before_call = -1;
  flutter::FlutterViewController& controller = *controller_;
  controller.engine()->SetNextFrameCallback([&] {
    ++calls;
    frames_before_call = Counters(controller).frames_drawn;
  });
  controller.ForceRedraw();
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

// As the SDK's wrapper: the callback is cleared when it returns, so one that
// it sets is cleared at once, while the embedding keeps the registration that
// came with it. The next frame then calls back for nothing, which throws
// std::bad_function_call in the SDK's wrapper and ends the process here.
TEST(EmbeddingDeathTest, NextFrameCallbackSetByTheCallbackIsClearedAtOnce) {
  // The outer callback sets an inner one. The wrapper clears its callback after the outer one
  // returns, so the inner one is lost while the embedding still holds a registration. The next
  // frame then finds nothing to call and ends the process with the tombstone message. If the inner
  // callback ever ran, the process would exit with 3 and the death test would not match.
  const auto set_one_from_the_callback = [] {
    flutter::FlutterViewController controller(320, 200,
                                              flutter::DartProject(L"data"));
    // Without a view the lambda returns normally, and the death test fails because the process
    // never exits.
    if (controller.view() == nullptr) return;
    controller.engine()->SetNextFrameCallback([&controller] {
      controller.engine()->SetNextFrameCallback([] {
        std::fputs("the callback that the callback set ran\n", stderr);
        std::_Exit(3);
      });
    });
    controller.ForceRedraw();
    // Frames keep coming; one of them ends the process.
    PumpUntil([] { return false; });
  };
  EXPECT_EXIT(set_one_from_the_callback(),
              testing::ExitedWithCode(FLUTTER_DESKTOP_STANDIN_TOMBSTONE_EXIT),
              "the next frame came with no next-frame callback to call");
}

// The popup window serves only as the top-level window argument. The view consumes nothing by
// default. After ConsumeMessage on the view's window, only WM_FONTCHANGE is answered, with 42, and
// exactly one consumption is counted.
TEST_F(EmbeddingTest, HookConsumesOnlyWhatItWasAskedTo) {
  HWND top = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                             nullptr, nullptr, nullptr);
  EXPECT_EQ(controller_->HandleTopLevelWindowProc(top, WM_FONTCHANGE, 0, 0),
            std::nullopt);
  ASSERT_TRUE(FlutterDesktopStandinConsumeMessage(
      controller_->view()->GetNativeWindow(), WM_FONTCHANGE, 42));
  EXPECT_EQ(controller_->HandleTopLevelWindowProc(top, WM_FONTCHANGE, 0, 0),
            std::optional<LRESULT>(42));
  EXPECT_EQ(controller_->HandleTopLevelWindowProc(top, WM_INPUT, 0, 0),
            std::nullopt);
  EXPECT_EQ(Counters(*controller_).messages_consumed, 1);
  DestroyWindow(top);
}

// Each reload is counted, so two calls give 2.
TEST_F(EmbeddingTest, FontReloadsAreCounted) {
  controller_->engine()->ReloadSystemFonts();
  controller_->engine()->ReloadSystemFonts();
  EXPECT_EQ(Counters(*controller_).system_font_reloads, 2);
}

// Asking twice for the same plugin name returns the same registrar, while another name gets a
// different one. The plugin's registration is counted once. A pointer to a local int is refused
// with a message, is not counted, and has no messenger.
TEST_F(EmbeddingTest, OneRegistrarPerPluginNameReachesThePlugin) {
  flutter::PluginRegistry* registry = controller_->engine();
  FlutterDesktopPluginRegistrarRef fvp =
      registry->GetRegistrarForPlugin("FvpPluginCApi");
  ASSERT_NE(fvp, nullptr);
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
  EXPECT_EQ(FlutterDesktopPluginRegistrarGetMessenger(
                reinterpret_cast<FlutterDesktopPluginRegistrarRef>(&forged)),
            nullptr);
}

// As with the SDK, a failed controller keeps its engine(), whose handle the
// embedding has already destroyed, and has no view.
TEST(EmbeddingFailureTest, MissingProjectFilesLeaveADestroyedEngineAndNoView) {
  // The controller keeps a non-null engine but has no view, and it reports the failure on stderr.
  testing::internal::CaptureStderr();
  flutter::FlutterViewController controller(
      320, 200, flutter::DartProject(L"no_such_folder"));
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(controller.engine(), nullptr);
  EXPECT_EQ(controller.view(), nullptr);
  EXPECT_NE(errors.find("Failed to create view controller.\n"),
            std::string::npos)
      << errors;
}

// A call through that engine would use freed memory with the real
// embedding; the stand-in ends the process instead, saying why.
TEST(EmbeddingFailureDeathTest, CallThroughTheEngineOfAFailedControllerEnds) {
  const auto reload_fonts_after_failure = [] {
    flutter::FlutterViewController controller(
        320, 200, flutter::DartProject(L"no_such_folder"));
    // The engine handle was destroyed along with the failed controller, so this call must end the
    // death-test child with the tombstone message.
    controller.engine()->ReloadSystemFonts();
  };
  EXPECT_EXIT(reload_fonts_after_failure(),
              testing::ExitedWithCode(FLUTTER_DESKTOP_STANDIN_TOMBSTONE_EXIT),
              "FlutterDesktopEngineReloadSystemFonts was called with an "
              "engine that has already been destroyed");
}

TEST(EmbeddingFailureTest, EngineWithoutRunningEngineHandsOutNoRegistrar) {
  flutter::FlutterEngine engine{flutter::DartProject(L"data")};
  // Shutting the engine down before Run means the wrapper refuses to hand out a registrar,
  // printing exactly this line.
  engine.ShutDown();
  testing::internal::CaptureStderr();
  EXPECT_EQ(engine.GetRegistrarForPlugin("FvpPluginCApi"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot get plugin registrar on an engine that isn't running; "
            "call Run first.\n");
}

// After ShutDown the wrapper still calls the embedding with the messenger of
// the ended engine, which nothing holds any more: a use of freed memory with
// the real embedding, the end of the process with the stand-in.
TEST(EmbeddingFailureDeathTest, MessengerOfAShutDownEngineEndsTheProcess) {
  const auto send_after_shut_down = [] {
    flutter::FlutterEngine engine{flutter::DartProject(L"data")};
    engine.ShutDown();
    // The Send goes through the messenger of the shut-down engine, which must end the process with
    // the tombstone message.
    engine.messenger()->Send("ch", nullptr, 0);
  };
  EXPECT_EXIT(send_after_shut_down(),
              testing::ExitedWithCode(FLUTTER_DESKTOP_STANDIN_TOMBSTONE_EXIT),
              "FlutterDesktopMessengerSend was called with the messenger of "
              "an engine that has already been destroyed");
}

// An engine without a view runs only when its project files exist. A missing folder makes Run fail
// with a message.
TEST(EmbeddingFailureTest, EngineRunsWithoutAViewOnlyWithItsFiles) {
  flutter::FlutterEngine good{flutter::DartProject(L"data")};
  EXPECT_TRUE(good.Run());
  testing::internal::CaptureStderr();
  flutter::FlutterEngine bad{flutter::DartProject(L"no_such_folder")};
  EXPECT_FALSE(bad.Run());
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "cannot run the Dart project"),
            std::string::npos);
}

// The argument checks refuse a count of 2 with no array, an array whose second entry is null, and
// a negative count, returning null each time. The calls below show that null handles give null or
// false, and that a window which is not a view has no counters.
TEST(EmbeddingFailureTest, BadArgumentsAreRefusedNotFollowed) {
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
