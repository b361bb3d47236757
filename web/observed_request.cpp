// Watching a request: the callback, the queries of the answer, the requests other than the page's,
// and the combining of addresses, all through the operations bound from the request library.
#include "web/observed_request.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "text/operations.h"
#include "web/request_headers.h"
#include "web/request_watch.h"
#include "web/url_parts.h"

namespace lumaclip {
namespace {

// The first buffer's size; when a text is longer, the failed call names the size it needs and one
// more call is made with that size.
constexpr InternetDword kFirstTextBufferSize = 256;
constexpr InternetDword kLargestTextBufferSize = 64 * 1024;

// Called from inside the request library: no exception may unwind through its frames.
void LUMACLIP_WINAPI OnStatus(InternetHandle, uintptr_t context, InternetDword status,
                              void* information, InternetDword informationLength) noexcept {
  // Only redirects reach the observer; the context is the RequestObserver address set by
  // WatchWith, so that observer must outlive the exchange.
  if (status != kInternetStatusRedirect || information == nullptr || informationLength == 0) return;
  const auto* address = static_cast<const char*>(information);
  // strnlen stops at informationLength, so an address with no zero inside the given length is cut
  // there rather than read beyond it.
  reinterpret_cast<RequestObserver*>(context)->Redirected(
      std::string_view(address, strnlen(address, informationLength)));
}

// A text the library writes into a buffer, asked again with the size it names when the first
// buffer is too small. `query` is called with the buffer and its length; it may read what the
// buffer holds on entry (`seed`, zero-ended).
template <typename Query>
std::optional<std::string> QueryText(const Query& query, std::string_view seed = {}) {
  InternetDword size = kFirstTextBufferSize;
  // Two calls at most: if the 256-byte call fails and writes 700 into length, a 700-byte buffer is
  // tried once more, and a second failure gives nullopt.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::string buffer(std::max<std::size_t>(size, seed.size() + 1), '\0');
    // With kHttpQueryCustom, HttpQueryInfoA takes the header name from the buffer, which is why
    // the seed is copied in before each call.
    buffer.replace(0, seed.size(), seed);
    InternetDword length = static_cast<InternetDword>(buffer.size());
    if (query(buffer.data(), &length)) {
      buffer.resize(strnlen(buffer.data(), buffer.size()));
      return buffer;
    }
    // A failure that names no larger size, such as an absent header, ends at once, and so does a
    // named size above kLargestTextBufferSize.
    if (length <= buffer.size() || length > kLargestTextBufferSize) break;
    size = length;
  }
  return std::nullopt;
}

std::optional<std::string> QueryHeader(InternetHandle request, InternetDword level,
                                       std::string_view name = {}) {
  return QueryText(
      [&](char* buffer, InternetDword* length) {
        return CallHttpQueryInfoA(request, level, buffer, length, nullptr) != 0;
      },
      name);
}

// Only a whole text of decimal digits that fits in int64_t counts: "1024" gives 1024, while "",
// "-5", "12 " and "+3" all give nullopt.
std::optional<int64_t> ParseCount(std::string_view text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, problem] = std::from_chars(text.data(), end, value);
  if (text.empty() || problem != std::errc() || stop != end || value < 0) return std::nullopt;
  return value;
}

// Holds references to the observer and the header text, which must outlive PerformExchange;
// SendObservedRequest keeps both alive for the whole call.
class SendSteps : public ExchangeSteps {
 public:
  SendSteps(RequestObserver& observer, const Text& headers)
      : observer_(observer), headers_(headers) {}

  // The const_cast only fits the send's void* parameter; the optional length is 0.
  Send Opened() override {
    // As the request routine sends a GET: no optional data, given as the empty text.
    return {headers_.PlatformPointer(), static_cast<InternetDword>(TextLength(headers_)),
            const_cast<char*>(Text::Literal("").PlatformPointer()), 0};
  }
  bool TakeBody(std::string_view piece) override { return observer_.TakeBody(piece); }
  void Answered(InternetHandle request) override {
    observer_.Answered(QueryRequestAnswer(request));
  }

