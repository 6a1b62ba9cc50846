#ifndef FLUTTER_ENCODABLE_VALUE_H_
#define FLUTTER_ENCODABLE_VALUE_H_

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace flutter {

// A value of an application-defined type, carried through the standard codec
// only by a serializer that knows the type.
class CustomEncodableValue {
 public:
  explicit CustomEncodableValue(const std::any& value) : value_(value) {}
  ~CustomEncodableValue() = default;

  operator std::any&() { return value_; }
  operator const std::any&() const { return value_; }

  const std::type_info& type() const noexcept { return value_.type(); }

  // std::any offers no comparison of its contents, so identity is the only
  // equality that holds for every wrapped type. Ordering by address is the
  // strict weak order that agrees with it; two custom values are therefore
  // distinct map keys unless they are the same object.
  bool operator==(const CustomEncodableValue& other) const {
    return this == &other;
  }
  bool operator!=(const CustomEncodableValue& other) const {
    return this != &other;
  }
  bool operator<(const CustomEncodableValue& other) const {
    return std::less<const CustomEncodableValue*>()(this, &other);
  }

 private:
  std::any value_;
};

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<EncodableValue, EncodableValue>;

namespace internal {
// The order of the alternatives is part of the interface: index() and the
// ordering of map keys depend on it.
using EncodableValueVariant =
    std::variant<std::monostate, bool, int32_t, int64_t, double, std::string,
                 std::vector<uint8_t>, std::vector<int32_t>,
                 std::vector<int64_t>, std::vector<double>, EncodableList,
                 EncodableMap, CustomEncodableValue, std::vector<float>>;
}  // namespace internal

class EncodableValue : public internal::EncodableValueVariant {
 public:
  using super = internal::EncodableValueVariant;
  using super::super;
  using super::operator=;

  explicit EncodableValue() = default;

  // Initialises the variant from the named parameter, an lvalue, so that even
  // an rvalue argument is copied: EncodableValue(std::move(map)) deep-copies
  // the map, as it does with the SDK. Code that must not pay for the copy
  // assigns instead (value = std::move(map)).
  template <class T>
  constexpr EncodableValue(T&& t) : super(t) {}

  // Without this, a string literal could decay to a pointer and pick the bool
  // alternative on compilers that predate the narrowing rules for variant.
  explicit EncodableValue(const char* string) : super(std::string(string)) {}
  EncodableValue& operator=(const char* other) {
    *this = std::string(other);
    return *this;
  }

  bool IsNull() const { return std::holds_alternative<std::monostate>(*this); }

  // Either integer alternative, widened. Like std::get, any other alternative
  // throws std::bad_variant_access.
  int64_t LongValue() const {
    if (std::holds_alternative<int32_t>(*this)) {
      return std::get<int32_t>(*this);
    }
    return std::get<int64_t>(*this);
  }
};

}  // namespace flutter

#endif  // FLUTTER_ENCODABLE_VALUE_H_
