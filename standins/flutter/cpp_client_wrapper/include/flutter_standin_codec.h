// Additions of the stand-in client wrapper that the real SDK does not have.
// Only tests and fuzz targets include this header; the host's own code never
// does.
#ifndef FLUTTER_STANDIN_CODEC_H_
#define FLUTTER_STANDIN_CODEC_H_

namespace flutter_standin {

// Whether the standard codec writes its lines about malformed input (a read
// past the end, a value nested too deeply) to standard error. On by default;
// a fuzz target turns it off, or every run would flood the log.
void SetCodecDiagnosticsEnabled(bool enabled);
bool CodecDiagnosticsEnabled();

}  // namespace flutter_standin

#endif  // FLUTTER_STANDIN_CODEC_H_
