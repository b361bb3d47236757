// A header line is "name: value"; spaces before the colon are not part of the name.
#include "platform/linux/curl_wininet/response_head_fields.h"

#include "platform/linux/curl_wininet/request_headers.h"
#include "text/ascii.h"

namespace lumaclip::curl_wininet {

// Skips lines without a colon. Spaces at the end of the name are trimmed; spaces at its start are
// not.
void ForEachResponseField(const ResponseHead& head, std::string_view name,
                          const std::function<bool(std::string_view)>& field) {
  for (const std::string& line : head.lines) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string_view lineName = std::string_view(line).substr(0, colon);
    while (!lineName.empty() && lineName.back() == ' ') lineName.remove_suffix(1);
    if (!SameHeaderName(lineName, name)) continue;
    if (!field(ascii::TrimBlanks(std::string_view(line).substr(colon + 1)))) return;
  }
}

// The callback stops after the first match. An absent field and a field with an empty value both
// give "".
std::string ResponseFieldValue(const ResponseHead& head, std::string_view name) {
  std::string value;
  ForEachResponseField(head, name, [&](std::string_view found) {
    value = found;
    return false;
  });
  return value;
}

}  // namespace lumaclip::curl_wininet
