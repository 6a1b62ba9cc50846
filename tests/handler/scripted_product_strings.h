// Product-string queries for tests: each query waits in Run until the test
// answers, fails or times it out, or until it is cancelled; the waker counts
// wake-ups and runs the window thread's callback when the test pumps it.
#ifndef TESTS_HANDLER_SCRIPTED_PRODUCT_STRINGS_H_
#define TESTS_HANDLER_SCRIPTED_PRODUCT_STRINGS_H_

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/product_string_api.h"

namespace ostrel::test {

class ScriptedProductStrings : public ProductStringApi {
 public:
  using Outcome = ProductStringQuery::Outcome;

  // How a query ends when the test lets it.
  struct Reply {
    Outcome outcome = Outcome::kAnswered;
    // The units the device writes; a buffer's units beyond them stay 0.
    std::u16string units;
  };

  ~ScriptedProductStrings() override;

  // Queries for this path end with this reply as soon as they run.
  void Preset(const std::u16string& path, Reply reply);
  // A device that ignores cancellation: its queries run on until the test
  // ends them.
  void IgnoreCancel(const std::u16string& path);

  // Test thread. Each waits up to a few seconds and fails the test when the
  // condition does not come.
  void End(std::size_t query, Reply reply);
  bool WaitUntilRunning(std::size_t query);
  bool WaitUntilReturned(std::size_t query);
  // Until whoever ran the query has let it go.
  bool WaitUntilDestroyed(std::size_t query);
  // Runs the waker's callback once a wake-up has come, as the window
  // thread's message loop would; false when none came.
  bool PumpWake();

  std::size_t queries() const;
  std::u16string path(std::size_t query) const;
  bool cancelled(std::size_t query) const;
  std::optional<Outcome> returned(std::size_t query) const;
  // The most queries that were inside Run at one time.
  std::size_t most_running() const;
  // Runs whose wait reached the safety limit: a test that would have hung.
  int stuck_runs() const;
  // The latest waker: whether it still exists, and the wake-ups it got.
  bool waker_alive() const;
  int wakes() const;

  std::unique_ptr<ProductStringQuery> NewQuery(
      const std::u16string& interface_path) override;
  std::unique_ptr<WindowThreadWaker> NewWaker(
      std::function<void()> on_wake) override;

 private:
  struct QueryState {
    std::u16string path;
    bool ignores_cancel = false;
    std::optional<Reply> reply;
    bool running = false;
    bool cancelled = false;
    std::optional<Outcome> returned;
    bool destroyed = false;
  };
  struct WakerState {
    std::function<void()> on_wake;
    int pending = 0;
    int wakes = 0;
    bool alive = true;
  };
  class Query;
  class Waker;

  bool WaitFor(const std::function<bool()>& condition);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<QueryState>> queries_;
  std::map<std::u16string, Reply> presets_;
  std::vector<std::u16string> ignoring_cancel_;
  std::shared_ptr<WakerState> waker_;
  std::size_t running_ = 0;
  std::size_t most_running_ = 0;
  int stuck_runs_ = 0;
};

}  // namespace ostrel::test

#endif  // TESTS_HANDLER_SCRIPTED_PRODUCT_STRINGS_H_
