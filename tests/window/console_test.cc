// Where ostrel.exe's diagnostics go, by how it was started: from a process
// with a console (it attaches to that console), from one without (no console
// at all), and under a debugger without a parent console (a console of its
// own). A copy without its data folder fails to start, and the client
// wrapper writes "Failed to create view controller." to standard error.
//
// This program plays the parent each time. It reads its own console's buffer,
// counts the processes that the child starts (a new console's host process is
// one of them), and, as the debugger, stops the child on its way out to look
// at the console that it has then.
#include <gtest/gtest.h>
#include <windows.h>

#include <ostream>
#include <string>

namespace {

constexpr wchar_t kFailureLine[] = L"Failed to create view controller.";
constexpr DWORD kWaitLimitMs = 60000;

// ostrel.exe and the DLLs beside it, without the data folder, in a folder of
// their own.
std::wstring FailingCopy() {
  wchar_t temp[MAX_PATH];
  ::GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"ostrel_console_test_" +
                              std::to_wstring(::GetCurrentProcessId()) + L"\\";
  ::CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring source(OSTREL_FOLDER);
  for (const wchar_t* name :
       {L"ostrel.exe", L"flutter_windows.dll", L"fvp.dll"}) {
    ::CopyFileW((source + L"\\" + name).c_str(), (folder + name).c_str(),
                FALSE);
  }
  return folder + L"ostrel.exe";
}

// The text of the console this process is attached to, row after row.
std::wstring ReadConsoleText() {
  const HANDLE output = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE) return L"";
  CONSOLE_SCREEN_BUFFER_INFO info{};
  std::wstring text;
  if (::GetConsoleScreenBufferInfo(output, &info)) {
    const DWORD cells =
        static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    text.assign(cells, L' ');
    DWORD read = 0;
    ::ReadConsoleOutputCharacterW(output, text.data(), cells, COORD{0, 0},
                                  &read);
    text.resize(read);
  }
  ::CloseHandle(output);
  return text;
}

bool Contains(const std::wstring& text, const wchar_t* what) {
  return text.find(what) != std::wstring::npos;
}

bool ConsoleLists(DWORD process_id) {
  DWORD ids[64];
  const DWORD count = ::GetConsoleProcessList(ids, 64);
  for (DWORD i = 0; i < count && i < 64; ++i) {
    if (ids[i] == process_id) return true;
  }
  return false;
}

enum class Parent { kWithConsole, kWithoutConsole };
enum class Debugger { kNone, kAttached };
enum class Handles { kNone, kNul };
// Wine attaches a GUI program to its parent's console at creation; Windows
// does not, and only the program's own attaching reaches the console. A
// detached start does as Windows does.
enum class Start { kInheritingTheConsole, kDetached };

// What the parent saw of one run of the failing copy.
struct Observed {
  bool started = false;
  DWORD exit_code = 0;
  // Processes the child started: a console's host process among them.
  ULONG processes_started = 0;
  // Our console's text once the child ended (with a console of our own).
  std::wstring our_console;
  // Under the debugger, as the child was about to exit:
  bool stopped_at_exit = false;
  bool attached_to_ours = false;  // our console listed the child
  bool had_a_console = false;     // we could attach to the child's console
  bool console_has_a_window = false;
  std::wstring its_console;
};

// At the child's exit, with the child stopped: whose console it has, and
// what that console shows. Leaves this process without a console.
void LookAtTheConsoleOf(DWORD process_id, bool we_have_one, Observed& seen) {
  if (we_have_one) {
    seen.attached_to_ours = ConsoleLists(process_id);
    ::FreeConsole();
  }
  if (::AttachConsole(process_id)) {
    seen.had_a_console = true;
    seen.console_has_a_window = ::GetConsoleWindow() != nullptr;
    seen.its_console = ReadConsoleText();
    ::FreeConsole();
  }
}

