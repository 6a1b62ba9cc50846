// ostrel_record: records the game pads and joysticks of this machine into a
// file that ostrel_replay.exe --recording plays back and checks. It receives
// raw input in the background too, so the app can stay in front meanwhile.
//
//   ostrel_record.exe [--out FILE] [--force] [--seconds N] [--extended]
//
// Stops on Ctrl+C, when its console is closed, or after N seconds. Exit
// status: 0 done, 1 this machine failed (no window, no raw input, a write
// error), 2 bad arguments or an existing file without --force.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "manual_controls/mapping_database.h"
#include "manual_controls/mapping_files.h"
#include "platform/hid_parser_api.h"
#include "platform/mapping_file_api.h"
#include "platform/product_string_api.h"
#include "platform/raw_input_api.h"
#include "platform/xinput_api.h"
#include "tools/record/recorder.h"
#include "tools/record/recording_file.h"
#include "tools/recording/parser_reading.h"
#include "tools/recording/recording_format.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitBadInput = 2;

constexpr UINT kStopMessage = WM_APP + 1;
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMs = 50;
// A killed recorder loses at most this much of its recording.
constexpr LONGLONG kFlushEveryMs = 100;
// At most four progress updates a second.
constexpr auto kProgressEvery = std::chrono::milliseconds(250);

constexpr char kUsage[] =
    "usage: ostrel_record.exe [--out FILE] [--force] [--seconds N] "
    "[--extended]\n"
    "Records game pads and joysticks until Ctrl+C, the console closes, or N "
    "seconds have passed.\n"
    "--out FILE: where to write (default: ostrel-recording-DATE-TIME.jsonl "
    "here)\n"
    "--force: overwrite FILE if it exists\n"
    "--extended: record the events of the extended stream (what a listener "
    "gets with {\"extended\": true}) instead of today's\n";

std::string Narrow(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0,
                                       nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], size, nullptr,
                      nullptr);
  out.resize(static_cast<std::size_t>(size) - 1);
  return out;
}

int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "ostrel_record: %s\n", message.c_str());
  return status;
}

struct Options {
  std::wstring out;
  bool force = false;
  double seconds = 0;  // 0: until stopped
  recording::Stream stream = recording::Stream::kBase;
};

bool ParseOptions(int argc, wchar_t** argv, Options* options,
                  std::string* error) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--force") {
      options->force = true;
    } else if (arg == L"--extended") {
      options->stream = recording::Stream::kExtended;
    } else if ((arg == L"--out" || arg == L"--seconds") && i + 1 < argc) {
      const std::wstring value = argv[++i];
      if (arg == L"--out") {
        options->out = value;
        continue;
      }
      wchar_t* end = nullptr;
      options->seconds = std::wcstod(value.c_str(), &end);
      if (value.empty() || *end != L'\0' || !(options->seconds > 0) ||
          options->seconds > 1e9) {
        *error = "--seconds takes a positive number, not " + Narrow(value);
        return false;
      }
    } else {
      *error = "unknown or incomplete argument " + Narrow(arg);
      return false;
    }
  }
  return true;
}

std::wstring DefaultName(const SYSTEMTIME& local) {
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0],
                L"ostrel-recording-%04u%02u%02u-%02u%02u%02u.jsonl",
                local.wYear, local.wMonth, local.wDay, local.wHour,
                local.wMinute, local.wSecond);
  return name;
}

std::string IsoTime(const SYSTEMTIME& utc) {
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ",
                utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute,
                utc.wSecond, utc.wMilliseconds);
  return text;
}

// GetVersionEx reports what the program's manifest allows; RtlGetVersion
// reports the system. Wine also names itself through ntdll.
recording::Header DescribeSystem(const SYSTEMTIME& start) {
  recording::Header header;
  header.start = IsoTime(start);
  header.os = "Windows";
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return header;
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto get_version = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (get_version != nullptr && get_version(&version) == 0) {
    header.os += " " + std::to_string(version.dwMajorVersion) + "." +
                 std::to_string(version.dwMinorVersion) + "." +
                 std::to_string(version.dwBuildNumber);
  }
  using WineGetVersionFn = const char*(CDECL*)();
  auto wine_version = reinterpret_cast<WineGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
  if (wine_version != nullptr) header.wine = wine_version();
  return header;
}

