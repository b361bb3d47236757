// The libcurl side of a hop: the header list handed over whole (with libcurl's own lines switched
// off), the response head collected from the header callback, and the body kept in a bounded
// buffer that pauses the transfer when the reader falls behind.
#include "platform/linux/curl_wininet/transfer.h"

#include <curl/curl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/linux/curl_wininet/library_environment.h"

namespace lumaclip::curl_wininet {

// Pairs one libcurl multi handle with one easy handle. The easy handle keeps its connections open
// between transfers, so a pooled transport carries them to the next transfer that takes it.
struct Transport {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  // The key that TransportPool::Take matches against, set by Start: the origin alone, or the
  // origin followed by " via host:port" when a proxy is used.
  std::string origin;
  // Every socket libcurl holds open for this transport, kept by the open and close callbacks:
  // the connections its cache may hand to the next transfer.
  std::vector<curl_socket_t> sockets;

  // Either init may give null; Take checks both and hands back null, which Start turns into a
  // failed hop.
  Transport() : multi(curl_multi_init()), easy(curl_easy_init()) {}
  ~Transport() {
    if (easy != nullptr) curl_easy_cleanup(easy);
    if (multi != nullptr) curl_multi_cleanup(multi);
  }

  // An idle connection has nothing to say: bytes waiting on it (a stray answer) or its end would
  // be taken as the next request's answer, so a transport holding such a connection is not reused.
  bool HasRestlessConnection() const {
    std::vector<pollfd> watched;
    // POLLRDHUP reports the peer's half close on Linux. Events start at zero, so only what poll
    // reports counts.
    for (curl_socket_t socket : sockets) watched.push_back({socket, POLLIN | POLLRDHUP, 0});
    // A zero time-out makes poll return at once. Any nonzero result counts as restless, including
    // -1 from a failed poll. A transport with no sockets is never restless.
    return !watched.empty() && poll(watched.data(), watched.size(), 0) != 0;
  }
};

// The header, proxy-header and resolve lists handed to libcurl by pointer; they must live as long
// as the easy handle may use them. curl_slist_free_all accepts null, so an unset list is fine.
struct Transfer::Lists {
  curl_slist* headers = nullptr;
  curl_slist* proxyHeaders = nullptr;
  curl_slist* resolve = nullptr;
  ~Lists() {
    curl_slist_free_all(headers);
    curl_slist_free_all(proxyHeaders);
    curl_slist_free_all(resolve);
  }
};

namespace {

// When this much unread body is buffered, TakeBody pauses the transfer; Pump resumes it once the
// reader has taken some. TakeBody also compacts the buffer once this many bytes at its front have
// been read.
constexpr size_t kPendingLimit = 256 * 1024;
// Counts every header byte of the hop, interim 1xx heads included; crossing it makes OnHeader
// return 0, which fails the transfer.
constexpr size_t kMaxHeaderBytes = 1024 * 1024;
// Drain discards at most this much body. Past it, TakeBody returns 0, so libcurl ends the transfer
// with a write error instead of reading further.
constexpr size_t kDrainLimit = 64 * 1024;
constexpr long kBufferSize = 128 * 1024;
constexpr long kConnectGraceMs = 1000;
// Give keeps at most this many idle transports and drops the oldest to make room.
constexpr size_t kIdleTransports = 8;

// Header names libcurl would add by itself; each one the request does not carry is switched off.
constexpr const char* kLibraryHeaders[] = {"Host",
                                           "Accept",
                                           "Expect",
                                           "Content-Type",
                                           "Content-Length",
                                           "Proxy-Connection",
                                           "Transfer-Encoding",
                                           "Accept-Encoding",
                                           "User-Agent",
                                           "Referer",
                                           "Cookie"};

class TransportPool {
 public:
  // Searches from the back, where Give puts the newest. Example: with idle [A, B, A2] and origin
  // A, A2 is taken. With origin C, A2 is still taken, since any idle transport is preferred over a
  // new one and Start resets the easy handle's options anyway.
  std::unique_ptr<Transport> Take(const std::string& origin) {
    std::unique_ptr<Transport> transport;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto match = std::find_if(idle_.rbegin(), idle_.rend(),
                                [&](const auto& candidate) { return candidate->origin == origin; });
      if (match == idle_.rend() && !idle_.empty()) match = idle_.rbegin();
      if (match != idle_.rend()) {
        transport = std::move(*match);
        // std::next(match).base() is the forward iterator to the same element the reverse iterator
        // points at.
        idle_.erase(std::next(match).base());
      }
    }
    // Checked outside the lock: one poll of the transport's few sockets.
    if (transport && transport->HasRestlessConnection()) transport.reset();
    if (!transport) transport = std::make_unique<Transport>();
    if (transport->multi == nullptr || transport->easy == nullptr) return nullptr;
    return transport;
  }

