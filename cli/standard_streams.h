// The program's standard streams. To a file or a pipe the bytes go as they are; a Windows console
// gets text through the wide-character API, so that Chinese reads right whatever the console's
// code page.
#pragma once

#include <cstdio>
#include <string_view>

namespace lumaclip::cli {

// Writes `bytes` to stdout or stderr. False when the write failed (errno tells why).
bool WriteStandard(std::FILE* stream, std::string_view bytes);

// True for a terminal (a console on Windows).
bool IsTerminal(std::FILE* stream);

// True when the reader of standard output has gone away (a closed pipe): the run ends quietly.
bool IsClosedPipe(int errorNumber);

}  // namespace lumaclip::cli
