// WinINet's header list operations, one function each.
#include "platform/linux/curl_wininet/request_headers.h"

#include <algorithm>

#include "text/ascii.h"

namespace lumaclip::curl_wininet {
namespace {

// Strips only the space character; tabs stay.
std::string_view StripSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

// Names compare ASCII case-insensitively, as header names do.
bool SameHeaderName(std::string_view a, std::string_view b) {
  return ascii::EqualIgnoringCase(a, b);
}

// The first value wins; a later call with the same name does nothing.
void RequestHeaders::AddIfNew(std::string_view name, std::string_view value) {
  if (Find(name) == nullptr) fields_.push_back({std::string(name), std::string(value)});
}

// Removes the first same-named field and appends the new one at the end. An empty value with an
// existing field is a removal; an empty value with no existing field still adds an empty field.
void RequestHeaders::Replace(std::string_view name, std::string_view value) {
  auto found = std::find_if(fields_.begin(), fields_.end(), [&](const HeaderField& field) {
    return SameHeaderName(field.name, name);
  });
  if (found != fields_.end()) {
    fields_.erase(found);
    if (value.empty()) return;
  }
  fields_.push_back({std::string(name), std::string(value)});
}

// Changes the first same-named field in place, keeping its position; appends only when there is
// none.
void RequestHeaders::Set(std::string_view name, std::string_view value) {
  for (HeaderField& field : fields_) {
    if (SameHeaderName(field.name, name)) {
      field.value = std::string(value);
      return;
    }
  }
  fields_.push_back({std::string(name), std::string(value)});
}

// Removes every field of that name, not just the first.
void RequestHeaders::Remove(std::string_view name) {
  std::erase_if(fields_,
                [&](const HeaderField& field) { return SameHeaderName(field.name, name); });
}

// The pointer refers into fields_, so any later change to the list can invalidate it.
const HeaderField* RequestHeaders::Find(std::string_view name) const {
  for (const HeaderField& field : fields_) {
    if (SameHeaderName(field.name, name)) return &field;
  }
  return nullptr;
}

// Splits at each CR or LF on its own, so "\r\n" leaves an empty line, which is skipped for lacking
// a colon. Lines with an empty name are skipped too. For example, " Accept : text/html " gives
// "Accept" and "text/html".
void ForEachHeaderLine(std::string_view text,
                       const std::function<void(std::string_view, std::string_view)>& field) {
  while (!text.empty()) {
    const size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = StripSpaces(line.substr(0, colon));
    if (name.empty()) continue;
    field(name, StripSpaces(line.substr(colon + 1)));
  }
}

// For example, GET, "/", "HTTP/1.1" and one Host field give "GET / HTTP/1.1\r\nHost: a\r\n\r\n".
// The empty line at the end closes the block.
std::string RequestHeaderBlock(std::string_view verb, std::string_view target,
                               std::string_view version, const std::vector<HeaderField>& fields) {
  std::string block;
  block.append(verb).append(" ").append(target).append(" ").append(version).append("\r\n");
  for (const HeaderField& field : fields) {
    block.append(field.name).append(": ").append(field.value).append("\r\n");
  }
  block.append("\r\n");
  return block;
}

}  // namespace lumaclip::curl_wininet
