// Each tool is told the same things in its own words: where to save, the agent, the other header
// lines, and the address last. curl needs to be asked to follow redirects and to fail on an error
// status; wget and aria2c do both by themselves.
#include "cli/download_command.h"

#include "cli/page_address.h"
#include "text/ascii.h"

namespace lumaclip::cli {
namespace {

// The characters a POSIX shell word may hold without quoting. Any other character, such as a
// space, '?', '&' or a quote, makes ShellQuoted wrap the whole word.
bool IsSafe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("_-+=.,/:@%").find(c) != std::string_view::npos;
}

struct ToolWords {
  std::string_view program;
  std::string_view options;  // always given
  std::string_view output;
  std::string_view agent;
  std::string_view header;
};

// Only curl gets extra options. The empty options word of wget and aria2c adds nothing, so "wget
// --output-document NAME ..." keeps a single space between words.
ToolWords WordsOf(DownloadTool tool) {
  switch (tool) {
    case DownloadTool::kCurl:
      return {"curl", "--fail --location", "--output", "--user-agent", "--header"};
    case DownloadTool::kWget:
      return {"wget", "", "--output-document", "--user-agent", "--header"};
    case DownloadTool::kAria2c:
      return {"aria2c", "", "--out", "--user-agent", "--header"};
  }
  return {};
}

}  // namespace

std::optional<DownloadTool> ParseDownloadTool(std::string_view name) {
  if (name == "curl") return DownloadTool::kCurl;
  if (name == "wget") return DownloadTool::kWget;
  if (name == "aria2c") return DownloadTool::kAria2c;
  return std::nullopt;
}

// An empty word fails the safety test and comes back as '', so it still counts as one shell word.
// For example, it's becomes 'it'\''s': close the quote, add an escaped quote, then reopen.
std::string ShellQuoted(std::string_view word) {
  bool safe = !word.empty();
  for (char c : word) safe = safe && IsSafe(c);
  if (safe) return std::string(word);
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string DownloadFileName(std::string_view address) {
  std::string_view path = WithoutFragment(address);
  path = path.substr(0, path.find('?'));
  const std::size_t scheme = path.find("://");
  if (scheme != std::string_view::npos) {
    const std::size_t slash = path.find('/', scheme + 3);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
  }
  const std::string_view name = path.substr(path.rfind('/') + 1);
  if (name.empty() || name.front() == '.' || name.front() == '-') return "video.mp4";
  return std::string(name);
}

std::string DownloadCommand(DownloadTool tool, std::string_view address,
                            const std::vector<std::string>& headers) {
  const ToolWords words = WordsOf(tool);
  std::string command(words.program);
  if (!words.options.empty()) command += " " + std::string(words.options);
  command += " " + std::string(words.output) + " " + ShellQuoted(DownloadFileName(address));
  for (const std::string& line : headers) {
    const std::size_t colon = line.find(':');
    // The name is compared up to the first colon, ignoring case. Only spaces after the colon are
    // dropped; a tab stays in the value.
    if (colon != std::string::npos &&
        ascii::EqualIgnoringCase(std::string_view(line).substr(0, colon), "User-Agent")) {
      std::string_view agent = std::string_view(line).substr(colon + 1);
      while (!agent.empty() && agent.front() == ' ') agent.remove_prefix(1);
      command += " " + std::string(words.agent) + " " + ShellQuoted(agent);
    } else {
      command += " " + std::string(words.header) + " " + ShellQuoted(line);
    }
  }
  return command + " " + ShellQuoted(address);
}

}  // namespace lumaclip::cli
