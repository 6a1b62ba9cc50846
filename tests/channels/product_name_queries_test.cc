// Product-name queries on Windows: the real query binding, and answers that
// come back through the message-only window to the thread that asked.
#include "manual_controls/product_name_queries.h"

#include <gtest/gtest.h>
#include <windows.h>
// mingw's hidclass.h lacks C linkage guards.
extern "C" {
#include <hidclass.h>
}

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/product_string_api.h"
#include "tests/support/import_patch.h"
#include "tests/support/message_pump.h"

namespace {

using Answer = ProductNameQueries::Answer;
using Outcome = ProductStringQuery::Outcome;

struct Delivered {
  std::vector<Answer> answers;
  std::vector<DWORD> threads;
};

ProductNameQueries::AnswersCallback Record(Delivered& delivered) {
  return [&delivered](std::vector<Answer> answers) {
    delivered.threads.push_back(GetCurrentThreadId());
    for (Answer& answer : answers) {
      delivered.answers.push_back(std::move(answer));
    }
  };
}

TEST(ProductNameQueriesTest, QueryOfAMissingDeviceFailsOnTheAskingThread) {
  Delivered delivered;
  ProductNameQueries queries(DefaultProductStringApi(), Record(delivered));
  queries.Start(7,
                u"\\\\?\\HID#VID_0000&PID_0000#no-such-device#{4d1e55b2-"
                u"f16f-11cf-88cb-001111000030}");

  ASSERT_TRUE(PumpMessagesUntil([&] {
                return !delivered.answers.empty();
              }).condition_met);
  ASSERT_EQ(delivered.answers.size(), 1u);
  EXPECT_EQ(delivered.answers[0].key, 7);
  EXPECT_EQ(delivered.answers[0].outcome, Outcome::kFailed);
  EXPECT_FALSE(delivered.answers[0].name.has_value());
  EXPECT_EQ(delivered.threads, std::vector<DWORD>{GetCurrentThreadId()});
}

// A device that never answers: Run returns only once cancelled.
class SilentDeviceApi : public ProductStringApi {
 public:
  std::atomic<int> running{0};
  std::atomic<int> cancelled_returns{0};

  std::unique_ptr<ProductStringQuery> NewQuery(const std::u16string&) override {
    return std::make_unique<Query>(*this);
  }
  std::unique_ptr<WindowThreadWaker> NewWaker(
      std::function<void()> on_wake) override {
    return DefaultProductStringApi().NewWaker(std::move(on_wake));
  }

 private:
  class Query : public ProductStringQuery {
   public:
    explicit Query(SilentDeviceApi& api)
        : api_(api), cancel_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Query() override { CloseHandle(cancel_); }
    Outcome Run(char16_t*, std::size_t) override {
      ++api_.running;
      const bool cancelled =
          WaitForSingleObject(cancel_, kWaitLimitMs) == WAIT_OBJECT_0;
      if (cancelled) ++api_.cancelled_returns;
      return cancelled ? Outcome::kCancelled : Outcome::kTimedOut;
    }
    void Cancel() override { SetEvent(cancel_); }

