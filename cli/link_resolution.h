// What lumaclip-cli does for one link: the Parse command's fetch and derivation, and on request
// the link taken out of a share text, the redirect chain, the absolute address, the check that
// the video is there, the retries and the download command. Safe to run for several links at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/download_command.h"
#include "cli/link_pace.h"
#include "cli/video_check.h"
#include "text/values.h"

namespace lumaclip::cli {

enum class LinkStatus {
  kOk,
  kNoLink,
  kEmptyResponse,
  kNoAddress,
  kVideoMissing,
  kVideoUnreachable,
  kPageTooLarge,
  kTimedOut
};

// "ok", "no-link", "empty-response", "no-address", "video-missing", "video-unreachable",
// "page-too-large", "timed-out".
std::string_view StatusWord(LinkStatus status);
// What went wrong, for the message on standard error; empty for kOk.
std::string_view StatusExplanation(LinkStatus status);

// The largest page the core holds.
inline constexpr int64_t kLargestPageSize = 0x7FFFFFFF;

struct ResolveSettings {
  bool extractLink = false;
  bool check = false;
  bool absolute = false;
  bool verbose = false;
  int64_t maxPageSize = kLargestPageSize;  // a larger page fails the link alone
  int64_t timeoutMs = 0;                   // the time a link may take, all tries; 0: no limit
  int retries = 0;                         // further tries after no answer, 429 or 5xx
  LinkPace* pace = nullptr;                // waited for before a link's first request
  std::optional<DownloadTool> printCommand;  // implies the check
};

struct LinkResult {
  std::string input;                   // as given (a line of input, or an argument)
  std::optional<std::string> link;     // what was requested; none when no link was found
  std::optional<std::string> page;     // the saved page's name, for --page
  std::optional<std::string> address;  // printed: as derived, or absolute with --absolute
  LinkStatus status = LinkStatus::kOk;
  int64_t bodySize = 0;
  std::optional<VideoCheck> check;
  int tries = 0;                       // the tries of the page request; 0 when none was made
  std::optional<std::string> command;  // --print-command, for a link that succeeded
  std::string detail;  // what is known of a failure beyond its status, if anything
  std::string notes;   // --verbose lines, each ended by "\n"
};

// The page comes from the request routine with every optional parameter left out, exactly as the
// Parse command asks for it; the request library follows the redirects and tells of them. A try
// whose page or video request got no answer, 429 or 5xx is repeated up to `retries` times after a
// pause; the time limit covers every try and pause, and a pause that would pass it is not taken.
LinkResult ResolveLink(std::string_view input, const ResolveSettings& settings);

// The same for a saved page: no request for the page. A relative address has no page address to
// be resolved against, so --absolute leaves it as it is and --check cannot ask for it.
LinkResult ResolveSavedPage(std::string_view name, const Bytes& body,
                            const ResolveSettings& settings);

}  // namespace lumaclip::cli
