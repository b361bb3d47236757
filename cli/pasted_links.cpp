// Links are the same when their bytes are: two spellings of one address are two links, as the
// request library would ask for two addresses.
#include "cli/pasted_links.h"

#include "cli/share_text.h"

namespace lumaclip::cli {

std::vector<std::string> PastedLinks::NewLinks(std::string_view line) {
  std::vector<std::string> links;
  for (std::string_view link : ExtractLinks(line)) {
    if (seen_.emplace(link).second) links.emplace_back(link);
  }
  return links;
}

}  // namespace lumaclip::cli
