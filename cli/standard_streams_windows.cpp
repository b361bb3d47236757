// Windows: a console takes UTF-16. Addresses and links are bytes as pages and users wrote them:
// UTF-8 when they read as UTF-8, else the system's ANSI code page (which the links typed on the
// command line were converted to).
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "cli/standard_streams.h"

namespace lumaclip::cli {
namespace {

HANDLE ConsoleOf(std::FILE* stream) {
  const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) ? handle : nullptr;
}

std::wstring Wide(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int length = static_cast<int>(bytes.size());
  UINT codePage = CP_UTF8;
  int wideLength =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (wideLength <= 0) {
    codePage = CP_ACP;
    wideLength = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
  }
  std::wstring wide(static_cast<std::size_t>(wideLength > 0 ? wideLength : 0), L'\0');
  if (wideLength > 0) {
    MultiByteToWideChar(codePage, 0, bytes.data(), length, wide.data(), wideLength);
  }
  return wide;
}

}  // namespace

bool WriteStandard(std::FILE* stream, std::string_view bytes) {
  const HANDLE console = ConsoleOf(stream);
  if (console == nullptr) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
  }
  std::fflush(stream);
  const std::wstring wide = Wide(bytes);
  DWORD written = 0;
  return wide.empty() ||
         WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

bool IsTerminal(std::FILE* stream) {
  if (stream == stdin) return _isatty(_fileno(stdin)) != 0;
  return ConsoleOf(stream) != nullptr;
}

bool IsClosedPipe(int errorNumber) {
  return errorNumber == EPIPE || errorNumber == EINVAL;
}

}  // namespace lumaclip::cli
