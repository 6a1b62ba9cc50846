// JSON string text, shared by the replay tool's event lines and the
// recording's own lines.
#ifndef TOOLS_RECORDING_JSON_STRING_H_
#define TOOLS_RECORDING_JSON_STRING_H_

#include <string>

namespace recording {

// Appends `s` (UTF-8, passed through as it is) as a quoted JSON string,
// escaping quotes, backslashes and control characters.
void AppendJsonString(const std::string& s, std::string* out);

}  // namespace recording

#endif  // TOOLS_RECORDING_JSON_STRING_H_
