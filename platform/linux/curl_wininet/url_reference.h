// Addresses and references as RFC 3986 reads them: the split into scheme, authority, path, query
// and fragment, the removal of "." and ".." segments, and the resolution of a reference against a
// base address. Redirects and InternetCombineUrlA both go through it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumaclip::curl_wininet {

struct UrlParts {
  std::optional<std::string_view> scheme;
  std::optional<std::string_view> authority;
  std::string_view path;
  std::optional<std::string_view> query;
  std::optional<std::string_view> fragment;
};

// The split of RFC 3986 appendix B, with the scheme held to its grammar: a first segment such as
// "clip:1.mp4" whose part before ":" is no scheme name reads as a path. The parts point into
// `text`.
UrlParts SplitUrl(std::string_view text);

// RFC 3986 section 5.2.4; may return the empty path.
std::string RemoveDotSegments(std::string_view path);

// `reference` resolved against `base` (RFC 3986 section 5.2, strict: a reference with a scheme
// stands alone). nullopt when `base` has no scheme and the reference needs one. Dot segments are
// removed unless `keepDotSegments`.
std::optional<std::string> CombineUrl(std::string_view base, std::string_view reference,
                                      bool keepDotSegments = false);

}  // namespace lumaclip::curl_wininet
