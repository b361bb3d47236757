// OpenSSL reads its configuration file from OPENSSL_CONF unless it is handed a file name, and
// libcurl opens SSLKEYLOGFILE at its global start and logs every TLS session's keys through the
// context's key log callback; both are headed off here.
#include "platform/linux/curl_wininet/library_environment.h"

#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <mutex>
#include <string>

namespace lumaclip::curl_wininet {
namespace {

void LoadSystemTlsConfiguration() {
  // The file OpenSSL itself falls back to: openssl.cnf in its own folder.
  const std::string file = std::string(X509_get_default_cert_area()) + "/openssl.cnf";
  OPENSSL_INIT_SETTINGS* settings = OPENSSL_INIT_new();
  if (settings == nullptr) return;
  OPENSSL_INIT_set_config_filename(settings, file.c_str());
  // Without the error texts: the layer reports errors by code, and filling their tables is
  // a good part of OpenSSL's start, paid by every run, even one that makes no TLS request.
  OPENSSL_init_ssl(OPENSSL_INIT_LOAD_CONFIG | OPENSSL_INIT_NO_LOAD_SSL_STRINGS |
                       OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS,
                   settings);
  OPENSSL_INIT_free(settings);
}

CURLcode ForgetKeyLog(CURL*, void* context, void*) {
  SSL_CTX_set_keylog_callback(static_cast<SSL_CTX*>(context), nullptr);
  return CURLE_OK;
}

}  // namespace

void InitialiseLibrariesOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    LoadSystemTlsConfiguration();
    curl_global_init(CURL_GLOBAL_DEFAULT);
  });
}

void KeepFromEnvironment(CURL* easy) {
  // An empty exception list stands in for no_proxy and NO_PROXY.
  curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &ForgetKeyLog);
}

}  // namespace lumaclip::curl_wininet
