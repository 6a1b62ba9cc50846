#include "fuzz/corpus_device.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ostrel::fuzz {
namespace {

bool ReadLines(const std::string& path, std::vector<std::string>* lines) {
  std::ifstream in(path);
  if (!in) return false;
  for (std::string line; std::getline(in, line);) lines->push_back(line);
  return true;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The number after `key` in `line`, in any base strtol reads.
bool NumberAfter(const std::string& line, const std::string& key, long* value) {
  const std::size_t at = line.find(key);
  if (at == std::string::npos) return false;
  const char* start = line.c_str() + at + key.size();
  char* end = nullptr;
  *value = std::strtol(start, &end, 0);
  return end != start;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// " v[0] page 0x0001 reportid 0x01 usage 0x0035 logical 0..255 ... bits 8"
bool ParseValueCap(const std::string& line, ValueCapScript* cap) {
  const std::vector<std::string> words = Words(line);
  bool page = false, usage = false, logical = false, bits = false;
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    const std::string& key = words[i];
    const char* value = words[i + 1].c_str();
    char* end = nullptr;
    if (key == "page") {
      cap->usage_page = static_cast<std::uint16_t>(std::strtol(value, &end, 0));
      page = true;
    } else if (key == "usage") {
      cap->usage_min = static_cast<std::uint16_t>(std::strtol(value, &end, 0));
      cap->usage_max = cap->usage_min;
      usage = true;
    } else if (key == "range") {
      cap->is_range = true;
      cap->usage_min = static_cast<std::uint16_t>(std::strtol(value, &end, 0));
      cap->usage_max =
          static_cast<std::uint16_t>(std::strtol(end + 2, &end, 0));
      usage = true;
    } else if (key == "logical") {
      cap->logical_min =
          static_cast<std::int32_t>(std::strtol(value, &end, 10));
      cap->logical_max =
          static_cast<std::int32_t>(std::strtol(end + 2, &end, 10));
      logical = true;
    } else if (key == "bits") {
      cap->bit_size = static_cast<std::uint16_t>(std::strtol(value, &end, 10));
      bits = true;
    }
  }
  return page && usage && logical && bits;
}

bool ReadCaps(const std::string& path, CorpusDevice* device, bool* has_ids,
              std::string* error) {
  std::vector<std::string> lines;
  if (!ReadLines(path, &lines)) {
    *error = "cannot read " + path;
    return false;
  }
  // Windows keeps every top-level collection apart; where the validator
  // shows that view, it is the one that counts.
  std::size_t from = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (StartsWith(lines[i], "#### PER-TOP-LEVEL-COLLECTION VIEW")) from = i;
  }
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
  *has_ids = true;
  for (const std::string& line : lines) {
    if (StartsWith(line, " report id 0x00 ")) *has_ids = false;
  }
  long value = 0;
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
    if (StartsWith(line, " v[")) {
      ValueCapScript cap;
      if (!ParseValueCap(line, &cap)) {
        *error = path + ": cannot read the value capability \"" + line + "\"";
        return false;
      }
      device->value_caps.push_back(cap);
    }
  }
  if (device->input_report_length == 0) {
    *error = path + ": no input report length";
    return false;
  }
  return true;
}

// "  tlc 1 (gamepad) len 17: 1:31=32767/s32767 ... buttons=[1,4]"
ReportAnswers ParseDecode(const std::string& line) {
  ReportAnswers answers;
  answers.buttons_status = static_cast<std::uint8_t>(Status::kSuccess);
  const std::size_t colon = line.find(": ");
  const std::vector<std::string> words =
      Words(colon == std::string::npos ? "" : line.substr(colon + 1));
  for (const std::string& word : words) {
    if (StartsWith(word, "buttons=[")) {
      std::istringstream list(word.substr(9));
      for (std::string usage; std::getline(list, usage, ',');) {
        if (!usage.empty() && usage != "]") {
          answers.buttons.push_back(static_cast<std::uint16_t>(
              std::strtol(usage.c_str(), nullptr, 10)));
        }
      }
      answers.buttons_count =
          static_cast<std::uint32_t>(answers.buttons.size());
    } else if (StartsWith(word, "buttons=err")) {
      answers.buttons_status =
          static_cast<std::uint8_t>(Status::kIncompatibleReportId);
    } else if (StartsWith(word, "1:")) {
      // Only the generic-desktop page is ever asked for.
      char* end = nullptr;
      ValueAnswer answer;
      answer.usage =
          static_cast<std::uint16_t>(std::strtol(word.c_str() + 2, &end, 16));
      if (*end != '=') continue;
      if (StartsWith(end + 1, "err")) {
        answer.status =
            static_cast<std::uint8_t>(Status::kIncompatibleReportId);
      } else {
        answer.value =
            static_cast<std::uint32_t>(std::strtoul(end + 1, nullptr, 10));
      }
      answers.values.push_back(answer);
    }
  }
  return answers;
}

bool ReadReports(const std::string& corpus, bool has_ids, CorpusDevice* device,
                 std::string* error) {
  const std::string reports_path = corpus + "/reports/" + device->name + ".txt";
  const std::string decode_path =
      corpus + "/reports/" + device->name + ".wine_decode.txt";
  std::vector<std::string> reports;
  if (!ReadLines(reports_path, &reports)) return true;  // none recorded
  std::vector<std::string> decodes;
  if (!ReadLines(decode_path, &decodes)) {
    *error = "cannot read " + decode_path;
    return false;
  }
  std::vector<std::string> decoded;
  for (const std::string& line : decodes) {
    if (StartsWith(line, "  tlc ")) decoded.push_back(line);
  }
  std::size_t index = 0;
  for (const std::string& line : reports) {
    if (line.empty() || line[0] == '#') continue;
    if (index >= decoded.size()) {
      *error = decode_path + ": fewer decoded reports than recorded ones";
      return false;
    }
    CorpusReport report;
    // Without report IDs, raw input puts a zero byte in front.
    if (!has_ids) report.bytes.push_back(0);
    std::istringstream hex(line);
    for (std::string byte; hex >> byte;) {
      report.bytes.push_back(
          static_cast<std::uint8_t>(std::strtol(byte.c_str(), nullptr, 16)));
    }
    report.bytes.resize(device->input_report_length, 0);
    report.answers = ParseDecode(decoded[index++]);
    device->reports.push_back(report);
  }
  return true;
}

}  // namespace

bool ReadCorpusDevice(const std::string& corpus, const std::string& name,
                      CorpusDevice* device, std::string* error) {
  device->name = name;
  bool has_ids = true;
  return ReadCaps(corpus + "/descriptors/" + name + ".caps.txt", device,
                  &has_ids, error) &&
         ReadReports(corpus, has_ids, device, error);
}

}  // namespace ostrel::fuzz
