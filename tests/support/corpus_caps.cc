/*
 * Reads a validator's text dump of HID capabilities into CorpusCaps. ReadCaps starts at the last
 * per-top-level-collection heading, if there is one. From there it takes the first top-level
 * collection line that is registered for raw input and not marked "not a joystick". It then reads
 * lengths, counts and " v[" value-capability lines until the next "== " or "####" line. ReadLines,
 * StartsWith and Words are shared text helpers.
 */
#include "tests/support/corpus_caps.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ostrel::test {

// Appends to whatever `lines` already holds, and is false only when the file cannot be opened.
bool ReadLines(const std::string& path, std::vector<std::string>* lines) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) lines->push_back(line);
  return true;
}

// An empty prefix always matches, and a prefix longer than `text` never does.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// Splits on any run of whitespace, so leading and trailing spaces give no empty words.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

namespace {

// The number after `key` in `line`, in any base strtol reads.
bool NumberAfter(const std::string& line, const std::string& key, long* value) {
  // Only the first occurrence of `key` counts, and base 0 lets "0x40" read as 64.
  const std::size_t at = line.find(key);
  if (at == std::string::npos) return false;
  const char* start = line.c_str() + at + key.size();
  char* end = nullptr;
  *value = std::strtol(start, &end, 0);
  // False when no digits follow the key, leaving `*value` as strtol set it.
  return end != start;
}

// " v[0] page 0x0001 reportid 0x01 usage 0x0035 logical 0..255 ... bits 8"
bool ParseValueCap(const std::string& line, HIDP_VALUE_CAPS* cap) {
  const std::vector<std::string> words = Words(line);
  bool page = false, usage = false, logical = false, bits = false;
  // Each word is tried as a key with the next word as its value, so a key in the last word is
  // never read.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    const std::string& key = words[i];
    const char* value = words[i + 1].c_str();
    char* end = nullptr;
    if (key == "page") {
      cap->UsagePage = static_cast<USAGE>(std::strtol(value, &end, 0));
      page = true;
    } else if (key == "usage") {
      cap->NotRange.Usage = static_cast<USAGE>(std::strtol(value, &end, 0));
      usage = true;
    } else if (key == "range") {
      cap->IsRange = 1;
      cap->Range.UsageMin = static_cast<USAGE>(std::strtol(value, &end, 0));
      // end + 2 steps over the ".." in a pair such as "0x30..0x35".
      cap->Range.UsageMax = static_cast<USAGE>(std::strtol(end + 2, &end, 0));
      usage = true;
    } else if (key == "logical") {
      // Base 10 here, since logical bounds may be negative, as in "-127..127".
      cap->LogicalMin = static_cast<LONG>(std::strtol(value, &end, 10));
      cap->LogicalMax = static_cast<LONG>(std::strtol(end + 2, &end, 10));
      logical = true;
    } else if (key == "bits") {
      cap->BitSize = static_cast<USHORT>(std::strtol(value, &end, 10));
      bits = true;
    } else if (key == "dataindex") {
      // "4", or "7..21" for a range; the first index sits where a single
      // field's does.
      cap->NotRange.DataIndex =
          static_cast<USHORT>(std::strtol(value, &end, 10));
      // A lone index leaves DataIndexMax untouched.
      if (end[0] == '.' && end[1] == '.') {
        cap->Range.DataIndexMax =
            static_cast<USHORT>(std::strtol(end + 2, &end, 10));
      }
    }
  }
  // dataindex is optional, while a cap missing page, usage or range, logical or bits is rejected.
  return page && usage && logical && bits;
}

bool ReadCaps(const std::string& path, CorpusCaps* device, std::string* error) {
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines)) {
    *error = "cannot read " + path;
    return false;
  }
  // Windows keeps every top-level collection apart; where the validator
  // shows that view, it is the one that counts.
  std::size_t from = 0;
  // No break, so the last such heading in the file wins.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (StartsWith(lines[i], "#### PER-TOP-LEVEL-COLLECTION VIEW")) from = i;
  }
  // lines.size() marks "not found".
  std::size_t block = lines.size();
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (StartsWith(lines[i], "== top-level collection") &&
        lines[i].find("registered for raw input") != std::string::npos &&
        lines[i].find("not a joystick") == std::string::npos) {
      block = i;
      break;
    }
  }
  if (block == lines.size()) {
    *error = path + ": no game-pad or joystick collection";
    return false;
  }
  // Looks at every line of the file, not only the chosen block, and any report id 0x00 line clears
  // the flag.
  device->has_report_ids = true;
  for (const std::string& line : lines) {
    if (StartsWith(line, " report id 0x00 ")) device->has_report_ids = false;
  }
  long value = 0;
  // Fields left unseen keep their defaults, and a line may set several of them.
  for (std::size_t i = block + 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (StartsWith(line, "== ") || StartsWith(line, "####")) break;
    if (NumberAfter(line, "PreparsedDataLength:", &value)) {
      device->preparsed_length = static_cast<std::uint32_t>(value);
    }
    if (NumberAfter(line, "InputReportByteLength:", &value)) {
      device->input_report_length = static_cast<std::uint32_t>(value);
    }
    if (NumberAfter(line, "NumberInputButtonCaps:", &value)) {
      device->button_caps = static_cast<std::uint16_t>(value);
    }
    if (NumberAfter(line,
                    "HidP_MaxUsageListLength(Input, page 0x0009):", &value)) {
      device->max_usage_list_length = static_cast<std::uint16_t>(value);
    }
    // Value caps are kept in file order.
    if (StartsWith(line, " v[")) {
      HIDP_VALUE_CAPS cap{};
      if (!ParseValueCap(line, &cap)) {
        *error = path + ": cannot read the value capability \"" + line + "\"";
        return false;
      }
      device->value_caps.push_back(cap);
    }
  }
  // Only the input report length is required, and a zero means it was absent.
  if (device->input_report_length == 0) {
    *error = path + ": no input report length";
    return false;
  }
  return true;
}

}  // namespace

// Public entry, which passes the call straight to ReadCaps.
bool ReadCorpusCaps(const std::string& path, CorpusCaps* caps,
                    std::string* error) {
  return ReadCaps(path, caps, error);
}

}  // namespace ostrel::test
