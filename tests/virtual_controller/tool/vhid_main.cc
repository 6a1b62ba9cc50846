// vhid.exe: plugs, feeds and unplugs virtual game controllers served by
// ostrel_vhid.sys, from the command line or as a session on stdin.
#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "commands.h"
#include "win_util.h"

namespace {

// Splits a session line on blanks; "double quotes" keep blanks inside one
// argument (a product name).
std::vector<std::string> SplitLine(const std::string& line) {
  std::vector<std::string> args;
  std::string current;
  bool quoted = false;
  bool have = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      have = true;
    } else if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      if (have) args.push_back(current);
      current.clear();
      have = false;
    } else {
      current.push_back(c);
      have = true;
    }
  }
  if (have) args.push_back(current);
  return args;
}

// One answer line per command, flushed at once: the caller waits for it.
int RunSession() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::vector<std::string> args = SplitLine(line);
    if (args.empty()) continue;
    if (args[0] == "quit") break;
    std::string result;
    const bool ok = vhid::RunCommand(args, " ", &result);
    std::printf("%s%s%s\n", ok ? "ok" : "error", result.empty() ? "" : " ",
                result.c_str());
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(vhid::Narrow(argv[i]));
  if (args.empty() || args[0] == "help" || args[0] == "--help") {
    std::fputs(vhid::kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  if (args[0] == "session") return RunSession();
  std::string result;
  if (!vhid::RunCommand(args, "\n", &result)) {
    std::fprintf(stderr, "vhid: %s\n", result.c_str());
    return 1;
  }
  if (!result.empty()) std::printf("%s\n", result.c_str());
  return 0;
}
