// The window messages that the top-level window hook consumes, for tests of
// the host's message routing.
#ifndef STANDINS_FLUTTER_WINDOWS_ENGINE_CONSUMED_MESSAGES_H_
#define STANDINS_FLUTTER_WINDOWS_ENGINE_CONSUMED_MESSAGES_H_

#include <windows.h>

#include <map>
#include <string>

namespace flutter_standin {

struct ConsumedMessages {
  // Message number to the result that the hook reports for it.
  std::map<UINT, LRESULT> results;
  // Entries that could not be read, for a diagnostic.
  std::string rejected;
};

// Reads a comma-separated list of "<hex message>[=<decimal result>]", e.g.
// "0x1D,ff=7"; the "0x" is optional and spaces around items are ignored.
ConsumedMessages ParseConsumedMessages(const std::string& text);

}  // namespace flutter_standin

#endif  // STANDINS_FLUTTER_WINDOWS_ENGINE_CONSUMED_MESSAGES_H_
