// The reasons are named by their status words, the same words --json and --verbose use.
#include "cli/batch_summary.h"

#include "cli/command_line.h"

namespace lumaclip::cli {

// Walks counts_ once, adding every status to total and every status but kOk to failed; std::map
// keeps its keys sorted, so reasons follow LinkStatus order. For example, counts of 3 ok, 1
// no-address and 1 empty-response give "5 links: 3 succeeded, 2 failed (...)".
std::string BatchSummary::Text() const {
  std::size_t total = 0;
  std::size_t failed = 0;
  std::string reasons;
  for (const auto& [status, count] : counts_) {
    total += count;
    if (status == LinkStatus::kOk) continue;
    failed += count;
    reasons += (reasons.empty() ? "" : ", ") + std::to_string(count) + " " +
               std::string(StatusWord(status));
  }
  // kOk may never have been counted, so a missing entry reads as 0 succeeded; a total of exactly 1
  // takes the singular "link".
  const auto succeeded = counts_.find(LinkStatus::kOk);
  std::string text = std::string(kProgramName) + ": " + std::to_string(total) +
                     (total == 1 ? " link: " : " links: ") +
                     std::to_string(succeeded == counts_.end() ? 0 : succeeded->second) +
                     " succeeded, " + std::to_string(failed) + " failed";
  if (failed > 0) text += " (" + reasons + ")";
  return text + "\n";
}

}  // namespace lumaclip::cli
