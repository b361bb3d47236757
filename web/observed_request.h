// Requests that a front end watches as they are made: it hears of every redirect followed, takes
// the body as it arrives, and learns the answer's status, type, length and final address. The
// requests themselves are made exactly as the request routine makes them.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "text/values.h"

namespace lumaclip {

struct RequestAnswer {
  int status = 0;  // 0: no answer came back
  std::string statusText;
  std::string contentType;  // empty when the answer names none
  std::optional<int64_t> contentLength;
  std::string contentRange;  // empty when the answer has none
  std::string retryAfter;    // the Retry-After value as sent (seconds or a date); empty when none
  std::string finalAddress;  // the address of the last hop; empty when the layer tells none
};

// Lets another thread end the requests it is given to: the open request's handle is closed, which
// makes a call waiting in the request library return, and a request started afterwards is closed
// as soon as it opens. Safe to call from any thread, any number of times.
class RequestCanceller {
 public:
  void Cancel();
  bool Cancelled() const;

  // For the exchange: the request handle it waits in, while it waits in it. Attach() closes a
  // handle of a cancelled request at once; Detach() says whether the handle was closed here.
  void Attach(void* request);
  bool Detach();

 private:
  mutable std::mutex mutex_;
  bool cancelled_ = false;
  void* request_ = nullptr;
  bool closed_ = false;
};

class RequestObserver {
 public:
  virtual ~RequestObserver() = default;
  // The address a redirect leads to, each time one is followed.
  virtual void Redirected(std::string_view address) { (void)address; }
  // Each piece of the body in order; false ends the reading there.
  virtual bool TakeBody(std::string_view piece) = 0;
  // Once the body is read, before the request is closed.
  virtual void Answered(const RequestAnswer& answer) { (void)answer; }
  // The canceller of the requests this observer watches, if any.
  virtual RequestCanceller* Canceller() { return nullptr; }
};

// FetchWebPage with the same arguments, but the body goes to `observer` as it arrives instead of
// being kept. The other results are written back exactly as FetchWebPage writes them.
void FetchWebPageObserved(RequestObserver& observer, const Text& url, int32_t method = 0,
                          const Text* postText = nullptr, Text* cookies = nullptr,
                          Text* responseCookies = nullptr, Text* extraHeaders = nullptr,
                          Text* location = nullptr, bool noRedirect = false,
                          Bytes* postBytes = nullptr, const Text* proxy = nullptr,
                          Text* rawHeaders = nullptr);

// Whether a request whose header lines name no Referer is given the default one (the address
// itself), as FetchWebPage does, or goes without, as a downloader's request does.
enum class DefaultReferer { kAdded, kLeftOut };

// A request with another verb ("HEAD", say) and no body: agent, default header lines and flags as
// FetchWebPage makes them for `url` with these header lines. `extraHeaders` receives the header
// text sent.
void SendObservedRequest(RequestObserver& observer, const Text& verb, const Text& url,
                         Text& extraHeaders, DefaultReferer referer = DefaultReferer::kAdded);

// The agent that a request with these header lines sends: the one a "User-Agent:" line names,
// else the default agent. Lets a front end repeat a request elsewhere with the same agent.
std::string SentAgent(std::string_view extraHeaders);

// `reference` made absolute against `base` by the request library (kept as it is, not
// percent-encoded); nullopt when the library cannot combine them.
std::optional<std::string> CombineAddress(std::string_view base, std::string_view reference);

// Binds the request library now, as the first request would (a missing library or function is
// reported the same way). Loading a library maps and protects many pages, which costs far more
// once the process has a second thread: a front end that starts threads calls this first.
// (Defined with the binding itself, in wininet_binding.cpp.)
void BindRequestLibrary();

}  // namespace lumaclip
