// The wrapper's messenger over a scripted C messenger: how a handler is
// called and how its replies reach the embedding.
#include "binary_messenger_impl.h"

#include <flutter_messenger.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The C messenger as this test scripts it: the wrapper only passes its
// address back to the functions below.
struct FlutterDesktopMessenger {
  // Stores one registered handler: the C callback and the user_data that Deliver hands back to it,
  // which is how the wrapper finds its own handler again.
  struct Callback {
    FlutterDesktopMessageCallback callback;
    void* user_data;
  };
  // Records each reply with its handle and its own copy of the bytes, so a test can still check
  // them after the wrapper's buffer is gone.
  struct Response {
    const FlutterDesktopMessageResponseHandle* handle;
    std::vector<uint8_t> bytes;
  };
  // Returned by FlutterDesktopMessengerIsAvailable; a test sets it to false to act as an engine
  // that has gone away.
  bool available = true;
  // Starts at 1 for the test's own hold, and AddRef and Release move it. A kept reply shows as 2,
  // and the count returns to 1 once that reply is destroyed.
  int references = 1;
  std::map<std::string, Callback> callbacks;
  std::vector<Response> responses;
};

extern "C" {

// These tests never send; both send functions report failure.
bool FlutterDesktopMessengerSend(FlutterDesktopMessengerRef, const char*,
                                 const uint8_t*, const size_t) {
  return false;
}

bool FlutterDesktopMessengerSendWithReply(FlutterDesktopMessengerRef,
                                          const char*, const uint8_t*,
                                          const size_t,
                                          const FlutterDesktopBinaryReply,
                                          void*) {
  return false;
}

// Records each reply instead of sending it, so tests can check how many replies there were, in
// what order, and under which handle.
void FlutterDesktopMessengerSendResponse(
    FlutterDesktopMessengerRef messenger,
    const FlutterDesktopMessageResponseHandle* handle, const uint8_t* data,
    size_t data_length) {
  messenger->responses.push_back(
      {handle, std::vector<uint8_t>(data, data + data_length)});
}

FlutterDesktopMessengerRef FlutterDesktopMessengerAddRef(
    FlutterDesktopMessengerRef messenger) {
  ++messenger->references;
  return messenger;
}

void FlutterDesktopMessengerRelease(FlutterDesktopMessengerRef messenger) {
  --messenger->references;
}

bool FlutterDesktopMessengerIsAvailable(FlutterDesktopMessengerRef messenger) {
  return messenger->available;
}

// There is no other thread to guard against, so Lock returns the messenger itself and Unlock does
// nothing.
FlutterDesktopMessengerRef FlutterDesktopMessengerLock(
    FlutterDesktopMessengerRef messenger) {
  return messenger;
}

void FlutterDesktopMessengerUnlock(FlutterDesktopMessengerRef) {}

// A null callback erases the channel's entry and any other callback replaces it, so
// callbacks.count(kChannel) shows whether a handler removed itself or replaced itself.
void FlutterDesktopMessengerSetCallback(FlutterDesktopMessengerRef messenger,
                                        const char* channel,
                                        FlutterDesktopMessageCallback callback,
                                        void* user_data) {
  if (callback == nullptr) {
    messenger->callbacks.erase(channel);
  } else {
    messenger->callbacks[channel] = {callback, user_data};
  }
}

}  // extern "C"

namespace {

constexpr char kChannel[] = "ostrel.test/channel";
// The exact text the tests expect on stderr when a reply is used a second time.
constexpr char kDuplicateLine[] =
    "Error: Response can be set only once. Ignoring duplicate response.\n";

class BinaryMessengerImplTest : public testing::Test {
 protected:
  // Hands |bytes| to the handler of kChannel as the embedding does, under
  // the response handle |handle|.
  void Deliver(std::vector<uint8_t> bytes, uintptr_t handle = 1) {
    // An ASSERT in a void helper returns only from Deliver, so a missing handler then shows as a
    // test that gets no responses.
    const auto found = c_messenger_.callbacks.find(kChannel);
    ASSERT_NE(found, c_messenger_.callbacks.end());
    FlutterDesktopMessage message{};
    message.struct_size = sizeof(message);
    message.channel = kChannel;
    message.message = bytes.data();
    message.message_size = bytes.size();
    message.response_handle =
        reinterpret_cast<const FlutterDesktopMessageResponseHandle*>(handle);
    found->second.callback(&c_messenger_, &message, found->second.user_data);
  }

  // Keeps only the bytes of each reply, in order, for comparing whole sequences.
  std::vector<std::vector<uint8_t>> ResponseBytes() const {
    std::vector<std::vector<uint8_t>> bytes;
    for (const auto& response : c_messenger_.responses) {
      bytes.push_back(response.bytes);
    }
    return bytes;
  }

