// Drawing the progress line with a carriage return and "erase to end of line", which every
// terminal in use understands.
#include "cli/progress_line.h"

#include "cli/standard_streams.h"

#include <cstdio>

namespace lumaclip::cli {
namespace {

// Unforced draws come at most this often.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// The carriage return goes back to the line's start, and ESC [K erases what was drawn before.
constexpr char kClear[] = "\r\x1b[K";

}  // namespace

std::string ProgressLine::Format(std::size_t done, std::size_t total, bool totalComplete,
                                 std::size_t failed, double seconds) {
  char line[128];
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  std::snprintf(line, sizeof line, "%zu/%zu%s done, %zu failed, %.1f links/s", done, total,
                totalComplete ? "" : "+", failed, rate);
  return line;
}

void ProgressLine::SetTotal(std::size_t total, bool complete) {
  std::lock_guard lock(mutex_);
  total_ = total;
  totalComplete_ = complete;
  DrawLocked(false);
}

void ProgressLine::Finished(bool failed) {
  std::lock_guard lock(mutex_);
  ++done_;
  if (failed) ++failed_;
  // The last link forces a draw, so the final count shows even inside the redraw interval.
  DrawLocked(done_ == total_ && totalComplete_);
}

void ProgressLine::Write(std::string_view text) {
  std::lock_guard lock(mutex_);
  // The line is cleared first so the text does not mix with it, and it is then redrawn at once.
  ClearLocked();
  WriteStandard(stream_, text);
  DrawLocked(true);
}

void ProgressLine::Close() {
  std::lock_guard lock(mutex_);
  ClearLocked();
  // After this, DrawLocked only flushes.
  enabled_ = false;
}

void ProgressLine::DrawLocked(bool force) {
  // Even without drawing, the stream is flushed so text passed to Write goes out.
  if (!enabled_) {
    std::fflush(stream_);
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const std::string line = Format(done_, total_, totalComplete_, failed_, seconds);
  WriteStandard(stream_, kClear + line);
  std::fflush(stream_);
  drawn_ = true;
}

void ProgressLine::ClearLocked() {
  // Nothing was drawn, so there is nothing to erase.
  if (!drawn_) return;
  WriteStandard(stream_, kClear);
  drawn_ = false;
}

}  // namespace lumaclip::cli
