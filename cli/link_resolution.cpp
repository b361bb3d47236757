// One link from input to result. The failure that matters most to a user is told apart here: an
// empty body means the page could not be fetched; a body without the preview address means the
// page has no video address.
#include "cli/link_resolution.h"

#include <cstdio>
#include <thread>

#include "app/derive_video_address.h"
#include "cli/link_deadline.h"
#include "cli/link_retries.h"
#include "cli/output_text.h"
#include "cli/page_address.h"
#include "cli/share_text.h"
#include "cli/video_check.h"
#include "cli/watched_request.h"
#include "web/fetch_web_page.h"
#include "web/observed_request.h"

namespace lumaclip::cli {
namespace {

// Sets the result's status and address from the page body; `base` is the page's final address,
// empty for a saved page.
void Derive(LinkResult& result, const Bytes& body, std::string_view base,
            const ResolveSettings& settings, RequestCanceller* canceller = nullptr) {
  // The size is recorded first so that every outcome, including an empty body, reports it.
  result.bodySize = body.Count();
  if (body.Count() == 0) {
    result.status = LinkStatus::kEmptyResponse;
    return;
  }
  const Text derived = DeriveVideoAddress(body);
  // If the derived text is exactly VideoSuffix, it counts as no address found on the page.
  if (derived.View() == VideoSuffix.View()) {
    result.status = LinkStatus::kNoAddress;
    return;
  }
  const std::string address(derived.View());
  std::optional<std::string> absolute;
  // A fetched page resolves the address against its final address. A saved page has no base, so
  // only an address that is already a web address becomes absolute.
  if (!base.empty()) {
    absolute = CombineAddress(base, AsBrowserReadsIt(address));
  } else if (IsWebAddress(address)) {
    absolute = address;
  }
  // --absolute only changes what is printed. The check below always uses the absolute form.
  result.address = settings.absolute && absolute ? *absolute : address;
  if (settings.verbose) result.notes += "*   address: " + Printable(address) + "\n";
  result.status = LinkStatus::kOk;
  if (!settings.check && !settings.printCommand) return;
  // The detail set here is what TryLink later uses to tell an address that cannot be asked for
  // apart from a video that did not answer.
  if (!absolute || !IsWebAddress(*absolute)) {
    result.check.emplace();
    result.check->address = absolute.value_or(address);
    result.status = LinkStatus::kVideoUnreachable;
    result.detail = absolute ? "not an http or https address"
                             : "a relative address and no page address to resolve it against";
    return;
  }
  result.check = CheckVideo(*absolute, result.link.value_or(""), base,
                            settings.verbose ? &result.notes : nullptr, canceller);
  // Status 0 gives video-unreachable with no detail. Any other non-success status gives
  // video-missing with a detail such as "status 404".
  if (!IsSuccess(result.check->status)) {
    result.status =
        result.check->status == 0 ? LinkStatus::kVideoUnreachable : LinkStatus::kVideoMissing;
    if (result.check->status != 0) result.detail = "status " + std::to_string(result.check->status);
  }
}

// The note looks like "*   status: video-missing (the video address did not answer 2xx: status
// 404)".
void NoteOutcome(LinkResult& result) {
  result.notes += "*   status: " + std::string(StatusWord(result.status));
  if (result.status != LinkStatus::kOk) {
    result.notes += " (" + std::string(StatusExplanation(result.status));
    if (!result.detail.empty()) result.notes += ": " + result.detail;
    result.notes += ")";
  }
  result.notes += "\n";
}

// "2 s", "0.5 s".
std::string Seconds(int64_t milliseconds) {
  char text[32];
  // %g drops trailing zeros: 2000 gives "2 s", 500 gives "0.5 s" and 1500 gives "1.5 s".
  std::snprintf(text, sizeof text, "%g s", static_cast<double>(milliseconds) / 1000);
  return text;
}

// The answer that calls for another try of a link.
struct RetryCause {
  int status = 0;  // 0: no answer
  std::string retryAfter;
};

// One try of a link: the page, the derivation and the check, written into `result`. Returns what
// calls for another try when the try failed for a reason that may pass: no answer, 429 or 5xx.
std::optional<RetryCause> TryLink(LinkResult& result, std::string_view link,
                                  const ResolveSettings& settings, RequestCanceller& canceller) {
  WatchedRequest page(settings.maxPageSize);
  page.CancelledBy(canceller);
  FetchWebPageObserved(page, Text::FromBytes(link));
  const RequestAnswer& answer = page.Answer();
  if (settings.verbose) {
    result.notes += page.Notes("GET", link);
    result.notes += "*   page: " + std::to_string(page.BodySize()) + " bytes\n";
  }
  // Cancellation is checked before the size and the derivation, so a body cut short by the
  // deadline is never judged by Derive.
  if (canceller.Cancelled()) {
    result.status = LinkStatus::kTimedOut;
    result.bodySize = page.BodySize();
    result.detail = "after " + Seconds(settings.timeoutMs);
    return std::nullopt;
  }
  if (page.TooLarge()) {
    result.status = LinkStatus::kPageTooLarge;
    result.bodySize = page.BodySize();
    result.detail = "more than " + std::to_string(settings.maxPageSize) + " bytes";
    return std::nullopt;
  }
  // The canceller goes on to the video check, so the same deadline also limits that request.
  Derive(result, page.Body(), answer.finalAddress, settings, &canceller);
  if (canceller.Cancelled()) {
    result.status = LinkStatus::kTimedOut;
    result.detail = "while checking the video";
    return std::nullopt;
  }
  if (result.status == LinkStatus::kEmptyResponse) {
    // The detail is either "no answer" or text such as "status 503 Service Unavailable".
    result.detail = answer.status == 0
                        ? std::string("no answer")
                        : "status " + std::to_string(answer.status) +
                              (answer.statusText.empty() ? "" : " " + answer.statusText);
  }
  if (result.status == LinkStatus::kOk) return std::nullopt;
  // A retryable page status triggers another try whatever the derivation made of the body, even a
  // body that gave an address.
  if (CallsForRetry(answer.status)) return RetryCause{answer.status, answer.retryAfter};
  // The video gave no answer (a video address that cannot be asked for has a detail instead), or
  // answered 429 or 5xx.
  const bool videoUnanswered =
      result.status == LinkStatus::kVideoUnreachable && result.detail.empty();
  // The video's own answer calls for a retry only when it was no answer or a non-success status. A
  // relative or non-http address never triggers one.
  if (result.check && (videoUnanswered || result.status == LinkStatus::kVideoMissing) &&
      CallsForRetry(result.check->status)) {
    return RetryCause{result.check->status, result.check->retryAfter};
  }
  return std::nullopt;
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
  // Reached only for a value outside the enum.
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
  // The pace slot is awaited before the deadline exists, so time spent waiting for a slot never
  // counts against --timeout.
  if (settings.pace != nullptr) settings.pace->Wait();
  RequestCanceller canceller;
  // One canceller and one deadline cover every try and pause. The deadline's destructor removes
  // its entry when the function returns.
  const LinkDeadline deadline(canceller, std::chrono::milliseconds(settings.timeoutMs));
  const auto started = std::chrono::steady_clock::now();
  for (int tryNumber = 1;; ++tryNumber) {
    // Each try starts from a fresh result, so the address, check or detail of a failed try cannot
    // leak into the next one. Only the notes carry over.
    LinkResult attempt;
    attempt.input = result.input;
    attempt.link = result.link;
    attempt.notes = std::move(result.notes);
    attempt.tries = tryNumber;
    const std::optional<RetryCause> cause = TryLink(attempt, link, settings, canceller);
    result = std::move(attempt);
    // settings.retries counts extra tries. With 2, tries 1, 2 and 3 are made, and after the third,
    // 3 > 2 ends the loop.
    if (!cause || tryNumber > settings.retries) break;
    const std::chrono::milliseconds pause =
        RetryPause(tryNumber, cause->retryAfter, std::chrono::system_clock::now());
    const std::string why =
        cause->status == 0 ? std::string("no answer") : "answer " + std::to_string(cause->status);
    const std::string named =
        cause->retryAfter.empty() ? "" : ", Retry-After: " + Printable(cause->retryAfter);
    // Example: with --timeout 10000 ms, 7000 ms spent and a 4000 ms pause, the total reaches
    // 11000, which is at least 10000, so no retry is made.
    if (settings.timeoutMs > 0 && std::chrono::steady_clock::now() - started + pause >=
                                      std::chrono::milliseconds(settings.timeoutMs)) {
      if (settings.verbose) {
        result.notes += "*   no retry: a pause of " + Seconds(pause.count()) +
                        " would pass --timeout (" + why + named + ")\n";
      }
      break;
    }
    if (settings.verbose) {
      result.notes += "*   retry " + std::to_string(tryNumber) + " of " +
                      std::to_string(settings.retries) + " in " + Seconds(pause.count()) + " (" +
                      why + named + ")\n";
    }
    std::this_thread::sleep_for(pause);
  }
  // The command is built only for an ok link that was checked, using the absolute address and
  // exactly the headers of that check.
  if (result.status == LinkStatus::kOk && settings.printCommand && result.check) {
    result.command =
        DownloadCommand(*settings.printCommand, result.check->address, result.check->headers);
  }
  if (settings.verbose) NoteOutcome(result);
  return result;
}

// A saved page gets no fetch, pace, deadline or retry. Its empty base means only an address that
// is already absolute can be checked.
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
