// Reading the environment's few settings for the layer; a value that does not read as a
// positive number of milliseconds keeps the default.
#include "platform/linux/curl_wininet/layer_settings.h"

#include <algorithm>
#include <cstdlib>

#include "text/ascii.h"

namespace lumaclip::curl_wininet {
namespace {

// Upper bound for either time-out: one hour in milliseconds. Milliseconds clamps to it at each
// digit, so a long run of digits cannot overflow a long.
constexpr long kLongestTimeoutMs = 3600L * 1000;

// Reads `variable` as a plain decimal count of milliseconds. An unset or empty variable returns
// `fallback`, as does any byte other than a digit (sign, space, unit) or a value of zero. For
// example, "250" gives 250, "9999999999" stops at 3600000 because of the clamp, and "0" or "-5"
// gives the fallback.
long Milliseconds(const char* variable, long fallback) {
  const char* text = std::getenv(variable);
  if (text == nullptr || *text == '\0') return fallback;
  long value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return fallback;
    // Before this step the value is at most 3600000, so value * 10 + 9 stays far below the range
    // of a long.
    value = std::min(value * 10 + (*c - '0'), kLongestTimeoutMs);
  }
  return value > 0 ? value : fallback;
}

// An unset variable and an empty one both give an empty string.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

bool IsNumericAddress(std::string_view host) {
  const bool ipv4 = !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.';
  });
  return ipv4 || host.find(':') != std::string_view::npos;
}

}  // namespace

LayerSettings ReadLayerSettings() {
  LayerSettings settings;
  settings.connectTimeoutMs =
      Milliseconds("LUMACLIP_CONNECT_TIMEOUT_MS", settings.connectTimeoutMs);
  settings.stallTimeoutMs = Milliseconds("LUMACLIP_STALL_TIMEOUT_MS", settings.stallTimeoutMs);
  // Being set at all switches on list-only lookup. An empty value therefore leaves the list empty,
  // and only numeric addresses and localhost pass MayResolve.
  if (const char* resolve = std::getenv("LUMACLIP_RESOLVE")) {
    settings.resolveListOnly = true;
    std::string_view list(resolve);
    while (!list.empty()) {
      const size_t end = list.find_first_of("; \t");
      if (end != 0) settings.resolve.emplace_back(list.substr(0, end));
      list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
    }
  }
  settings.caFile = Variable("LUMACLIP_CA_FILE");
  settings.caDirectory = Variable("LUMACLIP_CA_DIRECTORY");
  return settings;
}

bool MayResolve(const LayerSettings& settings, std::string_view host, unsigned port) {
  // Without a list, every host may be looked up. With one, numeric addresses and "localhost" (in
  // any letter case) need no entry.
  if (!settings.resolveListOnly || IsNumericAddress(host) || ascii::EqualIgnoringCase(host, "localhost")) {
    return true;
  }
  // Entries read "host:port:address". An entry must start with "host:port:" in any letter case and
  // be longer than that prefix, so something must follow the second colon.
  const std::string prefix = std::string(host) + ":" + std::to_string(port) + ":";
  return std::any_of(settings.resolve.begin(), settings.resolve.end(),
                     [&](const std::string& entry) {
                       return entry.size() > prefix.size() &&
                              ascii::EqualIgnoringCase(std::string_view(entry).substr(0, prefix.size()), prefix);
                     });
}

}  // namespace lumaclip::curl_wininet