  // dropped is declared before the lock, so it is destroyed after the lock is released and the
  // libcurl cleanup of an evicted transport runs outside the mutex.
  void Give(std::unique_ptr<Transport> transport) {
    std::unique_ptr<Transport> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    if (idle_.size() >= kIdleTransports) {
      dropped = std::move(idle_.front());
      idle_.erase(idle_.begin());
    }
    idle_.push_back(std::move(transport));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<Transport>> idle_;
};

// The heap object outlives static destruction, so Give and Take stay usable from threads still
// running at exit.
TransportPool& Pool() {
  // Never destroyed: the exit of the process closes what it still holds.
  static TransportPool* pool = new TransportPool;
  return *pool;
}

// Example: {"X-Id", ""} gives "X-Id;", and {"X-Id", "7"} gives "X-Id: 7".
std::string HeaderLine(const HeaderField& field) {
  // libcurl sends a field written "Name;" as "Name:" with nothing after it.
  if (field.value.empty()) return field.name + ";";
  return field.name + ": " + field.value;
}

// Reads the three characters after the first space as the code. "HTTP/1.1 204 No Content" gives
// 204, "HTTP/2 200" gives 200, and "HTTP/1.1 2x" or a line with no space gives 0.
int StatusOf(std::string_view statusLine) {
  const size_t space = statusLine.find(' ');
  if (space == std::string_view::npos || statusLine.size() < space + 4) return 0;
  int status = 0;
  for (size_t i = space + 1; i < space + 4; ++i) {
    if (statusLine[i] < '0' || statusLine[i] > '9') return 0;
    status = status * 10 + (statusLine[i] - '0');
  }
  return status;
}

}  // namespace

// libcurl's callbacks, with libcurl's own argument types.
struct TransferCallbacks {
  // Receives the Transport, not the Transfer, because the socket may outlive this transfer in the
  // connection cache. SOCK_CLOEXEC keeps the socket from leaking into child processes. A failed
  // socket() returns CURL_SOCKET_BAD to libcurl unrecorded.
  static curl_socket_t OnOpenSocket(void* transport, curlsocktype, curl_sockaddr* address) {
    const curl_socket_t opened =
        socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (opened != CURL_SOCKET_BAD) static_cast<Transport*>(transport)->sockets.push_back(opened);
    return opened;
  }
  // The socket leaves the list before it is closed, so HasRestlessConnection never polls a closed
  // descriptor.
  static int OnCloseSocket(void* transport, curl_socket_t socket) {
    std::erase(static_cast<Transport*>(transport)->sockets, socket);
    return close(socket);
  }
  // Any return other than the full byte count makes libcurl abort the transfer; 0 is used once the
  // header limit is crossed.
  static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
    const size_t bytes = size * count;
    return static_cast<Transfer*>(self)->TakeHeaderLine(std::string_view(data, bytes)) ? bytes : 0;
  }
  static size_t OnBody(char* data, size_t size, size_t count, void* self) {
    return static_cast<Transfer*>(self)->TakeBody(data, size * count);
  }
  // libcurl calls this once the connection is up and just before the request goes out. From then
  // on, Pump measures the stall time-out instead of the connect backstop.
  static int OnConnected(void* self, char*, char*, int, int) {
    auto* transfer = static_cast<Transfer*>(self);
    transfer->connected_ = true;
    transfer->lastActivity_ = Transfer::Clock::now();
    return CURL_PREREQFUNC_OK;
  }
  // libcurl calls this often, even when nothing moves, so only a change in the upload count counts
  // as activity. Download activity is stamped in TakeHeaderLine and TakeBody.
  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto* transfer = static_cast<Transfer*>(self);
    if (uploaded != transfer->uploaded_) {
      transfer->uploaded_ = uploaded;
      transfer->lastActivity_ = Transfer::Clock::now();
    }
    return 0;
  }
};

Transfer::Transfer() : lists_(std::make_unique<Lists>()) {}

