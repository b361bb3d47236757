// Whole files through stdio, read in large pieces.
#include "cli/file_io.h"

#include <cerrno>
#include <cstring>

#include "cli/standard_streams.h"

namespace lumaclip::cli {
namespace {

// "-" is named after the stream it stands for in that direction, so an error reads "standard
// input: ..." rather than "-: ...".
std::string Named(const std::string& path, bool output) {
  if (path != "-") return path;
  return output ? "standard output" : "standard input";
}

// The result looks like "clip.mp4: No such file or directory".
std::string Problem(const std::string& path, bool output, int error) {
  return Named(path, output) + ": " + std::strerror(error);
}

}  // namespace

std::optional<Bytes> ReadWholeFile(const std::string& path, std::string& error) {
  // Standard input is never closed here, on any path.
  std::FILE* stream = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
  if (stream == nullptr) {
    error = Problem(path, false, errno);
    return std::nullopt;
  }
  Bytes bytes;
  char piece[64 * 1024];
  std::size_t count;
  while ((count = std::fread(piece, 1, sizeof piece, stream)) > 0) {
    // The limit is checked before appending, so memory never goes past kLargestFile. Exactly 1 GiB
    // is accepted; one byte more is refused.
    if (static_cast<std::size_t>(bytes.Count()) + count > kLargestFile) {
      error = Named(path, false) + ": larger than 1 GiB";
      if (stream != stdin) std::fclose(stream);
      return std::nullopt;
    }
    bytes.Append(std::string_view(piece, count));
  }
  const bool failed = std::ferror(stream) != 0;
  // errno is taken before fclose, which may change it.
  const int readError = errno;
  if (stream != stdin) std::fclose(stream);
  if (failed) {
    error = Problem(path, false, readError);
    return std::nullopt;
  }
  return bytes;
}

// An OutputFile that was never closed still gets flushed and closed, with any error dropped. After
// an explicit Close, stream_ is null and this does nothing.
OutputFile::~OutputFile() {
  std::string ignored;
  Close(ignored);
}

bool OutputFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  // Mode "wb" truncates an existing file as soon as it is opened.
  stream_ = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (stream_ == nullptr) error = Problem(path, true, errno);
  return stream_ != nullptr;
}

bool OutputFile::Write(std::string_view bytes) {
  // After the first failure every later write is refused, so errorNumber_ keeps the cause of that
  // first failure.
  if (failed_ || stream_ == nullptr) return false;
  const bool written = stream_ == stdout
                           ? WriteStandard(stdout, bytes)
                           : std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
  if (!written) {
    failed_ = true;
    errorNumber_ = errno;
  }
  return !failed_;
}

bool OutputFile::Flush() {
  if (failed_ || stream_ == nullptr) return false;
  if (std::fflush(stream_) != 0) {
    failed_ = true;
    errorNumber_ = errno;
  }
  return !failed_;
}

bool OutputFile::ReaderGone() const {
  return failed_ && IsClosedPipe(errorNumber_);
}

bool OutputFile::Close(std::string& error) {
  // A second Close returns the earlier outcome and leaves `error` untouched.
  if (stream_ == nullptr) return !failed_;
  // The flush runs even after a failed write, but only the first error number is kept.
  if (std::fflush(stream_) != 0 && !failed_) {
    failed_ = true;
    errorNumber_ = errno;
  }
  // Standard output is flushed but never closed.
  if (stream_ != stdout && std::fclose(stream_) != 0 && !failed_) {
    failed_ = true;
    errorNumber_ = errno;
  }
  stream_ = nullptr;
  if (failed_) error = Problem(path_, true, errorNumber_);
  return !failed_;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
  OutputFile file;
  if (!file.Open(path, error)) return false;
  // The result is not checked here because a failed write sets failed_, and Close turns that into
  // false and a message.
  file.Write(bytes);
  return file.Close(error);
}

}  // namespace lumaclip::cli
