/*
 * Turns a comma-separated text into a map from window message number to the result reported for
 * it, and collects each unreadable item, quoted, into one diagnostic string. Each item is trimmed
 * and split at its first '='. Both halves must parse whole. An item without '=' gets result 0, and
 * a later item for the same message replaces an earlier one.
 */
#include "engine/consumed_messages.h"

#include <cerrno>
#include <cstdlib>

namespace flutter_standin {
namespace {

// Only spaces and tabs count. An all-blank text gives an empty string, which the caller skips as
// an empty item.
std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Whole-string conversions only: "12x" or an out-of-range number is refused
// rather than read as a prefix.
bool ParseUnsignedHex(const std::string& text, UINT* value) {
  std::string digits = text;
  if (digits.size() > 2 && digits[0] == '0' &&
      (digits[1] == 'x' || digits[1] == 'X')) {
    digits = digits.substr(2);
  }
  // At most eight hex digits, so the value fits a 32-bit UINT and strtoul cannot overflow. "0x"
  // alone stays "0x" and fails on the 'x'.
  if (digits.empty() || digits.size() > 8 ||
      digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return false;
  }
  *value = static_cast<UINT>(std::strtoul(digits.c_str(), nullptr, 16));
  return true;
}

bool ParseSignedDecimal(const std::string& text, LRESULT* value) {
  if (text.empty()) return false;
  const size_t start = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (start == text.size() ||
      text.find_first_not_of("0123456789", start) != std::string::npos) {
    return false;
  }
  // errno is cleared first so that an ERANGE can only come from this call.
  errno = 0;
  const long long parsed = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return false;
  *value = static_cast<LRESULT>(parsed);
  return true;
}

}  // namespace

ConsumedMessages ParseConsumedMessages(const std::string& text) {
  ConsumedMessages out;
  size_t start = 0;
  // The <= lets the piece after the last comma be read. "a,,b" yields an empty middle item, which
  // is skipped, and "" yields one empty item and no entries.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string item = Trim(text.substr(start, comma - start));
    start = comma + 1;
    if (item.empty()) continue;
    const size_t equals = item.find('=');
    UINT message = 0;
    LRESULT result = 0;
    // With "ff = -3" this gives message 0xFF and result -3. With "=5" the empty message part
    // fails, so the item is rejected.
    const bool ok =
        ParseUnsignedHex(Trim(item.substr(0, equals)), &message) &&
        (equals == std::string::npos ||
         ParseSignedDecimal(Trim(item.substr(equals + 1)), &result));
    if (ok) {
      out.results[message] = result;
    } else {
      if (!out.rejected.empty()) out.rejected += ", ";
      out.rejected += "\"" + item + "\"";
    }
  }
  return out;
}

}  // namespace flutter_standin
