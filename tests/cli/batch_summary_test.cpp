// The end-of-batch summary and the links of a paste, each distinct link once.
#include "cli/batch_summary.h"

#include <gtest/gtest.h>

#include "cli/pasted_links.h"

namespace lumaclip::cli {
namespace {

// Feeds a mix of statuses into BatchSummary and checks its line: the total, the successes, and the
// failures with a count per reason, "link" in the singular for one, and the zero case. Then
// PastedLinks remembers links across NewLinks calls, so a link comes back only the first time it
// is seen, and full-width punctuation ends a link.
TEST(BatchSummary, CountsSuccessesAndEachReasonForFailure) {
  BatchSummary summary;
  for (LinkStatus status : {LinkStatus::kOk, LinkStatus::kEmptyResponse, LinkStatus::kOk,
                            LinkStatus::kNoAddress, LinkStatus::kEmptyResponse}) {
    summary.Count(status);
  }
  EXPECT_EQ(summary.Text(),
            "lumaclip-cli: 5 links: 2 succeeded, 3 failed (2 empty-response, 1 no-address)\n");
  BatchSummary one;
  one.Count(LinkStatus::kOk);
  EXPECT_EQ(one.Text(), "lumaclip-cli: 1 link: 1 succeeded, 0 failed\n");
  EXPECT_EQ(BatchSummary().Text(), "lumaclip-cli: 0 links: 0 succeeded, 0 failed\n");
}

TEST(PastedLinks, GivesEachDistinctLinkOnceAcrossLines) {
  PastedLinks pasted;
  using Links = std::vector<std::string>;
  EXPECT_EQ(pasted.NewLinks("看看 https://a.test/1，再看 https://b.test/2 和 https://a.test/1"),
            (Links{"https://a.test/1", "https://b.test/2"}));
  // b.test/2 was returned by the previous call, so only the new c.test link comes back.
  EXPECT_EQ(pasted.NewLinks("又是 https://b.test/2。新的：https://c.test/3！"),
            (Links{"https://c.test/3"}));
  EXPECT_EQ(pasted.NewLinks("没有链接"), Links{});
  // Another spelling is another address.
  EXPECT_EQ(pasted.NewLinks("HTTPS://a.test/1"), Links{"HTTPS://a.test/1"});
}

}  // namespace
}  // namespace lumaclip::cli
