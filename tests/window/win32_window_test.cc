// The top-level window under Wine: placement, visibility, class
// registration, the messages it handles itself, and the theme attribute.
#include "shell/win32_window.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/import_patch.h"
#include "tests/support/message_pump.h"

namespace {

// The window class name that Win32Window registers in this module; the tests look up its
// registration by this name and also create a window of the class directly, with no object behind
// it.
constexpr wchar_t kClassName[] = L"FLUTTER_RUNNER_WIN32_WINDOW";

// Records what reaches the overridable operations.
class RecordingWindow : public Win32Window {
 public:
  // The create_result value decides what OnCreate returns. Passing false lets a test make Create
  // fail after the native window already exists.
  explicit RecordingWindow(bool create_result = true)
      : create_result_(create_result) {}

  // Every message that reached HandleMessage, in the order it arrived, recorded before it goes to
  // the base class. Tests count entries in it, and read its size at the moment
  // EnableNonClientDpiScaling is called.
  std::vector<UINT> messages;
  // The window handle that each OnDestroy saw.
  std::vector<HWND> handles_at_destroy;
  // The number of OnCreate calls: 1 after a successful Create, and 0 when Create stops before any
  // window exists.
  int creates = 0;

 protected:
  // Records the message and then defers to the base handler, so the window behaves exactly as a
  // plain Win32Window would.
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam,
                        LPARAM lparam) noexcept override {
    messages.push_back(message);
    return Win32Window::HandleMessage(window, message, wparam, lparam);
  }
  bool OnCreate() override {
    ++creates;
    return create_result_;
  }
  // Stores the handle as OnDestroy sees it. The tests expect nullptr here both for the destroy
  // that opens Create and for the one run on WM_DESTROY.
  void OnDestroy() override { handles_at_destroy.push_back(WindowHandle()); }

 private:
  const bool create_result_;
};

// GetClassInfoExW needs cbSize set, and it returns nonzero only while the class is registered for
// this module. TearDown relies on this.
bool ClassRegistered() {
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  return ::GetClassInfoExW(::GetModuleHandleW(nullptr), kClassName, &info) != 0;
}

// Returns the outer rectangle in screen coordinates. If GetWindowRect fails, for example on a
// destroyed handle, the rectangle stays all zeros.
RECT WindowRect(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return rect;
}

// Position of a child in its parent's client coordinates.
RECT ChildRect(HWND child) {
  // A RECT is laid out as two POINTs, top-left and bottom-right, so a count of 2 maps both corners
  // from screen coordinates into the parent's client coordinates.
  RECT rect = WindowRect(child);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(child),
                    reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The client rectangle always starts at (0, 0), so right and bottom are the client width and
// height.
RECT ClientRect(HWND window) {
  RECT rect{};
  ::GetClientRect(window, &rect);
  return rect;
}

// Compares all four edges. Gtest needs this operator for SameRect, because RECT has no == of its
// own.
bool operator==(const RECT& a, const RECT& b) {
  return ::EqualRect(&a, &b) != 0;
}

::testing::AssertionResult SameRect(const RECT& actual, const RECT& expected) {
  // Returning an AssertionResult makes a failed EXPECT_TRUE print both rectangles instead of just
  // "false".
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "rect (" << actual.left << ", " << actual.top << ", "
         << actual.right << ", " << actual.bottom << "), expected ("
         << expected.left << ", " << expected.top << ", " << expected.right
         << ", " << expected.bottom << ")";
}

// Converts the edges to a position and a size: {5, 6, 25, 36} becomes a 20×30 child placed at (5,
// 6).
HWND MakeChild(HWND parent, const RECT& rect) {
  return ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, rect.left,
                           rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent, nullptr, nullptr,
                           nullptr);
}

// Every test must leave no window object behind: the class registration
// tests depend on starting from an unregistered class.
class Win32WindowTest : public ::testing::Test {
 protected:
  // A failure here points at the test that left a Win32Window object alive, not at the later test
  // that would trip over the leftover registration.
  void TearDown() override { EXPECT_FALSE(ClassRegistered()); }
};

