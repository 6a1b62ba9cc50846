#include "shell/utils.h"

#include <flutter_windows.h>
#include <io.h>
#include <shellapi.h>
#include <stdio.h>
#include <windows.h>

#include <cstddef>
#include <cwchar>
#include <iostream>

void OpenConsole() {
  if (::AllocConsole() == 0) return;

  FILE* unused;
  if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
    _dup2(_fileno(stdout), 1);
  }
  if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
    // Descriptor 2 then writes wherever standard output writes.
    _dup2(_fileno(stdout), 2);
  }
  std::ios_base::sync_with_stdio(true);
  FlutterDesktopResyncOutputStreams();
}

std::vector<std::string> ReadCommandLineArguments() {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr) return {};

  std::vector<std::string> utf8_arguments;
  // The first element is the program path, which the Dart side does not get.
  for (int i = 1; i < count; ++i) {
    utf8_arguments.push_back(WideToUtf8(arguments[i]));
  }
  ::LocalFree(arguments);
  return utf8_arguments;
}

std::string WideToUtf8(const wchar_t* text) {
  if (text == nullptr) return std::string();

  // WC_ERR_INVALID_CHARS: an unpaired surrogate fails the whole conversion
  // instead of turning into a replacement character.
  const int size_with_terminator = ::WideCharToMultiByte(
      CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  const int target_length = size_with_terminator - 1;
  if (size_with_terminator == 0 || target_length == 0) return std::string();

  std::string utf8(static_cast<std::size_t>(target_length), '\0');
  const int converted = ::WideCharToMultiByte(
      CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(std::wcslen(text)),
      &utf8[0], target_length, nullptr, nullptr);
  if (converted == 0) return std::string();
  return utf8;
}
