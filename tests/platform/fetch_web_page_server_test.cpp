// FetchWebPage over the Linux layer against the loopback test server: what the server receives
// for each form of call, byte for byte, and what the routine hands back, failures included.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/layer_test_support.h"
#include "tests/server/test_server_process.h"
#include "text/values.h"
#include "web/fetch_web_page.h"
#include "web/request_headers.h"

namespace lumaclip {
namespace {

using testing::JsonString;
using testing::Loopback;
using testing::RefusedPort;
using testing::ScopedEnvironment;
using testing::TestServer;
using testing::TestServerOptions;
using testing::WithPorts;

// kAgentLine is the User-Agent line the layer adds when the caller's extra headers carry none, and
// kDefaultLines are the three lines it adds after Referer. Every expected request below is Host,
// then Content-Length when there is a body, then User-Agent, Referer and these three lines, then a
// blank line.
const std::string kAgentLine = std::string("User-Agent: ") + kDefaultAgent + "\r\n";
const std::string kDefaultLines =
    "Accept: */*\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded\r\n";

// Shorthands that move bytes between std::string and Text, so expected values can be written as
// plain strings.
Text T(std::string_view text) {
  return Text::FromBytes(text);
}
std::string S(const Text& text) {
  return std::string(text.View());
}

// Every optional argument given, so that all that comes back can be checked.
struct Call {
  std::string url;
  // 0 sends GET; in the cases below, 1 sends POST and 2 sends GET with a body.
  int32_t method = 0;
  std::string postText;
  // nullopt passes a null pointer, which leaves cookies to the run's own store; an empty string
  // still counts as supplied.
  std::optional<std::string> cookies;
  std::string extraHeaders;
  std::string location;
  bool noRedirect = false;
  std::string postBytes;
  // nullopt passes a null pointer; an empty string passes an empty proxy, which AProxyOnLoopback
  // expects to go direct.
  std::optional<std::string> proxy;
};

// What the call hands back and what it writes into each variable passed by pointer, all as bytes.
struct Result {
  std::string body;
  std::string cookies;
  std::string responseCookies;
  std::string extraHeaders;
  std::string location;
  std::string postBytes;
  std::string rawHeaders;
};

// Every argument sits in a local variable so it can be passed by pointer and read back after the
// call. Only cookies and proxy may go as null, which is how a case leaves them out.
Result Fetch(const Call& call) {
  Text postText = T(call.postText);
  Text cookies = T(call.cookies.value_or(""));
  Text responseCookies;
  Text extraHeaders = T(call.extraHeaders);
  Text location = T(call.location);
  Bytes postBytes = Bytes::FromBytes(call.postBytes);
  Text proxy = T(call.proxy.value_or(""));
  Text rawHeaders;
  const Bytes body =
      FetchWebPage(T(call.url), call.method, &postText, call.cookies ? &cookies : nullptr,
                   &responseCookies, &extraHeaders, &location, call.noRedirect, &postBytes,
                   call.proxy ? &proxy : nullptr, &rawHeaders);
  return {
      std::string(body.View()),      S(cookies),   S(responseCookies), S(extraHeaders), S(location),
      std::string(postBytes.View()), S(rawHeaders)};
}

class FetchWebPageServerTest : public ::testing::Test {
 protected:
  // PrepareRequestLayer does its work once per process, so calling it from every test only makes
  // sure the environment and loader are in place before the first request.
  void SetUp() override { testing::PrepareRequestLayer(); }
};

TEST_F(FetchWebPageServerTest, TheDefaultRequestByteForByte) {
  TestServer server(R"({"*": {"body": "<html>page</html>"}})", TestServerOptions{.tls = true});
  ASSERT_TRUE(server.Started());
  // The escaped query byte must reach the server as written, as the first expected request line
  // shows.
  const std::string url = server.Url("/share/v?id=7&x=%E4");
  EXPECT_EQ(std::string(FetchWebPage(T(url)).View()), "<html>page</html>");
  // An "https" address in capitals still sets the secure flag.
  const std::string secureUrl = WithPorts("HTTPS://LOCALHOST:{tls_port}/Page", 0, server.TlsPort());
  EXPECT_EQ(std::string(FetchWebPage(T(secureUrl)).View()), "<html>page</html>");

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // With no extra headers, the Referer is the requested address itself. In the second request the
  // host name arrives in lower case while the path keeps its capitals.
  EXPECT_EQ(requests[0].bytes,
            "GET /share/v?id=7&x=%E4 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port()) +
                "\r\n" + kAgentLine + "Referer: " + url + "\r\n" + kDefaultLines + "\r\n");
  EXPECT_EQ(requests[1].bytes,
            "GET /Page HTTP/1.1\r\nHost: localhost:" + std::to_string(server.TlsPort()) + "\r\n" +
                kAgentLine + "Referer: " + secureUrl + "\r\n" + kDefaultLines + "\r\n");
  // The server's description of a request records whether it came over TLS, which shows the
  // capital scheme was taken as secure.
  EXPECT_NE(requests[1].description.find("\"tls\": true"), std::string::npos);
}

TEST_F(FetchWebPageServerTest, ExtraHeaderLinesAndPostForms) {
  TestServer server(R"({"*": {"body": "ok"}})");
  ASSERT_TRUE(server.Started());
  const std::string url = server.Url("/form");
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
  const std::string referer = "Referer: " + url + "\r\n";
  // Starts with a line break because, in the returned extra headers, these lines follow the last
  // caller or Referer line; it ends without one.
  const std::string sentDefaults =
      "\r\nAccept: */*\r\nAccept-Language: zh-cn\r\nContent-Type: "
      "application/x-www-form-urlencoded";
  struct Case {
    const char* name;
    std::function<void(Call&)> setup;
    std::string request;       // what the server receives
    std::string extraHeaders;  // what the caller's variable holds afterwards
    std::string postBytes;
  };
  // In each case the caller's variable comes back as its own lines plus Referer and the default
  // lines, but without the User-Agent the layer added. Header names match in any case, so a
  // lower-case agent replaces the default one.
  const Case cases[] = {
      {"agent in lower case", [](Call& c) { c.extraHeaders = "user-agent: X"; },
       "GET /form HTTP/1.1\r\n" + host + "user-agent: X\r\n" + referer + kDefaultLines + "\r\n",
       "user-agent: X\r\nReferer: " + url + sentDefaults, ""},
      {"agent and referer given", [](Call& c) { c.extraHeaders = "User-Agent: X\r\nReferer: Y"; },
       "GET /form HTTP/1.1\r\n" + host + "User-Agent: X\r\nReferer: Y\r\n" + kDefaultLines + "\r\n",
       "User-Agent: X\r\nReferer: Y" + sentDefaults, ""},
      {"empty agent", [](Call& c) { c.extraHeaders = "User-Agent:"; },
       "GET /form HTTP/1.1\r\n" + host + "User-Agent:\r\n" + referer + kDefaultLines + "\r\n",
       "User-Agent:\r\nReferer: " + url + sentDefaults, ""},
      // The default Accept line is still added, and the later line of the name wins.
      {"accept in lower case", [](Call& c) { c.extraHeaders = "accept: text/html"; },
       "GET /form HTTP/1.1\r\n" + host + kAgentLine + referer + kDefaultLines + "\r\n",
       "accept: text/html\r\nReferer: " + url + sentDefaults, ""},
      {"POST of a text",
       [](Call& c) {
         // A 12-byte body, so the request carries Content-Length: 12 right after Host.
         c.method = 1;
         c.postText = "a=1&b=%D6%D0";
       },
       "POST /form HTTP/1.1\r\n" + host + "Content-Length: 12\r\n" + kAgentLine + referer +
           kDefaultLines + "\r\na=1&b=%D6%D0",
       "Referer: " + url + sentDefaults, "a=1&b=%D6%D0"},
      {"POST of nothing", [](Call& c) { c.method = 1; },
       "POST /form HTTP/1.1\r\n" + host + "Content-Length: 0\r\n" + kAgentLine + referer +
           kDefaultLines + "\r\n",
       "Referer: " + url + sentDefaults, ""},
      {"GET with a body",
       [](Call& c) {
         // Method 2 keeps the GET verb but still sends the text as a 3-byte body, which also comes
         // back in postBytes.
         c.method = 2;
         c.postText = "q=2";
       },
       "GET /form HTTP/1.1\r\n" + host + "Content-Length: 3\r\n" + kAgentLine + referer +
           kDefaultLines + "\r\nq=2",
       "Referer: " + url + sentDefaults, "q=2"},
      {"POST of bytes",
       [](Call& c) {
         // Given bytes win over the text: only these three bytes, with their zero and 0xFF, are
         // sent and counted, and "unused" never appears.
         c.method = 1;
         c.postText = "unused";
         c.postBytes = std::string("b\0\xff", 3);
       },
       "POST /form HTTP/1.1\r\n" + host + "Content-Length: 3\r\n" + kAgentLine + referer +
           kDefaultLines + "\r\n" + std::string("b\0\xff", 3),
       "Referer: " + url + sentDefaults, std::string("b\0\xff", 3)},
  };
  // One server serves every case, so its request list grows by one per case, and seen indexes the
  // current case's request.
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call;
    call.url = url;
    c.setup(call);
    const Result result = Fetch(call);
    EXPECT_EQ(result.body, "ok");
    EXPECT_EQ(result.extraHeaders, c.extraHeaders);
    EXPECT_EQ(result.postBytes, c.postBytes);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), seen + 1);
    EXPECT_EQ(requests[seen].bytes, c.request);
    ++seen;
  }
}