// Uses the system's own monitor query, with the same flag Create uses, to find the rectangle the
// window must cover, whatever size is passed in.
TEST_F(Win32WindowTest, CoversTheNearestMonitorWithAPlainHiddenPopup) {
  struct Case {
    POINT origin;
    SIZE size;
  };
  // The size is never used; far-away origins still pick a monitor.
  const Case cases[] = {
      {{10, 10}, {1280, 720}},
      {{-5000, -5000}, {1280, 720}},
      {{100000, 100000}, {1, 1}},
      {{0, 99999}, {0, 0}},
  };
  // Each case creates and destroys its own window object, so the class is unregistered again
  // before the next origin is tried.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "origin " << c.origin.x << ", " << c.origin.y);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    // The expected rectangle comes from the system before the window exists, so the test never
    // depends on the window to describe itself.
    ASSERT_TRUE(::GetMonitorInfoW(
        ::MonitorFromPoint(c.origin, MONITOR_DEFAULTTONEAREST), &monitor));

    RecordingWindow window;
    ASSERT_TRUE(window.Create(L"Ostrel", {c.origin.x, c.origin.y},
                              {c.size.cx, c.size.cy}));
    const HWND handle = window.WindowHandle();
    ASSERT_NE(handle, nullptr);

    // The window must match the monitor's full rectangle, not its work area and not the requested
    // size.
    EXPECT_TRUE(SameRect(WindowRect(handle), monitor.rcMonitor));
    // The system adds WS_CLIPSIBLINGS to every top-level window.
    EXPECT_EQ(::GetWindowLongW(handle, GWL_STYLE) & ~WS_CLIPSIBLINGS,
              static_cast<LONG>(WS_POPUP));
    // No extended style means the window is neither topmost nor a tool window.
    EXPECT_EQ(::GetWindowLongW(handle, GWL_EXSTYLE), 0);
    // A 16-character buffer holds "Ostrel" with its terminator; GetWindowTextW truncates anything
    // longer.
    wchar_t title[16] = {};
    ::GetWindowTextW(handle, title, 16);
    EXPECT_STREQ(title, L"Ostrel");

    // Create alone must leave the window hidden, inactive and out of the foreground; only Show
    // reveals it.
    EXPECT_FALSE(::IsWindowVisible(handle));
    EXPECT_NE(::GetActiveWindow(), handle);
    EXPECT_NE(::GetForegroundWindow(), handle);
    EXPECT_EQ(window.creates, 1);

    // Show reports success, and the window becomes visible.
    EXPECT_TRUE(window.Show());
    EXPECT_TRUE(::IsWindowVisible(handle));
  }
}

