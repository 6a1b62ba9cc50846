// The vhid.exe commands, shared by the command line and the session mode.
#ifndef TESTS_VIRTUAL_CONTROLLER_TOOL_COMMANDS_H_
#define TESTS_VIRTUAL_CONTROLLER_TOOL_COMMANDS_H_

#include <string>
#include <vector>

namespace vhid {

extern const char kUsage[];

// Runs `args` (command name first). On success *result holds what the
// command reports, one line per item joined by `separator`; on failure
// *result holds the reason.
bool RunCommand(const std::vector<std::string>& args,
                const std::string& separator, std::string* result);

}  // namespace vhid

#endif  // TESTS_VIRTUAL_CONTROLLER_TOOL_COMMANDS_H_
