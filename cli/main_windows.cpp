// lumaclip-cli.exe: binds the system's own "wininet.dll" (from the system folder, as the window
// program does), takes its arguments from the wide-character command line and shows fatal
// reports on standard error.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <shellapi.h>
#include <string>
#include <vector>

#include "cli/program.h"
#include "cli/standard_streams.h"
#include "platform/windows/code_page_936.h"
#include "platform/windows/win32_library_loader.h"
#include "text/fatal_report.h"

namespace {

using namespace lumaclip;

// Links go to the request library as the window program's do: in the system's ANSI code page.
std::string AnsiFromWide(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, -1, bytes.data(), size, nullptr, nullptr);
  bytes.pop_back();  // the terminating zero
  return bytes;
}

std::vector<std::string> Arguments() {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; words != nullptr && i < count; ++i) arguments.push_back(AnsiFromWide(words[i]));
  if (words != nullptr) LocalFree(words);
  return arguments;
}

// The report is in code page 936: a console shows it as such, a file or pipe gets the bytes.
void ShowReport(std::string_view report) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode)) {
    const std::wstring wide = WideFromCodePage936(report);
    DWORD written = 0;
    WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  } else {
    std::fwrite(report.data(), 1, report.size(), stderr);
  }
  std::fflush(stderr);
}

void EndProcess(int32_t exitCode) {
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

// The progress line redraws itself with a terminal escape; consoles of Windows 10 and later
// understand it once asked to.
void EnableTerminalEscapes() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode)) {
    SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
}

}  // namespace

int main() {
  // Pages, bodies and line ends pass through unchanged.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  EnableTerminalEscapes();
  SetFatalReportSink(FatalReportSink{ShowReport, EndProcess});
  InstallLibraryLoader(Win32LibraryLoader());
  const int exitCode = cli::RunProgram(Arguments());
  ReleaseBoundLibrary();
  return exitCode;
}