// A made-up desktop of two monitors, answered in place of the system's: Wine
// has one monitor and no taskbar, so only these can tell the monitor's
// rectangle from its work area, or the nearest monitor from the primary.
struct FakeMonitor {
  // These handles are never dereferenced; they only let the fakes below tell which monitor was
  // chosen.
  HMONITOR handle;
  RECT monitor;
  RECT work;  // less a taskbar
};
// The work area is 40 pixels shorter than the monitor (1080 versus 1040), so a window sized to the
// work area would fail the comparison.
const FakeMonitor kPrimaryMonitor = {
    reinterpret_cast<HMONITOR>(0x4D01), {0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
// The left monitor lies entirely at negative x and extends above the primary monitor, down to y =
// 724. Its work area starts 40 pixels lower than its top edge.
const FakeMonitor kLeftMonitor = {reinterpret_cast<HMONITOR>(0x4D02),
                                  {-1280, -300, 0, 724},
                                  {-1280, -260, 0, 724}};

// One record per MonitorFromPoint call, so the test can check both the point passed and the
// fallback flag.
struct MonitorQuery {
  POINT point;
  DWORD flags;
};
// The fakes are plain functions reached through patched imports, so their state lives in globals,
// and each case clears it before use.
std::vector<MonitorQuery> g_monitor_queries;
std::vector<HMONITOR> g_monitor_info_queries;
bool g_monitor_info_fails = false;

// Distance from a point to a rectangle, counting right and bottom as exclusive edges, and 0 when
// the point is inside. For (-5000, 300): the left monitor gives dx = -1280 + 5000 = 3720 and dy =
// 0, so 3720; the primary gives dx = 5000, so 5000. The left monitor is therefore nearer.
LONG DistanceTo(const RECT& rect, POINT point) {
  const LONG dx = std::max({rect.left - point.x, 0L, point.x - rect.right + 1});
  const LONG dy = std::max({rect.top - point.y, 0L, point.y - rect.bottom + 1});
  return std::max(dx, dy);
}

// A point inside a monitor picks that monitor. Otherwise the flag decides: nearest (ties go to the
// primary), the primary itself, or nullptr for any other flag, as with MONITOR_DEFAULTTONULL.
HMONITOR WINAPI FakeMonitorFromPoint(POINT point, DWORD flags) {
  g_monitor_queries.push_back({point, flags});
  const LONG to_primary = DistanceTo(kPrimaryMonitor.monitor, point);
  const LONG to_left = DistanceTo(kLeftMonitor.monitor, point);
  if (to_primary == 0) return kPrimaryMonitor.handle;
  if (to_left == 0) return kLeftMonitor.handle;
  switch (flags) {
    case MONITOR_DEFAULTTONEAREST:
      return to_left < to_primary ? kLeftMonitor.handle
                                  : kPrimaryMonitor.handle;
    case MONITOR_DEFAULTTOPRIMARY:
      return kPrimaryMonitor.handle;
    default:
      return nullptr;
  }
}

// Fails when switched off, when cbSize is too small, or when the handle is unknown. Otherwise it
// fills in both rectangles and marks only the primary monitor with MONITORINFOF_PRIMARY.
BOOL WINAPI FakeGetMonitorInfoW(HMONITOR handle, MONITORINFO* info) {
  g_monitor_info_queries.push_back(handle);
  if (g_monitor_info_fails || info->cbSize < sizeof(MONITORINFO)) return FALSE;
  for (const FakeMonitor* monitor : {&kPrimaryMonitor, &kLeftMonitor}) {
    if (monitor->handle != handle) continue;
    info->rcMonitor = monitor->monitor;
    info->rcWork = monitor->work;
    info->dwFlags = monitor == &kPrimaryMonitor ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
  }
  return FALSE;
}

// Patching both user32 imports makes Create see the two-monitor desktop instead of Wine's single
// monitor.
TEST_F(Win32WindowTest, CoversTheWholeRectOfTheMonitorNearestTheOrigin) {
  ImportPatch from_point("user32.dll", "MonitorFromPoint",
                         reinterpret_cast<void*>(&FakeMonitorFromPoint));
  ImportPatch info("user32.dll", "GetMonitorInfoW",
                   reinterpret_cast<void*>(&FakeGetMonitorInfoW));
  ASSERT_TRUE(from_point.installed());
  ASSERT_TRUE(info.installed());

  struct Case {
    const char* name;
    POINT origin;
    bool info_fails;
    const FakeMonitor* covered;  // null: Create fails
  };
  // (-100, -100) lies inside the left monitor, so it is an exact hit. (-5000, 300) lies outside
  // both monitors and resolves to the left one, as traced at DistanceTo.
  const Case cases[] = {
      {"(10, 10) on the primary", {10, 10}, false, &kPrimaryMonitor},
      {"on the left monitor, negative coordinates",
       {-100, -100},
       false,
       &kLeftMonitor},
      {"on no monitor, nearest the left one",
       {-5000, 300},
       false,
       &kLeftMonitor},
      {"no monitor information", {10, 10}, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The globals are reset and the failure switch set before each Create, because the queries
    // happen inside it.
    g_monitor_queries.clear();
    g_monitor_info_queries.clear();
    g_monitor_info_fails = c.info_fails;

    RecordingWindow window;
    const bool created =
        window.Create(L"Ostrel", {c.origin.x, c.origin.y}, {1280, 720});

    // Create makes exactly one monitor query: at the requested origin, with
    // MONITOR_DEFAULTTONEAREST.
    ASSERT_EQ(g_monitor_queries.size(), 1u);
    EXPECT_EQ(g_monitor_queries[0].point.x, c.origin.x);
    EXPECT_EQ(g_monitor_queries[0].point.y, c.origin.y);
    EXPECT_EQ(g_monitor_queries[0].flags,
              static_cast<DWORD>(MONITOR_DEFAULTTONEAREST));
    // GetMonitorInfoW is asked once even in the failing case, so the lookup happens before Create
    // gives up.
    ASSERT_EQ(g_monitor_info_queries.size(), 1u);
    // A failed lookup stops Create before any window exists: there is no handle and OnCreate never
    // runs.
    if (c.covered == nullptr) {
      EXPECT_FALSE(created);
      EXPECT_EQ(window.WindowHandle(), nullptr);
      EXPECT_EQ(window.creates, 0);
      continue;
    }
    // The monitor information must be requested for exactly the monitor that MonitorFromPoint
    // returned.
    EXPECT_EQ(g_monitor_info_queries[0], c.covered->handle);
    ASSERT_TRUE(created);
    // For the left monitor this is {-1280, -300, 0, 724}, which shows that negative coordinates
    // are passed through unchanged.
    EXPECT_TRUE(
        SameRect(WindowRect(window.WindowHandle()), c.covered->monitor));
  }
  // Clears the switch so later users of the fake start with monitor information available.
  g_monitor_info_fails = false;
}

// The recorder that stands in for user32's EnableNonClientDpiScaling, and
// the window being created, whose handler shows how far creation had got.
struct DpiScalingCall {
  // The handle that the recorded call received.
  HWND window;
  // The size of the creating object's message list at the time of the call; 0 means no message had
  // reached the object's handler yet.
  size_t messages_handled;
};
std::vector<DpiScalingCall> g_dpi_scaling_calls;
std::vector<HMODULE> g_dpi_scaling_lookups;
// Must point at the window under creation while Create runs, because the recorder reads its
// message list.
const RecordingWindow* g_window_being_created = nullptr;
bool g_dpi_scaling_present = true;
// Lets the replacement call through to the real GetProcAddress for every other lookup.
ImportPatch* g_get_proc_address_patch = nullptr;

// Always reports success, so the window's creation goes on as it would with the real function.
BOOL WINAPI RecordEnableNonClientDpiScaling(HWND window) {
  g_dpi_scaling_calls.push_back(
      {window, g_window_being_created->messages.size()});
  return TRUE;
}

// Answers only lookups of EnableNonClientDpiScaling by name: it records the module searched and
// returns the recorder, or nullptr to act as a system without the function.
FARPROC WINAPI AnswerGetProcAddress(HMODULE module, LPCSTR name) {
  // Names below 0x10000 are ordinals.
  if (reinterpret_cast<std::uintptr_t>(name) > 0xFFFF &&
      std::strcmp(name, "EnableNonClientDpiScaling") == 0) {
    g_dpi_scaling_lookups.push_back(module);
    if (!g_dpi_scaling_present) return nullptr;
    // Through a void function: FARPROC's type says nothing of the real one.
    return reinterpret_cast<FARPROC>(
        reinterpret_cast<void (*)()>(&RecordEnableNonClientDpiScaling));
  }
  // Any other name or ordinal goes to the real GetProcAddress, so the rest of the process resolves
  // its functions normally.
  return g_get_proc_address_patch->original<decltype(&::GetProcAddress)>()(
      module, name);
}

// Looked up in user32 at run time and called at WM_NCCREATE, before any
// message reaches the object's handler; a system without it still gets its
// window.
TEST_F(Win32WindowTest, EnablesNonClientDpiScalingAtNcCreateWhenPresent) {
  ImportPatch lookup("kernel32.dll", "GetProcAddress",
                     reinterpret_cast<void*>(&AnswerGetProcAddress));
  // Set before any lookup can reach the replacement.
  g_get_proc_address_patch = &lookup;
  ASSERT_TRUE(lookup.installed());
  const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");

  // Both the present and the missing case must still yield a window.
  for (const bool present : {true, false}) {
    SCOPED_TRACE(present ? "present" : "missing");
    g_dpi_scaling_present = present;
    g_dpi_scaling_calls.clear();
    g_dpi_scaling_lookups.clear();

    RecordingWindow window;
    // Set only for the duration of Create, the only time the recorder may run.
    g_window_being_created = &window;
    ASSERT_TRUE(window.Create(L"Ostrel", {10, 10}, {100, 100}));
    g_window_being_created = nullptr;

    // Looked up exactly once per Create, and in user32's module.
    ASSERT_EQ(g_dpi_scaling_lookups.size(), 1u);
    EXPECT_EQ(g_dpi_scaling_lookups[0], user32);
    if (!present) {
      EXPECT_TRUE(g_dpi_scaling_calls.empty());
      continue;
    }
    ASSERT_EQ(g_dpi_scaling_calls.size(), 1u);
    EXPECT_EQ(g_dpi_scaling_calls[0].window, window.WindowHandle());
    // Zero messages handled means the call happened before the object's handler saw anything,
    // which is at WM_NCCREATE.
    EXPECT_EQ(g_dpi_scaling_calls[0].messages_handled, 0u);
  }
  g_dpi_scaling_present = true;
}

TEST_F(Win32WindowTest, WindowClassLivesAsLongAsAnyWindowObject) {
  // The callback is a captureless lambda turned into a function pointer with +, so it can only
  // reach statics. The count is reset in case the test runs more than once.
  static int registrations;
  registrations = 0;
  static ImportPatch* patch;
  ImportPatch register_class(
      "user32.dll", "RegisterClassW",
      reinterpret_cast<void*>(+[](const WNDCLASSW* window_class) -> ATOM {
        ++registrations;
        // Counts the call and then registers for real, so the windows can still be created.
        return patch->original<ATOM(WINAPI*)(const WNDCLASSW*)>()(window_class);
      }));
  patch = &register_class;
  ASSERT_TRUE(register_class.installed());
  ASSERT_FALSE(ClassRegistered());

  auto first = std::make_unique<RecordingWindow>();
  auto second = std::make_unique<RecordingWindow>();
  ASSERT_TRUE(first->Create(L"first", {10, 10}, {100, 100}));
  // The first Create registers the class.
  EXPECT_EQ(registrations, 1);
  EXPECT_TRUE(ClassRegistered());

  ASSERT_TRUE(second->Create(L"second", {10, 10}, {100, 100}));
  // A second live object reuses the registration instead of registering again.
  EXPECT_EQ(registrations, 1) << "registered again while registered";

  // Losing a native window is not losing the object.
  ::DestroyWindow(first->WindowHandle());
  // The object notices that its native window is gone and clears its handle.
  EXPECT_EQ(first->WindowHandle(), nullptr);
  EXPECT_TRUE(ClassRegistered());

  // The registration follows the lifetime of the objects, not of their windows: only destroying
  // the last object unregisters the class.
  first.reset();
  EXPECT_TRUE(ClassRegistered()) << "unregistered while an object lives";
  second.reset();
  EXPECT_FALSE(ClassRegistered());

  RecordingWindow third;
  ASSERT_TRUE(third.Create(L"third", {10, 10}, {100, 100}));
  // Registering again after the class was unregistered is the second call in total.
  EXPECT_EQ(registrations, 2);
  ASSERT_TRUE(ClassRegistered());

  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(
      ::GetClassInfoExW(::GetModuleHandleW(nullptr), kClassName, &info));
  EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(info.cbClsExtra, 0);
  EXPECT_EQ(info.cbWndExtra, 0);
  EXPECT_EQ(info.hbrBackground, nullptr);
  // With a null instance, LoadCursorW returns the shared system cursor, so the handles compare
  // equal.
  EXPECT_EQ(info.hCursor, ::LoadCursorW(nullptr, IDC_ARROW));
  // The test program carries the application's resources, icon 101 among
  // them.
  EXPECT_NE(info.hIcon, nullptr);
}

TEST_F(Win32WindowTest, OverridesSeeTheWindowAttachedAndDetached) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(L"Ostrel", {10, 10}, {100, 100}));
  // Kept so the test can check the handle after the object has cleared its own copy.
  const HWND handle = window.WindowHandle();

  // Create starts by destroying whatever the object held: nothing yet.
  ASSERT_EQ(window.handles_at_destroy.size(), 1u);
  EXPECT_EQ(window.handles_at_destroy[0], nullptr);
  // WM_NCCREATE attaches the object; it is never handed on.
  EXPECT_EQ(std::count(window.messages.begin(), window.messages.end(),
                       static_cast<UINT>(WM_NCCREATE)),
            0);
  EXPECT_EQ(std::count(window.messages.begin(), window.messages.end(),
                       static_cast<UINT>(WM_CREATE)),
            1);

  ::DestroyWindow(handle);
  // Destroying the native window directly must also clear the object's handle.
  EXPECT_FALSE(::IsWindow(handle));
  EXPECT_EQ(window.WindowHandle(), nullptr);
  ASSERT_EQ(window.handles_at_destroy.size(), 2u);
  // The destroy triggered by WM_DESTROY adds the second entry, and by then the handle is already
  // detached.
  EXPECT_EQ(window.handles_at_destroy[1], nullptr)
      << "OnDestroy on WM_DESTROY must not see the dying window";

  // A second Create on the same object makes a new window.
  ASSERT_TRUE(window.Create(L"Ostrel", {10, 10}, {100, 100}));
  // The object has no one-shot state left over, so it can create a new window again.
  EXPECT_NE(window.WindowHandle(), nullptr);
  EXPECT_TRUE(::IsWindow(window.WindowHandle()));
}

// A window of the class created without a Win32Window object behind it must get default processing
// only, and must never reach another object.
TEST_F(Win32WindowTest, WindowOfTheClassMadeElsewhereGetsDefaultProcessing) {
  RecordingWindow owner;
  ASSERT_TRUE(owner.Create(L"Ostrel", {10, 10}, {100, 100}));
  const HWND owner_handle = owner.WindowHandle();
  // Taken after Create, so only messages caused by the foreign window could raise the count.
  const size_t messages_before = owner.messages.size();

  // No Win32Window behind it: WM_NCCREATE carries no object.
  const HWND foreign =
      ::CreateWindowExW(0, kClassName, L"foreign", WS_POPUP, 0, 0, 10, 10,
                        nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(foreign, nullptr);
  // This message is one the object handles itself (the theme test relies on it); here it returns 0
  // without reaching any object.
  EXPECT_EQ(::SendMessageW(foreign, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0), 0);
  ::DestroyWindow(foreign);

  // The foreign window's messages neither re-attach the owner nor reach its handler.
  EXPECT_EQ(owner.WindowHandle(), owner_handle);
  EXPECT_EQ(owner.messages.size(), messages_before);
}

TEST_F(Win32WindowTest, FailedOnCreateFailsCreateAndKeepsTheWindowHidden) {
  HWND handle = nullptr;
  {
    // OnCreate will return false, so Create fails after the native window already exists.
    RecordingWindow window(/*create_result=*/false);
    EXPECT_FALSE(window.Create(L"Ostrel", {10, 10}, {100, 100}));
    handle = window.WindowHandle();
    // The failed window still exists and is held by the object.
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(::IsWindow(handle));
    // A failed Create never shows the window.
    EXPECT_FALSE(::IsWindowVisible(handle));
  }
  // The object goes out of scope at the closing brace above.
  EXPECT_FALSE(::IsWindow(handle)) << "the destructor destroys the window";
}

TEST_F(Win32WindowTest, SizeAndActivateOnlyConcernTheContent) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(L"Ostrel", {10, 10}, {100, 100}));
  window.Show();
  const HWND handle = window.WindowHandle();
  // Two children start at the same spot, so that any later move of one of them would show.
  const RECT off_place{5, 6, 25, 36};
  const HWND content = MakeChild(handle, off_place);
  const HWND other = MakeChild(handle, off_place);
  ASSERT_NE(content, nullptr);
  ASSERT_NE(other, nullptr);

  // Without content, neither message moves a child or the focus.
  ::SetFocus(other);
  // Confirms the focus is set, so that a later change can be blamed on the messages.
  ASSERT_EQ(::GetFocus(), other);
  EXPECT_EQ(::SendMessageW(handle, WM_SIZE, SIZE_RESTORED, 0), 0);
  EXPECT_EQ(::SendMessageW(handle, WM_ACTIVATE, WA_ACTIVE, 0), 0);
  EXPECT_TRUE(SameRect(ChildRect(content), off_place));
  EXPECT_TRUE(SameRect(ChildRect(other), off_place));
  EXPECT_EQ(::GetFocus(), other);

  // The content may come from elsewhere; SetContent adopts it.
  ::SetParent(content, nullptr);
  // SetContent makes the window the content's parent, sizes the content to the whole client area
  // and gives it the focus.
  window.SetContent(content);
  EXPECT_EQ(::GetParent(content), handle);
  EXPECT_TRUE(SameRect(ChildRect(content), ClientRect(handle)));
  EXPECT_EQ(::GetFocus(), content);

  ::MoveWindow(content, 1, 2, 3, 4, TRUE);
  // WM_SIZE puts the content back over the client area after the move, and leaves every other
  // child where it was.
  EXPECT_EQ(::SendMessageW(handle, WM_SIZE, SIZE_RESTORED, 0), 0);
  EXPECT_TRUE(SameRect(ChildRect(content), ClientRect(handle)));
  EXPECT_TRUE(SameRect(ChildRect(other), off_place));

  // Every activation state, deactivation included, focuses the content.
  for (WPARAM state : {WA_INACTIVE, WA_ACTIVE, WA_CLICKACTIVE}) {
    // Each state is tried with the focus first moved away from the content.
    SCOPED_TRACE(::testing::Message() << "WM_ACTIVATE " << state);
    ::SetFocus(other);
    ASSERT_EQ(::GetFocus(), other);
    EXPECT_EQ(::SendMessageW(handle, WM_ACTIVATE, state, 0), 0);
    EXPECT_EQ(::GetFocus(), content);
  }
}

