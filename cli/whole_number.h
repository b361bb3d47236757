// Numbers in texts that people and servers write: option values, header values, the fields of a
// date. The whole text must be the number, so "12x", " 12" and "" are not numbers.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace lumaclip::cli {

// The whole of `text` as a decimal number of type `Number` (a leading '-' allowed for signed
// types); nullopt for anything else, an overflow included.
template <typename Number>
std::optional<Number> WholeNumber(std::string_view text) {
  Number value{};
  const char* end = text.data() + text.size();
  const auto [stop, problem] = std::from_chars(text.data(), end, value);
  if (text.empty() || problem != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace lumaclip::cli
