// The mapping-file seam's Windows binding under Wine: where the files are
// looked for, and reading one by a path outside the ANSI code page.
#include "platform/mapping_file_api.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "manual_controls/mapping_files.h"

namespace {

// Views UTF-16 text as wchar_t for the Win32 calls, which works because wchar_t is 16 bits on
// Windows. The pointer lives only as long as text does.
const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::u16string TempFolder() {
  wchar_t buffer[MAX_PATH + 1] = {};
  // GetTempPathW returns the length without the terminator, and the path ends in a backslash, so
  // names can be appended directly.
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), length);
}

void WriteFile(const std::u16string& path, const std::string& contents) {
  // CREATE_ALWAYS replaces any earlier file, so every SetUp starts from exactly contents_.
  const HANDLE file =
      CreateFileW(Wide(path), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  // The :: picks the Win32 WriteFile; without it, the name would find this helper.
  ASSERT_TRUE(::WriteFile(file, contents.data(),
                          static_cast<DWORD>(contents.size()), &written,
                          nullptr));
  CloseHandle(file);
}

class MappingFileApiTest : public ::testing::Test {
 protected:
  // Each test gets a real file at a path with letters outside any ANSI code page, read back
  // through the wide-character calls.
  void SetUp() override {
    // A name with letters from beyond any ANSI code page.
    path_ = TempFolder() + u"ostrel-\u00FC-\u6620\u5C04.txt";
    WriteFile(path_, contents_);
  }
  // Also clears the variable, which tests set, so that it does not reach later tests in the
  // process.
  void TearDown() override {
    DeleteFileW(Wide(path_));
    SetEnvironmentVariableW(L"OSTREL_GAMECONTROLLERDB", nullptr);
  }

  std::u16string path_;
  const std::string contents_ =
      "030000004c050000c405000000000000,From Wine,a:b1,platform:Windows,\n";
  // A reference to the shared default binding, not one object per test.
  MappingFileApi& api_ = DefaultMappingFileApi();
};

TEST_F(MappingFileApiTest, LooksBesideTheExeInLocalAppDataAndTheVariable) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"OSTREL_GAMECONTROLLERDB", Wide(path_)));
  const auto locations = api_.Locations();
  // With the variable set there are three locations, in this order: the exe's folder, local app
  // data, then the variable.
  ASSERT_EQ(locations.size(), 3u);

  wchar_t exe[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::u16string folder(reinterpret_cast<const char16_t*>(exe), length);
  // Keeps everything up to and including the last backslash, so C:\app\x.exe becomes C:\app\.
  folder.resize(folder.find_last_of(u'\\') + 1);
  EXPECT_EQ(locations[0].label, "beside the exe");
  EXPECT_EQ(locations[0].path, folder + u"gamecontrollerdb.txt");

  wchar_t local[MAX_PATH] = {};
  const DWORD local_length =
      GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
  ASSERT_GT(local_length, 0u);
  EXPECT_EQ(locations[1].label, "%LOCALAPPDATA%\\Ostrel");
  EXPECT_EQ(
      locations[1].path,
      std::u16string(reinterpret_cast<const char16_t*>(local), local_length) +
          u"\\Ostrel\\gamecontrollerdb.txt");

  EXPECT_EQ(locations[2].label, "OSTREL_GAMECONTROLLERDB");
  EXPECT_EQ(locations[2].path, path_);

  SetEnvironmentVariableW(L"OSTREL_GAMECONTROLLERDB", nullptr);
  // Once the variable is cleared, its location drops out and two remain.
  EXPECT_EQ(api_.Locations().size(), 2u);
}

TEST_F(MappingFileApiTest, ReadsUpToTheBoundAndSaysWhenThereIsMore) {
  std::string text;
  bool more = true;
  EXPECT_EQ(api_.Read(path_, 1 << 20, &text, &more),
            MappingFileApi::ReadResult::kRead);
  EXPECT_EQ(text, contents_);
  EXPECT_FALSE(more);

  // A bound of 8 returns the first eight bytes and sets more. The next reads check the edges:
  // exactly the file's size, and one byte less.
  EXPECT_EQ(api_.Read(path_, 8, &text, &more),
            MappingFileApi::ReadResult::kRead);
  EXPECT_EQ(text, contents_.substr(0, 8));
  EXPECT_TRUE(more);

  // A file of just the bound, and one byte more.
  EXPECT_EQ(api_.Read(path_, contents_.size(), &text, &more),
            MappingFileApi::ReadResult::kRead);
  EXPECT_EQ(text, contents_);
  EXPECT_FALSE(more);
  EXPECT_EQ(api_.Read(path_, contents_.size() - 1, &text, &more),
            MappingFileApi::ReadResult::kRead);
  EXPECT_EQ(text, contents_.substr(0, contents_.size() - 1));
  EXPECT_TRUE(more);

  // A missing file and a missing folder both give kMissing. The temp folder itself exists but is
  // not a file, so it gives kFailed.
  EXPECT_EQ(api_.Read(path_ + u".absent", 8, &text, &more),
            MappingFileApi::ReadResult::kMissing);
  EXPECT_EQ(api_.Read(TempFolder() + u"no-such-folder\\x.txt", 8, &text, &more),
            MappingFileApi::ReadResult::kMissing);
  // A folder is there but cannot be read as a file.
  EXPECT_EQ(api_.Read(TempFolder(), 8, &text, &more),
            MappingFileApi::ReadResult::kFailed);
}

TEST_F(MappingFileApiTest, StartUpReadsTheNamedFile) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"OSTREL_GAMECONTROLLERDB", Wide(path_)));
  MappingDatabase database;
  // LoadMappings adds the files and Summarize reads them in full; the summaries hold counts only
  // after both.
  LoadMappings(api_, database);
  database.Summarize();
  ASSERT_FALSE(database.summaries().empty());
  // The variable's file is the last location, so its summary comes last.
  const MappingFileSummary& named = database.summaries().back();
  EXPECT_EQ(named.label, "OSTREL_GAMECONTROLLERDB");
  EXPECT_EQ(named.lines_read, 1u);
  EXPECT_EQ(named.used, 1u);
}

}  // namespace