TEST_F(Win32WindowTest, DpiChangeMovesToTheSuggestedRectInPlace) {
  RecordingWindow lower;
  RecordingWindow upper;
  ASSERT_TRUE(lower.Create(L"lower", {10, 10}, {100, 100}));
  ASSERT_TRUE(upper.Create(L"upper", {10, 10}, {100, 100}));
  // Created first, lower sits below upper in the Z order, which the assertion below confirms.
  const HWND handle = lower.WindowHandle();
  ASSERT_EQ(::GetNextWindow(upper.WindowHandle(), GW_HWNDNEXT), handle);
  // Saved so the test can show that the move does not activate the window.
  const HWND active_before = ::GetActiveWindow();

  // A plain rectangle, one with negative coordinates, and a 1×1 rectangle: each is applied exactly
  // as given.
  const RECT suggestions[] = {
      {100, 50, 740, 530},
      {-300, -200, 500, 400},
      {0, 0, 1, 1},
  };
  for (RECT suggested : suggestions) {
    SCOPED_TRACE(::testing::Message()
                 << "suggested " << suggested.left << ", " << suggested.top);
    // The wparam carries the new DPI in both words, and the lparam points at the suggested
    // rectangle.
    EXPECT_EQ(::SendMessageW(handle, WM_DPICHANGED, MAKEWPARAM(144, 144),
                             reinterpret_cast<LPARAM>(&suggested)),
              0);
    EXPECT_TRUE(SameRect(WindowRect(handle), suggested));
    // The window only moves: its place under upper and the active window both stay the same.
    EXPECT_EQ(::GetNextWindow(upper.WindowHandle(), GW_HWNDNEXT), handle)
        << "the Z order changed";
    EXPECT_EQ(::GetActiveWindow(), active_before);
  }

  // A WM_DPICHANGED without a rectangle, as only a foreign sender could
  // make it, leaves the window where it is.
  const RECT before = WindowRect(handle);
  // A null lparam, with no rectangle to use, leaves the window where it is.
  EXPECT_EQ(::SendMessageW(handle, WM_DPICHANGED, MAKEWPARAM(96, 96), 0), 0);
  EXPECT_TRUE(SameRect(WindowRect(handle), before));
}

