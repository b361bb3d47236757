// The watcher keeps the deadlines in order and sleeps until the nearest one; the entries are
// removed by their links, so a cancel never reaches a link that has finished.
#include "cli/link_deadline.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace lumaclip::cli {
namespace {

using Clock = std::chrono::steady_clock;

class Watcher {
 public:
  void Add(RequestCanceller* canceller, Clock::time_point due) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_) {
      // The request library is loaded first: loading it maps and protects many pages, which costs
      // far more once the process has a second thread.
      BindRequestLibrary();
      std::thread([this] { Run(); }).detach();
      started_ = true;
    }
    due_.emplace(due, canceller);
    changed_.notify_one();
  }

  void Remove(RequestCanceller* canceller) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(due_, [&](const auto& entry) { return entry.second == canceller; });
  }

 private:
  [[noreturn]] void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (due_.empty()) {
        changed_.wait(lock);
        continue;
      }
      const auto first = due_.begin();
      // A copy: the entry may be removed while the wait has the lock released.
      const Clock::time_point due = first->first;
      if (Clock::now() < due) {
        changed_.wait_until(lock, due);
        continue;
      }
      // Cancelled under the lock, so that the link cannot finish and free its canceller meanwhile.
      first->second->Cancel();
      due_.erase(first);
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::multimap<Clock::time_point, RequestCanceller*> due_;
  bool started_ = false;
};

Watcher& TheWatcher() {
  // Never destroyed: its thread may still wait when the program ends.
  static Watcher* watcher = new Watcher;
  return *watcher;
}

}  // namespace

LinkDeadline::LinkDeadline(RequestCanceller& canceller, std::chrono::milliseconds limit) {
  if (limit.count() <= 0) return;
  canceller_ = &canceller;
  TheWatcher().Add(canceller_, Clock::now() + limit);
}

LinkDeadline::~LinkDeadline() {
  if (canceller_ != nullptr) TheWatcher().Remove(canceller_);
}

}  // namespace lumaclip::cli
