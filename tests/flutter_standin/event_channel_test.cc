// The listen/cancel protocol of the event channel, as the other side sees it
// through the messenger: replies, events, and who is called when.

#include "flutter/event_channel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canned_messages.h"
#include "flutter/encodable_value.h"
#include "flutter/event_sink.h"
#include "flutter/event_stream_handler.h"
#include "flutter/method_call.h"
#include "flutter/standard_method_codec.h"
#include "gtest/gtest.h"
#include "tests/support/recording_messenger.h"

namespace {

using flutter::EncodableList;
using flutter::EncodableMap;
using flutter::EncodableValue;
using flutter::EventChannel;
using flutter::EventSink;
using flutter::StandardMethodCodec;
using flutter::StreamHandler;
using flutter::StreamHandlerError;
using ostrel::test::Bytes;
using ostrel::test::RecordingMessenger;

constexpr char kChannel[] = "com.kestrovan.ostrel/manual_controls";

// Outlives the stream handler, which the channel's message handler owns.
struct HandlerLog {
  std::vector<std::string> calls;
  std::vector<std::unique_ptr<EventSink<>>> sinks;
  // Returned by the next OnListen.
  std::unique_ptr<StreamHandlerError<>> listen_error;
  // Returned by the next OnCancel.
  std::unique_ptr<StreamHandlerError<>> cancel_error;
  std::function<void()> during_listen;
  std::function<void()> during_cancel;
  bool destroyed = false;
};

std::string Describe(const EncodableValue* arguments) {
  if (arguments == nullptr) {
    return "absent";
  }
  if (arguments->IsNull()) {
    return "null";
  }
  if (const auto* number = std::get_if<int32_t>(arguments)) {
    return std::to_string(*number);
  }
  return "other";
}

class RecordingStreamHandler : public StreamHandler<> {
 public:
  explicit RecordingStreamHandler(std::shared_ptr<HandlerLog> log)
      : log_(std::move(log)) {}
  ~RecordingStreamHandler() override { log_->destroyed = true; }

 protected:
  std::unique_ptr<StreamHandlerError<>> OnListenInternal(
      const EncodableValue* arguments,
      std::unique_ptr<EventSink<>>&& events) override {
    log_->calls.push_back("listen " + Describe(arguments));
    log_->sinks.push_back(std::move(events));
    if (log_->during_listen) {
      log_->during_listen();
    }
    return std::move(log_->listen_error);
  }

  std::unique_ptr<StreamHandlerError<>> OnCancelInternal(
      const EncodableValue* arguments) override {
    log_->calls.push_back("cancel " + Describe(arguments));
    if (log_->during_cancel) {
      log_->during_cancel();
    }
    return std::move(log_->cancel_error);
  }

 private:
  std::shared_ptr<HandlerLog> log_;
};

std::vector<uint8_t> MethodCallBytes(const std::string& method,
                                     const EncodableValue& arguments) {
  return *StandardMethodCodec::GetInstance().EncodeMethodCall(
      flutter::MethodCall<EncodableValue>(
          method, std::make_unique<EncodableValue>(arguments)));
}

class EventChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    channel_ = std::make_unique<EventChannel<>>(
        &messenger_, kChannel, &StandardMethodCodec::GetInstance());
    channel_->SetStreamHandler(std::make_unique<RecordingStreamHandler>(log_));
  }

  // Delivers a message and checks the one rule that holds for all of them.
  RecordingMessenger::Delivery Deliver(const std::vector<uint8_t>& message) {
    RecordingMessenger::Delivery delivery =
        messenger_.Deliver(kChannel, message);
    EXPECT_TRUE(delivery.handled);
    EXPECT_EQ(delivery.reply_count, 1);
    return delivery;
  }

  RecordingMessenger messenger_;
  std::shared_ptr<HandlerLog> log_ = std::make_shared<HandlerLog>();
  std::unique_ptr<EventChannel<>> channel_;
};

using Calls = std::vector<std::string>;

TEST_F(EventChannelTest, ListenCancelAndCancelWithoutStream) {
  EXPECT_EQ(Deliver(Bytes(ostrel::test::kListenCall)).reply,
            Bytes(ostrel::test::kNullSuccessEnvelope));
  EXPECT_EQ(log_->calls, Calls{"listen null"});

  EXPECT_EQ(Deliver(MethodCallBytes("cancel", EncodableValue(5))).reply,
            Bytes(ostrel::test::kNullSuccessEnvelope));
  EXPECT_EQ(log_->calls, (Calls{"listen null", "cancel 5"}));

  // The stream is closed now: the channel answers by itself.
  EXPECT_EQ(Deliver(Bytes(ostrel::test::kCancelCall)).reply,
            Bytes(ostrel::test::kNoActiveStreamEnvelope));
  EXPECT_EQ(log_->calls, (Calls{"listen null", "cancel 5"}));
  EXPECT_TRUE(messenger_.sent().empty());
}

