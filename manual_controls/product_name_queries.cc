#include "manual_controls/product_name_queries.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "manual_controls/utf16_to_utf8.h"

std::optional<std::string> ProductNameFromBuffer(const char16_t* buffer,
                                                 std::size_t units) {
  std::u16string_view text(buffer, units);
  const std::size_t terminator = text.find(u'\0');
  if (terminator != std::u16string_view::npos) {
    text = text.substr(0, terminator);
  } else if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) {
    // A surrogate pair that the buffer's end split in two.
    text.remove_suffix(1);
  }
  if (text.empty()) return std::nullopt;
  return Utf16ToUtf8(text);
}

ProductNameQueries::ProductNameQueries(ProductStringApi& api,
                                       AnswersCallback on_answers)
    : api_(api), on_answers_(std::move(on_answers)) {}

ProductNameQueries::~ProductNameQueries() {
  std::shared_ptr<WindowThreadWaker> waker;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->stopping = true;
    shared_->queued.clear();
    for (const Job& job : shared_->running) job.query->Cancel();
    waker = std::move(shared_->waker);
  }
  shared_->queued_or_stopping.notify_all();
  // No worker wakes it once `stopping` is set; its window belongs to this
  // thread.
  waker.reset();

  bool all_left = false;
  {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    all_left = shared_->worker_left.wait_for(
        lock, kStopWait, [&] { return shared_->workers == 0; });
  }
  // A worker still inside Run is stuck in a call that ignores cancellation
  // (Wine, for one, holds an overlapped DeviceIoControl until the driver
  // answers). It finishes on its own, touching only `Shared` and its query.
  for (std::thread& worker : workers_) {
    if (all_left) {
      worker.join();
    } else {
      worker.detach();
    }
  }
}

void ProductNameQueries::Start(int32_t key,
                               const std::u16string& interface_path) {
  std::shared_ptr<ProductStringQuery> query = api_.NewQuery(interface_path);
  // Workers stay until this object goes, each taking the next queued query.
  const bool new_worker = workers_.size() < kMaxRunning;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->waker == nullptr) {
      shared_->waker = api_.NewWaker([this] { DeliverAnswers(); });
    }
    shared_->queued.push_back({key, std::move(query)});
    if (new_worker) ++shared_->workers;
  }
  shared_->queued_or_stopping.notify_one();
  if (new_worker) workers_.emplace_back(Work, shared_);
}

void ProductNameQueries::Cancel(int32_t key) {
  std::lock_guard<std::mutex> lock(shared_->mutex);
  auto& queued = shared_->queued;
  queued.erase(std::remove_if(queued.begin(), queued.end(),
                              [key](const Job& job) { return job.key == key; }),
               queued.end());
  for (const Job& job : shared_->running) {
    if (job.key == key) job.query->Cancel();
  }
}

void ProductNameQueries::Work(std::shared_ptr<Shared> shared) {
  std::unique_lock<std::mutex> lock(shared->mutex);
  for (;;) {
    shared->queued_or_stopping.wait(
        lock, [&] { return shared->stopping || !shared->queued.empty(); });
    if (shared->stopping) break;
    Job job = std::move(shared->queued.front());
    shared->queued.pop_front();
    shared->running.push_back(job);
    lock.unlock();

    std::array<char16_t, kProductStringUnits> buffer{};
    Answer answer;
    answer.key = job.key;
    answer.outcome = job.query->Run(buffer.data(), buffer.size());
    if (answer.outcome == ProductStringQuery::Outcome::kAnswered) {
      answer.name = ProductNameFromBuffer(buffer.data(), buffer.size());
    }

    lock.lock();
    auto& running = shared->running;
    running.erase(std::find_if(
        running.begin(), running.end(),
        [&](const Job& other) { return other.query == job.query; }));
    // Once stopping, the owner may be gone, and the waker with it.
    if (shared->stopping) break;
    shared->answers.push_back(std::move(answer));
    shared->waker->Wake();
  }
  --shared->workers;
  shared->worker_left.notify_all();
}

void ProductNameQueries::DeliverAnswers() {
  std::vector<Answer> answers;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    answers.swap(shared_->answers);
  }
  if (!answers.empty()) on_answers_(std::move(answers));
}
