// What a listener asks for with its "listen" call's arguments.
#ifndef MANUAL_CONTROLS_LISTEN_ARGUMENTS_H_
#define MANUAL_CONTROLS_LISTEN_ARGUMENTS_H_

#include <flutter/encodable_value.h>

// True for a map whose "extended" entry is true: the listener wants the
// extended stream. No arguments, null, and anything else (a malformed
// argument too) ask for today's stream; other entries of the map are
// passed over, so that later options can join it.
bool AsksForExtendedStream(const flutter::EncodableValue* arguments);

#endif  // MANUAL_CONTROLS_LISTEN_ARGUMENTS_H_
