// Product names: read off the window thread, a few at a time, and sent only
// for devices still there; a query that never comes back holds up nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "manual_controls/product_name_queries.h"
#include "tests/handler/identity_fixture.h"

namespace ostrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Outcome = ScriptedProductStrings::Outcome;

std::vector<std::string> Named(const std::vector<std::string>& messages) {
  std::vector<std::string> named;
  for (const std::string& message : messages) {
    if (message.rfind("named ", 0) == 0) named.push_back(message);
  }
  return named;
}

// The buffer holds 127 units; a device may fill all of them.
struct NameCase {
  std::string name;
  std::u16string units;
  std::string expected;  // empty: no onDeviceNamed
};
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

class ProductNameTest : public IdentityTest,
                        public ::testing::WithParamInterface<NameCase> {};

TEST_P(ProductNameTest, NameIsSentAsUtf8) {
  const HANDLE device = AddIdentifiedPad(u"pad");
  product_strings.Preset(u"pad", {Outcome::kAnswered, GetParam().units});
  Discover(device);
  DeliverAnswers();

  const std::vector<std::string> named = Named(Messages());
  if (GetParam().expected.empty()) {
    EXPECT_THAT(named, IsEmpty());
  } else {
    EXPECT_THAT(named, ElementsAre("named 0 " + GetParam().expected));
  }
}

std::u16string Repeat(char16_t unit, std::size_t count) {
  return std::u16string(count, unit);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProductNameTest,
    ::testing::Values(
        NameCase{"terminated", std::u16string(u"Wireless Controller\0junk", 24),
                 "Wireless Controller"},
        NameCase{"outside the basic plane", u"Pad \u00E9\u4E2D\U0001F3AE",
                 "Pad \xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8E\xAE"},
        NameCase{"fills the buffer without a terminator", Repeat(u'A', 127),
                 std::string(127, 'A')},
        NameCase{"longer than the buffer", Repeat(u'B', 300),
                 std::string(127, 'B')},
        NameCase{"buffer ends inside a surrogate pair",
                 Repeat(u'C', 126) + u"\U0001F3AE", std::string(126, 'C')},
        NameCase{"only a terminator", std::u16string(1, u'\0'), ""}),
    CaseName());

TEST_F(IdentityTest, HangingQueryDoesNotHoldUpInput) {
  const HANDLE device = AddIdentifiedPad(u"pad");
  Discover(device);
  ASSERT_TRUE(product_strings.WaitUntilRunning(0));

  PadState moved;
  moved.x = 255;
  SendPad(device, moved);
  EXPECT_THAT(Messages(),
              ElementsAre("added 0 054c:09cc v0100 usage 5 axes "
                          "18,12,11,17,1,0 buttons 4 hat",
                          "pad onAxisEvent(device 0, axis 0, value 1)"));
  EXPECT_FALSE(product_strings.returned(0).has_value());

  product_strings.End(0, {Outcome::kAnswered, u"Slow Pad"});
  DeliverAnswers();
  EXPECT_THAT(Messages(), ElementsAre("named 0 Slow Pad"));
}

TEST_F(IdentityTest, AnswerAfterRemovalIsDropped) {
  const HANDLE device = AddIdentifiedPad(u"pad");
  product_strings.IgnoreCancel(u"pad");
  Discover(device);
  ASSERT_TRUE(product_strings.WaitUntilRunning(0));
  handler->OnDeviceRemoved(device);
  EXPECT_TRUE(product_strings.cancelled(0));

  product_strings.End(0, {Outcome::kAnswered, u"Gone Pad"});
  DeliverAnswers();
  EXPECT_THAT(Named(Messages()), IsEmpty());
}

TEST_F(IdentityTest, AnswerForAnEarlierPlugOfTheSameHandleIsDropped) {
  const HANDLE device = AddIdentifiedPad(u"pad");
  product_strings.IgnoreCancel(u"pad");
  Discover(device);
  ASSERT_TRUE(product_strings.WaitUntilRunning(0));
  handler->OnDeviceRemoved(device);
  Discover(device);  // plugged in again: same handle, new id
  ASSERT_TRUE(product_strings.WaitUntilRunning(1));

  product_strings.End(0, {Outcome::kAnswered, u"First Plug"});
  DeliverAnswers();
  product_strings.End(1, {Outcome::kAnswered, u"Second Plug"});
  DeliverAnswers();

  EXPECT_THAT(Named(Messages()), ElementsAre("named 1 Second Plug"));
}

