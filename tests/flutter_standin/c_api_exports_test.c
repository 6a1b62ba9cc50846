/* Links the embedding's C interface from C, as a plugin or the client
 * wrapper would, and checks what each export does. Exits non-zero with a
 * message at the first failure.
 *
 * Run with the argument "use-destroyed-engine" it is the child of the
 * tombstone check instead: it calls the embedding with an engine that a
 * failed view controller has destroyed, which must end it. */
#include <flutter_messenger.h>
#include <flutter_plugin_registrar.h>
#include <flutter_standin.h>
#include <flutter_texture_registrar.h>
#include <flutter_windows.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

/* Evaluates |condition| once and, when it is false, prints the file, the line and the condition's
   own source text to stderr and exits with status 1, so nothing after the first failed check runs.
   The do/while (0) wrapper makes the macro a single statement, so it also works as the body of an
   unbraced if. */
#define CHECK(condition)                                               \
  do {                                                                 \
    if (!(condition)) {                                                \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, \
              #condition);                                             \
      exit(1);                                                         \
    }                                                                  \
  } while (0)

/* The one argument that switches main into the child role. CheckTombstone passes it to this same
   program when it starts the child. */
static const char kUseDestroyedEngine[] = "use-destroyed-engine";
/* CheckTombstone looks for this text as a substring of everything the child wrote. It must match,
   word for word, what the embedding prints when ReloadSystemFonts is called with a destroyed
   engine. */
static const char kTombstoneMessage[] =
    "FlutterDesktopEngineReloadSystemFonts was called with an engine that has "
    "already been destroyed";

/* An engine on the project in |folder| (relative to this program's folder). */
static FlutterDesktopEngineRef NewEngine(const wchar_t* folder) {
  /* The buffers are static so the pointers stored in |properties| stay valid after this function
     returns. Each call rewrites them, so they only ever hold the paths of the latest |folder|.
     swprintf cuts each path at MAX_PATH characters. */
  static wchar_t assets[MAX_PATH], icu[MAX_PATH], aot[MAX_PATH];
  FlutterDesktopEngineProperties properties;
  /* For L"data" the three paths are L"data\\flutter_assets", L"data\\icudtl.dat" and
     L"data\\app.so". They are relative, so they resolve against the current directory. */
  swprintf(assets, MAX_PATH, L"%ls\\flutter_assets", folder);
  swprintf(icu, MAX_PATH, L"%ls\\icudtl.dat", folder);
  swprintf(aot, MAX_PATH, L"%ls\\app.so", folder);
  /* Zeroing leaves every field not set below null or zero: the entry point, the argument count and
     array, and the three settings when the record has them. Zero is the value that the checks on
     the enumerators require for each default. */
  memset(&properties, 0, sizeof(properties));
  properties.assets_path = assets;
  properties.icu_data_path = icu;
  properties.aot_library_path = aot;
  return FlutterDesktopEngineCreate(&properties);
}

/* OSTREL_RECORD_HAS_SETTINGS: whether the headers' engine record has the
 * three settings, as the build's configure found it. */
static void CheckPropertiesLayout(void) {
#if OSTREL_RECORD_HAS_SETTINGS
  /* Six fields, then three 32-bit settings, as the host's SDK version has
   * them. */
  CHECK(offsetof(FlutterDesktopEngineProperties, gpu_preference) ==
        offsetof(FlutterDesktopEngineProperties, dart_entrypoint_argv) +
            sizeof(const char**));
  /* Each 32-bit setting follows the one before at exactly 4 bytes, so no padding may sit between
     them, and gpu_preference starts right after the argv pointer. */
  CHECK(offsetof(FlutterDesktopEngineProperties, ui_thread_policy) ==
        offsetof(FlutterDesktopEngineProperties, gpu_preference) + 4);
  CHECK(offsetof(FlutterDesktopEngineProperties, accessibility_mode) ==
        offsetof(FlutterDesktopEngineProperties, ui_thread_policy) + 4);
  /* The enum must occupy 4 bytes, like the 32-bit fields it is stored in. */
  CHECK(sizeof(FlutterDesktopAccessibilityMode) == 4);
  /* These values pin the enumerators. With them, the zero-filled record from NewEngine asks for
     Default, NoPreference and DefaultAccessibilityMode. */
  CHECK(Default == 0 && RunOnPlatformThread == 1 && RunOnSeparateThread == 2);
  CHECK(NoPreference == 0 && HighPerformancePreference == 2);
  CHECK(DefaultAccessibilityMode == 0);
#else
  /* Six fields only, as an SDK of mid-2024 declares them: the record ends
   * with the argument array. */
  CHECK(sizeof(FlutterDesktopEngineProperties) ==
        offsetof(FlutterDesktopEngineProperties, dart_entrypoint_argv) +
            sizeof(const char**));
#endif
  /* View ids are 64-bit, in both layouts. */
  CHECK(sizeof(FlutterDesktopViewId) == 8);
}

