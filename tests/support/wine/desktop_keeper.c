/* Keeps the Wine desktop of a test session open between test programs.
 *
 * Wine closes a desktop, and ends the explorer.exe that draws it, about a
 * second after its last user has gone. Each test program would then start
 * a new desktop process inside its own process group, wait for it, and
 * leave it behind when it ends. This program stays a user of the desktop
 * for the whole session. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line,
                   int show) {
  MSG message;
  (void)instance;
  (void)previous;
  (void)command_line;
  (void)show;
  /* A message-only window: a desktop user that is never shown and takes no
   * part in focus or Z order. */
  if (CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                      NULL, NULL) == NULL) {
    return 1;
  }
  while (GetMessageW(&message, NULL, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
