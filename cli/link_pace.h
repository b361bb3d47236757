// The pace of new links for --rate: at most N links start per second, whichever job starts them,
// for servers that punish bursts. The first link starts at once; each later one waits for its
// slot, one interval after the slot before it.
#pragma once

#include <chrono>
#include <mutex>

namespace lumaclip::cli {

class LinkPace {
 public:
  // `perThousandSeconds` links per 1000 s (the rate with three decimals); 0: no limit.
  explicit LinkPace(int64_t perThousandSeconds);
  LinkPace(const LinkPace&) = delete;
  LinkPace& operator=(const LinkPace&) = delete;

  // Blocks until the calling link may start.
  void Wait();

 private:
  std::chrono::microseconds interval_{0};
  std::mutex mutex_;
  std::chrono::steady_clock::time_point nextSlot_{};
};

}  // namespace lumaclip::cli
