// Reference resolution: take each part from the reference or the base, merge the paths and remove
// the "." and ".." segments.
#include "platform/linux/curl_wininet/url_reference.h"

#include <cstddef>

namespace lumaclip::curl_wininet {
namespace {

bool IsAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The characters allowed in a scheme after its first letter.
bool IsSchemeCharacter(char c) {
  return IsAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// RFC 3986 section 5.2.3. Base path "/a/b/c" with "d" gives "/a/b/d". A base with an authority and
// an empty path gives "/d". A base path without a slash, such as "x", gives "d".
std::string Merge(const UrlParts& base, std::string_view referencePath) {
  if (base.authority && base.path.empty()) return "/" + std::string(referencePath);
  const std::size_t slash = base.path.rfind('/');
  if (slash == std::string_view::npos) return std::string(referencePath);
  return std::string(base.path.substr(0, slash + 1)) + std::string(referencePath);
}

}  // namespace

UrlParts SplitUrl(std::string_view text) {
  UrlParts parts;
  const std::size_t colon = text.find(':');
  const std::size_t delimiter = text.find_first_of("/?#");
  // A scheme is taken only when the colon comes before any "/", "?" or "#" and the text starts
  // with a letter. "a/b:c" and "1a:b" therefore stay paths.
  if (colon != std::string_view::npos && colon > 0 && colon < delimiter && IsAlpha(text[0])) {
    bool valid = true;
    for (std::size_t i = 1; i < colon; ++i) valid = valid && IsSchemeCharacter(text[i]);
    if (valid) {
      parts.scheme = text.substr(0, colon);
      text.remove_prefix(colon + 1);
    }
  }
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    const std::size_t end = text.find_first_of("/?#");
    parts.authority = text.substr(0, end);
    // The authority runs to the first "/", "?" or "#", or to the end of the text.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end);
  }
  // The fragment is cut off before the query is sought, so "p#x?y" has path "p" and fragment
  // "x?y".
  const std::size_t hash = text.find('#');
  if (hash != std::string_view::npos) {
    parts.fragment = text.substr(hash + 1);
    text = text.substr(0, hash);
  }
  const std::size_t question = text.find('?');
  if (question != std::string_view::npos) {
    parts.query = text.substr(question + 1);
    text = text.substr(0, question);
  }
  parts.path = text;
  return parts;
}

// Example: "/a/b/../c/./d". "/a" and "/b" are copied, "/../" removes "/b", "/c" is copied, "/./"
// is dropped, and "/d" is copied, giving "/a/c/d".
std::string RemoveDotSegments(std::string_view input) {
  std::string output;
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../") || input == "/..") {
      input = input.size() == 3 ? std::string_view("/") : input.substr(3);
      const std::size_t last = output.rfind('/');
      output.erase(last == std::string::npos ? 0 : last);
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      // The search starts at 1, so a segment's leading slash is copied with it.
      const std::size_t next = input.find('/', 1);
      const std::size_t length = next == std::string_view::npos ? input.size() : next;
      output.append(input.substr(0, length));
      input.remove_prefix(length);
    }
  }
  return output;
}

std::optional<std::string> CombineUrl(std::string_view base, std::string_view reference,
                                      bool keepDotSegments) {
  const auto clean = [keepDotSegments](std::string_view path) {
    return keepDotSegments ? std::string(path) : RemoveDotSegments(path);
  };
  const UrlParts r = SplitUrl(reference);
  const UrlParts b = SplitUrl(base);
  UrlParts t;
  std::string path;
  if (r.scheme) {
    t = r;
    path = clean(r.path);
  } else {
    if (!b.scheme) return std::nullopt;
    t.scheme = b.scheme;
    if (r.authority) {
      t.authority = r.authority;
      path = clean(r.path);
      t.query = r.query;
    } else {
      t.authority = b.authority;
      if (r.path.empty()) {
        // The base's own dot segments go too, as a browser reads every address it is given.
        path = clean(b.path);
        t.query = r.query ? r.query : b.query;
      } else {
        path = clean(r.path.starts_with("/") ? std::string(r.path) : Merge(b, r.path));
        t.query = r.query;
      }
    }
    t.fragment = r.fragment;
  }
  std::string result = std::string(*t.scheme) + ":";
  if (t.authority) result += "//" + std::string(*t.authority);
  result += path;
  if (t.query) result += "?" + std::string(*t.query);
  if (t.fragment) result += "#" + std::string(*t.fragment);
  return result;
}

}  // namespace lumaclip::curl_wininet