std::string CookieLineOf(const std::string& requestBytes) {
  const size_t at = requestBytes.find("\r\nCookie: ");
  if (at == std::string::npos) return "<none>";
  const size_t start = at + 10;
  return requestBytes.substr(start, requestBytes.find("\r\n", start) - start);
}

TEST_F(FetchWebPageServerTest, CookiesSuppliedLeftOutAndMerged) {
  TestServer server(R"({"/login": {"headers": [["Set-Cookie", "uid=9; path=/"]], "body": "in"},
                        "/merge": {"headers": [["Set-Cookie", "b=3; path=/"]], "body": "merged"},
                        "*": {"body": "page"}})");
  ASSERT_TRUE(server.Started());
  // Both names resolve to the loopback server's port, so no lookup leaves the machine.
  ScopedEnvironment resolve("LUMACLIP_RESOLVE", Loopback("given.test", server.Port()) + ";" +
                                                    Loopback("kept.test", server.Port()));
  const auto url = [&](const char* host, const char* path) {
    return std::string("http://") + host + ":" + std::to_string(server.Port()) + path;
  };
  struct Case {
    const char* name;
    std::string url;
    std::optional<std::string> cookies;
    std::string cookieLineSent;
    std::string cookiesAfter;
    std::string responseCookies;
  };
  // Traced for "merged": the supplied "a=1; b=2" is sent as it stands, and the answer sets b=3.
  // The variable then comes back as "b=3; a=1", with the answer's cookie first and replacing the
  // one of the same name. responseCookies keeps only the name and value, not the path.
  const Case cases[] = {
      // Supplied, even empty: no Cookie line, the store neither used nor fed, the merge runs.
      {"supplied empty", url("given.test", "/login"), "", "<none>", "uid=9", "uid=9"},
      {"store not fed", url("given.test", "/page"), std::nullopt, "<none>", "", ""},
      // Left out: the store of the run keeps and sends them.
      {"left out", url("kept.test", "/login"), std::nullopt, "<none>", "", "uid=9"},
      {"left out again", url("kept.test", "/page"), std::nullopt, "uid=9", "", ""},
      {"merged", url("given.test", "/merge"), "a=1; b=2", "a=1; b=2", "b=3; a=1", "b=3"},
  };
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call;
    call.url = c.url;
    call.cookies = c.cookies;
    const Result result = Fetch(call);
    EXPECT_FALSE(result.body.empty());
    // Only a supplied variable is passed, so only then is there a value to check.
    if (c.cookies) {
      EXPECT_EQ(result.cookies, c.cookiesAfter);
    }
    EXPECT_EQ(result.responseCookies, c.responseCookies);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), seen + 1);
    EXPECT_EQ(CookieLineOf(requests[seen].bytes), c.cookieLineSent);
    ++seen;
  }
}