/* Thread body: it blocks inside Lock for as long as the main thread holds the lock, then unlocks
   at once and returns. The thread handle is therefore signalled only after Lock has got through. */
static DWORD WINAPI LockAndLeave(LPVOID messenger) {
  FlutterDesktopMessengerUnlock(
      FlutterDesktopMessengerLock((FlutterDesktopMessengerRef)messenger));
  return 0;
}

/* Takes a second reference to the engine's messenger, checks that the lock excludes a second
   thread, then destroys the engine while that reference is still held. */
static void CheckMessenger(void) {
  FlutterDesktopEngineRef engine = NewEngine(L"data");
  FlutterDesktopMessengerRef messenger;
  HANDLE other;
  const uint8_t byte = 0;
  CHECK(engine != NULL);
  messenger = FlutterDesktopEngineGetMessenger(engine);
  CHECK(messenger != NULL);
  CHECK(FlutterDesktopMessengerIsAvailable(messenger));
  /* AddRef hands back the same handle. This extra reference is the one that keeps |messenger|
     usable after the engine is destroyed, and the one the final Release drops. */
  CHECK(FlutterDesktopMessengerAddRef(messenger) == messenger);

  /* While this thread holds the lock, another thread's Lock waits. Only a
   * lock that does not hold can fail this; a slow machine cannot. */
  CHECK(FlutterDesktopMessengerLock(messenger) == messenger);
  /* The thread is started while this thread already holds the lock, so its Lock call has to wait. */
  other = CreateThread(NULL, 0, LockAndLeave, messenger, 0, NULL);
  CHECK(other != NULL);
  /* The 300 ms wait must time out, which shows the other thread is still blocked in Lock. */
  CHECK(WaitForSingleObject(other, 300) == WAIT_TIMEOUT);
  FlutterDesktopMessengerUnlock(messenger);
  /* After the unlock, the other thread must acquire the lock, release it and end within 30 s. */
  CHECK(WaitForSingleObject(other, 30000) == WAIT_OBJECT_0);
  CloseHandle(other);

  /* The reference keeps the messenger after the engine, unavailable. */
  CHECK(FlutterDesktopEngineDestroy(engine));
  /* Once the engine is gone, the messenger reports itself unavailable, and Send returns false for
     a 1-byte message instead of delivering it. */
  CHECK(!FlutterDesktopMessengerIsAvailable(messenger));
  CHECK(!FlutterDesktopMessengerSend(messenger, "channel", &byte, 1));
  FlutterDesktopMessengerRelease(messenger);
}

static void CheckEngineCalls(void) {
  FlutterDesktopEngineRef engine = NewEngine(L"data");
  LRESULT result = 1234;
  CHECK(engine != NULL);
  /* The check requires exactly UINT64_MAX from an engine that has no view. */
  CHECK(FlutterDesktopEngineProcessMessages(engine) == UINT64_MAX);
  /* WM_POWERBROADCAST, sent for the desktop window, must not be handled. Because the sentinel 1234
     survives, the check also shows that |result| was not written. */
  CHECK(!FlutterDesktopEngineProcessExternalWindowMessage(
      engine, GetDesktopWindow(), WM_POWERBROADCAST, 0, 0, &result));
  CHECK(result == 1234);
  CHECK(FlutterDesktopEngineDestroy(engine));
}

