#include "manual_controls/mapping_line.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>

namespace {

constexpr std::size_t kGuidHexDigits = 32;
constexpr std::size_t kGuidBytes = 16;
// SDL's bus number for USB, which its DirectInput driver writes whenever
// the device names its vendor and product, whatever the real bus.
constexpr uint16_t kDirectInputBus = 0x0003;
// A reason quotes at most this much of the offending text.
constexpr std::size_t kQuoteLimit = 24;

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && Blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && Blank(text.back())) text.remove_suffix(1);
  return text;
}

// The first `c` in `text`, or npos. A plain loop: the fields it searches
// are a few letters long, shorter than a library search's set-up.
std::size_t FindIn(std::string_view text, char c) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == c) return i;
  }
  return std::string_view::npos;
}

// The text as it may go into the start-up line: short and printable.
std::string Quote(std::string_view text) {
  std::string quoted = "\"";
  for (std::size_t i = 0; i < text.size() && i < kQuoteLimit; ++i) {
    const char c = text[i];
    quoted += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  if (text.size() > kQuoteLimit) quoted += "...";
  return quoted + "\"";
}

// The whole of `text` as a number no greater than `max`.
bool ReadNumber(std::string_view text, int base, uint32_t max,
                uint32_t* value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, *value, base);
  return error == std::errc() && ptr == end && *value <= max;
}

// `first.second`, each part read as a number.
bool ReadPair(std::string_view text, int base, uint32_t first_max,
              uint32_t second_max, uint16_t* first, uint16_t* second) {
  const std::size_t dot = FindIn(text, '.');
  if (dot == std::string_view::npos) return false;
  uint32_t a = 0;
  uint32_t b = 0;
  if (!ReadNumber(text.substr(0, dot), base, first_max, &a) ||
      !ReadNumber(text.substr(dot + 1), base, second_max, &b)) {
    return false;
  }
  *first = static_cast<uint16_t>(a);
  *second = static_cast<uint16_t>(b);
  return true;
}

bool ParseSource(std::string_view value, MappingSource* source) {
  if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
    source->half =
        value.front() == '+' ? AxisHalf::kPositive : AxisHalf::kNegative;
    value.remove_prefix(1);
  }
  if (!value.empty() && value.back() == '~') {
    source->invert = true;
    value.remove_suffix(1);
  }
  if (value.empty()) return false;
  const char kind = value.front();
  const std::string_view rest = value.substr(1);
  const bool axis_options = source->half != AxisHalf::kWhole || source->invert;
  uint32_t number = 0;
  switch (kind) {
    case 'a':
      source->kind = SourceKind::kAxisIndex;
      if (!ReadNumber(rest, 10, 0xFF, &number)) return false;
      source->index = static_cast<uint16_t>(number);
      return true;
    case 'b':
      // b<n> is usage n+1, so the last usage is b65534.
      source->kind = SourceKind::kButtonIndex;
      if (axis_options || !ReadNumber(rest, 10, 0xFFFE, &number)) return false;
      source->index = static_cast<uint16_t>(number);
      return true;
    case 'h':
      source->kind = SourceKind::kHat;
      return !axis_options &&
             ReadPair(rest, 10, 0xFF, 0xF, &source->index, &source->detail);
    case 'u':
      source->kind = SourceKind::kUsage;
      return ReadPair(rest, 16, 0xFFFF, 0xFFFF, &source->detail,
                      &source->usage);
    default:
      return false;
  }
}

// Each byte's value as a hexadecimal digit; kNotHex for the other bytes,
// which has every bit of a digit set, so that OR-ing the values of many
// bytes gives kNotHex exactly when one of them is not a digit.
constexpr uint8_t kNotHex = 0xFF;
constexpr std::array<uint8_t, 256> kHexValues = [] {
  std::array<uint8_t, 256> values{};
  for (uint8_t& value : values) value = kNotHex;
  for (std::size_t c = 0; c < 10; ++c) {
    values['0' + c] = static_cast<uint8_t>(c);
  }
  for (std::size_t c = 0; c < 6; ++c) {
    values['a' + c] = static_cast<uint8_t>(10 + c);
    values['A' + c] = static_cast<uint8_t>(10 + c);
  }
  return values;
}();

uint16_t Little16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// The words SDL takes in place of a GUID, compared without case as SDL
// does: "xinput" for every pad of its XInput driver, "default" for any
// joystick that has no mapping of its own, and, in older SDL 2 releases,
// "emscripten" for every browser game pad. None names a vendor and product
// (the community file carries an "xinput" line).
constexpr std::string_view kGuidWords[] = {"xinput", "default", "emscripten"};

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsGuidWord(std::string_view text) {
  for (const std::string_view word : kGuidWords) {
    if (text.size() != word.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < word.size(); ++i) {
      same = AsciiLower(text[i]) == word[i];
    }
    if (same) return true;
  }
  return false;
}

