// One request through the WinINet operations, from the opening of its three handles to their
// closing: the request routine and every front end that watches a request share it, so that a
// request is made one way only.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/values.h"
#include "web/wininet_operations.h"

namespace lumaclip {

class RequestCanceller;

struct ExchangeRequest {
  Text agent;
  const Text* proxyList = nullptr;  // not null: proxy access through this list, empty bypass list
  Text host;
  uint16_t port = 0;
  Text verb;
  Text path;
  InternetDword flags = 0;
  // Not 0 (with a callback): the request's status callback, registered on the session.
  uintptr_t context = 0;
  InternetStatusCallback statusCallback = nullptr;
  // Not null: another thread may end the request through it.
  RequestCanceller* canceller = nullptr;
};

// What happens between the opening and the closing; each step is called on the requesting thread.
class ExchangeSteps {
 public:
  struct Send {
    const char* headers;
    InternetDword headersLength;
    void* optional;
    InternetDword optionalLength;
  };

  virtual ~ExchangeSteps() = default;
  // The three handles are open: what to send.
  virtual Send Opened() = 0;
  // Each piece of the body, in order; false ends the reading there.
  virtual bool TakeBody(std::string_view piece) = 0;
  // The body is read and the request is still open: the answer can be queried.
  virtual void Answered(InternetHandle request) = 0;
};

// The body is read in pieces of this size, into one buffer.
inline constexpr InternetDword kReadPieceSize = 1024;

// Opens the session, the connection and the request, sends, reads the body, lets `steps` query
// the answer and closes the request, the connection and the session. False when a handle could
// not be opened: what was opened is closed, newest first, and only Opened() was not called.
bool PerformExchange(const ExchangeRequest& request, ExchangeSteps& steps);

}  // namespace lumaclip
