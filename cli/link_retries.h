// When lumaclip-cli tries a link again, and after how long. A link is tried again when one of its
// requests got no answer, or an answer that says "later" (429, or a 5xx server fault); the pause
// grows with each retry unless the server names one with Retry-After, and never exceeds a minute.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace lumaclip::cli {

inline constexpr std::chrono::milliseconds kFirstRetryPause{500};
inline constexpr std::chrono::milliseconds kLongestRetryPause{60000};

// No answer (status 0), 429 Too Many Requests, or a 5xx status.
bool CallsForRetry(int status);

// A Retry-After value: delay seconds (a decimal fraction is taken too) or an HTTP date
// ("Sun, 06 Nov 1994 08:49:37 GMT"), which counts from `now`; a date in the past is no pause.
// nullopt for anything else.
std::optional<std::chrono::milliseconds> ParseRetryAfter(std::string_view value,
                                                         std::chrono::system_clock::time_point now);

// The pause before retry number `retry` (1 for the first): the server's Retry-After when it gave
// one that can be read, else 0.5 s doubled with each retry; at most a minute either way.
std::chrono::milliseconds RetryPause(int retry, std::string_view retryAfter,
                                     std::chrono::system_clock::time_point now);

}  // namespace lumaclip::cli
