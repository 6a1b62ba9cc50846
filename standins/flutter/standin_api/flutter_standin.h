// Additions of the stand-in embedding that the real SDK does not have. Only
// the stand-in video plugin and test programs include this header; the
// host's own code never does.
//
// Environment variables read by the stand-in engine:
//   OSTREL_DART_SIDE_PORT           a loopback TCP port; when set, the engine
//                                   connects to 127.0.0.1:<port> and bridges
//                                   its messenger to a test driver (protocol
//                                   in tests/support/dart_side/README.md).
//   OSTREL_STANDIN_CONSUME_MESSAGE  comma-separated window message numbers in
//                                   hex, each optionally followed by
//                                   "=<decimal result>" (e.g. "0x1D,0xFF=7"):
//                                   the top-level window hook consumes these
//                                   and reports the given result (default 0).
#ifndef FLUTTER_STANDIN_H_
#define FLUTTER_STANDIN_H_

#include <stdbool.h>
#include <windows.h>

#include "flutter_export.h"
#include "flutter_plugin_registrar.h"

#if defined(__cplusplus)
extern "C" {
#endif

// The exit code of a process that called the embedding with a destroyed
// engine (see flutter_windows.h).
#define FLUTTER_DESKTOP_STANDIN_TOMBSTONE_EXIT 0xDEADu

// Called by a stand-in plugin library when its registration function runs, so
// that a test can see which registrar reached which function.
FLUTTER_EXPORT void FlutterDesktopStandinRecordPluginRegistration(
    FlutterDesktopPluginRegistrarRef registrar, const char* function_name);

// What the engine behind a view has done so far.
typedef struct {
  int frames_drawn;
  int next_frame_callbacks_run;
  int system_font_reloads;
  int messages_consumed;
  int plugin_registrations;
} FlutterDesktopStandinCounters;

// Fills |counters| for the engine whose view window is |view|. False when
// |view| is not a live view of this embedding.
FLUTTER_EXPORT bool FlutterDesktopStandinGetCounters(
    HWND view, FlutterDesktopStandinCounters* counters);

// Makes the top-level window hook of the view's controller consume |message|
// with |result|, in addition to OSTREL_STANDIN_CONSUME_MESSAGE. False when
// |view| is not a live view of this embedding.
FLUTTER_EXPORT bool FlutterDesktopStandinConsumeMessage(HWND view, UINT message,
                                                        LRESULT result);

#if defined(__cplusplus)
}  // extern "C"
#endif

#endif  // FLUTTER_STANDIN_H_
