// The operations over the handle table: opening the three kinds of handle, sending, reading,
// querying and closing, and the three a front end uses to watch a request.
#include "platform/linux/curl_wininet/internet_objects.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/curl_wininet/internet_handles.h"
#include "platform/linux/curl_wininet/redirect_walk.h"
#include "platform/linux/curl_wininet/response_queries.h"
#include "platform/linux/curl_wininet/url_reference.h"

namespace lumaclip::curl_wininet {
namespace {

// These bits are tested against the flags passed to CombineAddresses.
constexpr InternetDword kIcuNoMeta = 0x08000000;
constexpr InternetDword kIcuEncodeSpacesOnly = 0x04000000;

std::string OptionalText(const char* text) {
  return text == nullptr ? std::string() : text;
}

// The text must be non-empty printable ASCII with no separators. "GET" and "M-SEARCH" pass; "GE T"
// and "" fail.
bool IsToken(std::string_view text) {
  static constexpr std::string_view kSeparators = "()<>@,;:\\\"/[]?={} \t";
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7F && kSeparators.find(c) == std::string_view::npos;
  });
}

// A body is read in thousands of reads of the same handle: each thread remembers the request it
// read last, without keeping it alive, so that the next read skips the table and its lock.
std::shared_ptr<Request> RequestToRead(InternetHandle requestHandle) {
  struct LastRead {
    InternetHandle handle = nullptr;
    std::weak_ptr<Request> request;
  };
  // The cache is thread_local, so it needs no lock.
  thread_local LastRead last;
  std::shared_ptr<Request> request;
  if (last.handle == requestHandle) request = last.request.lock();
  // The closed flag sends a handle closed since the last read back to the table, which refuses it.
  // Its acquire pairs with the release in CloseInternetHandle.
  if (!request || request->closed.load(std::memory_order_acquire)) {
    request = Handles().Find<Request>(requestHandle, Kind::kRequest);
    // A failed lookup is cached too. Its weak pointer is empty, so the next call looks the handle
    // up again.
    last = LastRead{requestHandle, request};
  }
  return request;
}

std::string PercentEncoded(std::string_view text, bool spacesOnly) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Full mode encodes space, control bytes, DEL and bytes 0x80 and above: "a b" becomes "a%20b"
    // and byte 0xE9 becomes "%E9". In spaces-only mode only spaces are encoded. '%' itself is
    // never encoded.
    const bool unsafe = spacesOnly ? byte == ' ' : (byte <= 0x20 || byte >= 0x7F);
    if (!unsafe) {
      encoded += c;
      continue;
    }
    encoded += '%';
    encoded += kHex[byte >> 4];
    encoded += kHex[byte & 0x0F];
  }
  return encoded;
}

}  // namespace

InternetHandle OpenSession(const char* agent, InternetDword accessType, const char* proxy,
                           const char* proxyBypass, InternetDword flags) {
  auto session = std::make_shared<Session>();
  // hasAgent tells a null agent apart from an empty string.
  session->hasAgent = agent != nullptr;
  session->agent = OptionalText(agent);
  // Preconfigured access would read the system's settings; on this system there are none, and the
  // environment's proxy variables are not WinINet's.
  if (accessType == kInternetOpenTypeProxy) {
    // Proxy text is read only for the proxy access type. Other types keep the session's default
    // rules.
    session->proxy = ParseProxyRules(OptionalText(proxy), OptionalText(proxyBypass));
  }
  return Handles().Add(std::move(session));
}

InternetHandle OpenConnection(InternetHandle sessionHandle, const char* serverName,
                              uint16_t serverPort, InternetDword service, uintptr_t context) {
  auto session = Handles().Find<Session>(sessionHandle, Kind::kSession);
  // Only the HTTP service is accepted, and the server name must be non-empty.
  if (!session || serverName == nullptr || serverName[0] == '\0' ||
      service != kInternetServiceHttp) {
    return nullptr;
  }
  auto connection = std::make_shared<Connection>();
  connection->session = session;
  connection->host = serverName;
  connection->port = serverPort;
  connection->context = context;
  return AddChild(session, std::move(connection));
}

