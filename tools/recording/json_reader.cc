/*
 * Parses one JSON text into a JsonValue tree with a recursive-descent Parser that walks the string
 * by a single index and stops at the first failure, keeping its reason and position. Numbers are
 * stored as their source text and converted only on request by NumberAsDouble or NumberAsInt64.
 * JsonText writes a tree back compactly, and JsonEqual compares two trees by value. Every parse
 * step returns false through Fail, so each caller only has to pass the failure up.
 */
#include "tools/recording/json_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>

#include "tools/recording/json_string.h"

namespace recording {
namespace {

// Checked against a value's depth before it is parsed: the top value is at 0 and each array item
// or object member is one deeper, so in [[1]] the number sits at 2.
constexpr int kMaxDepth = 64;

class Parser {
 public:
  // Holds a reference, so `text` must outlive the parser; ParseJson uses both within one
  // expression.
  explicit Parser(const std::string& text) : text_(text) {}

  bool ParseDocument(JsonValue* value, std::string* error) {
    SkipBlanks();
    bool ok = ParseValue(value, 0);
    if (ok) {
      SkipBlanks();
      if (at_ != text_.size()) ok = Fail("text after the value");
    }
    // The column is one-based: a failure at the first character reads "at column 1".
    if (!ok) *error = error_ + " at column " + std::to_string(error_at_ + 1);
    return ok;
  }

 private:
  // Callers that want the column to point elsewhere move at_ before calling this.
  bool Fail(const char* what) {
    error_ = what;
    error_at_ = at_;
    return false;
  }

  void SkipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' ||
                                  text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }

  // Only the letters are compared and what follows is left to the caller, so "truex" fails later
  // as text after the value, while "tru" at the end fails here.
  bool Literal(const char* word) {
    const std::size_t length = std::char_traits<char>::length(word);
    if (text_.compare(at_, length, word) != 0) return Fail("unknown word");
    at_ += length;
    return true;
  }

  bool ParseValue(JsonValue* value, int depth) {
    if (depth > kMaxDepth) return Fail("nesting too deep");
    if (at_ >= text_.size()) return Fail("a value is missing");
    const char c = text_[at_];
    switch (c) {
      case '{':
        return ParseObject(value, depth);
      case '[':
        return ParseArray(value, depth);
      case '"':
        value->kind = JsonValue::Kind::kString;
        return ParseString(&value->text);
      case 't':
        value->kind = JsonValue::Kind::kBool;
        value->boolean = true;
        return Literal("true");
      case 'f':
        value->kind = JsonValue::Kind::kBool;
        value->boolean = false;
        return Literal("false");
      case 'n':
        value->kind = JsonValue::Kind::kNull;
        return Literal("null");
      default:
        // A leading '+' or '.' is not a number here and falls through to the failure below.
        if (c == '-' || (c >= '0' && c <= '9')) return ParseNumber(value);
        return Fail("unexpected character");
    }
  }

