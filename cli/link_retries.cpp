// The retry rule and the reading of Retry-After. An HTTP date is read in its one current form
// (IMF-fixdate); the obsolete forms are rare enough to be taken as no value, which falls back to
// the growing pause.
#include "cli/link_retries.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "cli/command_line.h"
#include "cli/whole_number.h"

namespace lumaclip::cli {
namespace {

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// "Sun, 06 Nov 1994 08:49:37 GMT" as seconds since 1970.
std::optional<int64_t> ParseHttpDate(std::string_view text) {
  static constexpr std::array<std::string_view, 12> kMonths = {
      "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' ||
      text[16] != ' ' || text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT") {
    return std::nullopt;
  }
  const auto month = std::find(kMonths.begin(), kMonths.end(), text.substr(8, 3));
  const std::optional<int> day = WholeNumber<int>(text.substr(5, 2));
  const std::optional<int> year = WholeNumber<int>(text.substr(12, 4));
  const std::optional<int> hour = WholeNumber<int>(text.substr(17, 2));
  const std::optional<int> minute = WholeNumber<int>(text.substr(20, 2));
  const std::optional<int> second = WholeNumber<int>(text.substr(23, 2));
  if (month == kMonths.end() || !day || !year || !hour || !minute || !second || *day < 1 ||
      *day > 31 || *hour > 23 || *minute > 59 || *second > 60) {
    return std::nullopt;
  }
  const int monthNumber = static_cast<int>(month - kMonths.begin()) + 1;
  return DaysFromCivil(*year, monthNumber, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

bool CallsForRetry(int status) {
  return status == 0 || status == 429 || (status >= 500 && status <= 599);
}

std::optional<std::chrono::milliseconds> ParseRetryAfter(
    std::string_view value, std::chrono::system_clock::time_point now) {
  value = Trimmed(value);
  if (value.empty()) return std::nullopt;
  if (value.front() >= '0' && value.front() <= '9') {
    // Seconds as --timeout takes them; a longer pause is cut to the longest one anyway.
    if (const std::optional<int64_t> milliseconds = ParseSeconds(value)) {
      return std::chrono::milliseconds(*milliseconds);
    }
    return value.find_first_not_of("0123456789") == std::string_view::npos
               ? std::optional(kLongestRetryPause)
               : std::nullopt;
  }
  const std::optional<int64_t> due = ParseHttpDate(value);
  if (!due) return std::nullopt;
  const auto left = std::chrono::sys_seconds(std::chrono::seconds(*due)) - now;
  return std::max(std::chrono::milliseconds(0),
                  std::chrono::duration_cast<std::chrono::milliseconds>(left));
}

std::chrono::milliseconds RetryPause(int retry, std::string_view retryAfter,
                                     std::chrono::system_clock::time_point now) {
  if (const std::optional<std::chrono::milliseconds> named = ParseRetryAfter(retryAfter, now)) {
    return std::min(*named, kLongestRetryPause);
  }
  std::chrono::milliseconds pause = kFirstRetryPause;
  for (int i = 1; i < retry && pause < kLongestRetryPause; ++i) pause *= 2;
  return std::min(pause, kLongestRetryPause);
}

}  // namespace lumaclip::cli
