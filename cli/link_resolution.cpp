// One link from input to result. The failure that matters most to a user is told apart here: an
// empty body means the page could not be fetched; a body without the preview address means the
// page has no video address.
#include "cli/link_resolution.h"

#include <charconv>
#include <cstdio>

#include "app/derive_video_address.h"
#include "cli/link_deadline.h"
#include "cli/output_text.h"
#include "cli/page_address.h"
#include "cli/share_text.h"
#include "cli/watched_request.h"
#include "web/fetch_web_page.h"
#include "web/observed_request.h"

namespace lumaclip::cli {
namespace {

std::optional<int64_t> ParseSize(std::string_view text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, problem] = std::from_chars(text.data(), end, value);
  if (text.empty() || problem != std::errc() || stop != end || value < 0) return std::nullopt;
  return value;
}

// The video's whole size: the total of "Content-Range: bytes 0-0/N" for a range answer, else
// Content-Length.
std::optional<int64_t> VideoSize(const RequestAnswer& answer) {
  if (answer.status == 206) {
    const std::size_t slash = answer.contentRange.rfind('/');
    return slash == std::string::npos ? std::nullopt
                                      : ParseSize(answer.contentRange.substr(slash + 1));
  }
  return answer.contentLength;
}

bool IsSuccess(int status) {
  return status >= 200 && status <= 299;
}

// Type and size describe the video only when it answered; an error page's are left out.
void FillCheck(VideoCheck& check, std::string_view method, const RequestAnswer& answer) {
  check.method = method;
  check.status = answer.status;
  if (!IsSuccess(answer.status)) return;
  check.contentType = answer.contentType;
  check.size = VideoSize(answer);
}

// Asks for `address` with `verb` and the header lines `headers`; the body is not kept.
WatchedRequest Ask(std::string_view verb, std::string_view address, std::string_view headers,
                   RequestCanceller* canceller) {
  WatchedRequest request([](std::string_view) { return true; });
  if (canceller != nullptr) request.CancelledBy(*canceller);
  Text headerText = Text::FromBytes(headers);
  SendObservedRequest(request, Text::FromBytes(verb), Text::FromBytes(address), headerText);
  return request;
}

// Sets the result's status and address from the page body; `base` is the page's final address,
// empty for a saved page.
void Derive(LinkResult& result, const Bytes& body, std::string_view base,
            const ResolveSettings& settings, RequestCanceller* canceller = nullptr) {
  result.bodySize = body.Count();
  if (body.Count() == 0) {
    result.status = LinkStatus::kEmptyResponse;
    return;
  }
  const Text derived = DeriveVideoAddress(body);
  if (derived.View() == VideoSuffix.View()) {
    result.status = LinkStatus::kNoAddress;
    return;
  }
  const std::string address(derived.View());
  std::optional<std::string> absolute;
  if (!base.empty()) {
    absolute = CombineAddress(base, AsBrowserReadsIt(address));
  } else if (IsWebAddress(address)) {
    absolute = address;
  }
  result.address = settings.absolute && absolute ? *absolute : address;
  if (settings.verbose) result.notes += "*   address: " + Printable(address) + "\n";
  result.status = LinkStatus::kOk;
  if (!settings.check) return;
  if (!absolute || !IsWebAddress(*absolute)) {
    result.check = VideoCheck{absolute.value_or(address), {}, 0, {}, {}};
    result.status = LinkStatus::kVideoUnreachable;
    result.detail = absolute ? "not an http or https address"
                             : "a relative address and no page address to resolve it against";
    return;
  }
  result.check = CheckVideo(*absolute, result.link.value_or(""),
                            settings.verbose ? &result.notes : nullptr, canceller);
  if (!IsSuccess(result.check->status)) {
    result.status =
        result.check->status == 0 ? LinkStatus::kVideoUnreachable : LinkStatus::kVideoMissing;
    if (result.check->status != 0) result.detail = "status " + std::to_string(result.check->status);
  }
}

void NoteOutcome(LinkResult& result) {
  result.notes += "*   status: " + std::string(StatusWord(result.status));
  if (result.status != LinkStatus::kOk) {
    result.notes += " (" + std::string(StatusExplanation(result.status));
    if (!result.detail.empty()) result.notes += ": " + result.detail;
    result.notes += ")";
  }
  result.notes += "\n";
}

}  // namespace

std::string_view StatusWord(LinkStatus status) {
  switch (status) {
    case LinkStatus::kOk:
      return "ok";
    case LinkStatus::kNoLink:
      return "no-link";
    case LinkStatus::kEmptyResponse:
      return "empty-response";
    case LinkStatus::kNoAddress:
      return "no-address";
    case LinkStatus::kVideoMissing:
      return "video-missing";
    case LinkStatus::kVideoUnreachable:
      return "video-unreachable";
    case LinkStatus::kPageTooLarge:
      return "page-too-large";
    case LinkStatus::kTimedOut:
      return "timed-out";
  }
  return "ok";
}

