// The request layer in a hostile environment: every variable that libcurl or OpenSSL would read
// (proxy lists and exceptions, trust stores, a TLS configuration, a key log file) is set to
// something that would change the request, before the libraries start. Requests must go exactly
// where the caller's arguments send them. One test, so that the environment is in place before
// the first request of the process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/platform/layer_test_support.h"
#include "tests/server/test_server_process.h"
#include "text/values.h"
#include "web/fetch_web_page.h"

namespace lumaclip {
namespace {

namespace fs = std::filesystem;

using testing::ScopedEnvironment;
using testing::TestServer;
using testing::TestServerOptions;

std::string Fetch(const std::string& url, const std::string* proxy = nullptr) {
  Text proxyText = Text::FromBytes(proxy != nullptr ? *proxy : "");
  const Bytes body = FetchWebPage(Text::FromBytes(url), 0, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, false, nullptr, proxy != nullptr ? &proxyText : nullptr);
  return std::string(body.View());
}

TEST(CurlWinInetEnvironmentTest, OnlyTheCallersArgumentsSteerTheRequest) {
  testing::PrepareRequestLayer();
  TestServer trap(R"({"*": {"body": "from the environment's proxy"}})");
  TestServer proxy(R"({"*": {"body": "through the proxy"}})");
  TestServer origin(R"({"*": {"body": "direct"}})", TestServerOptions{.tls = true});
  ASSERT_TRUE(trap.Started());
  ASSERT_TRUE(proxy.Started());
  ASSERT_TRUE(origin.Started());

  const fs::path folder =
      fs::path(::testing::TempDir()) / ("lumaclip-environment-" + std::to_string(origin.Port()));
  fs::create_directories(folder);
  // A TLS configuration that leaves no cipher the loopback server shares.
  const fs::path tlsConfiguration = folder / "openssl.cnf";
  std::ofstream(tlsConfiguration) << "openssl_conf = hostile\n[hostile]\nssl_conf = ssl\n"
                                     "[ssl]\nsystem_default = defaults\n[defaults]\n"
                                     "Ciphersuites = TLS_AES_128_CCM_8_SHA256\n"
                                     "CipherString = PSK\n";
  const fs::path keyLog = folder / "keys.log";
  const std::string trapUrl = "http://127.0.0.1:" + std::to_string(trap.Port());
  // Were the proxy left out, the name would lead to a closed port rather than to a name server.
  ScopedEnvironment resolve("LUMACLIP_RESOLVE", "proxied.test:80:127.0.0.1");
  ScopedEnvironment hostile[] = {
      {"http_proxy", trapUrl},
      {"HTTP_PROXY", trapUrl},
      {"https_proxy", trapUrl},
      {"HTTPS_PROXY", trapUrl},
      {"all_proxy", trapUrl},
      {"ALL_PROXY", trapUrl},
      {"no_proxy", "*"},
      {"NO_PROXY", "*"},
      {"SSL_CERT_FILE", "/nonexistent/ca.pem"},
      {"SSL_CERT_DIR", "/nonexistent"},
      {"CURL_CA_BUNDLE", "/nonexistent/ca.pem"},
      {"OPENSSL_CONF", tlsConfiguration.string()},
      {"SSLKEYLOGFILE", keyLog.string()},
  };

  const std::string viaProxy = "127.0.0.1:" + std::to_string(proxy.Port());
  EXPECT_EQ(Fetch("http://proxied.test/page/x", &viaProxy), "through the proxy");
  EXPECT_EQ(Fetch(origin.Url("/plain")), "direct");
  EXPECT_EQ(Fetch(origin.SecureUrl("/secure")), "direct");

  ASSERT_EQ(proxy.Requests().size(), 1u);
  EXPECT_EQ(proxy.Requests()[0].bytes.substr(0, 41), "GET http://proxied.test/page/x HTTP/1.1\r\n");
  EXPECT_EQ(origin.Requests().size(), 2u);
  EXPECT_EQ(trap.Requests().size(), 0u);
  // libcurl may open the file at its start, but no key goes into it.
  std::error_code absent;
  EXPECT_EQ(fs::exists(keyLog) ? fs::file_size(keyLog) : 0u, 0u);
  fs::remove_all(folder, absent);
}

}  // namespace
}  // namespace lumaclip
