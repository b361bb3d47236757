// The results of the send and of the reads are not examined: a read that delivers nothing ends
// the body, whatever the reason.
#include "web/web_exchange.h"

#include <algorithm>
#include <cstring>

#include "web/observed_request.h"
#include "web/scoped_internet_handle.h"

namespace lumaclip {

bool PerformExchange(const ExchangeRequest& request, ExchangeSteps& steps) {
  InternetHandle sessionHandle = nullptr;
  if (request.proxyList != nullptr) {
    sessionHandle = CallInternetOpenA(request.agent.PlatformPointer(), kInternetOpenTypeProxy,
                                      request.proxyList->PlatformPointer(),
                                      Text::Literal("").PlatformPointer(), 0);
  } else {
    sessionHandle = CallInternetOpenA(request.agent.PlatformPointer(), kInternetOpenTypeDirect,
                                      nullptr, nullptr, 0);
  }
  const ScopedInternetHandle session(sessionHandle);
  if (session.get() == nullptr) return false;
  if (request.statusCallback != nullptr && request.context != 0) {
    CallInternetSetStatusCallbackA(session.get(), request.statusCallback);
  }

  const ScopedInternetHandle connection(
      CallInternetConnectA(session.get(), request.host.PlatformPointer(), request.port, nullptr,
                           nullptr, kInternetServiceHttp, 0, request.context));
  if (connection.get() == nullptr) return false;

  ScopedInternetHandle handle(CallHttpOpenRequestA(
      connection.get(), request.verb.PlatformPointer(), request.path.PlatformPointer(), "HTTP/1.1",
      nullptr, nullptr, request.flags, request.context));
  if (handle.get() == nullptr) return false;
  // While it is attached, the request handle may be closed by another thread; then it is not
  // closed again here.
  struct Attachment {
    RequestCanceller* canceller;
    ScopedInternetHandle& handle;
    ~Attachment() {
      if (canceller != nullptr && canceller->Detach()) handle.Release();
    }
  } attachment{request.canceller, handle};
  if (request.canceller != nullptr) request.canceller->Attach(handle.get());

  const ExchangeSteps::Send send = steps.Opened();
  CallHttpSendRequestA(handle.get(), send.headers, send.headersLength, send.optional,
                       send.optionalLength);

  // One buffer for every read, handed to each read as a fresh one: 1024 zero bytes.
  Bytes buffer = Bytes::Zeroed(kReadPieceSize);
  for (;;) {
    std::memset(buffer.MutableData(), 0, static_cast<std::size_t>(buffer.Count()));
    // A layer that fails a read without writing the count must still end the loop.
    InternetDword count = 0;
    CallInternetReadFile(handle.get(), buffer.MutableData(), kReadPieceSize, &count);
    if (count == 0) break;
    if (!steps.TakeBody(std::string_view(buffer.MutableData(), std::min(count, kReadPieceSize)))) {
      break;
    }
  }
  steps.Answered(handle.get());
  return true;
}  // closes the request, then the connection, then the session

}  // namespace lumaclip
