// Reads the product strings of HID devices off the window thread and hands
// the names back on it. Independent of the game-controller handler, so that
// any window-thread owner can ask for names.
#ifndef MANUAL_CONTROLS_PRODUCT_NAME_QUERIES_H_
#define MANUAL_CONTROLS_PRODUCT_NAME_QUERIES_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/product_string_api.h"

// UTF-16 units a product-string query asks for: a USB string descriptor
// holds at most 126, and one more leaves room for a terminator.
constexpr std::size_t kProductStringUnits = 127;

// The name in a product-string buffer of `units` units: the text before the
// first terminator, or, when there is none, the whole buffer cut after its
// last whole code point. Nullopt for an empty string or one that is not valid
// UTF-16.
std::optional<std::string> ProductNameFromBuffer(const char16_t* buffer,
                                                 std::size_t units);

class ProductNameQueries {
 public:
  struct Answer {
    int32_t key = 0;
    ProductStringQuery::Outcome outcome = ProductStringQuery::Outcome::kFailed;
    // Set only when the device answered with a usable name.
    std::optional<std::string> name;
  };
  using AnswersCallback = std::function<void(std::vector<Answer>)>;

  // At most this many queries run at once; the rest wait their turn.
  static constexpr std::size_t kMaxRunning = 2;

  // How long destruction waits for the cancelled queries to come back: a
  // cancelled request plus the Windows binding's grace for the driver to
  // let it go.
  static constexpr std::chrono::milliseconds kStopWait{1500};

  // Lives on a window thread. `api` must outlive this object; `on_answers`
  // runs on the window thread with the answers finished since its last call.
  // Should the destructor leave a query running, `api` must also outlive
  // that query's Run.
  ProductNameQueries(ProductStringApi& api, AnswersCallback on_answers);
  // Cancels the running queries, drops the queued ones (they never start)
  // and destroys the waker, on the calling thread. Then waits up to
  // kStopWait for the running queries to come back; a query whose Run is
  // still inside a call that ignores cancellation is left to its worker,
  // which, once Run returns, only destroys the query and its share of the
  // reference-counted state. In either case no answer is delivered, and
  // neither `on_answers` nor the waker is called, once this has begun.
  ~ProductNameQueries();

  ProductNameQueries(const ProductNameQueries&) = delete;
  ProductNameQueries& operator=(const ProductNameQueries&) = delete;

  // Queues a query for the device at `interface_path`; its answer comes back
  // under `key`.
  void Start(int32_t key, const std::u16string& interface_path);
  // Drops the queued queries of `key` and cancels its running one.
  void Cancel(int32_t key);

 private:
  struct Job {
    int32_t key = 0;
    std::shared_ptr<ProductStringQuery> query;
  };
  // All that the workers touch; a worker left behind by the destructor
  // keeps it alive until it leaves.
  struct Shared {
    std::mutex mutex;
    std::condition_variable queued_or_stopping;
    std::condition_variable worker_left;
    std::deque<Job> queued;
    std::vector<Job> running;
    std::vector<Answer> answers;
    // Workers started and not yet left.
    std::size_t workers = 0;
    bool stopping = false;
    // Used only under `mutex` while not `stopping`.
    std::shared_ptr<WindowThreadWaker> waker;
  };

  static void Work(std::shared_ptr<Shared> shared);
  void DeliverAnswers();

  ProductStringApi& api_;
  const AnswersCallback on_answers_;
  const std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::vector<std::thread> workers_;
};

#endif  // MANUAL_CONTROLS_PRODUCT_NAME_QUERIES_H_