// Hands the transport back to the pool. An unfinished transfer is marked failed first.
Transfer::~Transfer() {
  Finish();
}

bool Transfer::Start(const Hop& hop, const std::atomic<bool>& cancelled) {
  InitialiseLibrariesOnce();
  // The address checks apply to the host actually dialled: the proxy when there is one, otherwise
  // the target.
  const std::string& connectHost = hop.proxy ? hop.proxy->host : hop.target.host;
  const unsigned connectPort = hop.proxy ? hop.proxy->port : hop.target.port;
  if (!IsReachableHostName(hop.target.host) ||
      !MayResolve(hop.settings, connectHost, connectPort)) {
    failed_ = true;
    return false;
  }

  const std::string origin = OriginUrl(hop.target);
  // The proxy is part of the key, so a connection made through a proxy is never picked up by a
  // direct request, and the reverse holds too.
  const std::string poolKey =
      hop.proxy ? origin + " via " + hop.proxy->host + ":" + std::to_string(hop.proxy->port)
                : origin;
  {
    // Take runs outside wakeMutex_; only the assignment is locked, so a Wake from another thread
    // sees either no transport or the complete one.
    std::unique_ptr<Transport> transport = Pool().Take(poolKey);
    std::lock_guard<std::mutex> lock(wakeMutex_);
    transport_ = std::move(transport);
  }
  if (!transport_) {
    failed_ = true;
    return false;
  }
  CURL* easy = transport_->easy;
  // Reset drops every option left by the previous use. libcurl keeps the live connections, so
  // reuse still happens.
  curl_easy_reset(easy);
  transport_->origin = poolKey;

  for (const HeaderField& field : hop.fields) {
    lists_->headers = curl_slist_append(lists_->headers, HeaderLine(field).c_str());
  }
  // A default header that the request carries, compared with SameHeaderName, is left alone because
  // the field itself replaces it.
  for (const char* name : kLibraryHeaders) {
    const bool carried =
        std::any_of(hop.fields.begin(), hop.fields.end(),
                    [&](const HeaderField& field) { return SameHeaderName(field.name, name); });
    if (!carried)
      lists_->headers = curl_slist_append(lists_->headers, (std::string(name) + ":").c_str());
  }
  // With CURLHEADER_SEPARATE set below, this list goes only to the proxy, and the HTTPHEADER list
  // only to the origin.
  lists_->proxyHeaders = curl_slist_append(lists_->proxyHeaders, "Proxy-Connection:");
  for (const std::string& entry : hop.settings.resolve) {
    lists_->resolve = curl_slist_append(lists_->resolve, entry.c_str());
  }

  // Without a proxy the request target goes out exactly as given; through a proxy libcurl writes
  // the absolute form from the URL.
  url_ = origin + (hop.proxy ? hop.target.path : std::string("/"));
  curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
  if (!hop.proxy) {
    requestTarget_ = hop.target.path;
    curl_easy_setopt(easy, CURLOPT_REQUEST_TARGET, requestTarget_.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                   hop.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  proxyUrl_ =
      hop.proxy ? "http://" +
                      (hop.proxy->host.find(':') != std::string::npos ? "[" + hop.proxy->host + "]"
                                                                      : hop.proxy->host) +
                      ":" + std::to_string(hop.proxy->port)
                : std::string();
  // An empty proxy keeps libcurl from reading the environment's proxy variables.
  curl_easy_setopt(easy, CURLOPT_PROXY, proxyUrl_.c_str());
  KeepFromEnvironment(easy);
  // The proxy's answer to CONNECT is not passed to OnHeader, so head_ only ever holds the origin's
  // responses.
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(easy, CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, lists_->headers);
  curl_easy_setopt(easy, CURLOPT_PROXYHEADER, lists_->proxyHeaders);
  if (lists_->resolve != nullptr) curl_easy_setopt(easy, CURLOPT_RESOLVE, lists_->resolve);

  // libcurl sends the body from hop.body's storage without copying it. The explicit size lets the
  // body hold zero bytes. Any other verb, such as "PUT", replaces the method name while keeping
  // the body.
  if (hop.body != nullptr) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, hop.body->data());
    if (hop.verb != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, hop.verb.c_str());
  } else if (hop.verb == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (hop.verb == "POST") {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
  } else {
    // HTTPGET undoes any POST or NOBODY state, and CUSTOMREQUEST then renames the method, for
    // example to "DELETE".
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    if (hop.verb != "GET") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, hop.verb.c_str());
  }

  // Keeps libcurl from using signals, which matters when transfers run on several threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // libcurl enforces only the connect time-out. The stall time-out is enforced by Pump from
  // lastActivity_.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, hop.settings.connectTimeoutMs);
  stallTimeoutMs_ = hop.settings.stallTimeoutMs;
  connectTimeoutMs_ = hop.settings.connectTimeoutMs;
  // The body is handed out exactly as encoded (a compressed body stays compressed), while chunked
  // framing is removed.
  curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(easy, CURLOPT_HTTP_TRANSFER_DECODING, 1L);
  // Stops libcurl from collapsing "." and ".." segments in the URL it is given.
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferSize);
  if (!hop.settings.caFile.empty())
    curl_easy_setopt(easy, CURLOPT_CAINFO, hop.settings.caFile.c_str());
  if (!hop.settings.caDirectory.empty()) {
    curl_easy_setopt(easy, CURLOPT_CAPATH, hop.settings.caDirectory.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &TransferCallbacks::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TransferCallbacks::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &TransferCallbacks::OnConnected);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &TransferCallbacks::OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
  // The transfer-info callback is only called when progress reporting is on.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &TransferCallbacks::OnOpenSocket);
  // The socket callbacks get the Transport because the sockets belong to its connection cache, not
  // to this transfer.
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, transport_.get());
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &TransferCallbacks::OnCloseSocket);
  curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, transport_.get());

  lastActivity_ = Clock::now();
  if (curl_multi_add_handle(transport_->multi, easy) != CURLM_OK) {
    failed_ = true;
    done_ = true;
    return false;
  }
  // A transfer can end, or be aborted or cancelled, before the final head completes. In that case
  // Start returns false.
  Pump([this] { return headState_ == HeadState::kComplete; }, cancelled);
  return headState_ == HeadState::kComplete;
}