// SDL's joystick GUID, 16 bytes written as 32 hexadecimal digits: bus,
// CRC16 of the name, vendor, 0, product, 0, version (each 16 bits, little
// endian), then the driver's signature byte and a byte of its own.
LineOutcome ReadGuid(std::string_view text, MappingDevice* device) {
  if (text.size() != kGuidHexDigits) {
    return IsGuidWord(text) ? LineOutcome::kOtherDriver : LineOutcome::kBad;
  }
  // The digits' check after all of them: one branch for the 32.
  uint8_t bytes[kGuidBytes];
  uint8_t any = 0;
  for (std::size_t i = 0; i < kGuidBytes; ++i) {
    const uint8_t high = kHexValues[static_cast<unsigned char>(text[2 * i])];
    const uint8_t low = kHexValues[static_cast<unsigned char>(text[2 * i + 1])];
    any |= high | low;
    bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
  if (any == kNotHex) return LineOutcome::kBad;
  // SDL before 2.0.5 wrote DirectInput devices as vendor, product, then
  // "PIDVID"; SDL still reads such lines as the newer form.
  constexpr uint8_t kPidVid[] = {'P', 'I', 'D', 'V', 'I', 'D'};
  bool old_form = true;
  for (std::size_t i = 0; i < sizeof kPidVid; ++i) {
    old_form = old_form && bytes[10 + i] == kPidVid[i];
  }
  if (old_form) {
    device->vendor = Little16(&bytes[0]);
    device->product = Little16(&bytes[2]);
    return LineOutcome::kMapping;
  }
  const bool driver = bytes[14] != 0 || bytes[15] != 0;
  const bool padding = Little16(&bytes[6]) != 0 || Little16(&bytes[10]) != 0;
  const bool version = Little16(&bytes[12]) != 0;
  device->vendor = Little16(&bytes[4]);
  device->product = Little16(&bytes[8]);
  if (driver || padding || version || Little16(&bytes[0]) != kDirectInputBus ||
      (device->vendor == 0 && device->product == 0)) {
    return LineOutcome::kOtherDriver;
  }
  return LineOutcome::kMapping;
}

// Calls `field` with each non-empty field of a comma-separated list until it
// returns false.
template <typename Field>
bool ForEachField(std::string_view list, Field field) {
  while (!list.empty()) {
    const std::size_t comma = FindIn(list, ',');
    const std::string_view item = Trim(list.substr(0, comma));
    if (!item.empty() && !field(item)) return false;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return true;
}

// Whether the field that holds `at` starts there, but for blanks.
bool FieldStartsAt(std::string_view elements, std::size_t at) {
  while (at > 0 && Blank(elements[at - 1])) --at;
  return at == 0 || elements[at - 1] == ',';
}

// Where the last "platform" that ends at or before `limit` starts, or npos.
// Horspool's search run backwards: a window that does not match moves left
// by as much as the letter at its left end allows.
constexpr std::string_view kPlatformKey = "platform";

std::size_t FindLastBefore(std::string_view text, std::size_t limit) {
  constexpr std::size_t kLength = kPlatformKey.size();
  static const std::array<std::uint8_t, 256> kSkips = [] {
    std::array<std::uint8_t, 256> skips{};
    skips.fill(static_cast<std::uint8_t>(kLength));
    for (std::size_t j = kLength - 1; j >= 1; --j) {
      skips[static_cast<unsigned char>(kPlatformKey[j])] =
          static_cast<std::uint8_t>(j);
    }
    return skips;
  }();
  if (limit > text.size()) limit = text.size();
  if (limit < kLength) return std::string_view::npos;
  for (std::size_t i = limit - kLength;;) {
    const char first = text[i];
    if (first == kPlatformKey[0] &&
        text.compare(i, kLength, kPlatformKey) == 0) {
      return i;
    }
    const std::size_t skip = kSkips[static_cast<unsigned char>(first)];
    if (i < skip) return std::string_view::npos;
    i -= skip;
  }
}

// Whether a line's fields say it is for another platform. A line that names
// no platform is for every platform; of several, the last counts. The key is
// searched from the end, where it stands in every published line, and with
// Horspool's skips, so that a long line without it costs a fraction of an
// instruction a byte, and a line of nothing but the word no more than the
// word's letters.
bool ForOtherPlatform(std::string_view elements) {
  constexpr std::string_view kKey = "platform";
  // As published lines end: nothing after it can hold the key.
  constexpr std::string_view kWindowsLast = ",platform:Windows,";
  if (elements.size() >= kWindowsLast.size() &&
      elements.substr(elements.size() - kWindowsLast.size()) == kWindowsLast) {
    return false;
  }
  // Each match found ends before `limit`; the next one is sought before
  // where this one starts.
  for (std::size_t limit = elements.size();;) {
    const std::size_t at = FindLastBefore(elements, limit);
    if (at == std::string_view::npos) return false;
    if (FieldStartsAt(elements, at)) {
      std::size_t colon = at + kKey.size();
      while (colon < elements.size() && Blank(elements[colon])) ++colon;
      if (colon < elements.size() && elements[colon] == ':') {
        std::string_view value = elements.substr(colon + 1);
        return Trim(value.substr(0, FindIn(value, ','))) != "Windows";
      }
    }
    limit = at + kKey.size() - 1;
  }
}

}  // namespace

bool ParseMappingElements(std::string_view elements, ControllerMapping* mapping,
                          std::string* reason) {
  return ForEachField(elements, [&](std::string_view item) {
    const std::size_t colon = FindIn(item, ':');
    if (colon == std::string_view::npos) {
      *reason = "field " + Quote(item) + " has no ':'";
      return false;
    }
    std::string_view key = Trim(item.substr(0, colon));
    bool output_half = false;
    if (!key.empty() && (key.front() == '+' || key.front() == '-')) {
      output_half = true;
      key.remove_prefix(1);
    }
    StandardControl control;
    if (!FindMappingKey(key, &control)) return true;
    const std::string_view value = Trim(item.substr(colon + 1));
    MappingSource source;
    if (!ParseSource(value, &source)) {
      *reason = Quote(key) + " has the bad value " + Quote(value);
      return false;
    }
    // As SDL does, a half key matters for the stick axes only: triggers and
    // buttons have no halves.
    source.output_half = output_half && IsStickAxis(control);
    mapping->controls[ControlIndex(control)] = source;
    return true;
  });
}

MappingLineHeader ReadMappingLineHeader(std::string_view line) {
  MappingLineHeader header;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
    line.remove_suffix(1);
  }
  const std::string_view content = Trim(line);
  if (content.empty() || content.front() == '#') {
    header.outcome = LineOutcome::kBlankOrComment;
    return header;
  }
  if (content.size() > kMaxMappingLineBytes) {
    header.fault = MappingLineHeader::Fault::kTooLong;
    return header;
  }
  const std::size_t first = content.find(',');
  const std::size_t second = first == std::string_view::npos
                                 ? std::string_view::npos
                                 : content.find(',', first + 1);
  if (second == std::string_view::npos) {
    header.fault = MappingLineHeader::Fault::kNoMapping;
    return header;
  }
  header.elements = content.substr(second + 1);
  if (ForOtherPlatform(header.elements)) {
    header.outcome = LineOutcome::kOtherPlatform;
    return header;
  }
  header.guid = Trim(content.substr(0, first));
  header.outcome = ReadGuid(header.guid, &header.device);
  if (header.outcome == LineOutcome::kBad) {
    header.fault = MappingLineHeader::Fault::kGuid;
  }
  header.name = Trim(content.substr(first + 1, second - first - 1));
  return header;
}

std::string BadHeaderReason(const MappingLineHeader& header) {
  switch (header.fault) {
    case MappingLineHeader::Fault::kTooLong:
      return "longer than " + std::to_string(kMaxMappingLineBytes) + " bytes";
    case MappingLineHeader::Fault::kGuid:
      return "GUID " + Quote(header.guid) + " is not 32 hexadecimal digits";
    case MappingLineHeader::Fault::kNoMapping:
    case MappingLineHeader::Fault::kNone:
      break;
  }
  return "no name and mapping after the GUID";
}

ParsedLine ParseMappingLine(std::string_view line) {
  const MappingLineHeader header = ReadMappingLineHeader(line);
  ParsedLine parsed;
  parsed.outcome = header.outcome;
  parsed.device = header.device;
  if (header.outcome == LineOutcome::kBad) {
    parsed.reason = BadHeaderReason(header);
  }
  if (header.outcome != LineOutcome::kMapping) return parsed;
  parsed.mapping.name = std::string(header.name);
  if (!ParseMappingElements(header.elements, &parsed.mapping, &parsed.reason)) {
    parsed.outcome = LineOutcome::kBad;
  }
  return parsed;
}
