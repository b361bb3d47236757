// HttpQueryInfoA's levels over a request's answer and the request block it sent, and the copying
// of a text into a caller's buffer the way WinINet does it.
#pragma once

#include <string_view>

#include "platform/linux/curl_wininet/internet_handles.h"

namespace lumaclip::curl_wininet {

// Writes `text` and its zero byte when they fit and sets the length to the text's; otherwise
// writes nothing, sets the length to the size needed (zero byte included) and returns false.
bool CopyText(std::string_view text, void* buffer, InternetDword* bufferLength);

// The answer to one query of `request`, whose operation lock the caller holds.
bool QueryRequest(const Request& request, InternetDword infoLevel, void* buffer,
                  InternetDword* bufferLength, InternetDword* index);

}  // namespace lumaclip::curl_wininet