/* Holds the int that the release callback's user_data points at. It starts at 0, so reading 7
   right after Unregister shows the callback ran before Unregister returned. */
static int g_released_user_data;
static void OnTextureReleased(void* user_data) {
  g_released_user_data = *(int*)user_data;
}

/* A pixel-buffer callback that is never asked for pixels in this test. Registration only needs a
   non-null callback to be present. */
static const FlutterDesktopPixelBuffer* NoPixels(size_t width, size_t height,
                                                 void* user_data) {
  (void)width;
  (void)height;
  (void)user_data;
  return NULL;
}

static void CheckTextures(void) {
  FlutterDesktopEngineRef engine = NewEngine(L"data");
  FlutterDesktopPluginRegistrarRef registrar;
  FlutterDesktopTextureRegistrarRef textures;
  FlutterDesktopTextureInfo info;
  int64_t first, second;
  int token = 7;
  CHECK(engine != NULL);
  registrar = FlutterDesktopEngineGetPluginRegistrar(engine, "VideoPlugin");
  textures = FlutterDesktopEngineGetTextureRegistrar(engine);
  CHECK(textures != NULL);
  /* The registrar of a named plugin hands out the same texture registrar object as the engine
     does. */
  CHECK(FlutterDesktopRegistrarGetTextureRegistrar(registrar) == textures);

  /* A zeroed info of pixel-buffer type has a null callback, and the embedding refuses it with -1,
     just as it refuses a null info pointer. */
  memset(&info, 0, sizeof(info));
  info.type = kFlutterDesktopPixelBufferTexture;
  CHECK(FlutterDesktopTextureRegistrarRegisterExternalTexture(textures,
                                                              &info) == -1);
  CHECK(FlutterDesktopTextureRegistrarRegisterExternalTexture(textures, NULL) ==
        -1);
  info.pixel_buffer_config.callback = NoPixels;
  /* Registering the same info twice yields two distinct positive ids. */
  first =
      FlutterDesktopTextureRegistrarRegisterExternalTexture(textures, &info);
  second =
      FlutterDesktopTextureRegistrarRegisterExternalTexture(textures, &info);
  CHECK(first > 0 && second > 0 && first != second);
  CHECK(FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(
      textures, first));
  /* With only two positive ids registered, first + second is larger than both, so it names no
     texture and the mark fails. */
  CHECK(!FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(
      textures, first + second));

  /* The release callback gets &token, so g_released_user_data becomes 7. Afterwards |first| is
     unknown while |second| still accepts frames. */
  FlutterDesktopTextureRegistrarUnregisterExternalTexture(
      textures, first, OnTextureReleased, &token);
  CHECK(g_released_user_data == 7);
  CHECK(!FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(
      textures, first));
  CHECK(FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable(
      textures, second));
  CHECK(FlutterDesktopEngineDestroy(engine));
}

/* The registrar that the destruction handler last received, and the number of times the handler
   ran. */
static FlutterDesktopPluginRegistrarRef g_destroyed_registrar;
static int g_destructions;
static void OnRegistrarDestroyed(FlutterDesktopPluginRegistrarRef registrar) {
  g_destroyed_registrar = registrar;
  ++g_destructions;
}

/* The handler must not run when it is set. It must run exactly once, with the same registrar,
   while the engine is destroyed. */
static void CheckDestructionHandler(void) {
  FlutterDesktopEngineRef engine = NewEngine(L"data");
  FlutterDesktopPluginRegistrarRef registrar;
  CHECK(engine != NULL);
  registrar = FlutterDesktopEngineGetPluginRegistrar(engine, "Plugin");
  /* A plugin registrar uses the engine's own messenger. */
  CHECK(FlutterDesktopPluginRegistrarGetMessenger(registrar) ==
        FlutterDesktopEngineGetMessenger(engine));
  FlutterDesktopPluginRegistrarSetDestructionHandler(registrar,
                                                     OnRegistrarDestroyed);
  CHECK(g_destructions == 0);
  CHECK(FlutterDesktopEngineDestroy(engine));
  CHECK(g_destructions == 1);
  CHECK(g_destroyed_registrar == registrar);
}

