// Loading the mapping files at start-up: their order, their bounds and the
// one line that tells what they brought.
#include "manual_controls/mapping_files.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "manual_controls/standard_layout.h"
#include "tests/controller_mappings/corpus_layout_device.h"

namespace ostrel::test {
namespace {

// Files in memory, at the locations the test names.
class MemoryMappingFiles final : public MappingFileApi {
 public:
  // The label doubles as the path, so Read finds the contents under the path that Locations handed
  // out.
  void Add(const std::string& label, std::string contents) {
    const std::u16string path(label.begin(), label.end());
    locations_.push_back({label, path});
    files_[path] = std::move(contents);
  }
  // Listed under the path "missing", which has no entry in files_, so Read answers kMissing.
  void AddMissing(const std::string& label) {
    locations_.push_back({label, u"missing"});
  }
  // The path "unreadable" is checked before the lookup, so Read answers kFailed.
  void AddUnreadable(const std::string& label) {
    locations_.push_back({label, u"unreadable"});
  }

  std::vector<MappingFileLocation> Locations() override { return locations_; }
  // Records each bound it is asked for. It returns up to max_bytes and sets more when the file is
  // longer. contents and more are written only on kRead.
  ReadResult Read(const std::u16string& path, std::size_t max_bytes,
                  std::string* contents, bool* more) override {
    max_bytes_asked.push_back(max_bytes);
    if (path == u"unreadable") return ReadResult::kFailed;
    const auto file = files_.find(path);
    if (file == files_.end()) return ReadResult::kMissing;
    *more = file->second.size() > max_bytes;
    *contents = file->second.substr(0, max_bytes);
    return ReadResult::kRead;
  }

  // Public so a test can check the bound that each read was given.
  std::vector<std::size_t> max_bytes_asked;