TEST_F(FetchWebPageServerTest, RedirectsLocationsAndTheRawHeaders) {
  // /next answers with exact raw bytes, so the followed cases can compare raw headers byte for
  // byte; /huge pads its header block for the too-large case.
  TestServer server(
      R"({"/moved": {"status": 302, "headers": [["Location", "/next"], ["Set-Cookie", "m=1; path=/"]],
                                   "body": "moved"},
                        "/next": {"raw": "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nfinal"},
                        "/described": {"headers": [["Content-Location", "/x"]], "body": "d"},
                        "/huge": {"header_pad": 6000, "headers": [["Location", "/y"], ["Set-Cookie", "h=1"]],
                                  "body": "huge"}})");
  ASSERT_TRUE(server.Started());
  const std::string finalHeaders = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";
  // Both location and the raw headers are expected to hold 5000 spaces when the header block is
  // too large.
  const std::string spaces(5000, ' ');
  struct Case {
    const char* name;
    const char* path;
    bool noRedirect;
    std::string location;  // on entry
    std::string body;
    std::string locationAfter;
    std::string responseCookies;
    std::string rawHeaders;
  };
  // The cases expect an empty location to be filled with the final raw headers when the answer
  // names no place, and a given location to be kept. Content-Location counts as a place, and the
  // cookies of a followed 302 are left out of responseCookies.
  const Case cases[] = {
      {"302 not followed", "/moved", true, "", "moved", "/next", "m=1", "<302>"},
      {"302 followed", "/moved", false, "", "final", finalHeaders, "", finalHeaders},
      {"caller's location kept", "/next", false, "mine", "final", "mine", "", finalHeaders},
      {"Content-Location", "/described", false, "", "d", "/x", "", "<200>"},
      {"header block too large", "/huge", false, "", "huge", spaces, "", spaces},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call;
    call.url = server.Url(c.path);
    call.noRedirect = c.noRedirect;
    call.location = c.location;
    const Result result = Fetch(call);
    EXPECT_EQ(result.body, c.body);
    EXPECT_EQ(result.location, c.locationAfter);
    EXPECT_EQ(result.responseCookies, c.responseCookies);
    // "<302>" and "<200>" mean only the status line and the closing blank line are checked;
    // substr(1, 3) takes "302" out of "<302>" to compare with the first 12 bytes, "HTTP/1.1 302".
    if (c.rawHeaders == "<302>" || c.rawHeaders == "<200>") {
      EXPECT_EQ(result.rawHeaders.substr(0, 12), "HTTP/1.1 " + c.rawHeaders.substr(1, 3));
      EXPECT_TRUE(result.rawHeaders.ends_with("\r\n\r\n"));
    } else {
      EXPECT_EQ(result.rawHeaders, c.rawHeaders);
    }
  }
}

