// Host, port and path as the request cuts them out of an address, odd addresses included.
#include "web/url_parts.h"

#include <gtest/gtest.h>

#include <string>

namespace lumaclip {
namespace {

struct UrlCase {
  std::string url;
  std::string host;
  std::string hostWithPort;
  std::string domain;
  int32_t port;
  std::string path;
};

void ExpectParts(const UrlCase& c) {
  SCOPED_TRACE("url: " + c.url);
  const Text url = Text::FromBytes(c.url);
  EXPECT_EQ(UrlHost(url).View(), c.host);
  EXPECT_EQ(UrlHost(url, false, true).View(), c.hostWithPort);
  EXPECT_EQ(UrlHost(url, true, false).View(), c.domain);
  EXPECT_EQ(UrlPort(url), c.port);
  EXPECT_EQ(UrlPath(url).View(), c.path);
  EXPECT_EQ(url.View(), c.url) << "the address is read only";
}

TEST(UrlParts, TakesApartTheUsualForms) {
  const UrlCase cases[] = {
      {"http://a.host.test/a/b?c=1", "a.host.test", "a.host.test", "host.test", 80, "/a/b?c=1"},
      {"HTTPS://A.Host.Test:8443/Index.html", "a.host.test", "a.host.test:8443", "host.test", 8443,
       "/Index.html"},
      {"https://host.test", "host.test", "host.test", "host.test", 443, "/"},
      {"host.test:8080/x", "host.test", "host.test:8080", "host.test", 8080, "/x"},
      {"localhost", "localhost", "localhost", "localhost", 80, "/"},
      {"http://192.168.1.10:81/", "192.168.1.10", "192.168.1.10:81", "1.10", 81, "/"},
      // The host is lower-cased, the path keeps the address's own case.
      {"HTTP://Host.Test/A", "host.test", "host.test", "host.test", 80, "/A"},
      // "https://" opens the address, so a later "http://" is only part of the path.
      {"https://a.test/?u=http://b.test/", "a.test", "a.test", "a.test", 443, "/?u=http://b.test/"},
  };
  for (const UrlCase& c : cases) ExpectParts(c);
}

TEST(UrlParts, KeepsItsResultsForOddAddresses) {
  const UrlCase cases[] = {
      {"", "", "", "", 80, "/"},
      // No "/" after the host: the query stays in the host.
      {"host.test?q=1", "host.test?q=1", "host.test?q=1", "host.test?q=1", 80, "/"},
      // "http://" is looked for anywhere, so an address without a scheme yields the inner host.
      {"host.test/go?to=http://other.test/", "other.test", "other.test", "other.test", 80, "/"},
      // Another scheme is taken for a host.
      {"ftp://host.test/x", "ftp", "ftp:", "ftp", 0, "//host.test/x"},
      // A ":" without digits is port 0, even for https.
      {"https://host.test:/", "host.test", "host.test:", "host.test", 0, "/"},
      // User information is not recognised: the user name is the host.
      {"http://user:pass@host.test/x", "user", "user:pass@host.test", "user", 0, "/x"},
      {"http://user:8080@host.test/x", "user", "user:8080@host.test", "user", 8080, "/x"},
      // A port stays attached to the last label when cutting to the domain.
      {"http://a.b.host.test:81/", "a.b.host.test", "a.b.host.test:81", "host.test", 81, "/"},
      // A one-letter host occurs first inside the scheme, and the path search starts there.
      {"http://t/x", "t", "t", "t", 80, "//t/x"},
      // The digits after the last ":" count, whatever follows them.
      {"http://h.test:1:2x/", "h.test", "h.test:1:2x", "h.test", 2, "/"},
      {"https://h.test:99999999999/", "h.test", "h.test:99999999999", "h.test", 1215752191, "/"},
      {"HtTpS://h.test", "h.test", "h.test", "h.test", 443, "/"},
      // A trailing dot adds no empty label.
      {"http://a.b.test./", "a.b.test.", "a.b.test.", "b.test", 80, "/"},
      {"http://./", ".", ".", ".", 80, "/"},
  };
  for (const UrlCase& c : cases) ExpectParts(c);
}

TEST(UrlParts, DomainOnlyWithKeepPortKeepsThePortOnTheLastLabel) {
  const Text url = Text::Literal("http://a.b.host.test:81/");
  EXPECT_EQ(UrlHost(url, true, true).View(), "host.test:81");
}

TEST(UrlParts, TwoByteCharactersAreNotLowerCasedInside) {
  // 0x81 0x4D is one character: its second byte is not folded in the host.
  const Text url = Text::Literal("http://\x81MB.test/P");
  EXPECT_EQ(UrlHost(url).View(), "\x81Mb.test");
  EXPECT_EQ(UrlPath(url).View(), "/P");
}

}  // namespace
}  // namespace lumaclip
