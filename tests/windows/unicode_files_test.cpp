// The picture folder's file calls take the UTF-8 the registry's value became:
// a folder named outside every code page is listed and its files are opened.
#include "platform/files.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(UnicodeFiles, AFolderOutsideTheCodePageIsListedAndItsFilesOpen) {
  wchar_t temp[MAX_PATH] = L"";
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring folder = std::wstring(temp) + L"Bilder \u0141\u00f3d\u017a \u65e5\u672c";
  const std::wstring file = folder + L"\\\u30d5\u30b8.jpg";
  CreateDirectoryW(folder.c_str(), nullptr);
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, "\xff\xd8\xff", 3, &written, nullptr);
  CloseHandle(h);

  const auto utf8 = [](const std::wstring& wide) {
    std::string text(WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), static_cast<int>(text.size()), nullptr, nullptr);
    text.pop_back();  // the NUL
    return text;
  };
  std::string error;
  const std::vector<std::string> names = RegularFileNames(utf8(folder), nullptr, &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(names, std::vector<std::string>{"\xe3\x83\x95\xe3\x82\xb8.jpg"});

  int64_t size = 0;
  std::string reason;
  const FileHandle opened = OpenRegularFile(utf8(file), &size, &reason);
  EXPECT_NE(opened, kNoFile) << reason;
  EXPECT_EQ(size, 3);
  CloseFile(opened);

  DeleteFileW(file.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
}  // namespace platform
