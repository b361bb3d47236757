// Attribute values in HTML are read with the blanks around them dropped; tabs and line ends inside
// a URL are dropped by the URL parser.
#include "cli/page_address.h"

#include "text/ascii.h"

namespace lumaclip::cli {

bool IsWebAddress(std::string_view address) {
  return ascii::StartsWithIgnoringCase(address, "http://") ||
         ascii::StartsWithIgnoringCase(address, "https://");
}

std::string AsBrowserReadsIt(std::string_view reference) {
  while (!reference.empty() && static_cast<unsigned char>(reference.front()) <= 0x20) {
    reference.remove_prefix(1);
  }
  while (!reference.empty() && static_cast<unsigned char>(reference.back()) <= 0x20) {
    reference.remove_suffix(1);
  }
  std::string cleaned;
  for (char c : reference) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned += c;
  }
  return cleaned;
}

std::string_view WithoutFragment(std::string_view address) {
  return address.substr(0, address.find('#'));
}

}  // namespace lumaclip::cli
