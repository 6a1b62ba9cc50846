/*
 * Tests script product-string queries through this class: NewQuery records a shared state per
 * query, taking any preset reply and the ignore-cancel flag for its path, and that query's Run
 * blocks until the test's End supplies a reply, an honoured Cancel arrives, or kLimit passes.
 * Every change, from any thread, is made under mutex_ and notifies changed_, so the WaitUntil
 * helpers on the test thread see each step. Only the latest waker is kept, and PumpWake runs its
 * callback on the test thread. States are shared, so the test can still read a query after its
 * owner destroys it.
 */
#include "tests/handler/scripted_product_strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace ostrel::test {
namespace {

// Long enough for a loaded machine, short enough that a fault fails the test
// instead of hanging it.
constexpr std::chrono::seconds kLimit{10};

}  // namespace

class ScriptedProductStrings::Query final : public ProductStringQuery {
 public:
  Query(ScriptedProductStrings& owner, std::shared_ptr<QueryState> state)
      : owner_(owner), state_(std::move(state)) {}
  // Lets WaitUntilDestroyed see that the owner released the query, while its state stays readable
  // in queries_.
  ~Query() override {
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    state_->destroyed = true;
    owner_.changed_.notify_all();
  }

  Outcome Run(char16_t* buffer, std::size_t units) override {
    std::unique_lock<std::mutex> lock(owner_.mutex_);
    state_->running = true;
    // running_ counts queries inside Run now and most_running_ keeps its peak: two overlapping
    // runs leave it at 2 after both return.
    owner_.most_running_ = std::max(++owner_.running_, owner_.most_running_);
    owner_.changed_.notify_all();
    // A preset reply is already set, so the wait ends at once. A cancel ends it only for paths not
    // on the ignore list. If neither comes within kLimit, ended is false.
    const bool ended = owner_.changed_.wait_for(lock, kLimit, [&] {
      return state_->reply.has_value() ||
             (state_->cancelled && !state_->ignores_cancel);
    });
    Outcome outcome = Outcome::kTimedOut;
    if (!ended) {
      // Counted so that the destructor's expectation fails the test instead of letting a would-be
      // hang pass as a timeout.
      ++owner_.stuck_runs_;
    } else if (state_->reply.has_value()) {
      outcome = state_->reply->outcome;
      const std::u16string& written = state_->reply->units;
      // The whole buffer is zeroed, then at most units are copied. A 3-unit reply into an 8-unit
      // buffer leaves units 3 to 7 at zero, and a reply longer than the buffer is cut off.
      std::fill(buffer, buffer + units, u'\0');
      std::copy_n(written.begin(), std::min(written.size(), units), buffer);
    } else {
      outcome = Outcome::kCancelled;
    }
    --owner_.running_;
    state_->running = false;
    state_->returned = outcome;
    owner_.changed_.notify_all();
    return outcome;
  }

  void Cancel() override {
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    state_->cancelled = true;
    owner_.changed_.notify_all();
  }

 private:
  ScriptedProductStrings& owner_;
  const std::shared_ptr<QueryState> state_;
};

class ScriptedProductStrings::Waker final : public WindowThreadWaker {
 public:
  Waker(ScriptedProductStrings& owner, std::shared_ptr<WakerState> state)
      : owner_(owner), state_(std::move(state)) {}
  ~Waker() override {
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    // The state stays in waker_ after this, so PumpWake and waker_alive check alive, not just the
    // pointer.
    state_->alive = false;
  }

  void Wake() override {
    std::lock_guard<std::mutex> lock(owner_.mutex_);
    // pending counts wake-ups since the last pump, and wakes counts them all.
    ++state_->pending;
    ++state_->wakes;
    owner_.changed_.notify_all();
  }

 private:
  ScriptedProductStrings& owner_;
  const std::shared_ptr<WakerState> state_;
};

ScriptedProductStrings::~ScriptedProductStrings() {
  EXPECT_EQ(stuck_runs_, 0) << "a query ran until the safety limit";
}

void ScriptedProductStrings::Preset(const std::u16string& path, Reply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  presets_[path] = std::move(reply);
}

void ScriptedProductStrings::IgnoreCancel(const std::u16string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  ignoring_cancel_.push_back(path);
}

std::unique_ptr<ProductStringQuery> ScriptedProductStrings::NewQuery(
    const std::u16string& interface_path) {
  auto state = std::make_shared<QueryState>();
  state->path = interface_path;
  std::lock_guard<std::mutex> lock(mutex_);
  const auto preset = presets_.find(interface_path);
  if (preset != presets_.end()) state->reply = preset->second;
  state->ignores_cancel =
      std::find(ignoring_cancel_.begin(), ignoring_cancel_.end(),
                interface_path) != ignoring_cancel_.end();
  queries_.push_back(state);
  return std::make_unique<Query>(*this, std::move(state));
}

std::unique_ptr<WindowThreadWaker> ScriptedProductStrings::NewWaker(
    std::function<void()> on_wake) {
  auto state = std::make_shared<WakerState>();
  state->on_wake = std::move(on_wake);
  std::lock_guard<std::mutex> lock(mutex_);
  // Replaces any earlier waker, so only the latest is pumped or counted.
  waker_ = state;
  return std::make_unique<Waker>(*this, std::move(state));
}

bool ScriptedProductStrings::WaitFor(const std::function<bool()>& condition) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, kLimit, condition);
}

void ScriptedProductStrings::End(std::size_t query, Reply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  // ASSERT_LT returns from this void function when the index is out of range, so no reply is
  // stored.
  ASSERT_LT(query, queries_.size());
  queries_[query]->reply = std::move(reply);
  changed_.notify_all();
}

bool ScriptedProductStrings::WaitUntilRunning(std::size_t query) {
  // The predicate runs with mutex_ held by WaitFor, so it reads queries_ without locking again.
  return WaitFor(
      [&] { return query < queries_.size() && queries_[query]->running; });
}

bool ScriptedProductStrings::WaitUntilReturned(std::size_t query) {
  return WaitFor([&] {
    return query < queries_.size() && queries_[query]->returned.has_value();
  });
}

bool ScriptedProductStrings::WaitUntilDestroyed(std::size_t query) {
  return WaitFor(
      [&] { return query < queries_.size() && queries_[query]->destroyed; });
}

bool ScriptedProductStrings::PumpWake() {
  std::shared_ptr<WakerState> waker;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, kLimit, [&] {
          return waker_ != nullptr && waker_->alive && waker_->pending > 0;
        })) {
      return false;
    }
    // Several wake-ups before one pump run the callback only once.
    waker_->pending = 0;
    waker = waker_;
  }
  // Called after the lock is released, because the callback may call back into this object, and
  // mutex_ is not recursive.
  waker->on_wake();
  return true;
}

std::size_t ScriptedProductStrings::queries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queries_.size();
}

std::u16string ScriptedProductStrings::path(std::size_t query) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return query < queries_.size() ? queries_[query]->path : u"";
}

bool ScriptedProductStrings::cancelled(std::size_t query) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return query < queries_.size() && queries_[query]->cancelled;
}

std::optional<ProductStringQuery::Outcome> ScriptedProductStrings::returned(
    std::size_t query) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return query < queries_.size() ? queries_[query]->returned : std::nullopt;
}

std::size_t ScriptedProductStrings::most_running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return most_running_;
}

int ScriptedProductStrings::stuck_runs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return stuck_runs_;
}

bool ScriptedProductStrings::waker_alive() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waker_ != nullptr && waker_->alive;
}

int ScriptedProductStrings::wakes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return waker_ != nullptr ? waker_->wakes : 0;
}

}  // namespace ostrel::test