  // Declared before messenger_, so it is built before the wrapper that points at it and destroyed
  // after it.
  FlutterDesktopMessenger c_messenger_;
  flutter::BinaryMessengerImpl messenger_{&c_messenger_};
};

TEST_F(BinaryMessengerImplTest, OnlyTheFirstReplyToAMessageIsSent) {
  // Covers both ways of answering twice: through the same reply, and through a copy. A copy must
  // share whether the reply was already used.
  const struct {
    const char* name;
    void (*answer_twice)(const flutter::BinaryReply& reply);
  } kCases[] = {
      {"the reply itself",
       [](const flutter::BinaryReply& reply) {
         const uint8_t first = 1, second = 2;
         reply(&first, 1);
         reply(&second, 1);
       }},
      {"the reply, then a copy of it",
       [](const flutter::BinaryReply& reply) {
         const flutter::BinaryReply copy = reply;
         const uint8_t first = 1, second = 2;
         reply(&first, 1);
         copy(&second, 1);
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's replies; the SetMessageHandler call below replaces that case's
    // handler.
    c_messenger_.responses.clear();
    messenger_.SetMessageHandler(
        kChannel, [answer_twice = c.answer_twice](const uint8_t*, size_t,
                                                  flutter::BinaryReply reply) {
          answer_twice(reply);
        });
    testing::internal::CaptureStderr();
    Deliver({0x00}, 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kDuplicateLine);
    ASSERT_EQ(c_messenger_.responses.size(), 1u);
    EXPECT_EQ(c_messenger_.responses[0].handle,
              reinterpret_cast<const FlutterDesktopMessageResponseHandle*>(7));
    // Only the first byte (1) went out; the second answer (2) was dropped after writing the
    // duplicate line.
    EXPECT_EQ(c_messenger_.responses[0].bytes, std::vector<uint8_t>{1});
  }
}

TEST_F(BinaryMessengerImplTest, EachMessageGetsItsOwnReply) {
  messenger_.SetMessageHandler(
      kChannel, [](const uint8_t* message, size_t size,
                   flutter::BinaryReply reply) { reply(message, size); });
  testing::internal::CaptureStderr();
  // Distinct handles 1 and 2, each answered once, so nothing is written to stderr.
  Deliver({0x0A}, 1);
  Deliver({0x0B}, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ResponseBytes(),
            (std::vector<std::vector<uint8_t>>{{0x0A}, {0x0B}}));
}

// The handler that was stored is the one called, so what it changes in
// itself is there for the next message.
TEST_F(BinaryMessengerImplTest, TheStoredHandlerKeepsItsStateAcrossMessages) {
  messenger_.SetMessageHandler(
      kChannel, [calls = uint8_t{0}](const uint8_t*, size_t,
                                     flutter::BinaryReply reply) mutable {
        ++calls;
        reply(&calls, 1);
      });
  for (int i = 0; i < 3; ++i) Deliver({});
  EXPECT_EQ(ResponseBytes(),
            (std::vector<std::vector<uint8_t>>{{1}, {2}, {3}}));
}

// A handler that replaces or removes itself runs to its end on what it
// captured (the sanitizer build sees a use of a destroyed handler).
TEST_F(BinaryMessengerImplTest, AHandlerMayReplaceOrRemoveItselfWhileItRuns) {
  for (const bool remove : {false, true}) {
    SCOPED_TRACE(remove ? "removes" : "replaces");
    c_messenger_.responses.clear();
    // Captured by value, 64 bytes of 0x5A. After the handler replaces itself, reading this would
    // touch freed memory if the running handler had been destroyed.
    const std::vector<uint8_t> captured(64, 0x5A);
    messenger_.SetMessageHandler(
        kChannel, [this, captured, remove](const uint8_t*, size_t,
                                           flutter::BinaryReply reply) {
          // An empty BinaryMessageHandler removes the channel's handler; the lambda replaces it.
          messenger_.SetMessageHandler(
              kChannel,
              remove ? flutter::BinaryMessageHandler()
                     : [](const uint8_t*, size_t, flutter::BinaryReply later) {
                         later(nullptr, 0);
                       });
          reply(captured.data(), captured.size());
        });
    Deliver({});
    EXPECT_EQ(ResponseBytes(), (std::vector<std::vector<uint8_t>>{captured}));
    EXPECT_EQ(c_messenger_.callbacks.count(kChannel), remove ? 0u : 1u);
  }
}

// A reply kept beyond the engine's life is dropped, and the reference it
// held goes with it.
TEST_F(BinaryMessengerImplTest, AReplyAfterTheEngineIsGoneIsDropped) {
  flutter::BinaryReply kept;
  messenger_.SetMessageHandler(
      kChannel, [&kept](const uint8_t*, size_t, flutter::BinaryReply reply) {
        // Moving the reply out keeps it alive after the handler returns.
        kept = std::move(reply);
      });
  Deliver({});
  // The kept reply holds its own reference on the C messenger.
  EXPECT_EQ(c_messenger_.references, 2);
  c_messenger_.available = false;
  const uint8_t byte = 1;
  // The engine is unavailable, so this reply must produce no response.
  kept(&byte, 1);
  EXPECT_TRUE(c_messenger_.responses.empty());
  // Destroying the last copy of the reply releases its reference.
  kept = nullptr;
  EXPECT_EQ(c_messenger_.references, 1);
}

}  // namespace
