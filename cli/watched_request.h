// One request of lumaclip-cli as the request library makes it, watched: the redirects it followed,
// the answer, and the body, kept up to a limit or handed on as it arrives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/values.h"
#include "web/observed_request.h"

namespace lumaclip::cli {

class WatchedRequest : public RequestObserver {
 public:
  // Keeps the body, up to `limit` bytes: a body past it ends the reading and counts as too large.
  explicit WatchedRequest(int64_t limit) : limit_(limit) {}
  // Hands the body on as it arrives; `sink` returning false ends the reading.
  explicit WatchedRequest(std::function<bool(std::string_view)> sink) : sink_(std::move(sink)) {}

  void Redirected(std::string_view address) override { redirects_.emplace_back(address); }
  bool TakeBody(std::string_view piece) override;
  void Answered(const RequestAnswer& answer) override { answer_ = answer; }
  RequestCanceller* Canceller() override { return canceller_; }
  // Lets `canceller` end the request from another thread.
  void CancelledBy(RequestCanceller& canceller) { canceller_ = &canceller; }

  const std::vector<std::string>& Redirects() const { return redirects_; }
  const RequestAnswer& Answer() const { return answer_; }
  const Bytes& Body() const { return body_; }
  int64_t BodySize() const { return bodySize_; }
  bool TooLarge() const { return tooLarge_; }

  // "* VERB address", a line per redirect and the answer's status, for --verbose.
  std::string Notes(std::string_view verb, std::string_view address) const;

 private:
  int64_t limit_ = 0;
  std::function<bool(std::string_view)> sink_;
  std::vector<std::string> redirects_;
  RequestAnswer answer_;
  RequestCanceller* canceller_ = nullptr;
  Bytes body_;
  int64_t bodySize_ = 0;
  bool tooLarge_ = false;
};

}  // namespace lumaclip::cli
