/*
 * Builds a CorpusDevice from a controller's corpus files. The caps file supplies the lengths and
 * capabilities, and each value cap becomes a ValueCapScript. The recorded reports are then paired,
 * in order, with the decode lines that say what the parser read from each. ReadCorpusDevice is the
 * entry point, and ReadReports and ParseDecode handle the reports.
 */
#include "fuzz/corpus_device.h"

#include <cstdlib>
#include <sstream>

#include "tests/support/corpus_caps.h"

namespace ostrel::fuzz {
namespace {

using test::ReadLines;
using test::StartsWith;
using test::Words;

// A cap for a single usage becomes a range whose minimum and maximum are both that usage.
ValueCapScript ToScript(const HIDP_VALUE_CAPS& caps) {
  ValueCapScript script;
  script.usage_page = caps.UsagePage;
  script.is_range = caps.IsRange != 0;
  script.usage_min = caps.IsRange ? caps.Range.UsageMin : caps.NotRange.Usage;
  script.usage_max = caps.IsRange ? caps.Range.UsageMax : caps.NotRange.Usage;
  script.bit_size = caps.BitSize;
  script.logical_min = caps.LogicalMin;
  script.logical_max = caps.LogicalMax;
  return script;
}

// "  tlc 1 (gamepad) len 17: 1:31=32767/s32767 ... buttons=[1,4]"
ReportAnswers ParseDecode(const std::string& line) {
  // Buttons count as read unless a buttons=err word says otherwise, so a line with no words gives
  // empty answers that succeed.
  ReportAnswers answers;
  answers.buttons_status = static_cast<std::uint8_t>(Status::kSuccess);
  const std::size_t colon = line.find(": ");
  // Words start after the first ": ", which is past the collection header; for the sample line,
  // the first word is 1:31=32767/s32767.
  const std::vector<std::string> words =
      Words(colon == std::string::npos ? "" : line.substr(colon + 1));
  for (const std::string& word : words) {
    if (StartsWith(word, "buttons=[")) {
      // Skipping the 9 characters of buttons=[ leaves "1,4]". getline yields "1" and "4]", and
      // strtol stops at the bracket, which gives usages 1 and 4. An empty list leaves only "]",
      // which is skipped.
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
      // The usage is hex, so "31" gives 0x31. A word with no '=' right after the usage adds no
      // answer, and strtoul below reads 32767/s32767 as 32767.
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
  // Without a reports file the device simply has no reports; with one, its decode file must also
  // read.
  if (!ReadLines(reports_path, &reports)) return true;  // none recorded
  std::vector<std::string> decodes;
  if (!ReadLines(decode_path, &decodes)) {
    *error = "cannot read " + decode_path;
    return false;
  }
  std::vector<std::string> decoded;
  for (const std::string& line : decodes) {
    // Only the per-collection decode lines count, and the n-th of them belongs to the n-th
    // recorded report; any left over are ignored.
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
    // Pads with zeros up to the report length, and also cuts off any bytes beyond it.
    report.bytes.resize(device->input_report_length, 0);
    report.answers = ParseDecode(decoded[index++]);
    device->reports.push_back(report);
  }
  return true;
}

}  // namespace

bool ReadCorpusDevice(const std::string& corpus, const std::string& name,
                      CorpusDevice* device, std::string* error) {
  // Set first because ReadReports builds its paths from it.
  device->name = name;
  test::CorpusCaps caps;
  if (!test::ReadCorpusCaps(corpus + "/descriptors/" + name + ".caps.txt",
                            &caps, error)) {
    return false;
  }
  device->input_report_length = caps.input_report_length;
  device->preparsed_length = caps.preparsed_length;
  device->button_caps = caps.button_caps;
  device->max_usage_list_length = caps.max_usage_list_length;
  for (const HIDP_VALUE_CAPS& cap : caps.value_caps) {
    device->value_caps.push_back(ToScript(cap));
  }
  return ReadReports(corpus, caps.has_report_ids, device, error);
}

}  // namespace ostrel::fuzz
