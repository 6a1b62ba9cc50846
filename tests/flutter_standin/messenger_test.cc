// The engine's messenger: handlers, answers, and the host's own messages.
#include "engine/messenger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flutter_standin {
namespace {

// Records every observer callback so tests can assert on what the messenger reported: host
// messages with their reply tokens, handler installs and removals, and a count of refused
// responses.
class RecordingObserver : public MessengerObserver {
 public:
  void OnHostMessage(const std::string& channel, const uint8_t* data,
                     size_t size, uint64_t reply_token) override {
    // Copies the payload into a std::string so the bytes outlive the call; a zero-size message
    // records as "".
    sent.push_back({channel, std::string(data, data + size), reply_token});
  }
  void OnHandlerChanged(const std::string& channel, bool installed) override {
    // Installing and then removing "ch" records {"ch +", "ch -"}, which
    // NullCallbackRemovesTheHandler compares against.
    handler_changes.push_back(channel + (installed ? " +" : " -"));
  }
  void OnResponseRefused() override { ++refused; }

  struct Sent {
    std::string channel;
    std::string bytes;
    uint64_t reply_token;
  };
  std::vector<Sent> sent;
  std::vector<std::string> handler_changes;
  // Rises once for each refused Respond: a second answer to a used handle, a handle never issued,
  // and null each add one, giving 3 in the first test.
  int refused = 0;
};

// What a handler saw, and the handle it got.
struct Seen {
  std::vector<std::string> messages;
  const FlutterDesktopMessageResponseHandle* handle = nullptr;
  FlutterDesktopMessengerRef messenger = nullptr;
};

// Handler for the tests that register only "ch", so each delivery is checked for that channel and
// a full struct_size. Each call overwrites handle and messenger, so a test that needs an earlier
// handle must copy it before the next Deliver.
void Record(FlutterDesktopMessengerRef messenger,
            const FlutterDesktopMessage* message, void* user_data) {
  auto* seen = static_cast<Seen*>(user_data);
  EXPECT_EQ(message->struct_size, sizeof(FlutterDesktopMessage));
  EXPECT_STREQ(message->channel, "ch");
  seen->messages.emplace_back(message->message,
                              message->message + message->message_size);
  seen->handle = message->response_handle;
  seen->messenger = messenger;
}

class MessengerTest : public testing::Test {
 protected:
  // Returns what the messenger's Deliver returns, which is false when no handler is set. The
  // callback appends each answer to responses_, so that vector keeps the order in which Respond
  // calls were made, not the order of deliveries.
  bool Deliver(const std::string& channel, const std::string& bytes) {
    return messenger_.Deliver(
        channel, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
        [this](const uint8_t* data, size_t size) {
          responses_.emplace_back(data, data + size);
        });
  }