LONGLONG Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

// The run's state, reached from the window procedure and the console
// handler.
struct Session {
  record::RecordingFile* file = nullptr;
  record::Recorder* recorder = nullptr;
  std::string path;
  LONGLONG start = 0;
  LONGLONG frequency = 1;
  LONGLONG last_flush = 0;
  LONGLONG stop_at = 0;  // 0: no time limit
  std::string write_error;
};

Session g_session;
HWND g_window = nullptr;
// Set once the recording is complete on disk; the console handler waits for
// it, since the process ends when a close handler returns.
HANDLE g_done = nullptr;

LONGLONG Milliseconds(LONGLONG ticks) {
  return ticks * 1000 / g_session.frequency;
}

std::int64_t Microseconds(LONGLONG ticks) {
  // Whole seconds and the rest apart, so that the product cannot overflow.
  return (ticks / g_session.frequency) * 1000000 +
         (ticks % g_session.frequency) * 1000000 / g_session.frequency;
}

// The progress line is written on a thread of its own: a console write can
// take a long while (Wine's console redraws a line on a terminal character
// by character), and the message loop must not wait for it meanwhile.
class ProgressLine {
 public:
  ProgressLine() : thread_([this] { Run(); }) {}
  ~ProgressLine() { Stop(); }

  void Update(int devices, long long packets, long long events) {
    devices_ = devices;
    packets_ = packets;
    events_ = events;
  }

  // Writes the last state and ends the line.
  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    Show();
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (
        !wake_.wait_for(lock, kProgressEvery, [this] { return stopping_; })) {
      lock.unlock();
      Show();
      lock.lock();
    }
  }

  void Show() {
    const double seconds =
        static_cast<double>(Now() - g_session.start) / g_session.frequency;
    std::fprintf(stderr,
                 "\rrecording: %d devices, %lld packets, %lld events, %.0f s  ",
                 devices_.load(), packets_.load(), events_.load(), seconds);
    std::fflush(stderr);
  }

  std::atomic<int> devices_{0};
  std::atomic<long long> packets_{0};
  std::atomic<long long> events_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts running at construction
};

ProgressLine* g_progress = nullptr;

void Flush() {
  if (!g_session.write_error.empty()) return;
  if (!g_session.file->Flush(&g_session.write_error)) PostQuitMessage(0);
  g_session.last_flush = Now();
}

// Runs after every message: WM_TIMER waits behind a stream of WM_INPUT, so
// the timer alone cannot keep the promised flush interval.
void OnTime() {
  const LONGLONG now = Now();
  if (Milliseconds(now - g_session.last_flush) >= kFlushEveryMs) Flush();
  g_progress->Update(g_session.recorder->devices(),
                     static_cast<long long>(g_session.recorder->packets()),
                     static_cast<long long>(g_session.recorder->events()));
  if (g_session.stop_at != 0 && now >= g_session.stop_at) PostQuitMessage(0);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                            LPARAM lparam) {
  switch (message) {
    case WM_INPUT:
      g_session.recorder->OnRawInput(reinterpret_cast<HRAWINPUT>(lparam));
      break;  // DefWindowProc frees the packet
    case WM_INPUT_DEVICE_CHANGE:
      g_session.recorder->OnDeviceChange(wparam,
                                         reinterpret_cast<HANDLE>(lparam));
      return 0;
    case WM_TIMER:
      return 0;
    case kStopMessage:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      PostMessageW(g_window, kStopMessage, 0, 0);
      // Windows ends the process when this returns after a close; give the
      // loop time to write the rest (Windows allows about five seconds).
      WaitForSingleObject(g_done, 4000);
      return TRUE;
    default:
      return FALSE;
  }
}

