// The two text inputs of the replay tool: a report descriptor written as hex
// bytes, and a script of raw-input packets and stream commands.
#ifndef TOOLS_REPLAY_REPLAY_SCRIPT_H_
#define TOOLS_REPLAY_REPLAY_SCRIPT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace replay {

using Bytes = std::vector<std::uint8_t>;

struct ScriptStep {
  enum class Kind {
    kPacket,  // one raw-input packet holding `reports`
    kRemove,  // the device's removal notice
    kCancel,  // the Dart side closes its stream
    kListen,  // the Dart side opens its stream
  };
  Kind kind = Kind::kPacket;
  std::vector<Bytes> reports;
  int line = 0;  // 1-based line in the script, for messages
};

// Whitespace-separated hex bytes; lines whose first non-blank character is
// '#' are comments. On failure returns false and says why in `error`, naming
// the line.
bool ParseDescriptorText(const std::string& text, Bytes* descriptor,
                         std::string* error);

// One step per line: hex reports separated by '|', or one of the words
// "remove", "cancel", "listen". Blank and '#' lines are skipped. Every report
// must be `report_length` bytes long, since raw input hands over whole
// reports of the collection's input report length.
bool ParseReportScript(const std::string& text, std::size_t report_length,
                       std::vector<ScriptStep>* steps, std::string* error);

}  // namespace replay

#endif  // TOOLS_REPLAY_REPLAY_SCRIPT_H_
