#include "engine/view.h"

#include <string>
#include <utility>

#include "engine/event_text.h"
#include "engine/module_instance.h"

namespace {

// Class names for the view and for the hidden parent it is created under.
constexpr wchar_t kViewClassName[] = L"OstrelStandinFlutterView";
constexpr wchar_t kParkingClassName[] = L"OstrelStandinViewParking";
// Timer id; WindowProc draws only for this id and passes any other timer on.
constexpr UINT_PTR kFrameTimer = 1;
// About ten frames a second: live enough to read, cheap on a shared machine.
constexpr UINT kFrameIntervalMs = 100;
// A private message in the WM_APP range, so it cannot collide with system messages.
constexpr UINT kDrawNow = WM_APP + 1;

constexpr COLORREF kBackground = RGB(0x14, 0x20, 0x2B);
constexpr COLORREF kTitleColor = RGB(0xF0, 0xF4, 0xF8);
constexpr COLORREF kStatusColor = RGB(0xA8, 0xB8, 0xC8);
constexpr COLORREF kEventColor = RGB(0x8F, 0xD3, 0xFF);
// Layout in pixels; the heights are character heights, because MakeFont passes them negated.
constexpr int kMargin = 32;
constexpr int kTitleHeight = 44;
constexpr int kTextHeight = 28;
constexpr int kLineSpacing = 36;

// Two passes: the first call only measures, the second fills. A failed measurement (size 0) yields
// an empty string instead of a negative size.
std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(
      CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                        out.data(), size);
  }
  return out;
}

void DrawLine(HDC dc, int x, int y, const std::wstring& text) {
  // The length is passed explicitly, so no terminator is needed.
  TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

HFONT MakeFont(int height, int weight, DWORD pitch_and_family,
               const wchar_t* face) {
  // A negative height asks for that character height rather than that cell height.
  return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     ANTIALIASED_QUALITY, pitch_and_family, face);
}

}  // namespace

ATOM FlutterDesktopView::ViewClass() {
  // The function-local static runs the registration once, even with concurrent callers. Only the
  // view class's atom is kept; if it is 0, later calls return 0 without retrying, and Create then
  // refuses.
  static const ATOM atom = [] {
    WNDCLASSW parking_class{};
    parking_class.lpfnWndProc = DefWindowProcW;
    parking_class.hInstance = flutter_standin::ModuleInstance();
    parking_class.lpszClassName = kParkingClassName;
    RegisterClassW(&parking_class);

    WNDCLASSW view_class{};
    view_class.lpfnWndProc = WindowProc;
    view_class.hInstance = flutter_standin::ModuleInstance();
    view_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    view_class.lpszClassName = kViewClassName;
    return RegisterClassW(&view_class);
  }();
  return atom;
}

std::unique_ptr<FlutterDesktopView> FlutterDesktopView::Create(
    int width, int height, flutter_standin::ViewObserver* observer) {
  // Zero sizes are accepted; DrawFrame later clamps the buffer to at least 1 x 1.
  if (ViewClass() == 0 || width < 0 || height < 0) return nullptr;
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<FlutterDesktopView> view(new FlutterDesktopView(observer));
  // A child window needs a parent from the start; this one is never shown.
  view->parking_window_ = CreateWindowExW(
      0, kParkingClassName, L"", WS_POPUP, 0, 0, width, height, nullptr,
      nullptr, flutter_standin::ModuleInstance(), nullptr);
  // Returning here lets the unique_ptr run the destructor, which destroys whatever windows were
  // already made.
  if (view->parking_window_ == nullptr) return nullptr;
  // view.get() travels as the creation parameter and is stored at WM_NCCREATE. Until this call
  // returns, window_ is still null, so WindowProc sends creation-time messages to the default
  // procedure.
  view->window_ = CreateWindowExW(
      0, kViewClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
      width, height, view->parking_window_, nullptr,
      flutter_standin::ModuleInstance(), view.get());
  if (view->window_ == nullptr) return nullptr;
  // If CreateFontW fails, the handle stays null; the destructor checks for that.
  view->title_font_ =
      MakeFont(kTitleHeight, FW_BOLD, VARIABLE_PITCH | FF_SWISS, L"Tahoma");
  view->text_font_ =
      MakeFont(kTextHeight, FW_NORMAL, FIXED_PITCH | FF_MODERN, L"Courier New");
  // The timer drives frames from the message loop whether or not the window is shown.
  SetTimer(view->window_, kFrameTimer, kFrameIntervalMs, nullptr);
  return view;
}