TEST_F(Win32WindowTest, ClosingPostsQuitOnlyWhenAsked) {
  // Each pass uses its own object, so the flag set in one pass cannot leak into the next.
  for (bool quit_on_close : {true, false}) {
    SCOPED_TRACE(::testing::Message() << "quit on close " << quit_on_close);
    RecordingWindow window;
    ASSERT_TRUE(window.Create(L"Ostrel", {10, 10}, {100, 100}));
    window.Show();
    window.SetQuitOnClose(quit_on_close);
    const HWND handle = window.WindowHandle();

    // Posted rather than sent, so the close, the destroy and any quit message happen inside the
    // pump.
    ASSERT_TRUE(::PostMessageW(handle, WM_CLOSE, 0, 0));
    // PostQuitMessage runs inside WM_DESTROY, so once the window is gone the
    // quit message, if any, is already queued.
    PumpResult pumped = PumpMessagesUntil([&] { return !::IsWindow(handle); });
    ASSERT_TRUE(pumped.condition_met) << "WM_CLOSE did not destroy the window";
    // If the first pump did not report a quit message, one more pump collects one that may still
    // be queued.
    if (!pumped.quit_seen) pumped = PumpMessagesUntil([] { return true; });
    EXPECT_EQ(pumped.quit_seen, quit_on_close);
    if (pumped.quit_seen) {
      // The quit code must be 0.
      EXPECT_EQ(pumped.quit_code, 0u);
    }
    // Destruction through WM_CLOSE also clears the object's handle.
    EXPECT_EQ(window.WindowHandle(), nullptr);
  }
}

