// Reads the built melvo.exe as the system does: its header from the file,
// its resources through the resource functions of a module loaded as data,
// and the version block by walking its tree.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "tests/win32/child_process.hpp"
#include "tests/win32/windows_path.hpp"

namespace {

using melvo_windows_test::windows_path;

// Takes a host path and converts it with windows_path before using the shared helper.
std::string read_file(const std::string& host_path) { return melvo_windows_test::read_file(windows_path(host_path)); }

template <class T>
T read_at(const std::string& bytes, std::size_t offset) {
  T value{};
  if (offset + sizeof(T) > bytes.size()) throw std::runtime_error("read past the end");
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

class Executable : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Loaded once for the suite as data and image resource, so none of its code runs; if loading
    // fails module stays null, which the enumeration test asserts against.
    module = LoadLibraryExW(windows_path(MELVO_EXE).c_str(), nullptr,
                            LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  }
  static void TearDownTestSuite() {
    if (module != nullptr) FreeLibrary(module);
  }

  // The resource's bytes as a string, or an empty string when no resource has that type, name and
  // language.
  static std::string resource(LPCWSTR type, LPCWSTR name, WORD language) {
    HRSRC found = FindResourceExW(module, type, name, language);
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const auto* data = static_cast<const char*>(LockResource(loaded));
    return {data, SizeofResource(module, found)};
  }

  static inline HMODULE module = nullptr;
};

constexpr WORD us_english = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

TEST_F(Executable, HeaderAsksForAWindowsSixGuiProgramWithTheHardeningFlags) {
  const std::string file = read_file(MELVO_EXE);
  ASSERT_GT(file.size(), 4096u);
  const auto dos = read_at<IMAGE_DOS_HEADER>(file, 0);
  ASSERT_EQ(dos.e_magic, IMAGE_DOS_SIGNATURE);
  // e_lfanew gives the offset of the NT headers; read_at throws if that points past the end of the
  // file.
  const auto nt = read_at<IMAGE_NT_HEADERS64>(file, static_cast<std::size_t>(dos.e_lfanew));
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  EXPECT_EQ(nt.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
  EXPECT_NE(nt.FileHeader.Characteristics & IMAGE_FILE_EXECUTABLE_IMAGE, 0);
  EXPECT_NE(nt.FileHeader.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE, 0);
  EXPECT_EQ(nt.FileHeader.Characteristics & IMAGE_FILE_DLL, 0);

  const IMAGE_OPTIONAL_HEADER64& optional = nt.OptionalHeader;
  EXPECT_EQ(optional.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
  EXPECT_EQ(optional.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
  // Version 6.0 in these fields is the lowest Windows version the header lets the program run on.
  EXPECT_EQ(optional.MajorOperatingSystemVersion, 6);
  EXPECT_EQ(optional.MinorOperatingSystemVersion, 0);
  EXPECT_EQ(optional.MajorSubsystemVersion, 6);
  EXPECT_EQ(optional.MinorSubsystemVersion, 0);
  EXPECT_EQ(optional.MajorImageVersion, 0);
  EXPECT_EQ(optional.MinorImageVersion, 0);
  // Only these bits are required; other bits set as well still pass.
  const WORD wanted = IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA | IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE |
                      IMAGE_DLLCHARACTERISTICS_NX_COMPAT | IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE;
  EXPECT_EQ(optional.DllCharacteristics & wanted, wanted);
  // One MiB of stack reserved, with one 4 KiB page committed at start.
  EXPECT_EQ(optional.SizeOfStackReserve, 1024u * 1024u);
  EXPECT_EQ(optional.SizeOfStackCommit, 4096u);
}

// The three callbacks walk types, then names, then languages; each passes its map or set through
// the LONG_PTR argument and returns TRUE to keep the enumeration going.
BOOL CALLBACK add_language(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) {
  reinterpret_cast<std::set<WORD>*>(found)->insert(language);
  return TRUE;
}

std::wstring resource_name(LPCWSTR name) {
  // A numeric id becomes "#" plus the number, e.g. RT_ICON becomes #3, so numeric and named
  // resources compare as strings of one kind.
  if (IS_INTRESOURCE(name)) return L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name));
  return name;
}

BOOL CALLBACK add_name(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR found) {
  auto& names = *reinterpret_cast<std::map<std::pair<std::wstring, std::wstring>, std::set<WORD>>*>(found);
  // operator[] adds the entry even when no language is then found for it.
  auto& languages = names[{resource_name(type), resource_name(name)}];
  EnumResourceLanguagesW(module, type, name, add_language, reinterpret_cast<LONG_PTR>(&languages));
  return TRUE;
}

BOOL CALLBACK add_type(HMODULE module, LPWSTR type, LONG_PTR found) {
  EnumResourceNamesW(module, type, add_name, found);
  return TRUE;
}

TEST_F(Executable, HoldsExactlyTheIconsTheVersionBlockAndTheManifestAllInUsEnglish) {
  ASSERT_NE(module, nullptr);
  std::map<std::pair<std::wstring, std::wstring>, std::set<WORD>> found;
  EnumResourceTypesW(module, add_type, reinterpret_cast<LONG_PTR>(&found));
  const std::set<WORD> english{us_english};
  // #3, #14, #16 and #24 are the numeric types of icon images, icon group, version block and
  // manifest. The group is named 32512, the six images 1 to 6, and the version block and manifest
  // 1.
  const std::map<std::pair<std::wstring, std::wstring>, std::set<WORD>> expected{
      {{L"#3", L"#1"}, english},      {{L"#3", L"#2"}, english},  {{L"#3", L"#3"}, english},
      {{L"#3", L"#4"}, english},      {{L"#3", L"#5"}, english},  {{L"#3", L"#6"}, english},
      {{L"#14", L"#32512"}, english}, {{L"#16", L"#1"}, english}, {{L"#24", L"#1"}, english},
  };
  EXPECT_EQ(found, expected);
  EXPECT_EQ(us_english, 1033);
}

#pragma pack(push, 2)
// One entry of an icon group resource, 14 bytes under packing 2; the .ico file's entries are 16
// bytes, with a file offset where this has a resource id.
struct GroupIconEntry {
  BYTE width;
  BYTE height;
  BYTE colour_count;
  BYTE reserved;
  WORD planes;
  WORD bit_count;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST_F(Executable, IconGroupHoldsTheSixPngImagesOfTheIconFileInItsOrder) {
  const std::string group = resource(RT_GROUP_ICON, MAKEINTRESOURCEW(32512), us_english);
  // A header of three WORDs, 6 bytes, then one entry for each of the six images.
  ASSERT_EQ(group.size(), 6u + 6u * sizeof(GroupIconEntry));
  EXPECT_EQ(read_at<WORD>(group, 0), 0);  // reserved
  EXPECT_EQ(read_at<WORD>(group, 2), 1);  // icons, not cursors
  ASSERT_EQ(read_at<WORD>(group, 4), 6);

  // The .ico file: the same header, entries that point into the file.
  const std::string ico = read_file(MELVO_ICON_FILE);
  ASSERT_EQ(read_at<WORD>(ico, 4), 6);
  // Width and height are single bytes, so the 256-pixel image is stored as 0.
  const std::vector<BYTE> sides{32, 16, 24, 48, 64, 0};  // 0 stands for 256
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const auto entry = read_at<GroupIconEntry>(group, 6 + i * sizeof(GroupIconEntry));
    EXPECT_EQ(entry.width, sides[i]);
    EXPECT_EQ(entry.height, sides[i]);
    EXPECT_EQ(entry.planes, 1);
    EXPECT_EQ(entry.bit_count, 32);
    // Images are numbered 1 to 6 in the group's order.
    EXPECT_EQ(entry.id, i + 1);
    const std::string image = resource(RT_ICON, MAKEINTRESOURCEW(entry.id), us_english);
    EXPECT_EQ(image.size(), entry.bytes);
    // Each image must be PNG data rather than a bitmap.
    EXPECT_EQ(image.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
    // In the .ico file the 16-byte entries follow the 6-byte header, and bytes 8 and 12 of each
    // hold the image size and offset. For example, the third entry sits at 6 + 2*16 = 38, with its
    // size at 46 and its offset at 50.
    const std::size_t at = 6 + i * 16;
    const auto size = read_at<DWORD>(ico, at + 8);
    const auto offset = read_at<DWORD>(ico, at + 12);
    // The embedded image must equal the same image's bytes in the icon file.
    EXPECT_EQ(image, ico.substr(offset, size));
  }
}

TEST_F(Executable, ManifestAsksForCommonControlsSixAndNothingElse) {
  const std::string manifest = resource(RT_MANIFEST, MAKEINTRESOURCEW(1), us_english);
  // The embedded manifest must match its source file byte for byte.
  EXPECT_EQ(manifest, read_file(MELVO_MANIFEST_FILE));
  EXPECT_NE(manifest.find(R"(<assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" )"
                          R"(version="6.0.0.0" processorArchitecture="*" publicKeyToken="6595b64144ccf1df" )"
                          R"(language="*"/>)"),
            std::string::npos);
  // Neither an execution level nor a DPI setting may be declared.
  EXPECT_EQ(manifest.find("requestedExecutionLevel"), std::string::npos);
  EXPECT_EQ(manifest.find("dpiAware"), std::string::npos);
  // find and rfind agreeing means <dependency> appears at most once.
  EXPECT_EQ(manifest.find("<dependency>"), manifest.rfind("<dependency>"));
}

// One node of a version block: key, value and children, walked as the
// format lays them out (each node 4-byte aligned).
struct VersionNode {
  std::wstring key;
  WORD type = 0;  // 1: text, 0: binary
  std::string value;
  std::vector<VersionNode> children;
};

// Rounds up to a multiple of 4, e.g. 5 gives 8 and 8 stays 8.
std::size_t align4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// A node starts with three WORDs: its total length, its value length and its type. Then comes a
// zero-ended UTF-16 key. The value and each child start on the next 4-byte boundary, and children
// are read until the node's length is used up.
VersionNode read_version_node(const std::string& block, std::size_t offset) {
  VersionNode node;
  const std::size_t length = read_at<WORD>(block, offset);
  const std::size_t value_length = read_at<WORD>(block, offset + 2);
  node.type = read_at<WORD>(block, offset + 4);
  std::size_t at = offset + 6;
  for (wchar_t c; (c = static_cast<wchar_t>(read_at<WORD>(block, at))) != 0; at += 2) node.key.push_back(c);
  // Steps over the key's ending zero before aligning.
  at = align4(at + 2);
  // Text values count their UTF-16 units, binary ones their bytes.
  const std::size_t value_bytes = node.type == 1 ? value_length * 2 : value_length;
  node.value = block.substr(at, value_bytes);
  at = align4(at + value_bytes);
  while (at < offset + length) {
    node.children.push_back(read_version_node(block, at));
    // Each child's first WORD is its own length, which moves at to the next sibling.
    at = align4(at + read_at<WORD>(block, at));
  }
  return node;
}

std::wstring text_value(const VersionNode& node) {
  // Reads the value's bytes as UTF-16 and drops trailing zeros, so the stored terminator is not
  // part of the text.
  std::wstring text(node.value.size() / 2, L'\0');
  std::memcpy(text.data(), node.value.data(), text.size() * 2);
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

TEST_F(Executable, VersionBlockRepeatsTheIdentity) {
  const std::string block = resource(RT_VERSION, MAKEINTRESOURCEW(1), us_english);
  ASSERT_FALSE(block.empty());
  const VersionNode root = read_version_node(block, 0);
  EXPECT_EQ(root.key, L"VS_VERSION_INFO");
  // The root's binary value is the fixed file information structure, which must fill it exactly.
  ASSERT_EQ(root.value.size(), sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed{};
  std::memcpy(&fixed, root.value.data(), sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00000001u);  // 0.1
  EXPECT_EQ(fixed.dwFileVersionLS, 0x00000000u);  // .0.0
  EXPECT_EQ(fixed.dwProductVersionMS, 0x00000001u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0x00000000u);
  EXPECT_EQ(fixed.dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(fixed.dwFileFlags, 0u);
  EXPECT_EQ(fixed.dwFileOS, 0x40004u);
  EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed.dwFileSubtype, 0u);

  ASSERT_EQ(root.children.size(), 2u);
  const VersionNode& strings = root.children[0];
  EXPECT_EQ(strings.key, L"StringFileInfo");
  ASSERT_EQ(strings.children.size(), 1u);
  const VersionNode& table = strings.children[0];
  // The table key is language 0000 then code page 04b0 in hex, the same pair the Translation value
  // holds below.
  EXPECT_EQ(table.key, L"000004b0");
  std::vector<std::pair<std::wstring, std::wstring>> entries;
  for (const VersionNode& entry : table.children) {
    EXPECT_EQ(entry.type, 1);
    // Every string entry must be text, compared without its trailing zeros.
    entries.emplace_back(entry.key, text_value(entry));
  }
  const std::vector<std::pair<std::wstring, std::wstring>> expected{
      {L"CompanyName", L"melvo"},   {L"FileDescription", L"Melvo"},  {L"FileVersion", L"0.1.0"},
      {L"ProductName", L"Melvo"},   {L"ProductVersion", L"0.1.0"},
  };
  EXPECT_EQ(entries, expected);

  const VersionNode& vars = root.children[1];
  EXPECT_EQ(vars.key, L"VarFileInfo");
  ASSERT_EQ(vars.children.size(), 1u);
  EXPECT_EQ(vars.children[0].key, L"Translation");
  ASSERT_EQ(vars.children[0].value.size(), 4u);
  EXPECT_EQ(read_at<WORD>(vars.children[0].value, 0), 0x0000);  // language neutral
  EXPECT_EQ(read_at<WORD>(vars.children[0].value, 2), 0x04b0);  // Unicode
}

TEST_F(Executable, SystemReadsTheSameVersionStrings) {
  const std::wstring path = windows_path(MELVO_EXE);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  ASSERT_GT(size, 0u);
  std::vector<char> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
  void* value = nullptr;
  UINT length = 0;
  // The system's version functions must find the same string through this path, which names the
  // table, so a table under another language or code page would fail here.
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\000004b0\\ProductVersion", &value, &length));
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), L"0.1.0");
}

}  // namespace