FlutterDesktopView* FlutterDesktopView::FromWindow(HWND window) {
  if (window == nullptr || !IsWindow(window)) return nullptr;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // User data means something else in any other window, so the process and the class atom are
  // checked before the pointer is trusted.
  if (process != GetCurrentProcessId() ||
      GetClassLongPtrW(window, GCW_ATOM) != ViewClass()) {
    return nullptr;
  }
  // This is null once the destructor has cleared it.
  return reinterpret_cast<FlutterDesktopView*>(
      GetWindowLongPtrW(window, GWLP_USERDATA));
}

FlutterDesktopView::FlutterDesktopView(flutter_standin::ViewObserver* observer)
    : observer_(observer) {}

FlutterDesktopView::~FlutterDesktopView() {
  if (window_ != nullptr) {
    // No message may reach this object once it is gone.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (parking_window_ != nullptr) DestroyWindow(parking_window_);
  // The buffer and fonts go only after the windows. DrawFrame always reselects the original font,
  // so neither font is selected into a DC when it is deleted.
  ReleaseBuffer();
  if (title_font_ != nullptr) DeleteObject(title_font_);
  if (text_font_ != nullptr) DeleteObject(text_font_);
}

void FlutterDesktopView::ForceRedraw() {
  // Posted, not sent: the frame is drawn later by the message loop. Each call yields its own
  // frame.
  PostMessageW(window_, kDrawNow, 0, 0);
}

void FlutterDesktopView::AddHostMessage(const uint8_t* data, size_t size) {
  // This counts every message, including those dropped below before any frame listed them.
  ++messages_seen_;
  unlisted_.emplace_back(reinterpret_cast<const char*>(data), size);
  // Older ones would scroll off before any frame showed them.
  if (unlisted_.size() > flutter_standin::kListedEvents) unlisted_.pop_front();
}

void FlutterDesktopView::SetControllers(const std::vector<std::string>& lines) {
  controllers_.clear();
  // Lines are converted to UTF-16 once here rather than on every frame.
  for (const std::string& line : lines) controllers_.push_back(Widen(line));
}

void FlutterDesktopView::ListNewMessages() {
  for (const std::string& message : unlisted_) {
    const std::string line = flutter_standin::DescribeHostMessage(
        reinterpret_cast<const uint8_t*>(message.data()), message.size());
    // Going oldest first with push_front leaves the newest line at the front. pop_back then trims
    // the oldest, keeping at most 14.
    lines_.push_front(Widen(line));
    if (lines_.size() > flutter_standin::kListedEvents) lines_.pop_back();
    // The observer gets the UTF-8 line, once, as the line first enters the list.
    observer_->OnEventListed(line);
  }
  unlisted_.clear();
}

void FlutterDesktopView::EnsureBuffer(int width, int height) {
  // The buffer is reused while the client size is unchanged.
  if (buffer_dc_ != nullptr && width == buffer_width_ &&
      height == buffer_height_) {
    return;
  }
  ReleaseBuffer();
  HDC screen = GetDC(window_);
  // The bitmap is made compatible with the window's DC, because a bitmap compatible with a fresh
  // memory DC would be monochrome.
  buffer_dc_ = CreateCompatibleDC(screen);
  buffer_bitmap_ = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(window_, screen);
  // The previous bitmap is kept so it can be reselected; a bitmap still selected into a DC cannot
  // be deleted.
  previous_bitmap_ = SelectObject(buffer_dc_, buffer_bitmap_);
  buffer_width_ = width;
  buffer_height_ = height;
}

void FlutterDesktopView::ReleaseBuffer() {
  if (buffer_dc_ == nullptr) return;
  SelectObject(buffer_dc_, previous_bitmap_);
  DeleteObject(buffer_bitmap_);
  DeleteDC(buffer_dc_);
  buffer_dc_ = nullptr;
  buffer_bitmap_ = nullptr;
}

void FlutterDesktopView::DrawFrame() {
  RECT client{};
  GetClientRect(window_, &client);
  // The clamp keeps the bitmap at least 1 x 1 when the client area is empty, as it is for a
  // zero-sized or minimized window.
  const int width = client.right > 1 ? client.right : 1;
  const int height = client.bottom > 1 ? client.bottom : 1;
  EnsureBuffer(width, height);
  // Messages are listed before drawing so that this frame shows them. The counter rises first, so
  // the first frame reads "frame 1".
  ListNewMessages();
  ++frames_drawn_;

  HBRUSH background = CreateSolidBrush(kBackground);
  const RECT all{0, 0, width, height};
  FillRect(buffer_dc_, &all, background);
  DeleteObject(background);
  // A transparent background mode keeps text from painting boxes over the fill.
  SetBkMode(buffer_dc_, TRANSPARENT);

  int y = kMargin;
  HGDIOBJ previous_font = SelectObject(buffer_dc_, title_font_);
  SetTextColor(buffer_dc_, kTitleColor);
  DrawLine(buffer_dc_, kMargin, y, L"Ostrel \x2014 Flutter stand-in engine");
  // Worked layout: the title is at 32, the status line at 32 + 44 + 18 = 94, and the next heading
  // at 94 + 54 = 148.
  y += kTitleHeight + kLineSpacing / 2;

  SelectObject(buffer_dc_, text_font_);
  SetTextColor(buffer_dc_, kStatusColor);
  DrawLine(buffer_dc_, kMargin, y,
           L"frame " + std::to_wstring(frames_drawn_) + L"   " +
               std::to_wstring(width) + L" x " + std::to_wstring(height) +
               L"   " + std::to_wstring(messages_seen_) +
               L" messages from the host");
  y += kLineSpacing * 3 / 2;
  if (!controllers_.empty()) {
    DrawLine(buffer_dc_, kMargin, y,
             L"Controllers (id, name, vendor:product):");
    y += kLineSpacing;
    for (const std::wstring& line : controllers_) {
      DrawLine(buffer_dc_, kMargin * 2, y, line);
      y += kLineSpacing;
    }
    y += kLineSpacing / 2;
  }
  DrawLine(buffer_dc_, kMargin, y,
           lines_.empty() ? L"No events yet: move a game controller."
                          : L"Latest events, newest first:");
  y += kLineSpacing;

  SetTextColor(buffer_dc_, kEventColor);
  for (const std::wstring& line : lines_) {
    // Lines that would pass the bottom are not drawn. For example, at height 600 with no
    // controllers, events start at 184 and the last drawn line is at 544 (580 + 36 > 600), so 11
    // of the 14 lines show.
    if (y + kLineSpacing > height) break;
    DrawLine(buffer_dc_, kMargin, y, line);
    y += kLineSpacing;
  }
  // The original font is restored so that neither of the view's fonts stays selected in the buffer
  // DC.
  SelectObject(buffer_dc_, previous_font);

  // FALSE skips erasing. The WM_PAINT that follows copies the finished buffer.
  InvalidateRect(window_, nullptr, FALSE);
  observer_->OnFrameDrawn(frames_drawn_);
}

void FlutterDesktopView::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window_, &paint);
  // Before the first frame there is nothing to copy; BeginPaint and EndPaint still validate the
  // area so WM_PAINT stops repeating.
  if (buffer_dc_ != nullptr) {
    // The whole buffer is copied whatever the update rectangle, which is cheap at this size.
    BitBlt(dc, 0, 0, buffer_width_, buffer_height_, buffer_dc_, 0, 0, SRCCOPY);
  }
  EndPaint(window_, &paint);
}

LRESULT CALLBACK FlutterDesktopView::WindowProc(HWND window, UINT message,
                                                WPARAM wparam, LPARAM lparam) {
  // WM_NCCREATE arrives before any other message that could use the pointer, so the pointer is
  // stored here.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, wparam, lparam);
  }
  auto* view = reinterpret_cast<FlutterDesktopView*>(
      GetWindowLongPtrW(window, GWLP_USERDATA));
  // This also rejects messages that arrive before Create has stored window_, and any after the
  // destructor zeroed the user data.
  if (view == nullptr || view->window_ != window) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  switch (message) {
    case WM_TIMER:
      if (wparam != kFrameTimer) break;
      view->DrawFrame();
      return 0;
    case kDrawNow:
      view->DrawFrame();
      return 0;
    case WM_PAINT:
      view->Paint();
      return 0;
    case WM_ERASEBKGND:
      // The frame covers everything; erasing first would flicker.
      return 1;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}
