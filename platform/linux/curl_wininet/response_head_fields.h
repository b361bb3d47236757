// Reading the fields of a response head by name, letter case ignored, as WinINet's queries and
// the redirect walk both need.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/linux/curl_wininet/transfer.h"

namespace lumaclip::curl_wininet {

// Calls `field` with the value of each line named `name`, in order, blanks trimmed, until it
// returns false.
void ForEachResponseField(const ResponseHead& head, std::string_view name,
                          const std::function<bool(std::string_view)>& field);

// The value of the first line named `name`; empty when there is none.
std::string ResponseFieldValue(const ResponseHead& head, std::string_view name);

}  // namespace lumaclip::curl_wininet