   private:
    SilentDeviceApi& api_;
    const HANDLE cancel_;
  };
};

TEST(ProductNameQueriesTest, DestructionCancelsQueriesThatNeverAnswer) {
  SilentDeviceApi api;
  Delivered delivered;
  auto queries = std::make_unique<ProductNameQueries>(api, Record(delivered));
  for (int key = 0; key < 4; ++key) queries->Start(key, u"silent");
  ASSERT_TRUE(
      PumpMessagesUntil([&] { return api.running == 2; }).condition_met);

  queries.reset();

  EXPECT_EQ(api.cancelled_returns, 2);
  EXPECT_EQ(api.running, 2) << "queued queries never start";
  EXPECT_TRUE(delivered.answers.empty());
}

// Calls that hold on as Wine's do: its device server keeps CreateFileW, and
// even an overlapped DeviceIoControl, until the driver's dispatch routine
// returns, and the call then returns TRUE with the answer. Or, as Windows
// does, a request the driver leaves pending until it answers or is
// cancelled. The query opens a real file; the patched DeviceIoControl and
// CancelIoEx stand in for the driver.
struct HeldCalls {
  DWORD open_ms = 0;    // CreateFileW returns after this long
  DWORD answer_ms = 0;  // DeviceIoControl answers after this long
  // Cancelled as soon as DeviceIoControl is called.
  ProductStringQuery* cancel_when_asked = nullptr;
  // DeviceIoControl leaves the request pending, to end only when cancelled.
  bool pending = false;
  std::u16string name = u"Held Pad";
};
HeldCalls g_held;
ImportPatch* g_create_file_patch = nullptr;
LPOVERLAPPED g_pending = nullptr;

HANDLE WINAPI HeldCreateFileW(LPCWSTR path, DWORD access, DWORD share,
                              LPSECURITY_ATTRIBUTES security, DWORD creation,
                              DWORD flags, HANDLE template_file) {
  Sleep(g_held.open_ms);
  return g_create_file_patch->original<decltype(&CreateFileW)>()(
      path, access, share, security, creation, flags, template_file);
}

// Ends the request with what GetOverlappedResult reads, and its event.
void Complete(LPOVERLAPPED overlapped, ULONG_PTR status, DWORD bytes) {
  overlapped->Internal = status;
  overlapped->InternalHigh = bytes;
  SetEvent(overlapped->hEvent);
}

BOOL WINAPI HeldDeviceIoControl(HANDLE, DWORD code, LPVOID, DWORD, LPVOID out,
                                DWORD out_size, LPDWORD returned,
                                LPOVERLAPPED overlapped) {
  if (g_held.cancel_when_asked != nullptr) g_held.cancel_when_asked->Cancel();
  if (code != IOCTL_HID_GET_PRODUCT_STRING || overlapped == nullptr) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  if (g_held.pending) {
    g_pending = overlapped;
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
  }
  Sleep(g_held.answer_ms);
  // The driver writes no more than the output size allows.
  const DWORD bytes = std::min<DWORD>(
      out_size, static_cast<DWORD>(g_held.name.size() * sizeof(char16_t)));
  std::memcpy(out, g_held.name.data(), bytes);
  if (returned != nullptr) *returned = bytes;
  Complete(overlapped, 0 /* STATUS_SUCCESS */, bytes);
  return TRUE;
}

BOOL WINAPI HeldCancelIoEx(HANDLE, LPOVERLAPPED overlapped) {
  if (overlapped == nullptr || overlapped != g_pending) {
    SetLastError(ERROR_NOT_FOUND);
    return FALSE;
  }
  g_pending = nullptr;
  Complete(overlapped, 0xC0000120 /* STATUS_CANCELLED */, 0);
  return TRUE;
}

// The bound (about 2 s) runs over the whole request, however the calls in
// it behave: an answer that comes after it is no answer. A cancel ends a
// request that is still pending at once, not at the bound, and the whole
// name comes through, however long.
TEST(ProductNameQueriesTest, BindingCountsAnAnswerPastTheBoundAsNone) {
  ImportPatch create_file("kernel32.dll", "CreateFileW",
                          reinterpret_cast<void*>(&HeldCreateFileW));
  ImportPatch device_io_control("kernel32.dll", "DeviceIoControl",
                                reinterpret_cast<void*>(&HeldDeviceIoControl));
  ImportPatch cancel_io("kernel32.dll", "CancelIoEx",
                        reinterpret_cast<void*>(&HeldCancelIoEx));
  ASSERT_TRUE(create_file.installed());
  ASSERT_TRUE(device_io_control.installed());
  ASSERT_TRUE(cancel_io.installed());
  g_create_file_patch = &create_file;
  std::array<wchar_t, MAX_PATH> program{};
  ASSERT_NE(GetModuleFileNameW(nullptr, program.data(), MAX_PATH), 0u);
  const std::u16string path(reinterpret_cast<const char16_t*>(program.data()));

  // Past the bound, with room for a coarse tick count.
  constexpr DWORD kPast = 2300;
  // As long as a USB string descriptor allows.
  const std::u16string longest(126, u'P');
  struct Case {
    const char* name;
    DWORD open_ms;
    DWORD answer_ms;
    bool cancel_when_asked;
    bool pending;
    std::u16string product;
    Outcome expected;
  };
  const Case cases[] = {
      {"answered at once", 0, 0, false, false, u"Held Pad", Outcome::kAnswered},
      {"answered at once, the longest name", 0, 0, false, false, longest,
       Outcome::kAnswered},
      {"answered past the bound", 0, kPast, false, false, u"Held Pad",
       Outcome::kTimedOut},
      {"opened past the bound", kPast, 0, false, false, u"Held Pad",
       Outcome::kTimedOut},
      {"cancelled, answered past the bound", 0, kPast, true, false, u"Held Pad",
       Outcome::kCancelled},
      // Were the cancel not heard, the bound would end it as timed out.
      {"cancelled while pending", 0, 0, true, true, u"Held Pad",
       Outcome::kCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<ProductStringQuery> query =
        DefaultProductStringApi().NewQuery(path);
    g_held = {c.open_ms, c.answer_ms,
              c.cancel_when_asked ? query.get() : nullptr, c.pending,
              c.product};
    std::array<char16_t, kProductStringUnits> buffer{};
    EXPECT_EQ(query->Run(buffer.data(), buffer.size()), c.expected);
    if (c.expected == Outcome::kAnswered) {
      EXPECT_EQ(ProductNameFromBuffer(buffer.data(), buffer.size()),
                std::string(c.product.begin(), c.product.end()));
    }
    EXPECT_EQ(g_pending, nullptr) << "a pending request was not cancelled";
    g_pending = nullptr;
  }
  g_held = {};
  g_create_file_patch = nullptr;
}

}  // namespace
