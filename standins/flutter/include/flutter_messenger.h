// The embedding's binary messenger: channel messages between the host and
// the Dart side.
#ifndef FLUTTER_MESSENGER_H_
#define FLUTTER_MESSENGER_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "flutter_export.h"

#if defined(__cplusplus)
extern "C" {
#endif

typedef struct FlutterDesktopMessenger* FlutterDesktopMessengerRef;

// Names one incoming message until it has been answered. Opaque.
typedef struct _FlutterPlatformMessageResponseHandle
    FlutterDesktopMessageResponseHandle;

typedef void (*FlutterDesktopBinaryReply)(const uint8_t* data, size_t data_size,
                                          void* user_data);

typedef struct {
  // Size of this struct, for the version of the interface it was built with.
  size_t struct_size;
  const char* channel;
  const uint8_t* message;
  size_t message_size;
  // Pass to FlutterDesktopMessengerSendResponse, once.
  const FlutterDesktopMessageResponseHandle* response_handle;
} FlutterDesktopMessage;

typedef void (*FlutterDesktopMessageCallback)(
    FlutterDesktopMessengerRef messenger, const FlutterDesktopMessage* message,
    void* user_data);

// Sends a message to the Dart side without asking for a reply.
FLUTTER_EXPORT bool FlutterDesktopMessengerSend(
    FlutterDesktopMessengerRef messenger, const char* channel,
    const uint8_t* message, const size_t message_size);

// Sends a message; |reply| runs once with the Dart side's answer.
FLUTTER_EXPORT bool FlutterDesktopMessengerSendWithReply(
    FlutterDesktopMessengerRef messenger, const char* channel,
    const uint8_t* message, const size_t message_size,
    const FlutterDesktopBinaryReply reply, void* user_data);

// Answers one incoming message. A handle that was already answered, or that
// never came from this messenger, is refused.
FLUTTER_EXPORT void FlutterDesktopMessengerSendResponse(
    FlutterDesktopMessengerRef messenger,
    const FlutterDesktopMessageResponseHandle* handle, const uint8_t* data,
    size_t data_length);

// Adds a reference to |messenger| and returns it. The messenger lives while
// its engine or any reference holds it; a call with a messenger that neither
// holds any more ends the process in the stand-in, as a call with a
// destroyed engine does (flutter_windows.h).
FLUTTER_EXPORT FlutterDesktopMessengerRef
FlutterDesktopMessengerAddRef(FlutterDesktopMessengerRef messenger);

// Drops a reference taken with FlutterDesktopMessengerAddRef.
FLUTTER_EXPORT void FlutterDesktopMessengerRelease(
    FlutterDesktopMessengerRef messenger);

// True while the messenger's engine is alive; false once the engine has been
// destroyed, while references still hold the messenger.
FLUTTER_EXPORT bool FlutterDesktopMessengerIsAvailable(
    FlutterDesktopMessengerRef messenger);

// Locks the messenger's mutex, so that its engine cannot go away until
// FlutterDesktopMessengerUnlock; returns |messenger|.
FLUTTER_EXPORT FlutterDesktopMessengerRef
FlutterDesktopMessengerLock(FlutterDesktopMessengerRef messenger);

FLUTTER_EXPORT void FlutterDesktopMessengerUnlock(
    FlutterDesktopMessengerRef messenger);

// Installs the handler for |channel|; a null |callback| removes it.
FLUTTER_EXPORT void FlutterDesktopMessengerSetCallback(
    FlutterDesktopMessengerRef messenger, const char* channel,
    FlutterDesktopMessageCallback callback, void* user_data);

#if defined(__cplusplus)
}  // extern "C"
#endif

#endif  // FLUTTER_MESSENGER_H_
