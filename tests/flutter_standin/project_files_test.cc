// Where the engine looks for the project's files, and which files it takes.
#include "engine/project_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace flutter_standin {
namespace {

// Each path resolves against base alone. Slashes become backslashes and "." and ".." collapse;
// ".." stops at the root, so four of them from C:\app\bin give C:\x. A UNC path stops at its
// share. A drive-relative path and the empty path both give "".
TEST(ResolveProjectPathTest, NeverDependsOnTheCurrentDirectory) {
  const std::wstring base = L"C:\\app\\bin";
  const struct {
    const wchar_t* path;
    const wchar_t* resolved;
  } kCases[] = {
      {L"data\\app.so", L"C:\\app\\bin\\data\\app.so"},
      {L"data/app.so", L"C:\\app\\bin\\data\\app.so"},
      {L".\\data\\.\\x", L"C:\\app\\bin\\data\\x"},
      {L"..\\data\\x", L"C:\\app\\data\\x"},
      {L"..\\..\\..\\..\\x", L"C:\\x"},
      // Rooted on "the current drive": the executable's drive instead.
      {L"\\top\\x", L"C:\\top\\x"},
      {L"D:\\abs\\x", L"D:\\abs\\x"},
      {L"D:/abs/../y", L"D:\\y"},
      {L"\\\\server\\share\\x\\..\\y", L"\\\\server\\share\\y"},
      {L"\\\\server\\share\\..\\..\\y", L"\\\\server\\share\\y"},
      // Relative to a per-drive current directory: refused.
      {L"D:rel\\x", L""},
      {L"", L""},
  };
  for (const auto& c : kCases) {
    // ToUtf8 prints the failing input with the failure.
    EXPECT_EQ(ResolveProjectPath(c.path, base), c.resolved) << ToUtf8(c.path);
  }
}

TEST(ResolveProjectPathTest, NeedsAnAbsoluteBaseForRelativePaths) {
  // A relative path needs an absolute base; with an empty or relative base it resolves to "". An
  // absolute path needs no base.
  EXPECT_EQ(ResolveProjectPath(L"data", L""), L"");
  EXPECT_EQ(ResolveProjectPath(L"data", L"relative\\base"), L"");
  EXPECT_EQ(ResolveProjectPath(L"C:\\x", L""), L"C:\\x");
}

TEST(ResolveProjectPathTest, ExecutableFolderIsAbsolute) {
  const std::wstring folder = ExecutableFolder();
  // The executable's folder works as a base: "x" joins it with a single backslash.
  EXPECT_EQ(ResolveProjectPath(L"x", folder), folder + L"\\x");
}

// Members are public so that the table's damage functions can reach them.
class ProjectFilesTest : public testing::Test {
 public:
  // Builds a project folder named by process ID in the temp directory. The ICU file has more after
  // its magic line and app.so ends its line with "\r\n". AcceptsThePlaceholders accepts both, so
  // only the magic's own line must match.
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
    root_ = std::wstring(temp) + L"ostrel_project_files_" +
            std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(root_.c_str(), nullptr);
    CreateDirectoryW((root_ + L"\\flutter_assets").c_str(), nullptr);
    Write(L"flutter_assets\\AssetManifest.json", "{}");
    Write(L"icudtl.dat", std::string(kIcuDataMagic) + "\nmore");
    Write(L"app.so", std::string(kAotLibraryMagic) + "\r\n");
    paths_ = {root_ + L"\\flutter_assets", root_ + L"\\icudtl.dat",
              root_ + L"\\app.so"};
  }

  // Deletes every file any case may write, including kernel_blob.bin from the Debug case, before
  // removing the folders, because RemoveDirectoryW removes only empty directories.
  void TearDown() override {
    DeleteFileW((root_ + L"\\flutter_assets\\AssetManifest.json").c_str());
    DeleteFileW((root_ + L"\\flutter_assets\\kernel_blob.bin").c_str());
    RemoveDirectoryW((root_ + L"\\flutter_assets").c_str());
    DeleteFileW((root_ + L"\\icudtl.dat").c_str());
    DeleteFileW((root_ + L"\\app.so").c_str());
    RemoveDirectoryW(root_.c_str());
  }

  void Write(const std::wstring& name, const std::string& content) {
    // "wb" writes the bytes unchanged, so "\n" and "\r\n" reach the file exactly as given.
    FILE* file = _wfopen((root_ + L"\\" + name).c_str(), L"wb");
    // A fatal assertion here returns from Write only; the calling test goes on.
    ASSERT_NE(file, nullptr);
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
  }

  std::wstring root_;
  ProjectPaths paths_;
};

TEST_F(ProjectFilesTest, AcceptsThePlaceholders) {
  EXPECT_EQ(CheckProjectFiles(paths_), "");
}

// A Debug bundle: no app.so, the kernel in flutter_assets instead.
TEST_F(ProjectFilesTest, AcceptsTheKernelOfADebugBuildInPlaceOfTheAotLibrary) {
  // A Debug bundle has no app.so, and a kernel_blob.bin holding the magic takes its place. A
  // kernel without the magic is reported as foreign.
  DeleteFileW((root_ + L"\\app.so").c_str());
  Write(L"flutter_assets\\kernel_blob.bin", kKernelBlobMagic);
  EXPECT_EQ(CheckProjectFiles(paths_), "");
  Write(L"flutter_assets\\kernel_blob.bin", "a real kernel");
  EXPECT_NE(CheckProjectFiles(paths_).find("kernel_blob.bin is not the "
                                           "stand-in's placeholder"),
            std::string::npos);
}

TEST_F(ProjectFilesTest, NamesTheFirstFileThatIsMissingOrForeign) {
  const struct {
    const char* name;
    // Captureless lambdas convert to this function pointer and reach the fixture's public members
    // through it.
    void (*damage)(ProjectFilesTest*);
    const char* expected_words;
  } kCases[] = {
      {"no assets", [](ProjectFilesTest* t) { t->paths_.assets += L"_gone"; },
       "flutter_assets_gone is missing"},
      {"no manifest",
       [](ProjectFilesTest* t) {
         DeleteFileW(
             (t->root_ + L"\\flutter_assets\\AssetManifest.json").c_str());
       },
       "has no AssetManifest.json"},
      {"ICU data is a folder",
       [](ProjectFilesTest* t) { t->paths_.icu_data = t->paths_.assets; },
       "ICU data file"},
      {"foreign ICU data",
       [](ProjectFilesTest* t) { t->Write(L"icudtl.dat", "real ICU data"); },
       "icudtl.dat is not the stand-in's placeholder"},
      {"magic with more on its line",
       [](ProjectFilesTest* t) {
         t->Write(L"app.so", std::string(kAotLibraryMagic) + " but more");
       },
       "app.so is not the stand-in's placeholder"},
      {"no AOT library",
       [](ProjectFilesTest* t) {
         DeleteFileW((t->root_ + L"\\app.so").c_str());
       },
       "app.so is missing"},
      {"empty path", [](ProjectFilesTest* t) { t->paths_.aot_library.clear(); },
       "cannot be resolved"},
  };
  // Matches each problem by a substring of its message, and expects the message to name the first
  // file that is missing or foreign.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // TearDown and then SetUp rebuild the untouched project, so each case sees only its own
    // damage. Running TearDown first removes the previous case's files and resets paths_.
    TearDown();
    SetUp();
    c.damage(this);
    const std::string problem = CheckProjectFiles(paths_);
    EXPECT_NE(problem.find(c.expected_words), std::string::npos) << problem;
  }
}

}  // namespace
}  // namespace flutter_standin
