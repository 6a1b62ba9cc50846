/*
 * Converts UTF-16 to UTF-8 one code unit at a time. Each high surrogate is joined with the low one
 * that follows it into a single code point before encoding, and any lone surrogate fails the whole
 * conversion.
 */
#include "manual_controls/utf16_to_utf8.h"

#include <cstddef>
#include <cstdint>

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Picks one to four bytes by range; only a surrogate pair yields a code point of 0x10000 or more,
// which takes four.
void AppendUtf8(uint32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

}  // namespace

std::optional<std::string> Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // Each unit gives at least one byte, so the input length is a lower bound.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsLowSurrogate(unit)) return std::nullopt;
    if (!IsHighSurrogate(unit)) {
      AppendUtf8(unit, out);
      continue;
    }
    if (i + 1 == text.size() || !IsLowSurrogate(text[i + 1])) {
      return std::nullopt;
    }
    // For the pair D83D DE00, high is 0x3D and low is 0x200, giving 0x10000 + 0xF400 + 0x200 =
    // 0x1F600.
    const uint32_t high = unit - 0xD800u;
    const uint32_t low = text[++i] - 0xDC00u;
    AppendUtf8(0x10000u + (high << 10) + low, out);
  }
  return out;
}