// Runs the child to its end as its debugger, stopping it where the process
// leaves (RtlExitUserProcess, at the same address in every process).
void Debug(const PROCESS_INFORMATION& child, bool we_have_one, Observed& seen) {
  auto* const exit_address = reinterpret_cast<BYTE*>(
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "RtlExitUserProcess"));
  ASSERT_NE(exit_address, nullptr);
  DEBUG_EVENT event{};
  while (::WaitForDebugEvent(&event, kWaitLimitMs)) {
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT: {
        ::CloseHandle(event.u.CreateProcessInfo.hFile);
        const BYTE breakpoint = 0xCC;
        DWORD protection = 0;
        ::VirtualProtectEx(child.hProcess, exit_address, 1,
                           PAGE_EXECUTE_READWRITE, &protection);
        ASSERT_TRUE(::WriteProcessMemory(child.hProcess, exit_address,
                                         &breakpoint, 1, nullptr));
        ::VirtualProtectEx(child.hProcess, exit_address, 1, protection,
                           &protection);
        ::FlushInstructionCache(child.hProcess, exit_address, 1);
        break;
      }
      case LOAD_DLL_DEBUG_EVENT:
        ::CloseHandle(event.u.LoadDll.hFile);
        break;
      case EXCEPTION_DEBUG_EVENT: {
        const EXCEPTION_RECORD& record = event.u.Exception.ExceptionRecord;
        if (record.ExceptionCode != EXCEPTION_BREAKPOINT) {
          status = DBG_EXCEPTION_NOT_HANDLED;
          break;
        }
        if (record.ExceptionAddress != exit_address) break;  // the loader's
        seen.stopped_at_exit = true;
        LookAtTheConsoleOf(event.dwProcessId, we_have_one, seen);
        // The exit code is the first argument.
        CONTEXT context{};
        context.ContextFlags = CONTEXT_INTEGER;
        const HANDLE thread =
            ::OpenThread(THREAD_GET_CONTEXT, FALSE, event.dwThreadId);
        ::GetThreadContext(thread, &context);
        ::CloseHandle(thread);
        ::TerminateProcess(child.hProcess, static_cast<UINT>(context.Rcx));
        break;
      }
      default:
        break;
    }
    ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) return;
  }
  ADD_FAILURE() << "no exit of the child within the wait limit";
}

Observed RunFailingCopy(bool with_console, bool under_debugger, Handles handles,
                        Start start) {
  Observed seen;
  // A console of our own that nothing else writes to, or none at all.
  ::FreeConsole();
  if (with_console && !::AllocConsole()) {
    ADD_FAILURE() << "AllocConsole failed: " << ::GetLastError();
    return seen;
  }

  std::wstring program = FailingCopy();
  std::wstring command_line = L"\"" + program + L"\"";
  // No standard handles of ours: where the line goes is the child's doing.
  // Or handles on NUL, as a debugger may give, which the child's reopening
  // of its streams replaces.
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  HANDLE nul = INVALID_HANDLE_VALUE;
  if (handles == Handles::kNul) {
    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    nul = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                        OPEN_EXISTING, 0, nullptr);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
  }
  PROCESS_INFORMATION child{};
  DWORD flags = CREATE_SUSPENDED;
  if (under_debugger) flags |= DEBUG_ONLY_THIS_PROCESS;
  if (start == Start::kDetached) flags |= DETACHED_PROCESS;
  // Under Wine, on a loaded machine, this start once failed with
  // ERROR_INTERNAL_ERROR (the case without a console) and the same test then
  // passed eight times in a row: a transient failure, tried again. Any other
  // error is the test's to report.
  bool started = false;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) {
      if (::GetLastError() != ERROR_INTERNAL_ERROR) break;
      ::Sleep(200);
    }
    started = ::CreateProcessW(program.c_str(), command_line.data(), nullptr,
                               nullptr, handles == Handles::kNul, flags,
                               nullptr, nullptr, &startup, &child) != FALSE;
  }
  if (nul != INVALID_HANDLE_VALUE) ::CloseHandle(nul);
  if (!started) {
    ADD_FAILURE() << "cannot start the copy: " << ::GetLastError();
    return seen;
  }
  seen.started = true;
  // Every process the child starts joins its job.
  const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  EXPECT_TRUE(::AssignProcessToJobObject(job, child.hProcess));
  ::ResumeThread(child.hThread);

  if (under_debugger) {
    Debug(child, with_console, seen);
  }
  EXPECT_EQ(::WaitForSingleObject(child.hProcess, kWaitLimitMs), WAIT_OBJECT_0);
  ::GetExitCodeProcess(child.hProcess, &seen.exit_code);
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
  if (::QueryInformationJobObject(job, JobObjectBasicAccountingInformation,
                                  &accounting, sizeof(accounting), nullptr)) {
    seen.processes_started = accounting.TotalProcesses - 1;
  }
  if (with_console && !under_debugger) seen.our_console = ReadConsoleText();
  ::CloseHandle(job);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  ::FreeConsole();
  return seen;
}