/* Who saw a message, in order: "a" and "b" for the two delegates. */
static char g_seen[16];
/* The one message that DelegateB consumes. Every other message it passes on. */
static UINT g_consumed_by_b;

/* Appends its tag ("a") to g_seen and never consumes a message, so it shows whether a message got
   past DelegateB. g_seen holds 15 characters, which is why the test clears it before each message. */
static bool DelegateA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                      void* user_data, LRESULT* result) {
  (void)hwnd;
  (void)message;
  (void)wparam;
  (void)lparam;
  (void)result;
  strcat(g_seen, (const char*)user_data);
  return false;
}

/* Appends its tag ("b"). For g_consumed_by_b only, it writes 42 to |result| and returns true,
   which ends the chain. */
static bool DelegateB(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                      void* user_data, LRESULT* result) {
  (void)hwnd;
  (void)wparam;
  (void)lparam;
  strcat(g_seen, (const char*)user_data);
  if (message != g_consumed_by_b) return false;
  *result = 42;
  return true;
}

static void CheckViewControllerAndDelegates(void) {
  FlutterDesktopEngineRef engine = NewEngine(L"data");
  FlutterDesktopViewControllerRef controller;
  FlutterDesktopPluginRegistrarRef registrar;
  HWND view;
  LRESULT result = 0;
  UINT dpi;
  CHECK(engine != NULL);
  registrar = FlutterDesktopEngineGetPluginRegistrar(engine, "Plugin");
  /* A 320 by 200 view on an engine that can start. */
  controller = FlutterDesktopViewControllerCreate(320, 200, engine);
  CHECK(controller != NULL);
  /* The first view of an engine gets id 0. */
  CHECK(FlutterDesktopViewControllerGetViewId(controller) == 0);
  /* Once the view exists, the plugin's registrar reports that same view. */
  CHECK(FlutterDesktopPluginRegistrarGetView(registrar) ==
        FlutterDesktopViewControllerGetView(controller));
  view = FlutterDesktopViewGetHWND(
      FlutterDesktopViewControllerGetView(controller));
  CHECK(IsWindow(view));

  /* Registration order, not the order of the functions' addresses. */
  g_consumed_by_b = WM_APP + 5;
  /* B is registered before A, so B must see each message first, whichever function has the lower
     address. */
  FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(
      registrar, DelegateB, "b");
  FlutterDesktopPluginRegistrarRegisterTopLevelWindowProcDelegate(
      registrar, DelegateA, "a");
  /* B consumes WM_APP + 5. The call returns true with B's 42, and A never sees the message, so
     g_seen is just "b". */
  CHECK(FlutterDesktopViewControllerHandleTopLevelWindowProc(
      controller, view, WM_APP + 5, 0, 0, &result));
  CHECK(result == 42);
  CHECK(strcmp(g_seen, "b") == 0);

  g_seen[0] = '\0';
  /* Neither delegate consumes WM_APP + 6. Both see it in registration order, which gives "ba", and
     the call returns false. */
  CHECK(!FlutterDesktopViewControllerHandleTopLevelWindowProc(
      controller, view, WM_APP + 6, 0, 0, &result));
  CHECK(strcmp(g_seen, "ba") == 0);

  g_seen[0] = '\0';
  /* Once B is unregistered, WM_APP + 5 reaches only A, and A does not consume it. */
  FlutterDesktopPluginRegistrarUnregisterTopLevelWindowProcDelegate(registrar,
                                                                    DelegateB);
  CHECK(!FlutterDesktopViewControllerHandleTopLevelWindowProc(
      controller, view, WM_APP + 5, 0, 0, &result));
  CHECK(strcmp(g_seen, "a") == 0);

  /* The view's DPI must be positive and must equal the DPI of the monitor nearest the view. */
  dpi = FlutterDesktopGetDpiForHWND(view);
  CHECK(dpi > 0);
  CHECK(dpi == FlutterDesktopGetDpiForMonitor(
                   MonitorFromWindow(view, MONITOR_DEFAULTTONEAREST)));

  FlutterDesktopViewControllerDestroy(controller);
}