InternetHandle OpenRequest(InternetHandle connectionHandle, const char* verb,
                           const char* objectName, const char* version, const char* referrer,
                           const char** acceptTypes, InternetDword flags, uintptr_t context) {
  auto connection = Handles().Find<Connection>(connectionHandle, Kind::kConnection);
  if (!connection) return nullptr;
  auto request = std::make_shared<Request>();
  request->connection = connection;
  request->context = context;
  // A null or empty verb becomes GET. Because IsToken runs after this, only a verb the caller gave
  // can fail it.
  request->verb = (verb != nullptr && verb[0] != '\0') ? verb : "GET";
  // On failure nothing has entered the table yet, and the request object is freed on return.
  if (!IsToken(request->verb)) return nullptr;
  request->path = RequestPathFromObjectName(OptionalText(objectName));
  request->http10 = version != nullptr && std::strcmp(version, "HTTP/1.0") == 0;
  request->flags = flags;
  // The first target comes from the opened path, before any send.
  request->SetTarget(FirstTarget(*request));
  if (referrer != nullptr && referrer[0] != '\0') {
    ForEachHeaderLine(std::string("Referer: ") + referrer,
                      [&](std::string_view name, std::string_view value) {
                        request->openFields.AddIfNew(name, value);
                      });
  }
  if (acceptTypes != nullptr) {
    std::string accept;
    for (const char** type = acceptTypes; *type != nullptr; ++type) {
      if ((*type)[0] == '\0') continue;
      if (!accept.empty()) accept += ", ";
      accept += *type;
    }
    if (!accept.empty()) {
      ForEachHeaderLine("Accept: " + accept, [&](std::string_view name, std::string_view value) {
        request->openFields.AddIfNew(name, value);
      });
    }
  }
  return AddChild(connection, std::move(request));
}

bool SendRequest(InternetHandle requestHandle, const char* headers, InternetDword headersLength,
                 const void* optional, InternetDword optionalLength) {
  auto request = Handles().Find<Request>(requestHandle, Kind::kRequest);
  if (!request) return false;
  // A null body with a nonzero length is refused before the lock is taken.
  if (optional == nullptr && optionalLength != 0) return false;
  // This allows one operation per request: a read or query on the same handle waits for the whole
  // send, redirects included.
  std::lock_guard<std::mutex> lock(request->mutex);
  std::string_view callerHeaders;
  if (headers != nullptr) {
    // UINT32_MAX means the headers are NUL-terminated. With any other length the text is still cut
    // at its first NUL.
    callerHeaders = headersLength == UINT32_MAX ? std::string_view(headers)
                                                : std::string_view(headers, headersLength);
    callerHeaders = callerHeaders.substr(0, callerHeaders.find('\0'));
  }
  // A null body with length 0 gives an empty body.
  request->body.assign(static_cast<const char*>(optional), optionalLength);
  request->state = ResponseState::kNone;
  const bool sent = SendWithRedirects(*request, callerHeaders);
  // Dropping the transfer on failure makes later reads refuse.
  if (!sent) request->ReplaceTransfer(nullptr);
  request->state = sent ? ResponseState::kReceived : ResponseState::kFailed;
  return sent;
}