HWND CreateMessageWindow() {
  WNDCLASSW window_class = {};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"OstrelRecorder";
  if (RegisterClassW(&window_class) == 0) return nullptr;
  return CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0,
                         HWND_MESSAGE, nullptr, window_class.hInstance,
                         nullptr);
}

int Record(const Options& options) {
  SYSTEMTIME utc;
  SYSTEMTIME local;
  GetSystemTime(&utc);
  GetLocalTime(&local);
  const std::wstring path =
      options.out.empty() ? DefaultName(local) : options.out;
  g_session.path = Narrow(path);

  record::RecordingFile file;
  std::string error;
  if (!file.Open(path, options.force, &error)) {
    return Fail(kExitBadInput, g_session.path + ": " + error);
  }
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  g_session.frequency = frequency.QuadPart;
  g_session.start = Now();
  g_session.last_flush = g_session.start;
  if (options.seconds > 0) {
    g_session.stop_at =
        g_session.start +
        static_cast<LONGLONG>(options.seconds * g_session.frequency);
  }
  recording::Header header = DescribeSystem(utc);
  header.stream = options.stream;
  file.AppendLine(recording::HeaderLine(header));

  g_window = CreateMessageWindow();
  if (g_window == nullptr) {
    return Fail(kExitFailure, "cannot create the message-only window");
  }
  record::Recorder recorder(
      {DefaultRawInputApi(), DefaultHidParserApi(), DefaultProductStringApi(),
       DefaultXInputApi()},
      [](const std::vector<BYTE>& preparsed_data) {
        recording::ParserReading reading;
        std::string ignored;
        // A blob that this parser refuses is recorded with an empty reading:
        // a replay whose parser refuses it as well then plays it the same
        // way.
        recording::ReadPreparsedData(preparsed_data, &reading, &ignored);
        return reading;
      },
      [&file](const std::string& line) { file.AppendLine(line); },
      [] { return Microseconds(Now() - g_session.start); }, options.stream);
  // The mapping files the app reads, as this program finds them, so that an
  // extended recording names each known pad's controls as the app would.
  MappingDatabase mappings;
  LoadMappings(DefaultMappingFileApi(), mappings);
  recorder.UseMappings(mappings);
  g_session.file = &file;
  g_session.recorder = &recorder;
  switch (recorder.Start(g_window, &error)) {
    case record::Recorder::StartResult::kOk:
      break;
    case record::Recorder::StartResult::kNoRawInput:
      return Fail(kExitFailure,
                  "cannot register for raw input (Windows error " +
                      std::to_string(GetLastError()) + ")");
    case record::Recorder::StartResult::kNoStream:
      return Fail(kExitFailure, "opening the event stream got " + error);
  }
  g_done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  SetTimer(g_window, kTickTimer, kTickMs, nullptr);
  Flush();
  std::fprintf(stderr, "ostrel_record: recording to %s; Ctrl+C stops\n",
               g_session.path.c_str());
  ProgressLine progress;
  g_progress = &progress;

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
    OnTime();
  }

  KillTimer(g_window, kTickTimer);
  // Before the last flush, so that no line comes in after it.
  recorder.Stop();
  Flush();
  OnTime();
  progress.Stop();
  SetEvent(g_done);
  if (!g_session.write_error.empty()) {
    return Fail(kExitFailure, g_session.path + ": " + g_session.write_error);
  }
  if (!recorder.fault().empty()) {
    return Fail(kExitFailure, "the handler sent " + recorder.fault());
  }
  if (recorder.skipped() > 0) {
    std::fprintf(stderr,
                 "ostrel_record: %lld packets left out: Windows did not "
                 "describe their device\n",
                 static_cast<long long>(recorder.skipped()));
  }
  std::fprintf(stderr, "ostrel_record: wrote %s\n", g_session.path.c_str());
  return kExitOk;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "ostrel_record: %s\n%s", error.c_str(), kUsage);
    return kExitBadInput;
  }
  return Record(options);
}