/* The child: a view controller that cannot start destroys its engine; the
 * engine's handle must not be usable afterwards. */
static int UseDestroyedEngine(void) {
  /* This folder does not exist, so creating the view controller fails. Return code 2 means either
     the engine or the controller did not behave as this check needs. */
  FlutterDesktopEngineRef engine = NewEngine(L"no_such_data_folder");
  if (engine == NULL ||
      FlutterDesktopViewControllerCreate(320, 200, engine) != NULL) {
    fprintf(stderr, "child: the view controller did not fail as planned\n");
    return 2;
  }
  /* The embedding is meant to end the process inside this call, with the tombstone exit code and
     message. Getting past it returns 3, which CheckTombstone reports as a failure. */
  FlutterDesktopEngineReloadSystemFonts(engine);
  fprintf(stderr, "child: the destroyed engine was used without notice\n");
  return 3;
}

static void CheckTombstone(void) {
  wchar_t program[MAX_PATH];
  wchar_t command[2 * MAX_PATH];
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), NULL, TRUE};
  STARTUPINFOW startup;
  PROCESS_INFORMATION child;
  HANDLE read_end, write_end;
  char output[8192];
  DWORD length = 0, got = 0, exit_code = 0;

  /* Starts this same program as the child, so its path comes from its own module. */
  CHECK(GetModuleFileNameW(NULL, program, MAX_PATH) > 0);
  /* The path is quoted so that spaces in it survive. %hs writes the narrow argument into the wide
     command line. */
  swprintf(command, 2 * MAX_PATH, L"\"%ls\" %hs", program, kUseDestroyedEngine);
  /* The pipe's handles are inheritable, and the read end is then excluded so that the child
     receives only the write end. */
  CHECK(CreatePipe(&read_end, &write_end, &inherit, 0));
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  memset(&startup, 0, sizeof(startup));
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  /* Stdout and stderr both go into the pipe, so the message is captured whichever stream carries
     it. */
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  /* bInheritHandles is TRUE so the pipe's write end reaches the child. */
  CHECK(CreateProcessW(program, command, NULL, NULL, TRUE, 0, NULL, NULL,
                       &startup, &child));
  /* Once this copy is closed, the child's handles are the only writers. Their closing, when the
     child ends, is what makes ReadFile stop. */
  CloseHandle(write_end);
  /* Reads until the child's end of the pipe closes, that is, until it has
   * ended. */
  while (length < sizeof(output) - 1 &&
         ReadFile(read_end, output + length, sizeof(output) - 1 - length, &got,
                  NULL) &&
         got > 0) {
    length += got;
  }
  output[length] = '\0';
  CloseHandle(read_end);
  CHECK(WaitForSingleObject(child.hProcess, 60000) == WAIT_OBJECT_0);
  CHECK(GetExitCodeProcess(child.hProcess, &exit_code));
  CloseHandle(child.hProcess);
  CloseHandle(child.hThread);
  /* On a mismatch, prints the exit code and the child's output before the checks below fail, so
     the failure shows what the child did. */
  if (exit_code != FLUTTER_DESKTOP_STANDIN_TOMBSTONE_EXIT ||
      strstr(output, kTombstoneMessage) == NULL) {
    fprintf(stderr, "child exited with 0x%lX and wrote:\n%s\n",
            (unsigned long)exit_code, output);
  }
  CHECK(exit_code == FLUTTER_DESKTOP_STANDIN_TOMBSTONE_EXIT);
  CHECK(strstr(output, kTombstoneMessage) != NULL);
}

/* Becomes the child only when the single argument is exactly "use-destroyed-engine". Otherwise it
   runs the checks in order, and the first failed CHECK exits with 1. */
int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], kUseDestroyedEngine) == 0) {
    return UseDestroyedEngine();
  }
  CheckPropertiesLayout();
  CheckMessenger();
  CheckEngineCalls();
  CheckTextures();
  CheckDestructionHandler();
  CheckViewControllerAndDelegates();
  CheckTombstone();
  printf("every export behaves as documented\n");
  return 0;
}
