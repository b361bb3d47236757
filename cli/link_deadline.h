// The time a link may take: one deadline over all its tries and the pauses between them (a retry
// whose pause would pass it is not made, so a pause never ends in a cancel). One watcher thread,
// started with the first deadline, ends the requests of every link whose time has passed, through
// the request library, so that the link's blocked call returns and its job is free again.
#pragma once

#include <chrono>

#include "web/observed_request.h"

namespace lumaclip::cli {

class LinkDeadline {
 public:
  // Cancels `canceller` once `limit` has passed, unless this is destroyed before; a zero limit
  // watches nothing.
  LinkDeadline(RequestCanceller& canceller, std::chrono::milliseconds limit);
  ~LinkDeadline();
  LinkDeadline(const LinkDeadline&) = delete;
  LinkDeadline& operator=(const LinkDeadline&) = delete;

 private:
  RequestCanceller* canceller_ = nullptr;
};

}  // namespace lumaclip::cli