TEST_F(FetchWebPageServerTest, AProxyOnLoopback) {
  TestServer proxy(R"({"*": {"body": "through the proxy"}})");
  TestServer origin(R"({"*": {"body": "direct"}})");
  ASSERT_TRUE(proxy.Started());
  ASSERT_TRUE(origin.Started());
  Call viaProxy;
  // proxied.test has no entry in LUMACLIP_RESOLVE, so this request can only succeed through the
  // proxy.
  viaProxy.url = "http://proxied.test/page";
  viaProxy.proxy = "127.0.0.1:" + std::to_string(proxy.Port());
  EXPECT_EQ(Fetch(viaProxy).body, "through the proxy");
  Call emptyProxy;
  emptyProxy.url = origin.Url("/page");
  emptyProxy.proxy = "";
  EXPECT_EQ(Fetch(emptyProxy).body, "direct");

  const auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Through a proxy, the request line carries the whole address, and Host carries the name without
  // a port.
  EXPECT_EQ(requests[0].bytes, "GET http://proxied.test/page HTTP/1.1\r\nHost: proxied.test\r\n" +
                                   kAgentLine + "Referer: http://proxied.test/page\r\n" +
                                   kDefaultLines + "\r\n");
  EXPECT_EQ(origin.Requests().size(), 1u);
}

