// The links of a paste for --extract-links: every http:// or https:// address of every input line,
// in order of appearance, each distinct link once across the whole input, since a paste often
// holds the same share text twice or a link both in a caption and on its own.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace lumaclip::cli {

class PastedLinks {
 public:
  // The links of `line` that no earlier line (nor this one) has given.
  std::vector<std::string> NewLinks(std::string_view line);

 private:
  std::unordered_set<std::string> seen_;
};

}  // namespace lumaclip::cli