 private:
  std::vector<MappingFileLocation> locations_;
  std::map<std::u16string, std::string> files_;
};

// One Windows line for the DS4 GUID, with its a control on the given input, such as "b1".
std::string Ds4Line(const std::string& name, const std::string& a) {
  return "030000004c050000c405000000000000," + name + ",a:" + a +
         ",platform:Windows,\n";
}

// The files loaded as start-up loads them, then read in full.
struct Loaded {
  // LoadMappings, then Summarize: the counts and summaries that tests read exist only after the
  // full read.
  explicit Loaded(MappingFileApi& files) {
    LoadMappings(files, database);
    database.Summarize();
  }
  const std::vector<MappingFileSummary>& files() const {
    return database.summaries();
  }
  MappingDatabase database;
};

// The name StandardLayout gives the ds4_usb pad, or "none" when there is no layout. std::get
// throws if the name is not a string.
std::string LayoutName(const MappingDatabase& database) {
  const auto layout =
      StandardLayout(database, CorpusLayoutDevice("ds4_usb", 0x054C, 0x05C4));
  if (!layout.has_value()) return "none";
  return std::get<std::string>(layout->at(flutter::EncodableValue("name")));
}

// The exe's file, then the local one: Local wins. A missing third location changes nothing.
TEST(MappingFilesTest, LaterFilesWinInTheirOrder) {
  MemoryMappingFiles files;
  files.Add("beside the exe", Ds4Line("Exe", "b0"));
  files.Add("%LOCALAPPDATA%\\Ostrel", Ds4Line("Local", "b1"));
  files.AddMissing("OSTREL_GAMECONTROLLERDB");
  EXPECT_EQ(LayoutName(Loaded(files).database), "Local");

  MemoryMappingFiles reversed;
  reversed.Add("%LOCALAPPDATA%\\Ostrel", Ds4Line("Local", "b1"));
  reversed.Add("OSTREL_GAMECONTROLLERDB", Ds4Line("Named", "b2"));
  EXPECT_EQ(LayoutName(Loaded(reversed).database), "Named");
}

TEST(MappingFilesTest, TheStartUpLineCountsEachFile) {
  MemoryMappingFiles files;
  files.Add("beside the exe",
            "# comment\n" + Ds4Line("Good", "b1") +
                "030000004c050000c405000000000000,Bad,a:bx,"
                "platform:Windows,\n" +
                Ds4Line("Bad too", "h0") +
                "030000004c050000c405000000006800,Hidapi,a:b0,"
                "platform:Windows,\n"
                "030000004c050000c405000000000000,Linux,a:b0,"
                "platform:Linux,\n");
  // A missing location is left out of the summary line; an unreadable one is named as "could not
  // be read".
  files.AddMissing("%LOCALAPPDATA%\\Ostrel");
  files.AddUnreadable("OSTREL_GAMECONTROLLERDB");
  const Loaded loaded(files);
  EXPECT_EQ(MappingSummaryLine(loaded.database),
            "Controller mappings: " +
                std::to_string(loaded.database.builtin_count()) +
                " built in; beside the exe: 6 lines read, 1 used, 2 skipped, "
                "1 other driver, 1 other platform, first bad line 3 (\"a\" "
                "has the bad value \"bx\"); OSTREL_GAMECONTROLLERDB: could "
                "not be read");
  EXPECT_EQ(LayoutName(loaded.database), "Good");
}

// The community file carries a line for every XInput pad under the word
// "xinput" instead of a GUID; SDL also takes "default". Such lines are
// another driver's, not bad ones, so the start-up line names no bad line.
TEST(MappingFilesTest, TheWordsSdlTakesForAGuidAreAnotherDriversLines) {
  // The xinput and Default lines count as another driver, so skipped stays 0 and no bad line is
  // named.
  MemoryMappingFiles files;
  files.Add("OSTREL_GAMECONTROLLERDB",
            Ds4Line("Pad", "b1") +
                "xinput,XInput Controller,a:b0,b:b1,back:b6,dpdown:h0.4,"
                "lefttrigger:a2,righttrigger:a5,platform:Windows,\n"
                "Default,*,a:b0,b:b1,\n");
  const Loaded loaded(files);
  EXPECT_EQ(MappingSummaryLine(loaded.database),
            "Controller mappings: " +
                std::to_string(loaded.database.builtin_count()) +
                " built in; OSTREL_GAMECONTROLLERDB: 3 lines read, 1 used, 0 "
                "skipped, 2 other driver, 0 other platform");
  EXPECT_EQ(LayoutName(loaded.database), "Pad");
}

// With only a missing file, the line ends in "no mapping file" and the pad falls back to its
// built-in layout.
TEST(MappingFilesTest, WithoutFilesTheLineSaysSo) {
  MemoryMappingFiles files;
  files.AddMissing("beside the exe");
  const Loaded loaded(files);
  EXPECT_EQ(MappingSummaryLine(loaded.database),
            "Controller mappings: " +
                std::to_string(loaded.database.builtin_count()) +
                " built in, no mapping file");
  EXPECT_EQ(LayoutName(loaded.database), "PS4 Controller");
}

TEST(MappingFilesTest, AFileIsReadUpToItsFirstFourMebibytes) {
  // Long lines, so that the bytes run out before the lines do.
  const std::string line = Ds4Line("Far" + std::string(300, ' '), "b3");
  std::string text;
  std::size_t whole_lines = 0;
  // Appends whole lines while the total stays within kMaxMappingFileBytes, and whole_lines counts
  // them. The next line then runs past the bound.
  for (; text.size() + line.size() <= kMaxMappingFileBytes; ++whole_lines) {
    text += line;
  }
  // The line that crosses the bound is cut, and so not read.
  text += Ds4Line("Cut" + std::string(300, ' '), "b5");
  MemoryMappingFiles files;
  files.Add("big", text);
  const Loaded loaded(files);
  // Exactly one read, bounded at 4u << 20 = 4194304 bytes.
  EXPECT_EQ(files.max_bytes_asked, std::vector<std::size_t>{4u << 20});
  ASSERT_EQ(loaded.files().size(), 1u);
  EXPECT_TRUE(loaded.files()[0].cut_at_bytes);
  // The cut line is neither counted nor skipped. Far, the last whole line, gives the name, and the
  // test expects it without its padding spaces.
  EXPECT_EQ(loaded.files()[0].lines_read, whole_lines);
  EXPECT_EQ(loaded.files()[0].skipped, 0u);
  EXPECT_EQ(LayoutName(loaded.database), "Far");
  EXPECT_NE(
      MappingSummaryLine(loaded.database).find("read up to its first 4 MiB"),
      std::string::npos);
}

TEST(MappingFilesTest, AFileIsReadUpToItsFirstTwentyThousandLines) {
  std::string text;
  // Twenty thousand comment lines fill the line bound, so the Beyond line is never read and the
  // built-in layout stays.
  for (int i = 0; i < 20000; ++i) text += "#\n";
  text += Ds4Line("Beyond", "b3");
  MemoryMappingFiles files;
  files.Add("long", text);
  const Loaded loaded(files);
  ASSERT_EQ(loaded.files().size(), 1u);
  EXPECT_EQ(loaded.files()[0].lines_read, 20000u);
  EXPECT_TRUE(loaded.files()[0].cut_at_lines);
  EXPECT_EQ(LayoutName(loaded.database), "PS4 Controller");
  EXPECT_NE(MappingSummaryLine(loaded.database).find("first 20000 lines"),
            std::string::npos);
}

// StartUpMappings writes its summary line to out from its own thread. Leaving the inner block
// destroys it, which waits for the line before the file is read back.
TEST(MappingFilesTest, TheLineComesFromItsOwnThreadAndIsWrittenOnce) {
  MemoryMappingFiles files;
  files.Add("file", Ds4Line("Pad", "b1") + "nonsense\n");
  // A temporary file catches what is written; it is rewound and read after the scope ends.
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  std::size_t builtin = 0;
  {
    const StartUpMappings mappings(files, out);
    builtin = mappings.database().builtin_count();
    // Whether or not the count has finished, the pad has its file's layout.
    EXPECT_EQ(LayoutName(mappings.database()), "Pad");
    // Going, it waits for the line.
  }
  // Rewind first, since the writes left the position at the end.
  std::rewind(out);
  std::string written;
  for (int c = std::fgetc(out); c != EOF; c = std::fgetc(out)) {
    written += static_cast<char>(c);
  }
  std::fclose(out);
  EXPECT_EQ(written, "Controller mappings: " + std::to_string(builtin) +
                         " built in; file: 2 lines read, 1 used, 1 skipped, "
                         "0 other driver, 0 other platform, first bad line 2 "
                         "(no name and mapping after the GUID)\n");
}

}  // namespace
}  // namespace ostrel::test
