// Start-up helpers: the console and the command line.
#ifndef SHELL_UTILS_H_
#define SHELL_UTILS_H_

#include <string>
#include <vector>

// Gives the process a console of its own and points stdout and stderr at it,
// so that the Flutter embedding's diagnostics become visible.
void OpenConsole();

// The process's command-line arguments without the program path, as UTF-8.
// An argument that is not valid UTF-16 stays in its place as an empty string.
std::vector<std::string> ReadCommandLineArguments();

// UTF-8 of a zero-terminated UTF-16 string; empty for null, for empty text
// and for text that is not valid UTF-16.
std::string WideToUtf8(const wchar_t* text);

#endif  // SHELL_UTILS_H_
