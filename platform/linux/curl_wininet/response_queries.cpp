// The query levels the layer answers: the raw header block (CRLF or zero-separated), version,
// status code and text, the request block sent, and single fields by WinINet's number or by name
// (HTTP_QUERY_CUSTOM), each as text or, with HTTP_QUERY_FLAG_NUMBER, as a 32-bit number.
#include "platform/linux/curl_wininet/response_queries.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/linux/curl_wininet/response_head_fields.h"

namespace lumaclip::curl_wininet {
namespace {

constexpr InternetDword kQueryVersion = 18;
constexpr InternetDword kQueryRawHeaders = 21;
constexpr InternetDword kQueryFlagRequestHeaders = 0x80000000;
constexpr InternetDword kQueryFlagSystemTime = 0x40000000;
// The top four bits of an info level are modifier flags; the level itself is what remains below
// them.
constexpr InternetDword kQueryModifierMask = 0xF0000000;

// WinINet's numbers for the headers it can be asked for by number.
struct NamedQuery {
  InternetDword level;
  const char* name;
};
// Searched from start to end in QueryRequest. A level missing from the table gets no answer.
constexpr NamedQuery kNamedQueries[] = {
    {kHttpQueryContentType, "Content-Type"},
    {kHttpQueryContentLength, "Content-Length"},
    {9, "Date"},
    {10, "Expires"},
    {11, "Last-Modified"},
    {23, "Connection"},
    {29, "Content-Encoding"},
    {33, "Location"},
    {35, "Referer"},
    {37, "Server"},
    {39, "User-Agent"},
    {40, "WWW-Authenticate"},
    {42, "Accept-Ranges"},
    {43, "Set-Cookie"},
    {44, "Cookie"},
    {47, "Content-Disposition"},
    {49, "Cache-Control"},
    {51, "Content-Location"},
    {54, "ETag"},
    {55, "Host"},
    {63, "Transfer-Encoding"},
};

// The status line and each header line, each followed by `lineEnd`, then one more `lineEnd` to
// close the block.
std::string RawHeaders(const ResponseHead& head, std::string_view lineEnd) {
  std::string raw = head.statusLine;
  raw.append(lineEnd);
  for (const std::string& line : head.lines) raw.append(line).append(lineEnd);
  raw.append(lineEnd);
  return raw;
}

// With no buffer or one shorter than four bytes, the length is set to the four bytes needed and
// the call fails. On success the length is also four.
bool CopyNumber(InternetDword number, void* buffer, InternetDword* bufferLength) {
  if (buffer == nullptr || *bufferLength < sizeof(InternetDword)) {
    *bufferLength = sizeof(InternetDword);
    return false;
  }
  std::memcpy(buffer, &number, sizeof number);
  *bufferLength = sizeof(InternetDword);
  return true;
}

// The leading digits of `text` as a number, held at the largest a DWORD takes.
InternetDword LeadingNumber(std::string_view text) {
  // For example, "123abc" gives 123, "abc" gives 0, and "99999999999" stops at 4294967295.
  uint64_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    number = std::min<uint64_t>(number * 10 + static_cast<uint64_t>(c - '0'), UINT32_MAX);
  }
  return static_cast<InternetDword>(number);
}

bool CopyValue(std::string_view value, InternetDword infoLevel, void* buffer,
               InternetDword* bufferLength) {
  // With HTTP_QUERY_FLAG_NUMBER, the value's leading digits are returned as a DWORD instead of its
  // text.
  if (infoLevel & kHttpQueryFlagNumber) return CopyNumber(LeadingNumber(value), buffer, bufferLength);
  return CopyText(value, buffer, bufferLength);
}

}  // namespace