bool ReadResponse(InternetHandle requestHandle, void* buffer, InternetDword bytesToRead,
                  InternetDword* bytesRead) {
  // Zeroed before any other check, so every later failure reports 0 bytes.
  if (bytesRead == nullptr) return false;
  *bytesRead = 0;
  const std::shared_ptr<Request> request = RequestToRead(requestHandle);
  if (!request || (buffer == nullptr && bytesToRead != 0)) return false;
  std::lock_guard<std::mutex> lock(request->mutex);
  // Reading is possible only after a successful send has left a transfer.
  if (request->state != ResponseState::kReceived || !request->transfer) return false;
  // Passing the cancelled flag lets Cancel end a blocked read. Cancel takes only transferMutex,
  // not the `mutex` held here.
  const size_t read =
      request->transfer->Read(static_cast<char*>(buffer), bytesToRead, request->cancelled);
  *bytesRead = static_cast<InternetDword>(read);
  // Zero bytes with no failure means the end of the body and returns true. Zero bytes after a
  // failed transfer returns false.
  return read > 0 || !request->transfer->Failed();
}

bool QueryResponse(InternetHandle requestHandle, InternetDword infoLevel, void* buffer,
                   InternetDword* bufferLength, InternetDword* index) {
  auto request = Handles().Find<Request>(requestHandle, Kind::kRequest);
  if (!request || bufferLength == nullptr) return false;
  std::lock_guard<std::mutex> lock(request->mutex);
  return QueryRequest(*request, infoLevel, buffer, bufferLength, index);
}

bool CloseInternetHandle(InternetHandle handle) {
  // Removing first makes new lookups fail at once. A second close of the same handle returns
  // false.
  std::shared_ptr<Object> object = Handles().Remove(handle);
  if (!object) return false;
  object->closed.store(true, std::memory_order_release);
  // For a request, Cancel wakes a waiting transfer; the base Cancel does nothing.
  object->Cancel();
  if (std::shared_ptr<Object> parent = object->parent.lock()) {
    std::lock_guard<std::mutex> lock(parent->childrenMutex);
    std::erase(parent->children, handle);
  }
  std::vector<InternetHandle> children;
  {
    std::lock_guard<std::mutex> lock(object->childrenMutex);
    // The list is swapped out and closed after the lock is released. Each child's close locks this
    // object's childrenMutex to unlink itself, which would deadlock if the lock were still held
    // here.
    children.swap(object->children);
  }
  // The recursion also closes grandchildren. A child that another thread already closed just
  // returns false.
  for (InternetHandle child : children) CloseInternetHandle(child);
  return true;
}

InternetStatusCallback SetStatusCallback(InternetHandle handle, InternetStatusCallback callback) {
  std::shared_ptr<Object> object = Handles().FindAny(handle);
  if (!object) return reinterpret_cast<InternetStatusCallback>(kInternetInvalidStatusCallback);
  // exchange returns the previous callback. Existing children keep theirs; only children opened
  // later copy the new one.
  return object->callback.exchange(callback);
}

bool QueryOption(InternetHandle handle, InternetDword option, void* buffer,
                 InternetDword* bufferLength) {
  // INTERNET_OPTION_URL is the only option answered, and only for request handles.
  if (bufferLength == nullptr || option != kInternetOptionUrl) return false;
  auto request = Handles().Find<Request>(handle, Kind::kRequest);
  // Url() takes targetMutex rather than `mutex`, so this works while a send is running.
  return request && CopyText(request->Url(), buffer, bufferLength);
}

bool CombineAddresses(const char* baseUrl, const char* relativeUrl, char* buffer,
                      InternetDword* bufferLength, InternetDword flags) {
  if (baseUrl == nullptr || relativeUrl == nullptr || bufferLength == nullptr) return false;
  std::optional<std::string> combined =
      CombineUrl(baseUrl, relativeUrl, (flags & kIcuNoMeta) != 0);
  if (!combined) return false;
  if (!(flags & kIcuNoEncode)) {
    // Encoding runs after combining, so it covers the whole result, base included. An existing
    // "%20" stays as it is, since '%' is not encoded.
    combined = PercentEncoded(*combined, (flags & kIcuEncodeSpacesOnly) != 0);
  }
  return CopyText(*combined, buffer, bufferLength);
}

}  // namespace lumaclip::curl_wininet
