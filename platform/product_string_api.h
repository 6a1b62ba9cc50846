// The product-string query of a HID interface, as a seam. Reading the string
// is device I/O that a device or hub which does not answer can hold up for
// many seconds, so it runs on a worker thread: a query is made on the window
// thread, run on a worker, and cancelled from any thread. A waker takes the
// news back to the window thread.
#ifndef PLATFORM_PRODUCT_STRING_API_H_
#define PLATFORM_PRODUCT_STRING_API_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class ProductStringQuery {
 public:
  enum class Outcome { kAnswered, kFailed, kTimedOut, kCancelled };

  virtual ~ProductStringQuery() = default;

  // Worker thread, once: writes the device's product string into `buffer`
  // (`units` UTF-16 code units, not necessarily terminated). Returns when the
  // device answered or failed, after a bounded wait, or soon after Cancel;
  // no I/O of the query is left pending once it has returned. An answer that
  // comes after the bound (from a call that itself held on) is timed out, or
  // cancelled if Cancel came meanwhile.
  virtual Outcome Run(char16_t* buffer, std::size_t units) = 0;

  // Any thread, any number of times, before, during or after Run.
  virtual void Cancel() = 0;
};

// Thread-safe: Wake asks the window thread that made the waker to run its
// callback soon. Destroyed on that thread; no callback runs afterwards.
class WindowThreadWaker {
 public:
  virtual ~WindowThreadWaker() = default;
  virtual void Wake() = 0;
};

class ProductStringApi {
 public:
  virtual ~ProductStringApi() = default;

  // Window thread; does no I/O. `interface_path` is the device interface
  // path that raw input names the device by.
  virtual std::unique_ptr<ProductStringQuery> NewQuery(
      const std::u16string& interface_path) = 0;

  // Window thread: a waker whose callback runs on this thread.
  virtual std::unique_ptr<WindowThreadWaker> NewWaker(
      std::function<void()> on_wake) = 0;
};

// The binding that the handler uses when its owner names none: overlapped
// IOCTL_HID_GET_PRODUCT_STRING and a message-only window on Windows; queries
// that fail at once and a waker that never calls elsewhere.
ProductStringApi& DefaultProductStringApi();

// Queries that fail at once and a waker that never calls: the default
// natively, and for devices that exist only in a recording.
ProductStringApi& NoProductStringApi();

#endif  // PLATFORM_PRODUCT_STRING_API_H_