  bool Digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  bool ParseNumber(JsonValue* value) {
    const std::size_t start = at_;
    if (text_[at_] == '-') ++at_;
    // A leading zero ends the integer part, so "01" yields the number 0 and the '1' then fails as
    // text after the value or as a missing separator.
    if (at_ < text_.size() && text_[at_] == '0') {
      ++at_;
    } else if (!Digits()) {
      return Fail("malformed number");
    }
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      // At least one digit must follow the point, and likewise the exponent mark and sign, so "1."
      // and "1e" fail.
      if (!Digits()) return Fail("malformed number");
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) {
        ++at_;
      }
      if (!Digits()) return Fail("malformed number");
    }
    value->kind = JsonValue::Kind::kNumber;
    // The exact source text is kept, so "1.50" and "1e2" are written back unchanged by JsonText.
    value->text = text_.substr(start, at_ - start);
    return true;
  }

  bool Hex4(unsigned* out) {
    // Four characters must remain; at_ never passes the size, so the subtraction cannot wrap.
    if (text_.size() - at_ < 4) return Fail("short \\u escape");
    unsigned code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      // Each hex digit adds four bits, so "00e9" gives 0xE9.
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return Fail("malformed \\u escape");
      }
    }
    *out = code;
    return true;
  }

  // Encodes a code point up to 0x10FFFF as UTF-8 in one to four bytes; 0xE9 takes the two-byte
  // branch and becomes 0xC3 0xA9.
  static void AppendUtf8(unsigned code, std::string* out) {
    if (code < 0x80) {
      out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (code >> 6)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (code >> 12)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (code >> 18)));
      out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }

  bool ParseEscape(std::string* out) {
    if (at_ >= text_.size()) return Fail("unterminated string");
    const char c = text_[at_++];
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out->push_back(c);
        return true;
      case 'b':
        out->push_back('\b');
        return true;
      case 'f':
        out->push_back('\f');
        return true;
      case 'n':
        out->push_back('\n');
        return true;
      case 'r':
        out->push_back('\r');
        return true;
      case 't':
        out->push_back('\t');
        return true;
      case 'u': {
        unsigned code = 0;
        if (!Hex4(&code)) return false;
        if (code >= 0xD800 && code < 0xDC00) {
          unsigned low = 0;
          if (text_.compare(at_, 2, "\\u") != 0) {
            return Fail("lone surrogate");
          }
          at_ += 2;
          if (!Hex4(&low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) return Fail("lone surrogate");
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
          // A low surrogate with no high one before it.
          return Fail("lone surrogate");
        }
        AppendUtf8(code, out);
        return true;
      }
      default:
        // Steps back so that the error column points at the unknown escape letter rather than past
        // it.
        --at_;
        return Fail("unknown escape");
    }
  }

  bool ParseString(std::string* out) {
    // Called only with at_ on a quote; `out` is cleared so that a reused string holds only this
    // one.
    ++at_;  // the opening quote
    out->clear();
    while (true) {
      if (at_ >= text_.size()) return Fail("unterminated string");
      const char c = text_[at_];
      if (c == '"') {
        ++at_;
        return true;
      }
      // Raw control bytes below 0x20 must arrive escaped; bytes from 0x80 up are copied as they
      // are, without checking that they form valid UTF-8.
      if (static_cast<unsigned char>(c) < 0x20) {
        return Fail("control character in a string");
      }
      ++at_;
      if (c == '\\') {
        if (!ParseEscape(out)) return false;
      } else {
        out->push_back(c);
      }
    }
  }

  bool ParseArray(JsonValue* value, int depth) {
    ++at_;
    value->kind = JsonValue::Kind::kArray;
    SkipBlanks();
    // The empty array is handled before the loop, so "[1,]" still fails: after the comma the loop
    // expects a value and finds ']'.
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return true;
    }
    while (true) {
      SkipBlanks();
      // The item is added first and parsed in place; on failure the half-built tree is left
      // behind, and only the false result matters.
      value->items.emplace_back();
      if (!ParseValue(&value->items.back(), depth + 1)) return false;
      SkipBlanks();
      if (at_ >= text_.size()) return Fail("unterminated array");
      if (text_[at_] == ']') {
        ++at_;
        return true;
      }
      if (text_[at_] != ',') return Fail("expected ',' or ']'");
      ++at_;
    }
  }

  bool ParseObject(JsonValue* value, int depth) {
    ++at_;
    value->kind = JsonValue::Kind::kObject;
    SkipBlanks();
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return true;
    }
    while (true) {
      SkipBlanks();
      if (at_ >= text_.size() || text_[at_] != '"') {
        return Fail("expected a member name");
      }
      std::string name;
      const std::size_t name_at = at_;
      if (!ParseString(&name)) return false;
      // Refusing repeated names is what lets JsonEqual compare objects by size and lookup alone.
      if (value->Find(name) != nullptr) {
        // Rewinds so that the column points at the repeated name's opening quote.
        at_ = name_at;
        return Fail("repeated member name");
      }
      SkipBlanks();
      if (at_ >= text_.size() || text_[at_] != ':') return Fail("expected ':'");
      ++at_;
      SkipBlanks();
      value->members.emplace_back(std::move(name), JsonValue());
      if (!ParseValue(&value->members.back().second, depth + 1)) return false;
      SkipBlanks();
      if (at_ >= text_.size()) return Fail("unterminated object");
      if (text_[at_] == '}') {
        ++at_;
        return true;
      }
      if (text_[at_] != ',') return Fail("expected ',' or '}'");
      ++at_;
    }
  }

  const std::string& text_;
  std::size_t at_ = 0;
  std::string error_;
  std::size_t error_at_ = 0;
};

}  // namespace

