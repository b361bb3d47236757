// Request targets and redirect resolution (references resolved as RFC 3986 describes, with only
// http and https followed).
#include "platform/linux/curl_wininet/request_target.h"

#include <algorithm>

#include "platform/linux/curl_wininet/url_reference.h"
#include "text/ascii.h"

namespace lumaclip::curl_wininet {
namespace {

bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsHex(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A loose test: a colon plus only hex digits, colons and dots. It decides whether a host needs
// brackets.
bool IsIpv6(std::string_view host) {
  return host.find(':') != std::string_view::npos &&
         std::all_of(host.begin(), host.end(),
                     [](char c) { return IsHex(c) || c == ':' || c == '.'; });
}

// Keeps the bytes of a request target that may stand in a request line.
std::string EncodeUnsafeBytes(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Space, control bytes and DEL become %XX, so a space becomes "%20". Bytes of 0x80 and above,
    // and "%" itself, pass through unchanged.
    if (byte <= 0x20 || byte == 0x7F) {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    } else {
      encoded += c;
    }
  }
  return encoded;
}

// Splits "path?query#fragment" into a normalised path with its query; the fragment is dropped.
std::string NormalisePathAndQuery(std::string_view reference) {
  // The fragment goes first, so a "?" inside it cannot start a query. Dot segments are removed
  // only from the path, and the query is kept as given. For example, "/a/../b?x#f" gives "/b?x".
  reference = reference.substr(0, reference.find('#'));
  const size_t question = reference.find('?');
  std::string path = RemoveDotSegments(reference.substr(0, question));
  if (path.empty()) path = "/";
  if (question != std::string_view::npos) path.append(reference.substr(question));
  return EncodeUnsafeBytes(path);
}

// "[user@]host[:port]" into host and port; false when it does not read as one.
bool ParseAuthority(std::string_view authority, bool secure, std::string& host, uint16_t& port) {
  // The last "@" is used, so everything up to it, even another "@", counts as user information.
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos) authority.remove_prefix(at + 1);
  std::string_view portText;
  // For a bracketed host, anything after "]" must be ":port" or nothing.
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    host = std::string(authority.substr(1, close - 1));
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      portText = after.substr(1);
    }
  } else {
    const size_t colon = authority.rfind(':');
    // With no colon, substr(0, npos) keeps the whole authority as the host.
    host = std::string(authority.substr(0, colon));
    if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
  }
  host = ascii::LowerCopy(host);
  port = DefaultPort(secure);
  // An empty port text ("host:") and a port of 0 both leave the scheme's default. A non-digit or a
  // value above 65535 fails.
  if (!portText.empty()) {
    uint32_t value = 0;
    for (char c : portText) {
      if (!IsDigit(c)) return false;
      value = value * 10 + static_cast<uint32_t>(c - '0');
      if (value > 65535) return false;
    }
    if (value != 0) port = static_cast<uint16_t>(value);
  }
  return IsReachableHostName(host);
}

}  // namespace

uint16_t DefaultPort(bool secure) {
  return secure ? 443 : 80;
}

std::string HostHeaderValue(const RequestTarget& target) {
  // For example, secure "::1" on port 8443 gives "[::1]:8443", while "a" on port 80 over http
  // gives "a".
  std::string value = IsIpv6(target.host) ? "[" + target.host + "]" : target.host;
  if (target.port != DefaultPort(target.secure)) value += ":" + std::to_string(target.port);
  return value;
}

std::string OriginUrl(const RequestTarget& target) {
  const std::string host = IsIpv6(target.host) ? "[" + target.host + "]" : target.host;
  return std::string(target.secure ? "https://" : "http://") + host + ":" +
         std::to_string(target.port);
}

// The IPv6 test comes first, so colons are accepted only in an address made of hex digits, colons
// and dots.
bool IsReachableHostName(std::string_view host) {
  if (host.empty()) return false;
  if (IsIpv6(host)) return true;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  });
}

// For example, "x y" gives "/x%20y" and "/a/../b" gives "/b". A name without a leading "/" loses
// its fragment in NormalisePathAndQuery; one with a leading "/" keeps it, encoded, after the
// normalised part.
std::string RequestPathFromObjectName(std::string_view objectName) {
  if (objectName.empty()) return "/";
  if (objectName.front() != '/') return NormalisePathAndQuery("/" + std::string(objectName));
  // A fragment in an object name is the caller's: it is sent as given.
  const size_t hash = objectName.find('#');
  std::string path = NormalisePathAndQuery(objectName.substr(0, hash));
  if (hash != std::string_view::npos) path += EncodeUnsafeBytes(objectName.substr(hash));
  return path;
}

std::string TargetUrl(const RequestTarget& target) {
  return std::string(target.secure ? "https://" : "http://") + HostHeaderValue(target) +
         target.path;
}

// Resolves the Location against the base hop's URL using CombineUrl. A blank value, a failed
// combination, or a missing or bad authority leaves kind at kInvalid. A scheme other than http or
// https gives kOtherScheme with an empty target.
ResolvedLocation ResolveLocation(const RequestTarget& base, std::string_view location) {
  location = ascii::TrimBlanks(location);
  ResolvedLocation resolved;
  if (location.empty()) return resolved;
  const std::optional<std::string> next = CombineUrl(TargetUrl(base), location);
  if (!next) return resolved;
  const UrlParts parts = SplitUrl(*next);
  const std::string scheme = ascii::LowerCopy(parts.scheme.value_or(""));
  if (scheme != "http" && scheme != "https") {
    resolved.kind = LocationKind::kOtherScheme;
    return resolved;
  }
  RequestTarget target;
  target.secure = scheme == "https";
  if (!parts.authority ||
      !ParseAuthority(*parts.authority, target.secure, target.host, target.port)) {
    return resolved;
  }
  std::string pathAndQuery(parts.path);
  if (parts.query) pathAndQuery.append("?").append(*parts.query);
  target.path = NormalisePathAndQuery(pathAndQuery.starts_with("/") ? pathAndQuery
                                                                    : "/" + pathAndQuery);
  resolved.kind = LocationKind::kFollow;
  resolved.target = std::move(target);
  return resolved;
}

}  // namespace lumaclip::curl_wininet