// On failure, the length becomes the size needed, including the terminating zero. On success, it
// becomes the text's size without that zero. For example, "abc" with a length of 3 fails and sets
// 4; with 4 it succeeds and sets 3.
bool CopyText(std::string_view text, void* buffer, InternetDword* bufferLength) {
  const size_t needed = text.size() + 1;
  if (buffer == nullptr || *bufferLength < needed) {
    *bufferLength = static_cast<InternetDword>(std::min<size_t>(needed, UINT32_MAX));
    return false;
  }
  std::memcpy(buffer, text.data(), text.size());
  static_cast<char*>(buffer)[text.size()] = '\0';
  *bufferLength = static_cast<InternetDword>(text.size());
  return true;
}

// Request-header queries answer only the CRLF raw block, and only once one has been sent. Response
// queries need a received head and a transfer. `index` picks the nth same-named field and is
// advanced after each successful copy, so repeated calls walk through fields such as Set-Cookie.
bool QueryRequest(const Request& request, InternetDword infoLevel, void* buffer,
                  InternetDword* bufferLength, InternetDword* index) {
  const InternetDword level = infoLevel & ~kQueryModifierMask;
  // A query with the SYSTEMTIME flag always fails.
  if (infoLevel & kQueryFlagSystemTime) return false;

  if (infoLevel & kQueryFlagRequestHeaders) {
    if (request.sentHeaders.empty()) return false;
    if (level == kHttpQueryRawHeadersCrlf)
      return CopyText(request.sentHeaders, buffer, bufferLength);
    return false;
  }
  if (request.state != ResponseState::kReceived || !request.transfer) return false;
  const ResponseHead& head = request.transfer->Head();

  switch (level) {
    case kHttpQueryRawHeadersCrlf:
      return CopyText(RawHeaders(head, "\r\n"), buffer, bufferLength);
    case kQueryRawHeaders: {
      // Lines ended by zero bytes, the block by a second one.
      std::string raw = RawHeaders(head, std::string_view("\0", 1));
      // Drops the last of the two closing zeros. CopyText writes its own terminator, so the block
      // still ends with two zeros.
      raw.pop_back();
      return CopyText(raw, buffer, bufferLength);
    }
    case kQueryVersion:
      // The version is the status line up to its first space, for example "HTTP/1.1".
      return CopyText(std::string_view(head.statusLine).substr(0, head.statusLine.find(' ')),
                      buffer, bufferLength);
    case kHttpQueryStatusCode:
      // The status goes through text so that the number flag and the plain text form both work.
      return CopyValue(std::to_string(head.status), infoLevel, buffer, bufferLength);
    // Returns the text after the second space: "HTTP/1.1 404 Not Found" gives "Not Found". It is
    // empty when there are fewer than two spaces.
    case kHttpQueryStatusText: {
      const std::string_view line(head.statusLine);
      const size_t space = line.find(' ');
      const size_t second = space == std::string_view::npos ? space : line.find(' ', space + 1);
      return CopyText(
          second == std::string_view::npos ? std::string_view() : line.substr(second + 1), buffer,
          bufferLength);
    }
    default:
      break;
  }

  std::string name;
  if (level == kHttpQueryCustom) {
    if (buffer == nullptr) return false;
    // The buffer holds the wanted field name on input, read up to the first zero or
    // `*bufferLength` bytes. A successful answer overwrites it.
    name.assign(static_cast<const char*>(buffer),
                strnlen(static_cast<const char*>(buffer), *bufferLength));
  } else {
    for (const NamedQuery& query : kNamedQueries) {
      if (query.level == level) name = query.name;
    }
  }
  if (name.empty()) return false;
  InternetDword wanted = index != nullptr ? *index : 0;
  bool found = false;
  bool copied = false;
  ForEachResponseField(head, name, [&](std::string_view value) {
    // `wanted` counts down past the earlier matches until it reaches the requested one.
    if (wanted-- != 0) return true;
    found = true;
    copied = CopyValue(value, infoLevel, buffer, bufferLength);
    return false;
  });
  // `index` moves on only after a value was actually copied, so a retry after a too-small buffer
  // asks for the same field again.
  if (found && copied && index != nullptr) ++*index;
  return found && copied;
}

}  // namespace lumaclip::curl_wininet
