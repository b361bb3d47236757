// What keeps libcurl and OpenSSL from taking settings out of the process's environment. WinINet
// reads none of the variables they know (proxy lists and exceptions, trust stores, a TLS
// configuration file, a file for session keys), so a request behaves the same whatever the
// environment holds; only the layer's own LUMACLIP_* settings change it.
#pragma once

#include <curl/curl.h>

namespace lumaclip::curl_wininet {

// OpenSSL's configuration from the system's own file (never one an environment variable names),
// then libcurl's global start. Once per process; every transfer calls it first.
void InitialiseLibrariesOnce();

// The per-transfer part: no proxy exceptions from the environment, no session keys written to a
// file the environment names.
void KeepFromEnvironment(CURL* easy);

}  // namespace lumaclip::curl_wininet
