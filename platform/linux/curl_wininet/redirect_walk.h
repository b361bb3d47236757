// Sending a request: the hops of its redirect chain, each one a transfer of its own. The chain is
// walked here rather than in libcurl, whose own following differs from WinINet's: the verb and
// body rules per status, https to http refused, other schemes left alone, cookies taken from
// every hop, and the status callback told of every redirect followed.
#pragma once

#include <string_view>

#include "platform/linux/curl_wininet/internet_handles.h"

namespace lumaclip::curl_wininet {

// Where the first hop of `request` goes.
RequestTarget FirstTarget(const Request& request);

// Sends `request` with the caller's header lines and the body it holds, following redirects
// unless its flags say not to. True when a final answer's head arrived; its transfer is then the
// request's, ready to be read.
bool SendWithRedirects(Request& request, std::string_view callerHeaders);

}  // namespace lumaclip::curl_wininet
