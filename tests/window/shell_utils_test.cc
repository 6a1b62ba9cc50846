// Text conversion and command-line splitting, with the process command line
// supplied by the test.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "shell/utils.h"
#include "tests/support/import_patch.h"

namespace {

// Each case gives UTF-16 input and its expected UTF-8; ill-formed input yields an empty string,
// just as null does.
TEST(CommandLineTest, WideToUtf8) {
  struct Case {
    const char* name;
    const wchar_t* text;
    std::string utf8;
  };
  // A surrogate pair becomes one four-byte UTF-8 sequence, not two three-byte ones.
  const Case cases[] = {
      {"null", nullptr, ""},
      {"empty", L"", ""},
      {"ASCII", L"--verbose", "--verbose"},
      {"two-byte character", L"\u00E9", "\xC3\xA9"},
      {"surrogate pair", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
      {"mixed", L"a\u00E9\xD83D\xDE00z", "a\xC3\xA9\xF0\x9F\x98\x80z"},
      // Not well-formed UTF-16: no replacement characters, nothing at all.
      {"unpaired high surrogate", L"\xD800", ""},
      {"unpaired low surrogate", L"a\xDC00z", ""},
      {"high surrogate at the end", L"abc\xD83D", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WideToUtf8(c.text), c.utf8);
  }
}

// Each case stores its command line here before the call, so the patched GetCommandLineW hands it
// to ReadCommandLineArguments.
const wchar_t* g_command_line = L"";
LPWSTR WINAPI FakeGetCommandLineW() {
  return const_cast<LPWSTR>(g_command_line);
}

TEST(CommandLineTest, ReadCommandLineArguments) {
  ImportPatch patch("kernel32.dll", "GetCommandLineW",
                    reinterpret_cast<void*>(&FakeGetCommandLineW));
  // Without the patch the real process command line would be read and every case would fail.
  ASSERT_TRUE(patch.installed());

  struct Case {
    const wchar_t* command_line;
    std::vector<std::string> arguments;
  };
  // The program path, quoted or not, is never among the results; a quoted empty argument stays as
  // "".
  const Case cases[] = {
      {L"ostrel.exe", {}},
      {L"ostrel.exe --verbose file.txt", {"--verbose", "file.txt"}},
      {L"\"C:\\Program Files\\Ostrel\\ostrel.exe\" \"two words\" x",
       {"two words", "x"}},
      {L"ostrel.exe \"\" after", {"", "after"}},
      {L"ostrel.exe \u00E9 \xD83D\xDE00", {"\xC3\xA9", "\xF0\x9F\x98\x80"}},
      // The unconvertible argument keeps its place, empty.
      {L"ostrel.exe first \xD800 last", {"first", "", "last"}},
  };
  for (const Case& c : cases) {
    // The unpaired-surrogate case gets an empty trace label, since the whole line fails to
    // convert.
    SCOPED_TRACE(WideToUtf8(c.command_line));
    g_command_line = c.command_line;
    EXPECT_EQ(ReadCommandLineArguments(), c.arguments);
  }
}

}  // namespace
