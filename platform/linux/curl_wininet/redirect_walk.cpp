// One hop after another until an answer is not a redirect to follow.
#include "platform/linux/curl_wininet/redirect_walk.h"

#include <ctime>
#include <memory>
#include <string>

#include "platform/linux/curl_wininet/cookie_jar.h"
#include "platform/linux/curl_wininet/layer_settings.h"
#include "platform/linux/curl_wininet/response_head_fields.h"

namespace lumaclip::curl_wininet {
namespace {

// Up to 10 redirects are followed. A redirect answer arriving after the 10th ends the send with
// false.
constexpr int kMostRedirects = 10;

// Only these five statuses are followed; 300, 304 and the rest count as final answers.
bool IsRedirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Stores each Set-Cookie value under the host and path of the hop that received it, all with one
// timestamp.
void StoreCookies(const ResponseHead& head, const RequestTarget& target) {
  const std::time_t now = std::time(nullptr);
  ForEachResponseField(head, "Set-Cookie", [&](std::string_view value) {
    SharedCookieJar().Store(target.host, target.path, value, now);
    // Returning true keeps the walk going through every Set-Cookie line.
    return true;
  });
}

// The callback is loaded once, so the check and the call use the same pointer. The length passed
// counts the terminating zero that std::string keeps after data().
void TellRedirect(const Request& request, const RequestTarget& next) {
  const InternetStatusCallback callback = request.callback.load();
  if (callback == nullptr || request.context == 0) return;
  std::string address = TargetUrl(next);
  callback(request.handle, request.context, kInternetStatusRedirect, address.data(),
           static_cast<InternetDword>(address.size() + 1));
}

// Everything a request sends on one hop.
class HopPlanner {
 public:
  // Keeps references to `request` and `session`, so it must not outlive them. `fields` is the base
  // set; Plan copies it for each hop, so one hop's Cookie line never carries over to the next.
  HopPlanner(Request& request, const Session& session, RequestHeaders fields)
      : request_(request), session_(session), fields_(std::move(fields)) {}

  // Layer settings are read again and the proxy is chosen again for each hop's target. Each call
  // also overwrites request_.sentHeaders, so after the walk it holds the last hop's request block.
  Hop Plan(const RequestTarget& target, bool withBody) {
    Hop hop;
    hop.target = target;
    hop.verb = request_.verb;
    hop.http10 = request_.http10;
    hop.settings = ReadLayerSettings();
    hop.proxy = ProxyFor(session_.proxy, target.secure, target.host);
    hop.body = withBody ? &request_.body : nullptr;
    RequestHeaders fields = fields_;
    if (!(request_.flags & kInternetFlagNoCookies)) {
      const std::string cookies =
          SharedCookieJar().CookieLine(target.host, target.path, target.secure, std::time(nullptr));
      // Replace moves Cookie to the end and drops any caller's Cookie line in favour of the jar's.
      if (!cookies.empty()) fields.Replace("Cookie", cookies);
    }
    hop.fields = fields.Fields();
    request_.sentHeaders = RequestHeaderBlock(
        hop.verb, target.path, request_.http10 ? "HTTP/1.0" : "HTTP/1.1", hop.fields);
    return hop;
  }

  // Changes made through this reference last for all later hops. SendWithRedirects uses it to drop
  // body fields and to move Host.
  RequestHeaders& Fields() { return fields_; }

