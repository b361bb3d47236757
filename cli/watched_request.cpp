// The body is kept in a value of the core, so the derivation reads it where it lies.
#include "cli/watched_request.h"

#include "cli/output_text.h"

namespace lumaclip::cli {

bool WatchedRequest::TakeBody(std::string_view piece) {
  bodySize_ += static_cast<int64_t>(piece.size());
  if (sink_) return sink_(piece);
  if (bodySize_ > limit_) {
    tooLarge_ = true;
    return false;
  }
  body_.Append(piece);
  return true;
}

std::string WatchedRequest::Notes(std::string_view verb, std::string_view address) const {
  std::string notes = "* " + std::string(verb) + " " + Printable(address) + "\n";
  for (const std::string& redirect : redirects_) {
    notes += "*   redirected to " + Printable(redirect) + "\n";
  }
  if (answer_.status == 0) {
    notes += "*   no answer\n";
  } else {
    notes += "*   answer: " + std::to_string(answer_.status);
    if (!answer_.statusText.empty()) notes += " " + Printable(answer_.statusText);
    notes += "\n";
  }
  return notes;
}

}  // namespace lumaclip::cli