TEST_F(EventChannelTest, CancelBeforeAnyListenIsAnErrorAndCallsNobody) {
  EXPECT_EQ(Deliver(Bytes(ostrel::test::kCancelCall)).reply,
            Bytes(ostrel::test::kNoActiveStreamEnvelope));
  EXPECT_TRUE(log_->calls.empty());
}

TEST_F(EventChannelTest, ListenAgainCancelsTheOpenStreamWithoutArguments) {
  Deliver(Bytes(ostrel::test::kListenCall));
  EXPECT_EQ(Deliver(MethodCallBytes("listen", EncodableValue(1))).reply,
            Bytes(ostrel::test::kNullSuccessEnvelope));
  EXPECT_EQ(log_->calls, (Calls{"listen null", "cancel absent", "listen 1"}));

  // Still one open stream: one cancel closes it, the next finds none.
  Deliver(Bytes(ostrel::test::kCancelCall));
  EXPECT_EQ(Deliver(Bytes(ostrel::test::kCancelCall)).reply,
            Bytes(ostrel::test::kNoActiveStreamEnvelope));
  EXPECT_EQ(log_->calls,
            (Calls{"listen null", "cancel absent", "listen 1", "cancel null"}));
}

// The error of the implicit cancel has no reply to go to: it is logged, and
// the new stream opens all the same.
TEST_F(EventChannelTest, ListenAgainLogsAnErrorOfTheImplicitCancel) {
  struct Case {
    const char* name;
    std::unique_ptr<EncodableValue> details;
    std::string log;
  };
  Case cases[] = {
      {"with details",
       std::make_unique<EncodableValue>(
           EncodableMap{{EncodableValue("left"),
                         EncodableValue(EncodableList{EncodableValue(3),
                                                      EncodableValue("x")})}}),
       "Failed to cancel existing stream: busy, still sending, "
       "{\"left\": [3, \"x\"]}\n"},
      {"without details", nullptr,
       "Failed to cancel existing stream: busy, still sending, no details\n"},
  };
  Deliver(Bytes(ostrel::test::kListenCall));
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_->calls.clear();
    log_->cancel_error = std::make_unique<StreamHandlerError<>>(
        "busy", "still sending", std::move(c.details));
    testing::internal::CaptureStderr();
    const RecordingMessenger::Delivery delivery =
        Deliver(MethodCallBytes("listen", EncodableValue(1)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
    EXPECT_EQ(delivery.reply, Bytes(ostrel::test::kNullSuccessEnvelope));
    EXPECT_EQ(log_->calls, (Calls{"cancel absent", "listen 1"}));
  }
}

TEST_F(EventChannelTest, SinkSendsEnvelopesOnTheChannelName) {
  Deliver(Bytes(ostrel::test::kListenCall));
  ASSERT_EQ(log_->sinks.size(), 1u);
  EventSink<>& sink = *log_->sinks[0];

  EncodableMap axis;
  axis[EncodableValue("method")] = EncodableValue("onAxisEvent");
  axis[EncodableValue("deviceId")] = EncodableValue(0);
  axis[EncodableValue("axisId")] = EncodableValue(11);
  axis[EncodableValue("value")] = EncodableValue(0.5);

  struct Case {
    const char* name;
    std::function<void()> send;
    std::vector<uint8_t> bytes;
    bool null_message;
  };
  const Case cases[] = {
      {"event", [&] { sink.Success(EncodableValue(axis)); },
       Bytes(ostrel::test::kAxisEventEnvelope), false},
      {"event without value", [&] { sink.Success(); },
       Bytes(ostrel::test::kNullSuccessEnvelope), false},
      {"error with details",
       [&] { sink.Error("code", "msg", EncodableValue(1)); },
       {0x01, 0x07, 0x04, 'c', 'o', 'd', 'e', 0x07, 0x03, 'm', 's', 'g', 0x03,
        0x01, 0x00, 0x00, 0x00},
       false},
      {"error without message",
       [&] { sink.Error("code"); },
       {0x01, 0x07, 0x04, 'c', 'o', 'd', 'e', 0x00, 0x00},
       false},
      {"end of stream", [&] { sink.EndOfStream(); }, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    messenger_.ClearSent();
    c.send();
    ASSERT_EQ(messenger_.sent().size(), 1u);
    const RecordingMessenger::SentMessage& sent = messenger_.sent()[0];
    EXPECT_EQ(sent.channel, kChannel);
    EXPECT_EQ(sent.bytes, c.bytes);
    EXPECT_EQ(sent.null_message, c.null_message);
    EXPECT_FALSE(sent.wants_reply);
  }
}

TEST_F(EventChannelTest, SinkDropsAnEventItCannotEncode) {
  Deliver(Bytes(ostrel::test::kListenCall));
  log_->sinks[0]->Success(EncodableValue(flutter::CustomEncodableValue(1)));
  EXPECT_TRUE(messenger_.sent().empty());
}

TEST_F(EventChannelTest, ListenErrorBecomesAnErrorEnvelope) {
  log_->listen_error = std::make_unique<StreamHandlerError<>>(
      "busy", "in use", std::make_unique<EncodableValue>(4));
  const std::vector<uint8_t> expected = {
      0x01,                                         // error envelope
      0x07, 0x04, 'b',  'u',  's',  'y',            // code
      0x07, 0x06, 'i',  'n',  ' ',  'u', 's', 'e',  // message
      0x03, 0x04, 0x00, 0x00, 0x00,                 // details: int32 4
  };
  EXPECT_EQ(Deliver(Bytes(ostrel::test::kListenCall)).reply, expected);
}

TEST_F(EventChannelTest, OtherMethodsGetAnEmptyReply) {
  for (const char* method : {"onListen", "LISTEN", "", "cancel "}) {
    SCOPED_TRACE(method);
    RecordingMessenger::Delivery delivery =
        Deliver(MethodCallBytes(method, EncodableValue()));
    EXPECT_TRUE(delivery.reply_was_null);
    EXPECT_TRUE(delivery.reply.empty());
  }
  EXPECT_TRUE(log_->calls.empty());
}

TEST_F(EventChannelTest, UndecodableMessagesAreReportedAndGetAnEmptyReply) {
  const std::string unable =
      std::string("Unable to construct method call from message on channel: ") +
      kChannel + "\n";
  struct Case {
    const char* name;
    std::vector<uint8_t> message;
    std::string log;
  };
  const Case cases[] = {
      {"empty", {}, "Invalid read in StandardCodecByteStreamReader\n" + unable},
      {"unknown type", {0xFF}, unable},
      {"method name is an int32", {0x03, 0x01, 0x00, 0x00, 0x00, 0x00}, unable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::internal::CaptureStderr();
    RecordingMessenger::Delivery delivery = Deliver(c.message);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
    EXPECT_TRUE(delivery.reply_was_null);
    EXPECT_TRUE(delivery.reply.empty());
  }
  EXPECT_TRUE(log_->calls.empty());
}

// Decoding is lenient: a listen call with a byte after it, or without its
// arguments value, is still a listen call.
TEST_F(EventChannelTest, LenientlyDecodedCallsAreServed) {
  std::vector<uint8_t> with_trailing_byte = Bytes(ostrel::test::kListenCall);
  with_trailing_byte.push_back(0x00);
  EXPECT_EQ(Deliver(with_trailing_byte).reply,
            Bytes(ostrel::test::kNullSuccessEnvelope));
  const std::vector<uint8_t> cancel_without_arguments = {0x07, 0x06, 'c', 'a',
                                                         'n',  'c',  'e', 'l'};
  testing::internal::CaptureStderr();
  EXPECT_EQ(Deliver(cancel_without_arguments).reply,
            Bytes(ostrel::test::kNullSuccessEnvelope));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(log_->calls, (Calls{"listen null", "cancel null"}));
}

TEST_F(EventChannelTest, NullStreamHandlerRemovesTheMessageHandler) {
  channel_->SetStreamHandler(nullptr);
  EXPECT_FALSE(messenger_.HasHandler(kChannel));
  EXPECT_TRUE(log_->destroyed);
  EXPECT_FALSE(
      messenger_.Deliver(kChannel, Bytes(ostrel::test::kListenCall)).handled);
}

TEST_F(EventChannelTest, InstalledHandlerAndSinksOutliveTheChannelObject) {
  Deliver(Bytes(ostrel::test::kListenCall));
  channel_.reset();
  EXPECT_FALSE(log_->destroyed);

  // A sink handed out before the channel object went away still sends.
  log_->sinks[0]->Success();
  EXPECT_EQ(messenger_.sent().size(), 1u);

  // The protocol state lives on with the handler: the open stream is
  // cancelled before the next listen.
  Deliver(Bytes(ostrel::test::kListenCall));
  EXPECT_EQ(log_->calls,
            (Calls{"listen null", "cancel absent", "listen null"}));
  log_->sinks[1]->Success();
  EXPECT_EQ(messenger_.sent().size(), 2u);
}

// The messenger delivers to the function it stored, which destroys itself
// here while it runs: the channel must neither read nor write what that
// function captured afterwards (the sanitizer build sees it if it does).
TEST_F(EventChannelTest, StreamHandlerMayRemoveItsChannelWhileCalled) {
  struct Case {
    const char* name;
    std::vector<std::vector<uint8_t>> before;
    std::function<void()> HandlerLog::*hook;
    std::vector<uint8_t> message;
    Calls calls;
  };
  const Case cases[] = {
      {"while listening",
       {},
       &HandlerLog::during_listen,
       Bytes(ostrel::test::kListenCall),
       {"listen null"}},
      {"while cancelling",
       {Bytes(ostrel::test::kListenCall)},
       &HandlerLog::during_cancel,
       Bytes(ostrel::test::kCancelCall),
       {"listen null", "cancel null"}},
      // The implicit cancel of a second listen: the listen still reaches the
      // handler, which the running call keeps alive.
      {"while the open stream is cancelled by a new listen",
       {Bytes(ostrel::test::kListenCall)},
       &HandlerLog::during_cancel,
       Bytes(ostrel::test::kListenCall),
       {"listen null", "cancel absent", "listen null"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_ = std::make_shared<HandlerLog>();
    channel_->SetStreamHandler(std::make_unique<RecordingStreamHandler>(log_));
    for (const std::vector<uint8_t>& message : c.before) Deliver(message);
    (*log_).*c.hook = [this] { channel_->SetStreamHandler(nullptr); };
    EXPECT_EQ(Deliver(c.message).reply,
              Bytes(ostrel::test::kNullSuccessEnvelope));
    EXPECT_FALSE(messenger_.HasHandler(kChannel));
    EXPECT_TRUE(log_->destroyed);
    EXPECT_EQ(log_->calls, c.calls);
  }
}

// Whether the stream is open lives in the installed function itself, as in
// the SDK's wrapper: a messenger that calls a copy of it talks to a channel
// that never heard "listen". This keeps messengers that call copies (which
// the SDK's channel would break) failing here too.
TEST_F(EventChannelTest, CopyOfTheInstalledHandlerIsAChannelThatNeverListened) {
  // Keeps the one handler that the channel installs.
  class KeepingMessenger : public flutter::BinaryMessenger {
   public:
    void Send(const std::string&, const uint8_t*, size_t,
              flutter::BinaryReply) const override {}
    void SetMessageHandler(const std::string&,
                           flutter::BinaryMessageHandler handler) override {
      stored = std::move(handler);
    }
    flutter::BinaryMessageHandler stored;
  };
  KeepingMessenger messenger;
  EventChannel<> channel(&messenger, kChannel,
                         &StandardMethodCodec::GetInstance());
  channel.SetStreamHandler(std::make_unique<RecordingStreamHandler>(log_));
  const auto call = [](flutter::BinaryMessageHandler& handler,
                       const uint8_t* message, size_t size) {
    std::vector<uint8_t> answer;
    handler(message, size, [&answer](const uint8_t* reply, size_t reply_size) {
      answer.assign(reply, reply + reply_size);
    });
    return answer;
  };
  const auto listen = [&](flutter::BinaryMessageHandler& handler) {
    return call(handler, ostrel::test::kListenCall,
                sizeof(ostrel::test::kListenCall));
  };
  const auto cancel = [&](flutter::BinaryMessageHandler& handler) {
    return call(handler, ostrel::test::kCancelCall,
                sizeof(ostrel::test::kCancelCall));
  };
  const std::vector<uint8_t> success =
      Bytes(ostrel::test::kNullSuccessEnvelope);
  const std::vector<uint8_t> no_stream =
      Bytes(ostrel::test::kNoActiveStreamEnvelope);

  ASSERT_EQ(listen(messenger.stored), success);
  flutter::BinaryMessageHandler copy_of_open = messenger.stored;
  flutter::BinaryMessageHandler copy_of_closed;
  EXPECT_EQ(cancel(messenger.stored), success);
  copy_of_closed = messenger.stored;
  // A copy keeps the state it was copied with, and each goes its own way
  // from there; the stream handler is the same one for all of them.
  EXPECT_EQ(cancel(copy_of_closed), no_stream);
  EXPECT_EQ(listen(copy_of_closed), success);
  EXPECT_EQ(cancel(messenger.stored), no_stream);
  EXPECT_EQ(cancel(copy_of_open), success);
  EXPECT_EQ(cancel(copy_of_open), no_stream);
  EXPECT_EQ(log_->calls, (Calls{"listen null", "cancel null", "listen null",
                                "cancel null"}));
}

}  // namespace
