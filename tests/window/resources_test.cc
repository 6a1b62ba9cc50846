// Reads the manifest and the icon back out of the built ostrel.exe.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The executable under test, as a Windows path; set by the build.
const char kExecutable[] = OSTREL_EXECUTABLE;

#pragma pack(push, 2)
// An icon group resource: a directory header followed by its entries.
struct GroupIconDirectory {
  WORD reserved;
  WORD type;  // 1 for icons
  WORD count;
};
struct GroupIconEntry {
  BYTE width;   // 0 means 256
  BYTE height;  // 0 means 256
  BYTE color_count;
  BYTE reserved;
  WORD planes;
  WORD bit_count;
  DWORD bytes_in_resource;
  WORD id;  // of the RT_ICON resource holding the image
};
#pragma pack(pop)
static_assert(sizeof(GroupIconDirectory) == 6, "file layout");
static_assert(sizeof(GroupIconEntry) == 14, "file layout");

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = ::LoadLibraryExA(
        kExecutable, nullptr,
        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << kExecutable << ": " << ::GetLastError();
  }
  void TearDown() override {
    if (module_ != nullptr) ::FreeLibrary(module_);
  }

  std::vector<BYTE> Resource(LPCWSTR type, LPCWSTR name) {
    HRSRC found = ::FindResourceW(module_, name, type);
    if (found == nullptr) return {};
    HGLOBAL loaded = ::LoadResource(module_, found);
    const auto* bytes = static_cast<const BYTE*>(::LockResource(loaded));
    if (bytes == nullptr) return {};
    return std::vector<BYTE>(bytes, bytes + ::SizeofResource(module_, found));
  }

  std::vector<ULONG_PTR> ResourceIds(LPCWSTR type) {
    std::vector<ULONG_PTR> ids;
    ::EnumResourceNamesW(
        module_, type,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) -> BOOL {
          reinterpret_cast<std::vector<ULONG_PTR>*>(found)->push_back(
              IS_INTRESOURCE(name) ? reinterpret_cast<ULONG_PTR>(name)
                                   : ~ULONG_PTR{0});
          return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&ids));
    return ids;
  }

  HMODULE module_ = nullptr;
};

// The opening tag of the first `element` in `xml`, or "".
std::string Tag(const std::string& xml, const std::string& element) {
  const std::string opening = "<" + element;
  for (size_t start = xml.find(opening); start != std::string::npos;
       start = xml.find(opening, start + 1)) {
    // Not a longer name that begins with this one.
    const char next = xml[start + opening.size()];
    if (next == ' ' || next == '>' || next == '/') {
      return xml.substr(start, xml.find('>', start) - start + 1);
    }
  }
  return "";
}

// The text between the first `element`'s tags, or "".
std::string Text(const std::string& xml, const std::string& element) {
  const std::string tag = Tag(xml, element);
  if (tag.empty()) return "";
  const size_t start = xml.find(tag) + tag.size();
  return xml.substr(start, xml.find('<', start) - start);
}

std::string Attribute(const std::string& tag, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t start = tag.find(key);
  if (start == std::string::npos) return "";
  const size_t value = start + key.size();
  return tag.substr(value, tag.find('"', value) - value);
}

TEST_F(ResourcesTest, ManifestRequestsInvokerLevelAndPerMonitorV2) {
  // Exactly one manifest, the one the loader reads for a process.
  const std::vector<ULONG_PTR> ids = ResourceIds(RT_MANIFEST);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(ids[0], 1u);
  const std::vector<BYTE> bytes = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
  const std::string xml(bytes.begin(), bytes.end());
  ASSERT_FALSE(xml.empty());

  const std::string level = Tag(xml, "requestedExecutionLevel");
  EXPECT_EQ(Attribute(level, "level"), "asInvoker");
  EXPECT_EQ(Attribute(level, "uiAccess"), "false");
  EXPECT_EQ(Text(xml, "dpiAwareness"), "PerMonitorV2");
  EXPECT_EQ(Text(xml, "dpiAware"), "true/pm");
  EXPECT_EQ(Attribute(Tag(xml, "supportedOS"), "Id"),
            "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}");
}

TEST_F(ResourcesTest, IconGroup101HoldsOne256PixelRgbaPng) {
  const std::vector<ULONG_PTR> groups = ResourceIds(RT_GROUP_ICON);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0], 101u);

  const std::vector<BYTE> group =
      Resource(RT_GROUP_ICON, MAKEINTRESOURCEW(101));
  ASSERT_EQ(group.size(), sizeof(GroupIconDirectory) + sizeof(GroupIconEntry));
  GroupIconDirectory directory;
  GroupIconEntry entry;
  std::memcpy(&directory, group.data(), sizeof(directory));
  std::memcpy(&entry, group.data() + sizeof(directory), sizeof(entry));
  EXPECT_EQ(directory.type, 1);
  ASSERT_EQ(directory.count, 1);
  EXPECT_EQ(entry.width, 0) << "256 pixels";
  EXPECT_EQ(entry.height, 0) << "256 pixels";
  EXPECT_EQ(entry.bit_count, 32);

  const std::vector<BYTE> image = Resource(RT_ICON, MAKEINTRESOURCEW(entry.id));
  ASSERT_EQ(image.size(), entry.bytes_in_resource);
  // The PNG signature, then the IHDR chunk: length 13, type, width, height
  // (big-endian), bit depth, colour type.
  constexpr BYTE kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_GE(image.size(), 8u + 8u + 13u);
  EXPECT_EQ(std::memcmp(image.data(), kSignature, 8), 0);
  EXPECT_EQ(std::memcmp(image.data() + 12, "IHDR", 4), 0);
  auto big_endian = [&](size_t at) {
    return (uint32_t{image[at]} << 24) | (uint32_t{image[at + 1]} << 16) |
           (uint32_t{image[at + 2]} << 8) | uint32_t{image[at + 3]};
  };
  EXPECT_EQ(big_endian(8), 13u);
  EXPECT_EQ(big_endian(16), 256u) << "width";
  EXPECT_EQ(big_endian(20), 256u) << "height";
  // 8 bits per channel, RGBA: 32 bits per pixel.
  EXPECT_EQ(image[24], 8);
  EXPECT_EQ(image[25], 6);
}

}  // namespace