 private:
  Request& request_;
  const Session& session_;
  RequestHeaders fields_;
};

}  // namespace

// A connection port of 0 means the scheme's default, so a secure request on port 0 goes to 443.
RequestTarget FirstTarget(const Request& request) {
  const bool secure = (request.flags & kInternetFlagSecure) != 0;
  RequestTarget target;
  target.secure = secure;
  target.host = request.connection->host;
  target.port = request.connection->port != 0 ? request.connection->port : DefaultPort(secure);
  target.path = request.path;
  return target;
}

// Builds the base fields in this order: the open-time fields, then Host and Content-Length if
// absent, then the session's User-Agent if absent, then the caller's lines, which replace
// same-named fields. Returns false when a hop's transfer does not start, when https redirects to
// http without the ignore flag, or after too many redirects.
bool SendWithRedirects(Request& request, std::string_view callerHeaders) {
  const Session& session = *request.connection->session;
  RequestTarget target = FirstTarget(request);
  request.SetTarget(target);

  // Emptying the body here makes any Content-Length below read "0" for HEAD.
  if (request.verb == "HEAD") request.body.clear();
  RequestHeaders fields = request.openFields;
  fields.AddIfNew("Host", HostHeaderValue(target));
  // A GET without a body gets no Content-Length. Every other verb gets one, "0" when the body is
  // empty.
  if (!request.body.empty() || request.verb != "GET") {
    fields.AddIfNew("Content-Length", std::to_string(request.body.size()));
  }
  if (session.hasAgent) {
    ForEachHeaderLine(
        "User-Agent: " + session.agent,
        [&](std::string_view name, std::string_view value) { fields.AddIfNew(name, value); });
  }
  // The framing of the body stays the layer's: a caller's length or transfer coding could only
  // desynchronise the connection.
  ForEachHeaderLine(callerHeaders, [&](std::string_view name, std::string_view value) {
    if (SameHeaderName(name, "Content-Length") || SameHeaderName(name, "Transfer-Encoding")) return;
    // A caller line with an empty value, such as "X-Foo:", removes an existing field of that name.
    fields.Replace(name, value);
  });

  HopPlanner planner(request, session, std::move(fields));
  bool withBody = !request.body.empty();
  for (int redirects = 0;; ++redirects) {
    // The request takes ownership before Start, so it always holds the current hop's transfer.
    // `hopTransfer` stays valid for as long as the request keeps it.
    auto transfer = std::make_unique<Transfer>();
    Transfer* hopTransfer = transfer.get();
    request.ReplaceTransfer(std::move(transfer));
    if (!hopTransfer->Start(planner.Plan(target, withBody), request.cancelled)) return false;
    const ResponseHead& head = hopTransfer->Head();
    // Cookies are stored before the redirect checks, so every hop's cookies count, including the
    // last one's.
    if (!(request.flags & kInternetFlagNoCookies)) StoreCookies(head, target);

    if ((request.flags & kInternetFlagNoAutoRedirect) || !IsRedirect(head.status)) return true;
    const ResolvedLocation next = ResolveLocation(target, ResponseFieldValue(head, "Location"));
    // A missing, unparseable or non-http(s) Location ends the walk with true: the redirect answer
    // itself is returned as final.
    if (next.kind != LocationKind::kFollow) return true;
    if (target.secure && !next.target.secure &&
        !(request.flags & kInternetFlagIgnoreRedirectToHttp)) {
      return false;  // https to http is refused, as WinINet does by default
    }
    if (redirects == kMostRedirects) return false;

    // After 301, 302 or 303, the verb becomes GET (HEAD stays HEAD) and the body and its fields
    // go. 307 and 308 keep the verb and the body.
    if (head.status != 307 && head.status != 308) {
      if (request.verb != "GET" && request.verb != "HEAD") request.verb = "GET";
      withBody = false;
      planner.Fields().Remove("Content-Length");
      planner.Fields().Remove("Content-Type");
    }
    // Host is rewritten only when the scheme, host or port changes. Set keeps the field in its
    // place.
    if (next.target.host != target.host || next.target.port != target.port ||
        next.target.secure != target.secure) {
      planner.Fields().Set("Host", HostHeaderValue(next.target));
    }
    hopTransfer->Drain();
    target = next.target;
    request.SetTarget(target);
    // The request's target is already updated when the callback hears of the new address.
    TellRedirect(request, target);
  }
}

}  // namespace lumaclip::curl_wininet
