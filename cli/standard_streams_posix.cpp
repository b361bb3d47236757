// POSIX: the bytes go as they are; the terminal decodes them.
#include <unistd.h>

#include <cerrno>

#include "cli/standard_streams.h"

namespace lumaclip::cli {

bool WriteStandard(std::FILE* stream, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

bool IsTerminal(std::FILE* stream) {
  return isatty(fileno(stream)) == 1;
}

bool IsClosedPipe(int errorNumber) {
  return errorNumber == EPIPE;
}

}  // namespace lumaclip::cli
