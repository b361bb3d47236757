// The three kinds of handle WinINet hands out (session, connection, request), what each one holds,
// and the table that turns handle numbers into them. Handles are numbers looked up in the table,
// so a handle that was never given out or is already closed is refused instead of followed.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/curl_wininet/proxy_rules.h"
#include "platform/linux/curl_wininet/request_headers.h"
#include "platform/linux/curl_wininet/request_target.h"
#include "platform/linux/curl_wininet/transfer.h"
#include "web/wininet_operations.h"

namespace lumaclip::curl_wininet {

enum class Kind { kSession, kConnection, kRequest };

struct Object {
  explicit Object(Kind kind) : kind(kind) {}
  virtual ~Object() = default;
  virtual void Cancel() {}
  const Kind kind;
  InternetHandle handle = nullptr;
  // Set once the handle has left the table: a reference kept from before is not followed again.
  std::atomic<bool> closed{false};
  // A handle takes its parent's callback when it is opened; it is called only where the context
  // is not 0.
  std::atomic<InternetStatusCallback> callback{nullptr};
  uintptr_t context = 0;
  std::weak_ptr<Object> parent;
  std::mutex childrenMutex;
  std::vector<InternetHandle> children;
};

struct Session : Object {
  Session() : Object(Kind::kSession) {}
  bool hasAgent = false;
  std::string agent;
  ProxyRules proxy;
};

struct Connection : Object {
  Connection() : Object(Kind::kConnection) {}
  std::shared_ptr<Session> session;
  std::string host;
  uint16_t port = 0;
};

enum class ResponseState { kNone, kReceived, kFailed };

struct Request : Object {
  Request() : Object(Kind::kRequest) {}

  void Cancel() override {
    cancelled = true;
    std::lock_guard<std::mutex> lock(transferMutex);
    if (transfer) transfer->Wake();
  }

  // The target is read from status callbacks, which run while a send holds `mutex`.
  void SetTarget(const RequestTarget& next) {
    std::lock_guard<std::mutex> lock(targetMutex);
    target = next;
  }
  std::string Url() const {
    std::lock_guard<std::mutex> lock(targetMutex);
    return TargetUrl(target);
  }

  void ReplaceTransfer(std::unique_ptr<Transfer> next) {
    std::unique_ptr<Transfer> previous;
    std::lock_guard<std::mutex> lock(transferMutex);
    previous = std::move(transfer);
    transfer = std::move(next);
  }

  std::shared_ptr<Connection> connection;
  std::string verb;
  std::string path;  // as opened: the request target of the first hop
  bool http10 = false;
  InternetDword flags = 0;
  RequestHeaders openFields;  // from HttpOpenRequestA: Referer, Accept

  std::mutex mutex;  // one operation at a time
  std::atomic<bool> cancelled{false};
  mutable std::mutex targetMutex;
  RequestTarget target;  // where the request goes; after a send, where its last hop went
  std::string body;
  std::string sentHeaders;  // the last hop's request block
  ResponseState state = ResponseState::kNone;
  std::mutex transferMutex;
  std::unique_ptr<Transfer> transfer;
};

class HandleTable {
 public:
  InternetHandle Add(std::shared_ptr<Object> object);
  // The object of that number and kind, or null.
  template <typename T>
  std::shared_ptr<T> Find(InternetHandle handle, Kind kind) {
    return std::static_pointer_cast<T>(FindObject(handle, kind));
  }
  std::shared_ptr<Object> FindAny(InternetHandle handle);
  std::shared_ptr<Object> Remove(InternetHandle handle);

 private:
  std::shared_ptr<Object> FindObject(InternetHandle handle, Kind kind);
};

// The one table of the process. Numbers are never reused within a run.
HandleTable& Handles();

// Enters `child` in the table under `parent`, whose callback it takes.
InternetHandle AddChild(const std::shared_ptr<Object>& parent, std::shared_ptr<Object> child);

}  // namespace lumaclip::curl_wininet