// What DwmSetWindowAttribute was asked to do; Wine's DWM does not report
// the dark-mode attribute back.
struct DwmCall {
  HWND window;
  DWORD attribute;
  // Holds the BOOL passed in, or -1 when the value is null or not BOOL-sized.
  BOOL value;
  DWORD size;
};
std::vector<DwmCall> g_dwm_calls;

// Records every call and reports success without touching DWM, so the test sees exactly what the
// window asked for.
HRESULT WINAPI RecordDwmSetWindowAttribute(HWND window, DWORD attribute,
                                           LPCVOID value, DWORD size) {
  BOOL flag = -1;
  if (value != nullptr && size == sizeof(BOOL)) {
    flag = *static_cast<const BOOL*>(value);
  }
  g_dwm_calls.push_back({window, attribute, flag, size});
  return S_OK;
}

constexpr wchar_t kPersonalizeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

// Sets the theme preference for one test and puts the user's back after it.
class Win32WindowThemeTest : public Win32WindowTest {
 protected:
  // Creates the key if it is missing and saves any existing value, so TearDown can restore it.
  void SetUp() override {
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, nullptr,
                                0, KEY_ALL_ACCESS, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
    DWORD size = sizeof(saved_);
    had_value_ =
        ::RegQueryValueExW(key_, kLightThemeValue, nullptr, &saved_type_,
                           saved_, &size) == ERROR_SUCCESS;
    // The size from the query, used only when the value was there.
    saved_size_ = size;
    g_dwm_calls.clear();
  }

