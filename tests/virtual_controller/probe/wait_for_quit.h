// How the probes learn that the test is done with them.
#ifndef TESTS_VIRTUAL_CONTROLLER_PROBE_WAIT_FOR_QUIT_H_
#define TESTS_VIRTUAL_CONTROLLER_PROBE_WAIT_FOR_QUIT_H_

#include <windows.h>

#include <string>

// Returns when the test closes our stdin or writes "quit" to it.
inline void WaitForQuit() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  std::string pending;
  char chunk[256];
  DWORD read = 0;
  while (ReadFile(input, chunk, sizeof(chunk), &read, nullptr) && read > 0) {
    pending.append(chunk, read);
    if (pending.find("quit") != std::string::npos) return;
  }
}

#endif  // TESTS_VIRTUAL_CONTROLLER_PROBE_WAIT_FOR_QUIT_H_
