// The portable part of the stand-in client wrapper in one translation unit,
// under the file name the SDK publishes it as: byte streams, the standard
// codecs and the event channel's log lines. The app compiles it into both
// wrapper libraries; it needs nothing from the embedding DLL, so programs
// that only encode and decode (the tools, native tests) link it alone.
#include "byte_buffer_streams.cc"
#include "byte_streams.cc"
#include "event_channel_log.cc"
#include "standard_codec_serializer.cc"
#include "standard_message_codec.cc"
#include "standard_method_codec.cc"
