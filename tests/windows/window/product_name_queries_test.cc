// Product-name queries on Windows: the real query binding, and answers that
// come back through the message-only window to the thread that asked.
#include "manual_controls/product_name_queries.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "message_pump.h"
#include "platform/product_string_api.h"

namespace {

using Answer = ProductNameQueries::Answer;
using Outcome = ProductStringQuery::Outcome;

// Collects every answer passed to the callback, plus the thread id of each callback call, so a
// test can check both what came back and on which thread it arrived.
struct Delivered {
  std::vector<Answer> answers;
  std::vector<DWORD> threads;
};

// The lambda captures `delivered` by reference, so the Delivered object must outlive whatever
// holds the returned callback.
ProductNameQueries::AnswersCallback Record(Delivered& delivered) {
  return [&delivered](std::vector<Answer> answers) {
    // Adds one thread entry per call rather than per answer, so a batch of several answers counts
    // as a single delivery.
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

  // The answer comes back as a window message, so this thread has to pump its own messages until
  // the answer appears; condition_met is false when the pump gave up first.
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

  // Every query ignores the device path and behaves as a device that never answers.
  std::unique_ptr<ProductStringQuery> NewQuery(const std::u16string&) override {
    return std::make_unique<Query>(*this);
  }
  std::unique_ptr<WindowThreadWaker> NewWaker(
      std::function<void()> on_wake) override {
    // Uses the real waker, so answers still travel through the message-only window.
    return DefaultProductStringApi().NewWaker(std::move(on_wake));
  }

 private:
  class Query : public ProductStringQuery {
   public:
    explicit Query(SilentDeviceApi& api)
        : api_(api), cancel_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Query() override { CloseHandle(cancel_); }
    // Blocks until Cancel sets the manual-reset event or kWaitLimitMs passes; a missed cancel then
    // shows up as kTimedOut rather than a hung test.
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
  // Four queries are started, but the test expects only two to be inside Run at once while the
  // rest wait.
  ASSERT_TRUE(
      PumpMessagesUntil([&] { return api.running == 2; }).condition_met);

  // The checks right after this rely on destruction cancelling both running queries and waiting
  // for their Run calls to return.
  queries.reset();

  EXPECT_EQ(api.cancelled_returns, 2);
  EXPECT_EQ(api.running, 2) << "queued queries never start";
  EXPECT_TRUE(delivered.answers.empty());
}

}  // namespace
