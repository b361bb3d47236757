// Each way of asking (the check's own and its variants) is one probe: HEAD, and when that does
// not answer 2xx, a one-byte range GET, which servers that refuse HEAD mostly still serve.
#include "cli/video_check.h"

#include "cli/output_text.h"
#include "cli/page_address.h"
#include "cli/watched_request.h"
#include "cli/whole_number.h"

namespace lumaclip::cli {
namespace {

constexpr std::string_view kRangeLine = "Range: bytes=0-0";

// The video's whole size: the total of "Content-Range: bytes 0-0/N" for a range answer, else
// Content-Length.
std::optional<int64_t> VideoSize(const RequestAnswer& answer) {
  if (answer.status == 206) {
    const std::size_t slash = answer.contentRange.rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    const std::optional<int64_t> total =
        WholeNumber<int64_t>(std::string_view(answer.contentRange).substr(slash + 1));
    return total && *total >= 0 ? total : std::nullopt;
  }
  return answer.contentLength;
}

// How one probe asks: its header lines and whether a missing Referer is added.
struct Asking {
  std::string name;  // empty for the check's own request
  std::string headerLines;
  DefaultReferer referer = DefaultReferer::kAdded;
};

// The answer that counts for a probe, and the header lines that were sent for it.
struct Probe {
  std::string method;  // empty: no answer at all
  RequestAnswer answer;
  std::vector<std::string> headers;
};

std::string JoinLines(std::string_view first, std::string_view second) {
  if (first.empty()) return std::string(second);
  if (second.empty()) return std::string(first);
  return std::string(first) + "\r\n" + std::string(second);
}

// The lines of a sent header text with the agent line in front and the Range line left out.
std::vector<std::string> SentLines(std::string_view agent, std::string_view text) {
  std::vector<std::string> lines = {"User-Agent: " + std::string(agent)};
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    const bool agentLine = line.size() >= 11 && line.substr(0, 11) == "User-Agent:";
    if (!line.empty() && line != kRangeLine && !agentLine) lines.emplace_back(line);
    start = end + 2;
  }
  return lines;
}

// One request; `sent` receives the header text sent.
WatchedRequest Ask(std::string_view verb, std::string_view address, std::string_view headers,
                   DefaultReferer referer, RequestCanceller* canceller, std::string& sent) {
  WatchedRequest request([](std::string_view) { return true; });
  if (canceller != nullptr) request.CancelledBy(*canceller);
  Text headerText = Text::FromBytes(headers);
  SendObservedRequest(request, Text::FromBytes(verb), Text::FromBytes(address), headerText,
                      referer);
  sent = std::string(headerText.View());
  return request;
}

Probe ProbeVideo(std::string_view address, const Asking& asking, std::string* notes,
                 RequestCanceller* canceller) {
  const std::string suffix = asking.name.empty() ? "" : " (" + asking.name + ")";
  const std::string agent = SentAgent(asking.headerLines);
  std::string sent;
  const WatchedRequest head =
      Ask("HEAD", address, asking.headerLines, asking.referer, canceller, sent);
  if (notes) *notes += head.Notes("HEAD" + suffix, address);
  if (IsSuccess(head.Answer().status)) return {"HEAD", head.Answer(), SentLines(agent, sent)};
  std::string rangeSent;
  const WatchedRequest range = Ask("GET", address, JoinLines(asking.headerLines, kRangeLine),
                                   asking.referer, canceller, rangeSent);
  if (notes) *notes += range.Notes("GET (Range: bytes=0-0)" + suffix, address);
  if (range.Answer().status != 0) return {"GET", range.Answer(), SentLines(agent, rangeSent)};
  if (head.Answer().status != 0) return {"HEAD", head.Answer(), SentLines(agent, sent)};
  return {};
}

// Type and size describe the video only when it answered; an error page's are left out.
void FillCheck(VideoCheck& check, const Probe& probe) {
  check.method = probe.method;
  check.status = probe.answer.status;
  check.retryAfter = probe.answer.retryAfter;
  check.contentType.clear();
  check.size.reset();
  check.headers.clear();
  if (!IsSuccess(probe.answer.status)) return;
  check.contentType = probe.answer.contentType;
  check.size = VideoSize(probe.answer);
  check.headers = probe.headers;
}

// The ways to ask again after a refusal: as a downloader (no Referer), as a browser on the page
// (its address as Referer), and with a browser's agent too.
std::vector<Asking> Variants(std::string_view link, std::string_view pageAddress) {
  const std::string page(pageAddress.empty() ? link : pageAddress);
  std::vector<Asking> variants = {{"no-referer", "", DefaultReferer::kLeftOut}};
  if (!page.empty() && page != link) variants.push_back({"page-referer", "Referer: " + page});
  const std::string browserReferer = page.empty() ? "" : "\r\nReferer: " + page;
  variants.push_back({"browser-agent", "User-Agent: " + std::string(kBrowserAgent) + browserReferer,
                      page.empty() ? DefaultReferer::kLeftOut : DefaultReferer::kAdded});
  return variants;
}

bool IsRefusal(int status) {
  return status >= 400 && status <= 499 && status != 429;
}

}  // namespace

bool IsSuccess(int status) {
  return status >= 200 && status <= 299;
}

VideoCheck CheckVideo(std::string_view address, std::string_view link, std::string_view pageAddress,
                      std::string* notes, RequestCanceller* canceller) {
  VideoCheck check;
  check.address = std::string(WithoutFragment(address));
  const Asking own{"", link.empty() ? std::string() : "Referer: " + std::string(link)};
  FillCheck(check, ProbeVideo(check.address, own, notes, canceller));
  if (IsRefusal(check.status)) {
    for (const Asking& variant : Variants(link, pageAddress)) {
      if (canceller != nullptr && canceller->Cancelled()) break;
      const Probe probe = ProbeVideo(check.address, variant, notes, canceller);
      check.variants.push_back({variant.name, probe.answer.status});
      if (IsSuccess(probe.answer.status)) {
        FillCheck(check, probe);
        check.accepted = variant.name;
        if (notes) *notes += "*   accepted: " + variant.name + "\n";
        break;
      }
    }
  }
  if (notes && check.status != 0) {
    *notes += "*   video: " + std::to_string(check.status) + ", " +
              (check.contentType.empty() ? std::string("no content type")
                                         : Printable(check.contentType)) +
              ", " + (check.size ? std::to_string(*check.size) + " bytes" : "size unknown") + "\n";
  }
  return check;
}

}  // namespace lumaclip::cli