  RecordingObserver observer_;
  // Declared after observer_, so the observer already exists when the messenger is constructed
  // with its address.
  FlutterDesktopMessenger messenger_{&observer_};
  std::vector<std::string> responses_;
};

TEST_F(MessengerTest, DeliversToTheHandlerAndTakesOneAnswerPerHandle) {
  Seen seen;
  // With no handler installed, delivery fails and issues no handle, so the pending count below is
  // 1, not 2.
  EXPECT_FALSE(Deliver("ch", "early"));
  messenger_.SetCallback("ch", Record, &seen);
  // The payload holds an embedded NUL, so it only arrives whole if the messenger carries the size
  // rather than reading a C string.
  ASSERT_TRUE(Deliver("ch", std::string("a\0b", 3)));
  ASSERT_EQ(seen.messages, std::vector<std::string>{std::string("a\0b", 3)});
  EXPECT_EQ(seen.messenger, &messenger_);
  EXPECT_EQ(messenger_.PendingResponseCount(), 1u);

  const uint8_t answer[] = {7, 8};
  EXPECT_TRUE(messenger_.Respond(seen.handle, answer, 2));
  // A handle answers once. The second answer is refused, which raises refused to 1 and adds no
  // entry to responses_.
  EXPECT_FALSE(messenger_.Respond(seen.handle, answer, 2));
  EXPECT_EQ(responses_, std::vector<std::string>{"\x07\x08"});
  EXPECT_EQ(observer_.refused, 1);

  // A handle that was never issued reaches nothing.
  int not_a_handle = 0;
  // An address the messenger never issued is refused like a used handle. Together with the null
  // handle below, this takes refused from 1 to 3 and leaves a single response.
  EXPECT_FALSE(messenger_.Respond(
      reinterpret_cast<const FlutterDesktopMessageResponseHandle*>(
          &not_a_handle),
      answer, 2));
  EXPECT_FALSE(messenger_.Respond(nullptr, answer, 2));
  EXPECT_EQ(observer_.refused, 3);
  EXPECT_EQ(responses_.size(), 1u);
}

TEST_F(MessengerTest, EachDeliveryHasItsOwnHandle) {
  Seen seen;
  messenger_.SetCallback("ch", Record, &seen);
  ASSERT_TRUE(Deliver("ch", "1"));
  const FlutterDesktopMessageResponseHandle* first = seen.handle;
  ASSERT_TRUE(Deliver("ch", "2"));
  // Each delivery gets a fresh handle, even when the earlier one is still unanswered.
  ASSERT_NE(seen.handle, first);
  // Answered out of order, each goes to its own message.
  EXPECT_TRUE(messenger_.Respond(seen.handle, nullptr, 0));
  const uint8_t one = 1;
  EXPECT_TRUE(messenger_.Respond(first, &one, 1));
  // The second message is answered first, so its "" comes first. Each answer still reaches the
  // message its handle was issued for.
  EXPECT_EQ(responses_, (std::vector<std::string>{"", "\x01"}));
}

TEST_F(MessengerTest, NullCallbackRemovesTheHandler) {
  Seen seen;
  messenger_.SetCallback("ch", Record, &seen);
  messenger_.SetCallback("ch", nullptr, nullptr);
  EXPECT_FALSE(Deliver("ch", "x"));
  EXPECT_TRUE(seen.messages.empty());
  EXPECT_EQ(observer_.handler_changes,
            (std::vector<std::string>{"ch +", "ch -"}));
}

TEST_F(MessengerTest, AHandlerMayRemoveItselfWhileItRuns) {
  struct Context {
    FlutterDesktopMessenger* messenger;
    int calls = 0;
  } context{&messenger_};
  // The handler clears its own channel from inside its call. The first delivery succeeds, the
  // second finds no handler, and calls stays 1.
  messenger_.SetCallback(
      "ch",
      [](FlutterDesktopMessengerRef, const FlutterDesktopMessage*,
         void* user_data) {
        auto* c = static_cast<Context*>(user_data);
        ++c->calls;
        c->messenger->SetCallback("ch", nullptr, nullptr);
      },
      &context);
  EXPECT_TRUE(Deliver("ch", "x"));
  EXPECT_FALSE(Deliver("ch", "x"));
  EXPECT_EQ(context.calls, 1);
}

TEST_F(MessengerTest, SendsTheHostsMessagesAndRunsEachReplyOnce) {
  const uint8_t bytes[] = {1, 2, 3};
  EXPECT_TRUE(messenger_.Send("out", bytes, 3, nullptr, nullptr));
  EXPECT_TRUE(messenger_.Send("out", nullptr, 0, nullptr, nullptr));
  // Null data is accepted only with size 0. Here a nonzero size and, below, a null channel are
  // both refused and never reach the observer, which is why sent holds 3 entries.
  EXPECT_FALSE(messenger_.Send("out", nullptr, 2, nullptr, nullptr));
  EXPECT_FALSE(messenger_.Send(nullptr, bytes, 3, nullptr, nullptr));

  std::vector<std::string> replies;
  EXPECT_TRUE(messenger_.Send(
      "ask", bytes, 1,
      [](const uint8_t* data, size_t size, void* user_data) {
        static_cast<std::vector<std::string>*>(user_data)->emplace_back(
            data, data + size);
      },
      &replies));
  ASSERT_EQ(observer_.sent.size(), 3u);
  EXPECT_EQ(observer_.sent[0].bytes, "\x01\x02\x03");
  // A send without a reply callback carries token 0. The "ask" send has a callback, so it gets a
  // nonzero token.
  EXPECT_EQ(observer_.sent[0].reply_token, 0u);
  EXPECT_EQ(observer_.sent[1].bytes, "");
  const uint64_t token = observer_.sent[2].reply_token;
  ASSERT_NE(token, 0u);

  const uint8_t answer = 9;
  // A token never issued is refused. The real token runs its reply once, and a repeat is refused,
  // so replies holds one entry.
  EXPECT_FALSE(messenger_.Answer(token + 1, &answer, 1));
  EXPECT_TRUE(messenger_.Answer(token, &answer, 1));
  EXPECT_FALSE(messenger_.Answer(token, &answer, 1));
  EXPECT_EQ(replies, std::vector<std::string>{"\x09"});
}

}  // namespace
}  // namespace flutter_standin
