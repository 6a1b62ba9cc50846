// What the HID parser of this machine (hid.dll) reads from a preparsed-data
// blob: its HIDP_CAPS and its input value and button caps. A recording keeps
// the reading of the machine that made it, so that a replay can tell whether
// its own parser reads the blob the same way.
#ifndef TOOLS_RECORDING_PARSER_READING_H_
#define TOOLS_RECORDING_PARSER_READING_H_

#include <string>

#include "tools/recording/recording_format.h"

namespace recording {

// False, with the reason in `error`, when the parser refuses the blob.
bool ReadPreparsedData(const Bytes& preparsed_data, ParserReading* reading,
                       std::string* error);

}  // namespace recording

#endif  // TOOLS_RECORDING_PARSER_READING_H_
