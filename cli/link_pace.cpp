// Slots are handed out under a lock and waited for outside it, so that the jobs sleep in
// parallel, each until its own slot.
#include "cli/link_pace.h"

#include <algorithm>
#include <thread>

namespace lumaclip::cli {

LinkPace::LinkPace(int64_t perThousandSeconds) {
  if (perThousandSeconds > 0) {
    interval_ = std::chrono::microseconds(int64_t{1000000000} / perThousandSeconds);
  }
}

void LinkPace::Wait() {
  if (interval_.count() == 0) return;
  std::chrono::steady_clock::time_point slot;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    slot = std::max(std::chrono::steady_clock::now(), nextSlot_);
    nextSlot_ = slot + interval_;
  }
  std::this_thread::sleep_until(slot);
}

}  // namespace lumaclip::cli
