// The one network routine: opens a session, a connection and a request through the WinINet
// operations, sends the completed header text, reads the body and the raw headers, closes the
// handles, and only then digests the header text.
#include "web/fetch_web_page.h"

#include <string_view>

#include "text/operations.h"
#include "web/cookies.h"
#include "web/observed_request.h"
#include "web/request_watch.h"
#include "web/request_headers.h"
#include "web/response_headers.h"
#include "web/url_parts.h"
#include "web/web_exchange.h"

namespace lumaclip {
namespace {

constexpr int32_t kRawHeadersBufferSize = 5000;  // the terminating zero included

// A by-reference argument left out is a fresh empty variable that is discarded afterwards.
struct FetchArguments {
  FetchArguments(const Text& url, int32_t method, const Text* postText, Text* cookies,
                 Text* responseCookies, Text* extraHeaders, Text* location, bool noRedirect,
                 Bytes* postBytes, const Text* proxy, Text* rawHeaders)
      : url(url),
        method(method),
        noRedirect(noRedirect),
        cookiesSupplied(cookies != nullptr),
        proxySupplied(proxy != nullptr),
        postText(postText ? *postText : ownPostText),
        cookies(cookies ? *cookies : ownCookies),
        responseCookies(responseCookies ? *responseCookies : ownResponseCookies),
        headers(extraHeaders ? *extraHeaders : ownExtraHeaders),
        location(location ? *location : ownLocation),
        postBytes(postBytes ? *postBytes : ownPostBytes),
        proxy(proxy ? *proxy : ownProxy),
        rawHeaders(rawHeaders ? *rawHeaders : ownRawHeaders) {}

  Text ownPostText, ownCookies, ownResponseCookies, ownExtraHeaders, ownLocation, ownProxy,
      ownRawHeaders;
  Bytes ownPostBytes;

  const Text& url;
  const int32_t method;
  const bool noRedirect;
  const bool cookiesSupplied;
  const bool proxySupplied;
  const Text& postText;
  Text& cookies;
  Text& responseCookies;
  Text& headers;
  Text& location;
  Bytes& postBytes;
  const Text& proxy;
  Text& rawHeaders;
};

// The steps of the routine's exchange; the body goes to `takeBody`.
class FetchSteps : public ExchangeSteps {
 public:
  FetchSteps(FetchArguments& arguments, RequestObserver* observer, Bytes* body)
      : arguments_(arguments), observer_(observer), body_(body) {}

  Send Opened() override {
    FetchArguments& a = arguments_;
    // Up to here no variable of the caller has been changed.
    CompleteRequestHeaders(a.headers, a.url, a.cookies);
    const auto headersLength = static_cast<InternetDword>(TextLength(a.headers));
    if (a.method == 0) {
      // The empty text, present: a pointer to a zero byte, length 0.
      return {a.headers.PlatformPointer(), headersLength,
              const_cast<char*>(Text::Literal("").PlatformPointer()), 0};
    }
    if (BytesEqual(a.postBytes, Bytes::EmptyConstant())) a.postBytes = TextToBytes(a.postText);
    return {a.headers.PlatformPointer(), headersLength,
            const_cast<char*>(a.postBytes.PlatformPointer()),
            static_cast<InternetDword>(BytesLength(a.postBytes))};
  }

  bool TakeBody(std::string_view piece) override {
    if (observer_ != nullptr) return observer_->TakeBody(piece);
    body_->Append(piece);
    return true;
  }

  void Answered(InternetHandle request) override {
    // The 5000 spaces are the buffer; what the query leaves in it reads up to the first zero.
    Text& rawHeaders = arguments_.rawHeaders;
    rawHeaders = Text::OwnedBlank(kRawHeadersBufferSize);
    InternetDword bufferLength = kRawHeadersBufferSize;
    CallHttpQueryInfoA(request, kHttpQueryRawHeadersCrlf, rawHeaders.MutableData(), &bufferLength,
                       nullptr);
    rawHeaders = Text::FromBytes(std::string_view(rawHeaders.CString(), kRawHeadersBufferSize));
    if (observer_ != nullptr) observer_->Answered(QueryRequestAnswer(request));
  }

 private:
  FetchArguments& arguments_;
  RequestObserver* observer_;
  Bytes* body_;
};

// The routine itself; the body goes to `observer` when there is one, else into `body`.
void Fetch(FetchArguments& a, RequestObserver* observer, Bytes* body) {
  const Text proxyList =
      a.proxySupplied ? ConcatText(Text::Literal("http="), a.proxy) : Text();
  ExchangeRequest request;
  request.verb = a.method == 1 ? Text::Literal("POST") : Text::Literal("GET");
  request.agent = RequestAgent(a.headers);
  request.proxyList = a.proxySupplied ? &proxyList : nullptr;
  request.host = UrlHost(a.url);
  // The port travels as the 16-bit value the operation takes.
  request.port = static_cast<uint16_t>(UrlPort(a.url));
  request.path = UrlPath(a.url);
  request.flags = RequestFlags(a.url, a.cookiesSupplied, a.noRedirect);
  if (observer != nullptr) WatchWith(request, *observer);

  FetchSteps steps(a, observer, body);
  if (!PerformExchange(request, steps)) return;

  ScanResponseHeaders(a.rawHeaders, a.location, a.responseCookies);
  if (a.cookiesSupplied) MergeCookies(a.cookies, a.responseCookies);
  LocationFallback(a.location, a.rawHeaders);
}

}  // namespace

Bytes FetchWebPage(const Text& url, int32_t method, const Text* postText, Text* cookies,
                   Text* responseCookies, Text* extraHeaders, Text* location, bool noRedirect,
                   Bytes* postBytes, const Text* proxy, Text* rawHeaders) {
  FetchArguments arguments(url, method, postText, cookies, responseCookies, extraHeaders, location,
                           noRedirect, postBytes, proxy, rawHeaders);
  Bytes body;
  Fetch(arguments, nullptr, &body);
  return body;
}

void FetchWebPageObserved(RequestObserver& observer, const Text& url, int32_t method,
                          const Text* postText, Text* cookies, Text* responseCookies,
                          Text* extraHeaders, Text* location, bool noRedirect, Bytes* postBytes,
                          const Text* proxy, Text* rawHeaders) {
  FetchArguments arguments(url, method, postText, cookies, responseCookies, extraHeaders, location,
                           noRedirect, postBytes, proxy, rawHeaders);
  Fetch(arguments, &observer, nullptr);
}

}  // namespace lumaclip
