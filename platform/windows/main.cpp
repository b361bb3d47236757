// lumaclip.exe: the window program for Windows. It binds the system's "wininet.dll" by name,
// shows fatal reports in the system's message box and hands the Win32 toolkit to the program.
#include <windows.h>

#include "app/start_program.h"
#include "platform/windows/win32_library_loader.h"
#include "platform/windows/win32_window_toolkit.h"
#include "web/wininet_operations.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  using namespace lumaclip;
  // StartProgram installs the fatal report's sink, through the toolkit's message box.
  InstallLibraryLoader(Win32LibraryLoader());
  const int32_t exitCode = StartProgram(Win32WindowToolkit());
  ReleaseBoundLibrary();
  return exitCode;
}
