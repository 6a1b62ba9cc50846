#include "manual_controls/mapping_line.h"

#include <charconv>
#include <cstddef>

namespace {

constexpr std::size_t kGuidHexDigits = 32;
constexpr std::size_t kGuidBytes = 16;
// SDL's bus number for USB, which its DirectInput driver writes whenever
// the device names its vendor and product, whatever the real bus.
constexpr uint16_t kDirectInputBus = 0x0003;
// A reason quotes at most this much of the offending text.
constexpr std::size_t kQuoteLimit = 24;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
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
  const std::size_t dot = text.find('.');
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

bool HexDigit(char c, uint8_t* value) {
  if (c >= '0' && c <= '9') {
    *value = static_cast<uint8_t>(c - '0');
  } else if (c >= 'a' && c <= 'f') {
    *value = static_cast<uint8_t>(c - 'a' + 10);
  } else if (c >= 'A' && c <= 'F') {
    *value = static_cast<uint8_t>(c - 'A' + 10);
  } else {
    return false;
  }
  return true;
}

uint16_t Little16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// SDL's joystick GUID, 16 bytes written as 32 hexadecimal digits: bus,
// CRC16 of the name, vendor, 0, product, 0, version (each 16 bits, little
// endian), then the driver's signature byte and a byte of its own.
LineOutcome ReadGuid(std::string_view text, MappingDevice* device,
                     std::string* reason) {
  uint8_t bytes[kGuidBytes] = {};
  if (text.size() != kGuidHexDigits) {
    *reason = "GUID " + Quote(text) + " is not 32 hexadecimal digits";
    return LineOutcome::kBad;
  }
  for (std::size_t i = 0; i < kGuidBytes; ++i) {
    uint8_t high = 0;
    uint8_t low = 0;
    if (!HexDigit(text[2 * i], &high) || !HexDigit(text[2 * i + 1], &low)) {
      *reason = "GUID " + Quote(text) + " is not 32 hexadecimal digits";
      return LineOutcome::kBad;
    }
    bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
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
    const std::size_t comma = list.find(',');
    const std::string_view item = Trim(list.substr(0, comma));
    if (!item.empty() && !field(item)) return false;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return true;
}

// Whether a line's fields say it is for another platform. A line that names
// no platform is for every platform; of several, the last counts. Searched
// from the end, where the field stands in every published line.
bool ForOtherPlatform(std::string_view elements) {
  constexpr std::string_view kKey = "platform";
  for (std::size_t at = elements.rfind(kKey); at != std::string_view::npos;
       at = at == 0 ? std::string_view::npos : elements.rfind(kKey, at - 1)) {
    const std::size_t field = elements.find_last_of(',', at) + 1;
    if (Trim(elements.substr(field, at - field)).empty()) {
      std::string_view rest = elements.substr(at + kKey.size());
      rest = rest.substr(0, rest.find(','));
      const std::size_t colon = rest.find(':');
      if (colon != std::string_view::npos &&
          Trim(rest.substr(0, colon)).empty()) {
        return Trim(rest.substr(colon + 1)) != "Windows";
      }
    }
  }
  return false;
}

}  // namespace

bool ParseMappingElements(std::string_view elements, ControllerMapping* mapping,
                          std::string* reason) {
  return ForEachField(elements, [&](std::string_view item) {
    const std::size_t colon = item.find(':');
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

ParsedLine ParseMappingLine(std::string_view line) {
  ParsedLine parsed;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
    line.remove_suffix(1);
  }
  const std::string_view content = Trim(line);
  if (content.empty() || content.front() == '#') {
    parsed.outcome = LineOutcome::kBlankOrComment;
    return parsed;
  }
  const std::size_t first = content.find(',');
  const std::size_t second = first == std::string_view::npos
                                 ? std::string_view::npos
                                 : content.find(',', first + 1);
  if (second == std::string_view::npos) {
    parsed.reason = "no name and mapping after the GUID";
    return parsed;
  }
  const std::string_view elements = content.substr(second + 1);
  if (ForOtherPlatform(elements)) {
    parsed.outcome = LineOutcome::kOtherPlatform;
    return parsed;
  }
  parsed.outcome =
      ReadGuid(Trim(content.substr(0, first)), &parsed.device, &parsed.reason);
  if (parsed.outcome != LineOutcome::kMapping) return parsed;
  parsed.mapping.name =
      std::string(Trim(content.substr(first + 1, second - first - 1)));
  if (!ParseMappingElements(elements, &parsed.mapping, &parsed.reason)) {
    parsed.outcome = LineOutcome::kBad;
  }
  return parsed;
}
