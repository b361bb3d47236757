// The address a share page gives, read the way a browser reads a src attribute, and the few
// questions the command asks of an address before it goes to the request library.
#pragma once

#include <string>
#include <string_view>

namespace lumaclip::cli {

// True when `address` begins with "http://" or "https://" (any letter case).
bool IsWebAddress(std::string_view address);

// `reference` as a browser takes it from an attribute: spaces and control bytes at either end
// dropped, tabs and line ends inside removed.
std::string AsBrowserReadsIt(std::string_view reference);

// `address` without its "#fragment", which is never sent in a request.
std::string_view WithoutFragment(std::string_view address);

}  // namespace lumaclip::cli
