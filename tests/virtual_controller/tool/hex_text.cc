/*
 * Parses and prints the hex text of descriptor and report files. ForEachLine feeds each line, with
 * its '#' comment cut off by StripComment, to ParseTokens, which appends whole bytes from
 * whitespace-separated tokens. The public parsers build into a local vector and swap it into the
 * caller's only on success, so a failed parse leaves the output untouched. ParseNumber reuses
 * HexDigit for any base up to 16.
 */
#include "hex_text.h"

namespace vhid {
namespace {

// Returns the value 0..15 of a digit in either case, or -1. ParseNumber relies on this too,
// rejecting values at or above its base.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
         c == '\f';
}

std::string_view StripComment(std::string_view line) {
  const std::size_t hash = line.find('#');
  return hash == std::string_view::npos ? line : line.substr(0, hash);
}

bool IsBlank(std::string_view text) {
  for (char c : text) {
    if (!IsSpace(c)) return false;
  }
  return true;
}

// Splits on '\n', keeping the line number for messages.
template <typename Visit>
bool ForEachLine(std::string_view text, Visit visit) {
  // Text ending in '\n' yields no trailing empty line, because the loop stops once the remainder
  // is empty. Empty text visits nothing and succeeds.
  std::size_t number = 1;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (!visit(line, number)) return false;
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
    ++number;
  }
  return true;
}

bool ParseTokens(std::string_view text, Bytes* bytes, std::string* error) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsSpace(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && !IsSpace(text[i])) ++i;
    const std::string_view token = text.substr(start, i - start);
    // Each pair of characters is one byte: "0180" gives 0x01, 0x80, while "180" fails before any
    // of its bytes are appended.
    if (token.size() % 2 != 0) {
      *error = "odd number of hex digits in \"" + std::string(token) + "\"";
      return false;
    }
    for (std::size_t k = 0; k < token.size(); k += 2) {
      const int high = HexDigit(token[k]);
      const int low = HexDigit(token[k + 1]);
      if (high < 0 || low < 0) {
        *error = "not a hex byte: \"" + std::string(token.substr(k, 2)) + "\"";
        return false;
      }
      bytes->push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
  }
  return true;
}

}  // namespace

bool ParseHexBytes(std::string_view text, Bytes* bytes, std::string* error) {
  Bytes parsed;
  const bool ok =
      ForEachLine(text, [&](std::string_view line, std::size_t number) {
        std::string message;
        // Every line's bytes go into one vector, so a descriptor may span lines; blank lines add
        // nothing.
        if (ParseTokens(StripComment(line), &parsed, &message)) return true;
        *error = "line " + std::to_string(number) + ": " + message;
        return false;
      });
  if (ok) bytes->swap(parsed);
  return ok;
}

bool ParseDescriptorText(std::string_view text, Bytes* bytes,
                         std::string* error) {
  Bytes parsed;
  if (!ParseHexBytes(text, &parsed, error)) return false;
  // ParseHexBytes accepts text with no bytes, but a descriptor must hold at least one.
  if (parsed.empty()) {
    *error = "no descriptor bytes";
    return false;
  }
  bytes->swap(parsed);
  return true;
}

bool ParseReportLines(std::string_view text, std::vector<Bytes>* reports,
                      std::string* error) {
  std::vector<Bytes> parsed;
  const bool ok =
      ForEachLine(text, [&](std::string_view line, std::size_t number) {
        const std::string_view content = StripComment(line);
        // Blankness is checked after stripping the comment, so a comment-only line is skipped
        // instead of becoming an empty report.
        if (IsBlank(content)) return true;
        Bytes report;
        std::string message;
        if (!ParseTokens(content, &report, &message)) {
          *error = "line " + std::to_string(number) + ": " + message;
          return false;
        }
        parsed.push_back(std::move(report));
        return true;
      });
  if (!ok) return false;
  if (parsed.empty()) {
    *error = "no reports";
    return false;
  }
  reports->swap(parsed);
  return true;
}

std::string ToHex(const std::uint8_t* bytes, std::size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(length * 2);
  for (std::size_t i = 0; i < length; ++i) {
    // High nibble first, lowercase, no separators: {0x01, 0xAB} becomes "01ab".
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return text;
}

bool ParseNumber(std::string_view text, int base, unsigned long max,
                 unsigned long* value) {
  // The size check leaves a bare "0x" unstripped, so it then fails on the 'x' instead of parsing
  // as an empty number.
  if (base == 16 && text.size() > 2 && text[0] == '0' &&
      (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  unsigned long result = 0;
  for (char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0 || digit >= base) return false;
    // Overflow is tested before multiplying. With base 10 and max 255, "256" reaches 25, and 25 >
    // (255 - 6) / 10 = 24 rejects the 6; "255" passes because 25 > 25 is false. The first test
    // keeps max - digit from wrapping.
    if (static_cast<unsigned long>(digit) > max ||
        result > (max - static_cast<unsigned long>(digit)) /
                     static_cast<unsigned long>(base)) {
      return false;
    }
    result = result * static_cast<unsigned long>(base) +
             static_cast<unsigned long>(digit);
  }
  *value = result;
  return true;
}

}  // namespace vhid