TEST_F(IdentityTest, DestroyingTheHandlerCancelsAHangingQuery) {
  const HANDLE device = AddIdentifiedPad(u"pad");
  Discover(device);
  ASSERT_TRUE(product_strings.WaitUntilRunning(0));

  // Returns once the query has come back; without the cancellation it
  // would wait until the scripted query gives up.
  handler.reset();

  EXPECT_TRUE(product_strings.cancelled(0));
  EXPECT_EQ(product_strings.returned(0), Outcome::kCancelled);
  EXPECT_EQ(product_strings.stuck_runs(), 0);
}

TEST_F(IdentityTest, PlugStormQueuesQueriesInsteadOfRunningThemAllAtOnce) {
  std::vector<HANDLE> devices;
  for (char16_t i = 0; i < 5; ++i) {
    devices.push_back(
        AddIdentifiedPad(std::u16string(u"pad ") + char16_t(u'0' + i)));
    Discover(devices.back());
  }
  ASSERT_TRUE(product_strings.WaitUntilRunning(0));
  ASSERT_TRUE(product_strings.WaitUntilRunning(1));
  for (std::size_t i = 0; i < devices.size(); ++i) {
    product_strings.End(i, {Outcome::kAnswered, u"Pad"});
    ASSERT_TRUE(product_strings.WaitUntilReturned(i));
  }
  EXPECT_EQ(product_strings.most_running(), 2u);

  // Queued queries of a handler that goes away never start.
  for (char16_t i = 5; i < 9; ++i) {
    Discover(AddIdentifiedPad(std::u16string(u"pad ") + char16_t(u'0' + i)));
  }
  ASSERT_TRUE(product_strings.WaitUntilRunning(5));
  ASSERT_TRUE(product_strings.WaitUntilRunning(6));
  handler.reset();
  EXPECT_EQ(product_strings.returned(5), Outcome::kCancelled);
  EXPECT_EQ(product_strings.returned(6), Outcome::kCancelled);
  EXPECT_FALSE(product_strings.returned(7).has_value());
  EXPECT_FALSE(product_strings.returned(8).has_value());
}

// A driver that holds the request and ignores its cancellation, as a dead
// device's may: closing the window must not wait for it, and the answer that
// comes in the end must go nowhere.
TEST(ProductNameQueriesTest, DestructionLeavesBehindAQueryThatIgnoresCancel) {
  ScriptedProductStrings product_strings;
  product_strings.IgnoreCancel(u"stuck");
  auto queries = std::make_unique<ProductNameQueries>(
      product_strings, [](std::vector<ProductNameQueries::Answer>) {});
  queries->Start(0, u"stuck");
  ASSERT_TRUE(product_strings.WaitUntilRunning(0));

  // Off the test thread, so that a destructor that waits for the query fails
  // the test instead of hanging it. The watchdog is well past kStopWait and
  // short of the scripted query's own safety limit.
  auto destroyed = std::async(std::launch::async, [&] { queries.reset(); });
  ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(5)),
            std::future_status::ready)
      << "the destructor waits for a query that ignores cancellation";
  EXPECT_TRUE(product_strings.cancelled(0));
  EXPECT_FALSE(product_strings.returned(0).has_value())
      << "the query is still inside Run";
  // Answers reach the owner only through the waker.
  EXPECT_FALSE(product_strings.waker_alive());

  product_strings.End(0, {Outcome::kAnswered, u"Late Pad"});
  ASSERT_TRUE(product_strings.WaitUntilDestroyed(0));
  EXPECT_EQ(product_strings.wakes(), 0);
}

// A device that goes while its query still waits its turn: the query is
// dropped from the queue, so the next free worker takes the query after it.
TEST(ProductNameQueriesTest, CancelDropsTheQueuedQueriesOfItsKey) {
  ScriptedProductStrings product_strings;
  ProductNameQueries queries(product_strings,
                             [](std::vector<ProductNameQueries::Answer>) {});
  queries.Start(0, u"pad 0");
  queries.Start(1, u"pad 1");
  ASSERT_TRUE(product_strings.WaitUntilRunning(0));
  ASSERT_TRUE(product_strings.WaitUntilRunning(1));
  queries.Start(2, u"gone");
  queries.Start(3, u"pad 3");

  queries.Cancel(2);
  product_strings.End(0, {Outcome::kAnswered, u"Pad"});

  // One worker is free; had query 2 stayed queued, it would hold it now.
  ASSERT_TRUE(product_strings.WaitUntilRunning(3));
  EXPECT_FALSE(product_strings.returned(2).has_value());
  product_strings.End(1, {Outcome::kAnswered, u"Pad"});
  product_strings.End(3, {Outcome::kAnswered, u"Pad"});
}

}  // namespace
}  // namespace ostrel::test