// Returns fewer than `size` bytes only once done_ is set; 0 then means the body is over or the
// transfer failed. Each wait asks Pump only for some bytes, not for the whole request.
size_t Transfer::Read(char* out, size_t size, const std::atomic<bool>& cancelled) {
  size_t copied = 0;
  while (copied < size) {
    if (Buffered() > 0) {
      const size_t count = std::min(size - copied, Buffered());
      std::memcpy(out + copied, pending_.data() + pendingBegin_, count);
      pendingBegin_ += count;
      copied += count;
      continue;
    }
    if (done_) break;
    Pump([this] { return Buffered() > 0; }, cancelled);
  }
  return copied;
}

// Switches TakeBody to discarding and drops what is still buffered. Four rounds of perform plus a
// 5 ms poll bound the wait to roughly 20 ms.
void Transfer::Drain() {
  if (!transport_) return;
  discarding_ = true;
  pending_.clear();
  pendingBegin_ = 0;
  // Only what is already on its way: a body that takes longer is not waited for.
  for (int round = 0; round < 4 && !done_; ++round) {
    // A paused transfer must resume, or libcurl never delivers the rest to the discarding
    // callback.
    if (paused_) Resume();
    int running = 0;
    if (curl_multi_perform(transport_->multi, &running) != CURLM_OK) break;
    CollectDone();
    if (!done_) curl_multi_poll(transport_->multi, nullptr, 0, 5, nullptr);
  }
  Finish();
}

// The easy handle leaves the multi first, so libcurl has kept or closed the connection before the
// transport is pooled. The move runs under wakeMutex_ so Wake cannot touch a transport being given
// away. A second call returns at the null check.
void Transfer::Finish() {
  if (!transport_) return;
  curl_multi_remove_handle(transport_->multi, transport_->easy);
  std::unique_ptr<Transport> transport;
  {
    std::lock_guard<std::mutex> lock(wakeMutex_);
    transport = std::move(transport_);
  }
  if (!done_) failed_ = true;
  done_ = true;
  Pool().Give(std::move(transport));
}

// curl_multi_wakeup makes a curl_multi_poll blocked in another thread return early. Pump then sees
// `cancelled` at the top of its loop.
void Transfer::Wake() {
  std::lock_guard<std::mutex> lock(wakeMutex_);
  if (transport_) curl_multi_wakeup(transport_->multi);
}