struct ConsoleCase {
  const char* name;
  Parent parent;
  Debugger debugger;
  Handles handles;
  Start start;
};

void PrintTo(const ConsoleCase& c, std::ostream* out) { *out << c.name; }

class ConsoleTest : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleTest, FailedStartReportsWhereItShould) {
  const ConsoleCase& c = GetParam();
  const bool with_console = c.parent == Parent::kWithConsole;
  const bool debugged = c.debugger == Debugger::kAttached;
  const Observed seen =
      RunFailingCopy(with_console, debugged, c.handles, c.start);
  ASSERT_TRUE(seen.started);
  EXPECT_EQ(seen.exit_code, 1u);
  if (debugged) {
    ASSERT_TRUE(seen.stopped_at_exit);
  }

  if (with_console) {
    // Attached to ours, and no console was made. The line shows there
    // when the child was given the console's handles at start (Wine's
    // inheriting start); a detached GUI program has none.
    EXPECT_EQ(seen.processes_started, 0u) << "a console was made";
    if (debugged) {
      EXPECT_TRUE(seen.attached_to_ours);
    }
    if (c.start == Start::kInheritingTheConsole) {
      EXPECT_TRUE(Contains(debugged ? seen.its_console : seen.our_console,
                           kFailureLine));
    }
  } else if (!debugged) {
    EXPECT_EQ(seen.processes_started, 0u) << "a console was made";
  } else {
    // A console of its own, with its host process and window.
    EXPECT_GE(seen.processes_started, 1u);
    EXPECT_TRUE(seen.had_a_console);
    EXPECT_TRUE(seen.console_has_a_window);
    EXPECT_FALSE(seen.attached_to_ours);
    // Standard error on it. Wine's C runtime does not reopen a stream that
    // had no handle at start, as a GUI program's has none; with handles given
    // at start, it does.
    if (c.handles == Handles::kNul) {
      EXPECT_TRUE(Contains(seen.its_console, kFailureLine));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, ConsoleTest,
    ::testing::Values(
        ConsoleCase{"FromAConsole", Parent::kWithConsole, Debugger::kNone,
                    Handles::kNone, Start::kInheritingTheConsole},
        ConsoleCase{"FromAConsoleUnderADebugger", Parent::kWithConsole,
                    Debugger::kAttached, Handles::kNone,
                    Start::kInheritingTheConsole},
        ConsoleCase{"FromAConsoleDetached", Parent::kWithConsole,
                    Debugger::kNone, Handles::kNone, Start::kDetached},
        ConsoleCase{"FromAConsoleDetachedUnderADebugger", Parent::kWithConsole,
                    Debugger::kAttached, Handles::kNone, Start::kDetached},
        ConsoleCase{"WithoutAConsole", Parent::kWithoutConsole, Debugger::kNone,
                    Handles::kNone, Start::kDetached},
        ConsoleCase{"WithoutAConsoleUnderADebugger", Parent::kWithoutConsole,
                    Debugger::kAttached, Handles::kNone, Start::kDetached},
        ConsoleCase{"WithoutAConsoleUnderADebuggerHandlesOnNul",
                    Parent::kWithoutConsole, Debugger::kAttached, Handles::kNul,
                    Start::kDetached}),
    [](const ::testing::TestParamInfo<ConsoleCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
