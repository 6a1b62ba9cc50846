// The tools' messenger as the Dart side of an event channel: its "listen"
// and "cancel" reach the channel's installed handler itself, so the stream's
// state lasts from one call to the next, and events print only while the
// stream is open.
#include "tools/seams/printing_messenger.h"

#include <flutter/encodable_value.h>
#include <flutter/event_channel.h>
#include <flutter/event_sink.h>
#include <flutter/event_stream_handler.h>
#include <flutter/standard_method_codec.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::test {
namespace {

using flutter::EncodableValue;

constexpr char kChannel[] = "test/events";

// Sends one event, its number, when asked to, while a stream is open.
class CountingStreamHandler : public flutter::StreamHandler<> {
 public:
  void SendEvent(int number) {
    if (sink_) sink_->Success(EncodableValue(number));
  }

  // Runs inside the next cancel.
  std::function<void()> during_cancel;

 protected:
  std::unique_ptr<flutter::StreamHandlerError<>> OnListenInternal(
      const EncodableValue*,
      std::unique_ptr<flutter::EventSink<>>&& events) override {
    sink_ = std::move(events);
    return nullptr;
  }

  std::unique_ptr<flutter::StreamHandlerError<>> OnCancelInternal(
      const EncodableValue*) override {
    sink_ = nullptr;
    if (during_cancel) during_cancel();
    return nullptr;
  }

 private:
  std::unique_ptr<flutter::EventSink<>> sink_;
};

class PrintingMessengerTest : public testing::Test {
 protected:
  void SetUp() override {
    auto handler = std::make_unique<CountingStreamHandler>();
    handler_ = handler.get();
    channel_.SetStreamHandler(std::move(handler));
  }

  bool Call(const std::string& method) {
    answer_.clear();
    return messenger_.CallMethod(method, &answer_);
  }

  std::vector<std::string> lines_;
  seams::PrintingMessenger messenger_{
      kChannel, [this](const std::string& line) { lines_.push_back(line); }};
  flutter::EventChannel<> channel_{
      &messenger_, kChannel, &flutter::StandardMethodCodec::GetInstance()};
  // Owned by the handler that the channel installed.
  CountingStreamHandler* handler_ = nullptr;
  std::string answer_;
};

TEST_F(PrintingMessengerTest, CancelClosesTheStreamThatListenOpened) {
  handler_->SendEvent(1);
  ASSERT_TRUE(Call("listen")) << answer_;
  handler_->SendEvent(2);
  ASSERT_TRUE(Call("cancel")) << answer_;
  handler_->SendEvent(3);
  // A second cancel finds no stream: the channel remembers the first.
  EXPECT_FALSE(Call("cancel"));
  EXPECT_EQ(answer_, "an error envelope \"error\": No active stream to cancel");
  ASSERT_TRUE(Call("listen")) << answer_;
  handler_->SendEvent(4);
  EXPECT_EQ(lines_, (std::vector<std::string>{"2", "4"}));
  EXPECT_EQ(messenger_.fault(), "");
}

// The handler may remove itself while the call runs; the messenger touches
// nothing of it afterwards (the sanitizer build sees it if it does).
TEST_F(PrintingMessengerTest, HandlerThatRemovesItselfWhileCancelling) {
  ASSERT_TRUE(Call("listen")) << answer_;
  handler_->during_cancel = [this] {
    handler_ = nullptr;
    channel_.SetStreamHandler(nullptr);
  };
  EXPECT_TRUE(Call("cancel")) << answer_;
  EXPECT_EQ(handler_, nullptr);
  EXPECT_FALSE(Call("listen"));
  EXPECT_EQ(answer_,
            std::string("nobody handles the channel \"") + kChannel + "\"");
}

}  // namespace
}  // namespace ostrel::test