// Runs libcurl until the condition holds, the transfer ends, `cancelled` is set, the multi fails
// or the time limit passes. Time-outs and cancellation only set the flags; Finish removes the
// handle.
template <typename Satisfied>
void Transfer::Pump(const Satisfied& satisfied, const std::atomic<bool>& cancelled) {
  while (!done_ && !satisfied()) {
    if (cancelled) {
      Abort();
      return;
    }
    // Resumes once the reader has brought the buffer below the limit; Resume also restamps the
    // activity clock.
    if (paused_ && Buffered() < kPendingLimit) Resume();
    int running = 0;
    if (curl_multi_perform(transport_->multi, &running) != CURLM_OK) {
      Abort();
      return;
    }
    CollectDone();
    if (done_ || satisfied()) return;
    long waitMs = 1000;
    // Connected: the stall time-out. Not yet connected: libcurl bounds that phase itself, and this
    // backstop (its time-out and a grace second) keeps a request from waiting for ever should a
    // connection never reach the point where the request goes out.
    const long limitMs = connected_ ? stallTimeoutMs_ : connectTimeoutMs_ + kConnectGraceMs;
    // While connected and paused, the reader is the one behind, so no time-out is measured and the
    // poll simply waits up to a second.
    if (!connected_ || !paused_) {
      const long idleMs = static_cast<long>(
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastActivity_)
              .count());
      if (idleMs >= limitMs) {
        Abort();
        return;
      }
      // Example: with a 30000 ms stall limit and 29500 ms idle, the poll waits 500 ms, so the
      // deadline is checked again the moment it falls due.
      waitMs = std::min(waitMs, limitMs - idleMs);
    }
    curl_multi_poll(transport_->multi, nullptr, 0, static_cast<int>(std::max(waitMs, 1L)), nullptr);
  }
}

// Only one easy handle is on this multi, so a DONE message always belongs to this transfer. A
// write error caused by a callback returning 0 shows up here as a failed result.
void Transfer::CollectDone() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(transport_->multi, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    done_ = true;
    if (message->data.result != CURLE_OK) failed_ = true;
  }
}

// Restamping the clock keeps the time spent paused from counting as a stall.
void Transfer::Resume() {
  paused_ = false;
  lastActivity_ = Clock::now();
  curl_easy_pause(transport_->easy, CURLPAUSE_CONT);
}

void Transfer::Abort() {
  done_ = true;
  failed_ = true;
}

// Example sequence: "HTTP/1.1 100 Continue", "", "HTTP/1.1 200 OK", "A: b", "". The 100 line
// starts reading; its blank line returns to awaiting; the 200 line resets head_; its blank line
// completes. A 101 response counts as final. Lines that arrive while awaiting are ignored.
bool Transfer::TakeHeaderLine(std::string_view line) {
  lastActivity_ = Clock::now();
  if (headState_ == HeadState::kComplete) return true;  // trailers of a chunked body
  headerBytes_ += line.size();
  if (headerBytes_ > kMaxHeaderBytes) return false;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    head_ = ResponseHead{};
    head_.statusLine = std::string(line);
    head_.status = StatusOf(line);
    headState_ = HeadState::kReading;
  } else if (line.empty()) {
    // An interim 1xx response is followed by the real one.
    const bool interim = head_.status >= 100 && head_.status < 200 && head_.status != 101;
    if (headState_ == HeadState::kReading) {
      headState_ = interim ? HeadState::kAwaiting : HeadState::kComplete;
    }
  } else if (headState_ == HeadState::kReading) {
    head_.lines.emplace_back(line);
  }
  return true;
}

// After CURL_WRITEFUNC_PAUSE, libcurl delivers the same data again once resumed, so nothing is
// lost. Example: with pendingBegin_ at 300000 and 400000 bytes held, 100000 are unread, so the
// read 300000 are erased before appending.
size_t Transfer::TakeBody(const char* data, size_t size) {
  lastActivity_ = Clock::now();
  if (discarding_) {
    discarded_ += size;
    return discarded_ > kDrainLimit ? 0 : size;
  }
  if (Buffered() >= kPendingLimit) {
    paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  if (pendingBegin_ == pending_.size()) {
    pending_.clear();
    pendingBegin_ = 0;
  } else if (pendingBegin_ >= kPendingLimit) {
    pending_.erase(0, pendingBegin_);
    pendingBegin_ = 0;
  }
  pending_.append(data, size);
  return size;
}

}  // namespace lumaclip::curl_wininet