 private:
  RequestObserver& observer_;
  const Text& headers_;
};

}  // namespace

// closed_ makes the handle close only once, whether Cancel is called again or Attach already
// closed it.
void RequestCanceller::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancelled_ = true;
  if (request_ != nullptr && !closed_) {
    CallInternetCloseHandle(request_);
    closed_ = true;
  }
}

bool RequestCanceller::Cancelled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cancelled_;
}

// A Cancel that came before the request opened closes the new handle at once; closed_ is reset so
// each attached handle closes at most once.
void RequestCanceller::Attach(void* request) {
  std::lock_guard<std::mutex> lock(mutex_);
  request_ = request;
  closed_ = false;
  if (cancelled_) {
    CallInternetCloseHandle(request_);
    closed_ = true;
  }
}

// After this, Cancel closes nothing; the result tells PerformExchange to release its handle rather
// than close it a second time.
bool RequestCanceller::Detach() {
  std::lock_guard<std::mutex> lock(mutex_);
  request_ = nullptr;
  return closed_;
}

void WatchWith(ExchangeRequest& request, RequestObserver& observer) {
  request.context = reinterpret_cast<uintptr_t>(&observer);
  request.statusCallback = OnStatus;
  request.canceller = observer.Canceller();
}

RequestAnswer QueryRequestAnswer(InternetHandle request) {
  RequestAnswer answer;
  InternetDword status = 0;
  InternetDword length = sizeof status;
  // The status is asked as a number into a DWORD; on failure it stays 0, meaning no answer.
  if (CallHttpQueryInfoA(request, kHttpQueryStatusCode | kHttpQueryFlagNumber, &status, &length,
                         nullptr)) {
    answer.status = static_cast<int>(status);
  }
  answer.statusText = QueryHeader(request, kHttpQueryStatusText).value_or("");
  answer.contentType = QueryHeader(request, kHttpQueryContentType).value_or("");
  if (const std::optional<std::string> size = QueryHeader(request, kHttpQueryContentLength)) {
    answer.contentLength = ParseCount(*size);
  }
  answer.contentRange = QueryHeader(request, kHttpQueryCustom, "Content-Range").value_or("");
  answer.retryAfter = QueryHeader(request, kHttpQueryCustom, "Retry-After").value_or("");
  answer.finalAddress =
      QueryText([&](char* buffer, InternetDword* bufferLength) {
        return CallInternetQueryOptionA(request, kInternetOptionUrl, buffer, bufferLength) != 0;
      }).value_or("");
  return answer;
}

void SendObservedRequest(RequestObserver& observer, const Text& verb, const Text& url,
                         Text& extraHeaders, DefaultReferer referer) {
  ExchangeRequest request;
  request.verb = verb;
  // The agent comes from the caller's lines before they are completed, so the default lines added
  // below cannot change it.
  request.agent = RequestAgent(extraHeaders);
  request.host = UrlHost(url);
  request.port = static_cast<uint16_t>(UrlPort(url));
  request.path = UrlPath(url);
  // No cookies are supplied and redirects are followed; the empty cookie text below adds no Cookie
  // line.
  request.flags = RequestFlags(url, false, false);
  WatchWith(request, observer);
  CompleteRequestHeaders(extraHeaders, url, Text(), referer == DefaultReferer::kAdded);
  SendSteps steps(observer, extraHeaders);
  PerformExchange(request, steps);
}

std::string SentAgent(std::string_view extraHeaders) {
  return std::string(RequestAgent(Text::FromBytes(extraHeaders)).View());
}

std::optional<std::string> CombineAddress(std::string_view base, std::string_view reference) {
  const Text baseText = Text::FromBytes(base);
  const Text referenceText = Text::FromBytes(reference);
  return QueryText([&](char* buffer, InternetDword* length) {
    return CallInternetCombineUrlA(baseText.CString(), referenceText.CString(), buffer, length,
                                   kIcuNoEncode) != 0;
  });
}

}  // namespace lumaclip
