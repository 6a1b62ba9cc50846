/*
 * Builds the mapping texts the benchmarks load: the corpus file read whole, and files that Rounds
 * grows from a list of lines until the byte or line bound would be passed, plus one line at the
 * line bound. InMemoryMappingFiles serves added texts by path through MappingFileApi, and
 * DualShock4 is the device they are matched against.
 */
#include "bench/mapping_files_at_bounds.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

#include "manual_controls/mapping_database.h"
#include "manual_controls/mapping_files.h"

namespace ostrel::bench {

namespace {

// The published lines without the comments, one a line.
std::vector<std::string> PublishedLines() {
  std::vector<std::string> lines;
  std::istringstream corpus(PublishedMappingLines());
  for (std::string line; std::getline(corpus, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// A DirectInput GUID whose vendor and product are both `product`.
std::string Guid(unsigned product) {
  char guid[40];
  // Vendor and product each take the low byte first: product 0x0102 writes 0201 in both places, 32
  // hex digits in all.
  std::snprintf(guid, sizeof guid, "03000000%02x%02x0000%02x%02x000000000000",
                product & 0xFF, (product >> 8) & 0xFF, product & 0xFF,
                (product >> 8) & 0xFF);
  return guid;
}

// `line` cut after its last whole field that ends no later than `length`.
std::string CutAfterField(const std::string& line, std::size_t length) {
  // With no comma before `length`, rfind gives npos and npos + 1 wraps to 0, so the result is
  // empty; otherwise the comma is kept.
  const std::size_t comma = line.rfind(',', length - 1);
  return line.substr(0, comma + 1);
}

// The lines again and again, each round for the next product, until the
// file would pass either bound.
std::string Rounds(const std::vector<std::string>& lines) {
  std::string text;
  std::size_t count = 0;
  // From 1: a GUID without vendor and product belongs to another driver.
  for (unsigned product = 1;; ++product) {
    for (const std::string& line : lines) {
      // Only the GUID, the text before the first comma, is replaced by this round's.
      const std::string next =
          Guid(product) + line.substr(line.find(',')) + "\n";
      // The bounds are checked before appending, so neither is ever passed, and the line that
      // would pass one is dropped whole rather than cut.
      if (text.size() + next.size() > kMaxMappingFileBytes ||
          count == MappingDatabase::kMaxLines) {
        return text;
      }
      text += next;
      ++count;
    }
  }
}

std::string ShortLines(bool with_platform) {
  constexpr std::string_view kPlatform = "platform:Windows,";
  // 20,000 lines fill 4 MiB at 209 bytes each, the line end included.
  const std::size_t room = kMaxMappingFileBytes / MappingDatabase::kMaxLines -
                           1 - (with_platform ? kPlatform.size() : 0);
  std::vector<std::string> lines;
  for (const std::string& line : PublishedLines()) {
    // Keeps the fields before platform:, with their last comma, then cuts them to room on a field
    // boundary.
    std::string cut =
        CutAfterField(line.substr(0, line.find(",platform:") + 1), room);
    if (with_platform) cut += kPlatform;
    lines.push_back(cut);
  }
  return Rounds(lines);
}

std::string OneLongLine() {
  constexpr std::string_view kStart =
      "030000004c050000c405000000000000,PS4 Controller,";
  constexpr std::string_view kFields =
      "a:b1,b:b2,x:b0,y:b3,leftx:a0,dpup:h0.1,";
  constexpr std::string_view kEnd = "platform:Windows,\n";
  std::string text(kStart);
  // The line end is not part of the line.
  while (text.size() + kFields.size() + kEnd.size() <=
         kMaxMappingLineBytes + 1) {
    // Stops with less than one kFields of room left under kMaxMappingLineBytes.
    text += kFields;
  }
  return text + std::string(kEnd);
}

}  // namespace

const BoundFileName kBoundFileNames[4] = {
    {BoundFile::kPublished, "published"},
    {BoundFile::kShortLines, "short-lines"},
    {BoundFile::kNoPlatform, "no-platform"},
    {BoundFile::kOneLongLine, "one-long-line"},
};

std::string PublishedMappingLines() {
  std::ifstream in(std::string(OSTREL_CORPUS_DIR) +
                   "/mappings/sdl_windows_lines.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string MappingFileAtTheBounds(BoundFile kind) {
  switch (kind) {
    case BoundFile::kPublished:
      return Rounds(PublishedLines());
    case BoundFile::kShortLines:
      return ShortLines(true);
    case BoundFile::kNoPlatform:
      return ShortLines(false);
    case BoundFile::kOneLongLine:
      return OneLongLine();
  }
  // A value outside the four enumerators gives an empty file.
  return {};
}

void InMemoryMappingFiles::Add(std::string label, std::string text) {
  // Each char widens to one char16_t, so the path equals the label's text only for ASCII labels.
  locations_.push_back({label, std::u16string(label.begin(), label.end())});
  texts_.push_back(std::move(text));
}

std::vector<MappingFileLocation> InMemoryMappingFiles::Locations() {
  return locations_;
}

MappingFileApi::ReadResult InMemoryMappingFiles::Read(
    const std::u16string& path, std::size_t max_bytes, std::string* contents,
    bool* more) {
  for (std::size_t i = 0; i < locations_.size(); ++i) {
    // The first matching path wins, so a label added twice serves its first text.
    if (locations_[i].path != path) continue;
    *more = texts_[i].size() > max_bytes;
    // At most max_bytes are copied, and *more says the text went on past them.
    contents->assign(texts_[i], 0, max_bytes);
    return ReadResult::kRead;
  }
  return ReadResult::kMissing;
}

LayoutDevice DualShock4() {
  LayoutDevice device;
  device.vendor = 0x054C;
  device.product = 0x05C4;
  const Centring mid = Centring::kMidpoint;
  const Centring first = Centring::kFirstSampleDecides;
  // Rz and Z decide their centre from the first sample; the other four take the midpoint.
  device.axes = {{1, 0x35, 18, first}, {1, 0x32, 17, first},
                 {1, 0x31, 1, mid},    {1, 0x30, 0, mid},
                 {1, 0x34, 12, mid},   {1, 0x33, 11, mid}};
  for (USAGE usage = 1; usage <= 14; ++usage) {
    device.buttons.push_back({9, usage, usage, -1});
  }
  device.has_hat = true;
  return device;
}

}  // namespace ostrel::bench
