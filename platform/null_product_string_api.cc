// Product strings where none can be read: natively, and in the replay tool,
// whose devices exist only in a recording.
#include <memory>

#include "platform/product_string_api.h"

namespace {

class FailingProductStringQuery final : public ProductStringQuery {
 public:
  Outcome Run(char16_t*, std::size_t) override { return Outcome::kFailed; }
  void Cancel() override {}
};

// Nothing is ever answered, so there is nothing to wake for.
class SilentWaker final : public WindowThreadWaker {
 public:
  void Wake() override {}
};

class UnansweredProductStrings final : public ProductStringApi {
 public:
  std::unique_ptr<ProductStringQuery> NewQuery(const std::u16string&) override {
    return std::make_unique<FailingProductStringQuery>();
  }
  std::unique_ptr<WindowThreadWaker> NewWaker(std::function<void()>) override {
    return std::make_unique<SilentWaker>();
  }
};

}  // namespace

ProductStringApi& NoProductStringApi() {
  static UnansweredProductStrings api;
  return api;
}
