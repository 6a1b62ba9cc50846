#include "tools/recording/strict_json.h"

#include <utility>
#include <vector>

namespace recording {
namespace {

using Json = nlohmann::ordered_json;

// Builds the value from the parser's SAX calls, as nlohmann's own builder
// does, and stops at a repeated name or at nesting too deep.
class StrictBuilder {
 public:
  explicit StrictBuilder(Json* root) : root_(root) {}

  bool null() { return Put(nullptr) != nullptr; }
  bool boolean(bool value) { return Put(value) != nullptr; }
  bool number_integer(Json::number_integer_t value) {
    return Put(value) != nullptr;
  }
  bool number_unsigned(Json::number_unsigned_t value) {
    return Put(value) != nullptr;
  }
  bool number_float(Json::number_float_t value, const Json::string_t&) {
    return Put(value) != nullptr;
  }
  bool string(Json::string_t& value) {
    return Put(std::move(value)) != nullptr;
  }
  // Only binary formats (CBOR and the like) have these; JSON text never.
  bool binary(Json::binary_t&) { return Fail("binary data"); }

  bool start_object(std::size_t) { return Open(Json::object()); }
  bool key(Json::string_t& name) {
    if (open_.back()->contains(name)) {
      return Fail("repeated member name \"" + name + "\"");
    }
    key_ = std::move(name);
    return true;
  }
  bool end_object() { return Close(); }
  bool start_array(std::size_t) { return Open(Json::array()); }
  bool end_array() { return Close(); }

  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& failure) {
    // "[json.exception.parse_error.101] parse error at line 1, column 5:
    // ..." without the bracketed id; a number out of range is told without
    // its place, which is where the parser stopped.
    std::string what = failure.what();
    const std::size_t end = what.find("] ");
    if (end != std::string::npos) what.erase(0, end + 2);
    if (what.find("column") == std::string::npos) {
      what += " at column " + std::to_string(position);
    }
    return Fail(std::move(what));
  }

  const std::string& error() const { return error_; }

 private:
  // Where the value went: the root, the end of the open array, or the open
  // object's member under the last key. Only the innermost open value ever
  // grows, so the addresses of the open values stay put.
  Json* Put(Json value) {
    if (open_.empty()) {
      *root_ = std::move(value);
      return root_;
    }
    Json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    Json& member = container[key_];
    member = std::move(value);
    return &member;
  }

  bool Open(Json value) {
    if (open_.size() >= kMaxJsonDepth) return Fail("nesting too deep");
    open_.push_back(Put(std::move(value)));
    return true;
  }

  bool Close() {
    open_.pop_back();
    return true;
  }

  bool Fail(std::string why) {
    if (error_.empty()) error_ = std::move(why);
    return false;
  }

  Json* const root_;
  std::vector<Json*> open_;
  std::string key_;
  std::string error_;
};

}  // namespace

bool ParseStrictJson(const std::string& text, Json* value, std::string* error) {
  StrictBuilder builder(value);
  if (Json::sax_parse(text, &builder)) return true;
  *error = builder.error();
  return false;
}

bool SameJson(const Json& a, const Json& b) {
  if (a.is_object() && b.is_object()) {
    if (a.size() != b.size()) return false;
    for (const auto& member : a.items()) {
      const auto found = b.find(member.key());
      if (found == b.end() || !SameJson(member.value(), *found)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!SameJson(a[i], b[i])) return false;
    }
    return true;
  }
  // nlohmann compares numbers of different kinds by value.
  return a == b;
}

}  // namespace recording
