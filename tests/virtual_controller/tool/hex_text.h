// Hex text as the corpus and the command line carry it: descriptor files
// (a run of bytes with '#' comments), report files (one report per line)
// and single reports given as arguments.
#ifndef TESTS_VIRTUAL_CONTROLLER_TOOL_HEX_TEXT_H_
#define TESTS_VIRTUAL_CONTROLLER_TOOL_HEX_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vhid {

using Bytes = std::vector<std::uint8_t>;

// Whitespace-separated tokens of hex digits; each token holds whole bytes
// ("01 80", "0180"), so a lone digit or an odd-length token is an error
// rather than silently shifting every later byte. '#' starts a comment that
// runs to the end of the line.
bool ParseHexBytes(std::string_view text, Bytes* bytes, std::string* error);

// A descriptor file: all of its bytes, at least one.
bool ParseDescriptorText(std::string_view text, Bytes* bytes,
                         std::string* error);

// A report file: one report per line; blank and comment-only lines are
// skipped. Errors name the line.
bool ParseReportLines(std::string_view text, std::vector<Bytes>* reports,
                      std::string* error);

std::string ToHex(const std::uint8_t* bytes, std::size_t length);

// A whole number in `base` (16 accepts a leading 0x) no larger than `max`.
bool ParseNumber(std::string_view text, int base, unsigned long max,
                 unsigned long* value);

}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_TOOL_HEX_TEXT_H_
