// The summary at the end of a batch on a terminal: how many links succeeded, and how many failed
// for each reason, so that a long run's outcome is seen at a glance once the progress line goes.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "cli/link_resolution.h"

namespace lumaclip::cli {

class BatchSummary {
 public:
  void Count(LinkStatus status) { ++counts_[status]; }
  // "lumaclip-cli: 5 links: 3 succeeded, 2 failed (1 no-address, 1 empty-response)" and a line
  // end; the reasons in the order of the status words.
  std::string Text() const;

 private:
  std::map<LinkStatus, std::size_t> counts_;
};

}  // namespace lumaclip::cli
