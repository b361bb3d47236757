// Whole files in and out, with "-" for the standard streams. Failures come back as the message a
// user needs ("FILE: No such file or directory"), never as an exception.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "text/values.h"

namespace lumaclip::cli {

// The most that is read into memory; a value holds fewer than 2^31 bytes.
inline constexpr std::size_t kLargestFile = std::size_t{1} << 30;

// The bytes of `path` ("-": standard input), in a value of the core. On failure nullopt, with
// `error` set.
std::optional<Bytes> ReadWholeFile(const std::string& path, std::string& error);

// A file ("-": standard output) written piece by piece, replacing what it held.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  bool Open(const std::string& path, std::string& error);
  // False once any write has failed; the reason comes from Close().
  bool Write(std::string_view bytes);
  // Hands what was written on, so that a reader sees each result as it comes.
  bool Flush();
  // Flushes and closes; false with `error` set when anything written was lost.
  bool Close(std::string& error);
  // The write failed because the reader went away (a closed pipe): nothing to tell anyone.
  bool ReaderGone() const;

 private:
  std::string path_;
  std::FILE* stream_ = nullptr;
  bool failed_ = false;
  int errorNumber_ = 0;
};

// Writes `bytes` to `path` ("-": standard output), replacing the file. False with `error` set.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace lumaclip::cli