std::string_view StatusExplanation(LinkStatus status) {
  switch (status) {
    case LinkStatus::kOk:
      return "";
    case LinkStatus::kNoLink:
      return "no http:// or https:// link in the input";
    case LinkStatus::kEmptyResponse:
      return "the page could not be fetched (empty response)";
    case LinkStatus::kNoAddress:
      return "the page has no video address";
    case LinkStatus::kVideoMissing:
      return "the video address did not answer 2xx";
    case LinkStatus::kVideoUnreachable:
      return "the video address gave no answer";
    case LinkStatus::kPageTooLarge:
      return "the page is larger than --max-page-size";
    case LinkStatus::kTimedOut:
      return "the link took longer than --timeout";
  }
  return "";
}

VideoCheck CheckVideo(std::string_view address, std::string_view link, std::string* notes,
                      RequestCanceller* canceller) {
  VideoCheck check;
  check.address = std::string(WithoutFragment(address));
  const std::string referer = link.empty() ? std::string() : "Referer: " + std::string(link);
  const WatchedRequest head = Ask("HEAD", check.address, referer, canceller);
  if (notes) *notes += head.Notes("HEAD", check.address);
  if (IsSuccess(head.Answer().status)) {
    FillCheck(check, "HEAD", head.Answer());
  } else {
    // Servers that refuse HEAD mostly still serve a range of the file.
    const std::string rangeLine = "Range: bytes=0-0";
    const WatchedRequest range =
        Ask("GET", check.address, referer.empty() ? rangeLine : referer + "\r\n" + rangeLine,
            canceller);
    if (notes) *notes += range.Notes("GET (Range: bytes=0-0)", check.address);
    if (range.Answer().status != 0) {
      FillCheck(check, "GET", range.Answer());
    } else if (head.Answer().status != 0) {
      FillCheck(check, "HEAD", head.Answer());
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

LinkResult ResolveLink(std::string_view input, const ResolveSettings& settings) {
  LinkResult result;
  result.input = std::string(input);
  std::string_view link = input;
  if (settings.extractLink) {
    const std::optional<std::string_view> found = ExtractLink(input);
    if (!found) {
      result.status = LinkStatus::kNoLink;
      if (settings.verbose) NoteOutcome(result);
      return result;
    }
    link = *found;
  }
  result.link = std::string(link);
  if (settings.verbose) result.notes += "* link: " + Printable(link) + "\n";
  RequestCanceller canceller;
  const LinkDeadline deadline(canceller, std::chrono::milliseconds(settings.timeoutMs));
  WatchedRequest page(settings.maxPageSize);
  page.CancelledBy(canceller);
  FetchWebPageObserved(page, Text::FromBytes(link));
  if (settings.verbose) {
    result.notes += page.Notes("GET", link);
    result.notes += "*   page: " + std::to_string(page.BodySize()) + " bytes\n";
  }
  if (canceller.Cancelled()) {
    result.status = LinkStatus::kTimedOut;
    result.bodySize = page.BodySize();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "after %g s", static_cast<double>(settings.timeoutMs) / 1000);
    result.detail = seconds;
  } else if (page.TooLarge()) {
    result.status = LinkStatus::kPageTooLarge;
    result.bodySize = page.BodySize();
    result.detail = "more than " + std::to_string(settings.maxPageSize) + " bytes";
  } else {
    Derive(result, page.Body(), page.Answer().finalAddress, settings, &canceller);
    if (canceller.Cancelled()) {
      result.status = LinkStatus::kTimedOut;
      result.detail = "while checking the video";
    }
    if (result.status == LinkStatus::kEmptyResponse) {
      const RequestAnswer& answer = page.Answer();
      result.detail = answer.status == 0
                          ? std::string("no answer")
                          : "status " + std::to_string(answer.status) +
                                (answer.statusText.empty() ? "" : " " + answer.statusText);
    }
  }
  if (settings.verbose) NoteOutcome(result);
  return result;
}

LinkResult ResolveSavedPage(std::string_view name, const Bytes& body,
                            const ResolveSettings& settings) {
  LinkResult result;
  result.input = std::string(name);
  result.page = std::string(name);
  if (settings.verbose) {
    result.notes += "* page: " + Printable(name) + ", " + std::to_string(body.Count()) + " bytes\n";
  }
  Derive(result, body, {}, settings);
  if (settings.verbose) NoteOutcome(result);
  return result;
}

}  // namespace lumaclip::cli
