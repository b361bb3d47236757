// The check that the video is there (--check): a HEAD request for the video address, else a
// one-byte range GET, with the page request's agent and default header lines. When the server
// refuses it with a 4xx, the check asks again the ways a browser and a downloader differ from it,
// and tells which request the server accepts, with the header lines that worked.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/observed_request.h"

namespace lumaclip::cli {

// The agent of a current desktop browser, for the check's last variant.
inline constexpr char kBrowserAgent[] =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/126.0.0.0 Safari/537.36";

// A 2xx status: the answer that counts as the video being there.
bool IsSuccess(int status);

// One further request of a check after a 4xx, and what it got (0: no answer).
struct CheckVariant {
  std::string name;  // "no-referer", "page-referer" or "browser-agent"
  int status = 0;
};

struct VideoCheck {
  std::string address;  // asked for: absolute, without fragment
  std::string method;   // "HEAD", or "GET" when the one-byte range request answered instead
  int status = 0;       // 0: no answer
  std::string contentType;
  std::optional<int64_t> size;
  std::string retryAfter;  // the Retry-After of the answer, if it named one
  // After a 4xx: the variants tried in order, and the one the server accepted ("" for none).
  std::vector<CheckVariant> variants;
  std::string accepted;
  // For an answer in 2xx: the request's header lines as sent, the User-Agent line first, the
  // Range line left out; what a download needs to be accepted the same way.
  std::vector<std::string> headers;
};

// Asks for the video at `address`, sending Referer = `link` (when there is one). After a 4xx other
// than 429 it tries, in turn, no Referer; the page's final address `pageAddress` as Referer (when
// it differs from `link`); and a browser's agent with that Referer; it stops at the first that
// answers 2xx and reports that one's answer. Appends to `notes` when given.
VideoCheck CheckVideo(std::string_view address, std::string_view link, std::string_view pageAddress,
                      std::string* notes, RequestCanceller* canceller = nullptr);

}  // namespace lumaclip::cli