// A linear scan in member order; names are unique within a parsed object, so the first match is
// the only one.
const JsonValue* JsonValue::Find(const std::string& name) const {
  for (const auto& member : members) {
    if (member.first == name) return &member.second;
  }
  return nullptr;
}

// The value is reset first, so one left from an earlier parse keeps none of its old items or
// members.
bool ParseJson(const std::string& text, JsonValue* value, std::string* error) {
  *value = JsonValue();
  return Parser(text).ParseDocument(value, error);
}

bool NumberAsDouble(const JsonValue& value, double* out) {
  if (value.kind != JsonValue::Kind::kNumber) return false;
  const char* begin = value.text.data();
  const char* end = begin + value.text.size();
  // The double overload of from_chars reads shortest round-trip text back to the same double; a
  // trailing character or an out-of-range value gives false.
  const std::from_chars_result result = std::from_chars(begin, end, *out);
  return result.ec == std::errc() && result.ptr == end;
}

bool NumberAsInt64(const JsonValue& value, std::int64_t* out) {
  if (value.kind != JsonValue::Kind::kNumber) return false;
  const char* begin = value.text.data();
  const char* end = begin + value.text.size();
  // Integer from_chars stops at a '.' or 'e', so "1.0" and "1e2" fail the end check, as does a
  // value beyond the int64 range.
  const std::from_chars_result result = std::from_chars(begin, end, *out);
  return result.ec == std::errc() && result.ptr == end;
}

std::string JsonText(const JsonValue& value) {
  std::string out;
  switch (value.kind) {
    case JsonValue::Kind::kNull:
      return "null";
    case JsonValue::Kind::kBool:
      return value.boolean ? "true" : "false";
    case JsonValue::Kind::kNumber:
      return value.text;
    case JsonValue::Kind::kString:
      AppendJsonString(value.text, &out);
      return out;
    case JsonValue::Kind::kArray:
      out.push_back('[');
      for (const JsonValue& item : value.items) {
        // Every element's text is non-empty, so a size above 1 means an element already follows
        // the bracket and a comma is due.
        if (out.size() > 1) out.push_back(',');
        out.append(JsonText(item));
      }
      out.push_back(']');
      return out;
    case JsonValue::Kind::kObject:
      out.push_back('{');
      for (const auto& member : value.members) {
        if (out.size() > 1) out.push_back(',');
        AppendJsonString(member.first, &out);
        out.push_back(':');
        out.append(JsonText(member.second));
      }
      out.push_back('}');
      return out;
  }
  return out;
}

bool JsonEqual(const JsonValue& a, const JsonValue& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case JsonValue::Kind::kNull:
      return true;
    case JsonValue::Kind::kBool:
      return a.boolean == b.boolean;
    case JsonValue::Kind::kNumber: {
      double x = 0;
      double y = 0;
      // Text that does not read as a double, such as an exponent beyond the double range, is
      // compared as written; otherwise "1.0" equals "1" and "1e2" equals "100".
      if (!NumberAsDouble(a, &x) || !NumberAsDouble(b, &y)) {
        return a.text == b.text;
      }
      // -0 and 0 are told apart: the handler's values are compared exactly.
      return x == y && std::signbit(x) == std::signbit(y);
    }
    case JsonValue::Kind::kString:
      return a.text == b.text;
    case JsonValue::Kind::kArray:
      // The four-iterator form also returns false when the lengths differ.
      return std::equal(a.items.begin(), a.items.end(), b.items.begin(),
                        b.items.end(), JsonEqual);
    case JsonValue::Kind::kObject:
      // Equal sizes plus every member of `a` being found in `b` suffice, because parsed objects
      // have no repeated names.
      if (a.members.size() != b.members.size()) return false;
      for (const auto& member : a.members) {
        const JsonValue* other = b.Find(member.first);
        if (other == nullptr || !JsonEqual(member.second, *other)) {
          return false;
        }
      }
      return true;
  }
  return false;
}

}  // namespace recording