  // Restores or deletes the value before the base check, so the user's theme setting survives the
  // test.
  void TearDown() override {
    if (had_value_) {
      ::RegSetValueExW(key_, kLightThemeValue, 0, saved_type_, saved_,
                       saved_size_);
    } else {
      ::RegDeleteValueW(key_, kLightThemeValue);
    }
    ::RegCloseKey(key_);
    Win32WindowTest::TearDown();
  }

  // Protected, so the tests can write the value under the open key.
  HKEY key_ = nullptr;

 private:
  bool had_value_ = false;
  DWORD saved_type_ = 0;
  BYTE saved_[64] = {};
  DWORD saved_size_ = 0;
};

TEST_F(Win32WindowThemeTest, DarkModeAttributeFollowsAppsUseLightTheme) {
  ImportPatch dwm("dwmapi.dll", "DwmSetWindowAttribute",
                  reinterpret_cast<void*>(&RecordDwmSetWindowAttribute));
  ASSERT_TRUE(dwm.installed());

  enum class Stored { kDword, kString, kMissing };
  struct Case {
    const char* name;
    Stored stored;
    DWORD value;
    bool sets_attribute;
    BOOL dark;
  };
  // Only a DWORD of 0 means dark, and any other DWORD means light. When the value is missing or of
  // the wrong type, the attribute is not set at all.
  const Case cases[] = {
      {"0: dark", Stored::kDword, 0, true, TRUE},
      {"1: light", Stored::kDword, 1, true, FALSE},
      {"2: any other value is light", Stored::kDword, 2, true, FALSE},
      {"missing: unchanged", Stored::kMissing, 0, false, FALSE},
      {"not a DWORD: unchanged", Stored::kString, 0, false, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    switch (c.stored) {
      case Stored::kDword:
        ASSERT_EQ(::RegSetValueExW(key_, kLightThemeValue, 0, REG_DWORD,
                                   reinterpret_cast<const BYTE*>(&c.value),
                                   sizeof(c.value)),
                  ERROR_SUCCESS);
        break;
      case Stored::kString:
        // Four bytes: "0" and its terminator. Read as a number it would mean dark, so this case
        // shows that the type is checked.
        ASSERT_EQ(::RegSetValueExW(key_, kLightThemeValue, 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(L"0"),
                                   2 * sizeof(wchar_t)),
                  ERROR_SUCCESS);
        break;
      case Stored::kMissing:
        ::RegDeleteValueW(key_, kLightThemeValue);
        break;
    }

    // Created after the value is written, because Create reads the preference.
    RecordingWindow window;
    // Cleared again after the object is constructed, so only calls made by Create are counted.
    g_dwm_calls.clear();
    ASSERT_TRUE(window.Create(L"Ostrel", {10, 10}, {100, 100}));
    const HWND handle = window.WindowHandle();
    // At creation, and again whenever the colorization changes.
    for (const char* when : {"Create", "WM_DWMCOLORIZATIONCOLORCHANGED"}) {
      SCOPED_TRACE(when);
      // For the message pass, the calls from Create are dropped first, so only the ones from the
      // message count.
      if (std::string(when) != "Create") {
        g_dwm_calls.clear();
        EXPECT_EQ(::SendMessageW(handle, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0),
                  0);
      }
      if (!c.sets_attribute) {
        EXPECT_TRUE(g_dwm_calls.empty());
        continue;
      }
      ASSERT_EQ(g_dwm_calls.size(), 1u);
      EXPECT_EQ(g_dwm_calls[0].window, handle);
      EXPECT_EQ(g_dwm_calls[0].attribute, 20u);  // immersive dark mode
      EXPECT_EQ(g_dwm_calls[0].size, sizeof(BOOL));
      // Compared as a BOOL: TRUE for dark and FALSE for light.
      EXPECT_EQ(g_dwm_calls[0].value, c.dark);
    }
  }
}

}  // namespace
