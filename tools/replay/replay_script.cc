/*
 * Parses the replay tool's two text inputs. One is a report descriptor of hex bytes. The other is
 * a script whose lines are packets of '|'-separated reports or the words remove, cancel and
 * listen. Both split text into lines, trim them, skip blank and '#' lines, and read bytes with
 * ParseHexBytes, which names the 1-based line on failure. Outputs are cleared first, so after a
 * failure they hold only what was read before the bad line.
 */
#include "tools/replay/replay_script.h"

#include <cstddef>
#include <utility>

namespace replay {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
         c == '\f';
}

// Returns -1 for any non-hex character, which callers treat as a bad token.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Trim(const std::string& s) {
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && IsBlank(s[begin])) ++begin;
  while (end > begin && IsBlank(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

// Splits on '\n'; a trailing '\r' stays on the line and counts as blank.
std::vector<std::string> Lines(const std::string& text) {
  // The loop runs while start <= size, so "a\nb\n" gives "a", "b" and a final empty line, and
  // empty text gives one empty line; these blank lines are later skipped.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool IsSkipped(const std::string& trimmed) {
  return trimmed.empty() || trimmed[0] == '#';
}

std::string Where(int line) { return "line " + std::to_string(line) + ": "; }

// Appends the hex bytes of `field` (white-space separated, one or two digits
// each, with an optional 0x) to `out`.
bool ParseHexBytes(const std::string& field, int line, Bytes* out,
                   std::string* error) {
  std::size_t i = 0;
  while (i < field.size()) {
    if (IsBlank(field[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < field.size() && !IsBlank(field[end])) ++end;
    std::string token = field.substr(i, end - i);
    std::string digits = token;
    // The prefix is stripped only from tokens longer than two characters, so "0x" alone keeps its
    // 'x' and fails, while "0x1F" becomes "1F", that is 31.
    if (digits.size() > 2 && digits[0] == '0' &&
        (digits[1] == 'x' || digits[1] == 'X')) {
      digits = digits.substr(2);
    }
    int value = 0;
    // More than two digits is refused: "123" is not a byte, even though it would fit in a larger
    // type.
    bool ok = !digits.empty() && digits.size() <= 2;
    for (char c : digits) {
      int d = HexDigit(c);
      if (d < 0) ok = false;
      // A bad digit still adds 0 so the loop finishes; `ok` alone decides the outcome.
      value = value * 16 + (d < 0 ? 0 : d);
    }
    if (!ok) {
      *error = Where(line) + "\"" + token + "\" is not a hex byte";
      return false;
    }
    out->push_back(static_cast<std::uint8_t>(value));
    i = end;
  }
  return true;
}

}  // namespace

bool ParseDescriptorText(const std::string& text, Bytes* descriptor,
                         std::string* error) {
  descriptor->clear();
  std::vector<std::string> lines = Lines(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string trimmed = Trim(lines[n]);
    if (IsSkipped(trimmed)) continue;
    if (!ParseHexBytes(trimmed, static_cast<int>(n + 1), descriptor, error)) {
      return false;
    }
  }
  // A descriptor of only comments and blank lines is refused, like empty text.
  if (descriptor->empty()) {
    *error = "the descriptor holds no bytes";
    return false;
  }
  return true;
}

bool ParseReportScript(const std::string& text, std::size_t report_length,
                       std::vector<ScriptStep>* steps, std::string* error) {
  steps->clear();
  std::vector<std::string> lines = Lines(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const int line = static_cast<int>(n + 1);
    std::string trimmed = Trim(lines[n]);
    if (IsSkipped(trimmed)) continue;
    ScriptStep step;
    step.line = line;
    // The words must match the whole trimmed line exactly, so "remove 01" is read as hex and
    // fails.
    if (trimmed == "remove") {
      step.kind = ScriptStep::Kind::kRemove;
    } else if (trimmed == "cancel") {
      step.kind = ScriptStep::Kind::kCancel;
    } else if (trimmed == "listen") {
      step.kind = ScriptStep::Kind::kListen;
    } else {
      std::size_t start = 0;
      // Looping while start <= size reads the piece after the last '|', so "01|" ends with an
      // empty report that is refused; "01 02|03 04" gives two reports.
      while (start <= trimmed.size()) {
        std::size_t bar = trimmed.find('|', start);
        if (bar == std::string::npos) bar = trimmed.size();
        Bytes report;
        if (!ParseHexBytes(trimmed.substr(start, bar - start), line, &report,
                           error)) {
          return false;
        }
        // Reports are numbered from 1 within their line in messages.
        const std::size_t index = step.reports.size() + 1;
        if (report.empty()) {
          *error =
              Where(line) + "report " + std::to_string(index) + " is empty";
          return false;
        }
        // Every report must have the collection's input length, as Deliver packs them all at one
        // length.
        if (report.size() != report_length) {
          *error = Where(line) + "report " + std::to_string(index) + " has " +
                   std::to_string(report.size()) +
                   " bytes; the collection's input reports have " +
                   std::to_string(report_length) +
                   " (report ID byte, or 0x00 without report IDs, included)";
          return false;
        }
        step.reports.push_back(std::move(report));
        start = bar + 1;
      }
    }
    steps->push_back(std::move(step));
  }
  return true;
}

}  // namespace replay