// A kept connection that speaks while idle, or ends, must not carry the next request: it would
// take the stray bytes (or the end) as its answer, and every later answer would be one behind.
TEST_F(FetchWebPageServerTest, AnIdleConnectionThatSpeaksOrEndsIsNotReused) {
  struct Case {
    const char* name;
    std::string firstReply;
  };
  const Case cases[] = {
      {"bytes after the answer",
       R"({"body": "first", "unasked": )" +
           JsonString("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nstray") + "}"},
      {"closed after the answer", R"({"body": "first", "close": true})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server per case, so each case counts exactly its own three requests.
    TestServer server(R"({"/1": )" + c.firstReply +
                      R"(, "/2": {"body": "second"}, "/3": {"body": "third"}})");
    ASSERT_TRUE(server.Started());
    EXPECT_EQ(std::string(FetchWebPage(T(server.Url("/1"))).View()), "first");
    // Time for the stray bytes or the end to arrive while the connection sits idle.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(std::string(FetchWebPage(T(server.Url("/2"))).View()), "second");
    EXPECT_EQ(std::string(FetchWebPage(T(server.Url("/3"))).View()), "third");
    EXPECT_EQ(server.Requests().size(), 3u);
  }
}

TEST_F(FetchWebPageServerTest, FailuresReturnWhatWasRead) {
  // Set before the request is made; the stall case relies on this limit to end.
  ScopedEnvironment stall("LUMACLIP_STALL_TIMEOUT_MS", "1500");
  TestServer server(
      R"({"/reset": {"headers": [["Set-Cookie", "r=1; path=/"]], "body_size": 50000, "reset_after": 3000},
                        "/stall": {"body_size": 50000, "stall_after": 2000}})",
      TestServerOptions{.tls = true});
  // A server with a different certificate, which the untrusted case expects the layer to refuse.
  TestServer rogue(R"({"*": {"body": "rogue"}})",
                   TestServerOptions{.tls = true, .certificate = "rogue-server"});
  ASSERT_TRUE(server.Started());
  ASSERT_TRUE(rogue.Started());
  const std::string spaces(5000, ' ');
  struct Case {
    const char* name;
    std::string url;
    size_t bodySize;
    bool headersRead;
    std::string responseCookies;
  };
  // bodySize is how many body bytes arrive before the reset or stall, all 'x' as the check below
  // expects. The reset answer's cookie is still reported because its headers were read.
  const Case cases[] = {
      {"refused port", "http://127.0.0.1:" + std::to_string(RefusedPort()) + "/", 0, false, ""},
      {"unresolvable host", "http://nowhere.test/", 0, false, ""},
      {"untrusted certificate", "https://localhost:" + std::to_string(rogue.TlsPort()) + "/", 0,
       false, ""},
      {"reset inside the body", server.Url("/reset"), 3000, true, "r=1"},
      {"stall inside the body", server.Url("/stall"), 2000, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Call call;
    call.url = c.url;
    const Result result = Fetch(call);
    EXPECT_EQ(result.body, std::string(c.bodySize, 'x'));
    EXPECT_EQ(result.responseCookies, c.responseCookies);
    // When headers were read, the empty location comes back filled with the raw headers; when the
    // failure came before them, both hold 5000 spaces.
    if (c.headersRead) {
      EXPECT_EQ(result.rawHeaders.substr(0, 15), "HTTP/1.1 200 OK");
      EXPECT_EQ(result.location, result.rawHeaders);
    } else {
      EXPECT_EQ(result.rawHeaders, spaces);
      EXPECT_EQ(result.location, spaces);
    }
  }
}

}  // namespace
}  // namespace lumaclip
