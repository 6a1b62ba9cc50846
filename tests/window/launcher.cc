// Starts a program with a command line made exactly as given, including what
// a Linux argument list cannot carry (an unpaired surrogate), and returns the
// program's exit code.
//
//   dart_side_launcher.exe <program> <escaped arguments>
//
// The escaped text is the command line after the program's quoted path:
// "\uXXXX" stands for the UTF-16 code unit XXXX and "\\" for a backslash;
// every other character stands for itself. The program path is a Windows
// path. Exit code 125 when the launcher itself fails.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>

namespace {

constexpr int kLauncherFailed = 125;

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

std::optional<std::wstring> Unescape(const wchar_t* text) {
  std::wstring out;
  for (size_t i = 0; text[i] != L'\0'; ++i) {
    if (text[i] != L'\\') {
      out.push_back(text[i]);
      continue;
    }
    if (text[i + 1] == L'\\') {
      out.push_back(L'\\');
      ++i;
      continue;
    }
    if (text[i + 1] != L'u') return std::nullopt;
    unsigned unit = 0;
    for (size_t k = 2; k < 6; ++k) {
      const int digit = text[i + k] == L'\0' ? -1 : HexDigit(text[i + k]);
      if (digit < 0) return std::nullopt;
      unit = unit * 16 + static_cast<unsigned>(digit);
    }
    out.push_back(static_cast<wchar_t>(unit));
    i += 5;
  }
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fwprintf(stderr, L"usage: %ls <program> <escaped arguments>\n",
                  argv[0]);
    return kLauncherFailed;
  }
  const std::optional<std::wstring> arguments = Unescape(argv[2]);
  if (!arguments) {
    std::fwprintf(stderr, L"launcher: bad escape in \"%ls\"\n", argv[2]);
    return kLauncherFailed;
  }
  std::wstring command_line = L"\"" + std::wstring(argv[1]) + L"\"";
  if (!arguments->empty()) command_line += L" " + *arguments;

  // The program writes its diagnostics where this launcher's go.
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[1], command_line.data(), nullptr, nullptr, TRUE, 0,
                      nullptr, nullptr, &startup, &process)) {
    std::fwprintf(stderr, L"launcher: cannot start %ls (error %lu)\n", argv[1],
                  GetLastError());
    return kLauncherFailed;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exit_code = kLauncherFailed;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(exit_code);
}
