// The download command of --print-command: a line a POSIX shell runs as it stands, which fetches
// the video with the named tool and exactly the header lines the server accepted in the check.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaclip::cli {

enum class DownloadTool { kCurl, kWget, kAria2c };

// "curl", "wget" or "aria2c"; nullopt for anything else.
std::optional<DownloadTool> ParseDownloadTool(std::string_view name);

// `word` as one word of a POSIX shell: as it is when it holds only safe characters, else in single
// quotes (a quote inside written as '\'').
std::string ShellQuoted(std::string_view word);

// The file a download is saved as: the last segment of the address's path, or "video.mp4" when
// that is empty or begins with a dot or a dash (a name no tool could take for an option or "-").
std::string DownloadFileName(std::string_view address);

// The command that fetches `address` with `headers` ("Name: value" lines; a User-Agent line goes
// to the tool's agent option so that the tool sends no agent of its own), failing on an error
// status and following redirects.
std::string DownloadCommand(DownloadTool tool, std::string_view address,
                            const std::vector<std::string>& headers);

}  // namespace lumaclip::cli
