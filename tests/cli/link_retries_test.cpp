// Which answers call for another try, how long the pause is, and how Retry-After is read.
#include "cli/link_retries.h"

#include <gtest/gtest.h>

#include <string>

namespace lumaclip::cli {
namespace {

using std::chrono::milliseconds;

// 1994-11-06 08:49:37 UTC.
const std::chrono::system_clock::time_point kNow{std::chrono::seconds(784111777)};

// Status 0 (no answer), 429 and 500 to 599 call for another try. The neighbours 428 and 600 mark
// where the ranges end.
TEST(LinkRetries, RetriesNoAnswerTooManyRequestsAndServerFaults) {
  for (int status : {0, 429, 500, 502, 503, 599}) EXPECT_TRUE(CallsForRetry(status)) << status;
  for (int status : {200, 206, 301, 400, 403, 404, 428, 600}) {
    EXPECT_FALSE(CallsForRetry(status)) << status;
  }
}

// A seconds value may have spaces around it and a fraction, and huge values are cut to 60000 ms. A
// date counts from kNow: 10 s later gives 10000, an earlier date gives 0, and a day later gives
// 86400000, because the 60000 ms cap is applied here only to seconds values. The obsolete RFC 850
// form, an unknown month, negative numbers, units and empty text give no value.
TEST(LinkRetries, ReadsRetryAfterAsSecondsOrADate) {
  const struct {
    std::string value;
    std::optional<milliseconds> pause;
  } cases[] = {
      {"1", milliseconds(1000)},
      {" 120 ", milliseconds(120000)},
      {"0.25", milliseconds(250)},
      {"99999999999", milliseconds(60000)},  // past any limit: the longest pause
      {"Sun, 06 Nov 1994 08:49:47 GMT", milliseconds(10000)},
      {"Sun, 06 Nov 1994 08:49:30 GMT", milliseconds(0)},  // past already
      {"Mon, 07 Nov 1994 08:49:37 GMT", milliseconds(86400000)},
      {"Sunday, 06-Nov-94 08:49:47 GMT", std::nullopt},  // an obsolete form
      {"Sun, 06 Foo 1994 08:49:47 GMT", std::nullopt},
      {"-1", std::nullopt},
      {"1s", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ParseRetryAfter(c.value, kNow), c.pause);
  }
}

// Without a usable Retry-After the pause is 500 ms × 2^(try−1): try 1 gives 500, try 2 gives 1000,
// try 4 gives 4000, and try 20 is cut to 60000. An unreadable "soon" falls back to this growth. A
// readable value replaces it (try 3 with "1" gives 1000, not 2000) and is cut to 60000 as well.
TEST(LinkRetries, PausesGrowUnlessTheServerNamesOneAndStayUnderAMinute) {
  EXPECT_EQ(RetryPause(1, "", kNow), milliseconds(500));
  EXPECT_EQ(RetryPause(2, "", kNow), milliseconds(1000));
  EXPECT_EQ(RetryPause(4, "soon", kNow), milliseconds(4000));
  EXPECT_EQ(RetryPause(20, "", kNow), milliseconds(60000));
  EXPECT_EQ(RetryPause(3, "1", kNow), milliseconds(1000));
  EXPECT_EQ(RetryPause(1, "3600", kNow), milliseconds(60000));
  EXPECT_EQ(RetryPause(1, "Mon, 07 Nov 1994 08:49:37 GMT", kNow), milliseconds(60000));
}

}  // namespace
}  // namespace lumaclip::cli
