// The download commands of --print-command as a shell reads them: every word quoted so that it
// stays one word, the agent through the tool's own option, the file named after the video.
#include "cli/download_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumaclip::cli {
namespace {

// Words made only of harmless characters stay bare; any other word is wrapped in single quotes. An
// inner quote closes the quoting, adds an escaped quote and reopens it, so "it's" becomes
// 'it'\''s'. The empty word becomes '' so it stays one argument.
TEST(DownloadCommand, QuotesEveryWordForTheShell) {
  const struct {
    std::string word;
    std::string quoted;
  } cases[] = {
      {"http://a.test/v/x.mp4", "http://a.test/v/x.mp4"},
      {"http://a.test/v/x.mp4?t=1,2", "'http://a.test/v/x.mp4?t=1,2'"},  // "?" is a pattern
      {"", "''"},
      {"a b", "'a b'"},
      {"it's", "'it'\\''s'"},
      {"$(rm -rf ~)`x`;&|*", "'$(rm -rf ~)`x`;&|*'"},
      {"http://a.test/?a=1&b=2", "'http://a.test/?a=1&b=2'"},
      {"视频.mp4", "'视频.mp4'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(ShellQuoted(c.word), c.quoted);
  }
}

TEST(DownloadCommand, NamesTheFileAfterTheVideo) {
  const struct {
    std::string address;
    std::string name;
  } cases[] = {
      {"http://a.test/v/clip.mp4?sig=x#t=3", "clip.mp4"},
      {"https://a.test/clip.mp4", "clip.mp4"},
      {"http://a.test/v/", "video.mp4"},
      {"http://a.test", "video.mp4"},
      {"http://a.test/v/..", "video.mp4"},
      {"http://a.test/v/-", "video.mp4"},
      {"http://a.test/v/a%2Fb.mp4", "a%2Fb.mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(DownloadFileName(c.address), c.name);
  }
}

// The User-Agent header goes through --user-agent with only its value. Each other header follows
// as its own quoted --header, and the address comes last.
TEST(DownloadCommand, SpeaksEachToolsOptions) {
  const std::vector<std::string> headers = {"User-Agent: Mozilla/4.0 (x)",
                                            "Referer: http://p.test/s", "Accept: */*"};
  const std::string address = "http://v.test/v/clip.mp4";
  // This is the tail that all three tools share, starting inside the first --header and ending
  // with the address.
  const std::string rest = " 'Referer: http://p.test/s' --header 'Accept: */*' " + address;
  EXPECT_EQ(
      DownloadCommand(DownloadTool::kCurl, address, headers),
      "curl --fail --location --output clip.mp4 --user-agent 'Mozilla/4.0 (x)' --header" + rest);
  EXPECT_EQ(DownloadCommand(DownloadTool::kWget, address, headers),
            "wget --output-document clip.mp4 --user-agent 'Mozilla/4.0 (x)' --header" + rest);
  EXPECT_EQ(DownloadCommand(DownloadTool::kAria2c, address, headers),
            "aria2c --out clip.mp4 --user-agent 'Mozilla/4.0 (x)' --header" + rest);
  EXPECT_EQ(ParseDownloadTool("aria2c"), DownloadTool::kAria2c);
  // Tool names are matched case by case, so "Curl" is refused.
  EXPECT_EQ(ParseDownloadTool("Curl"), std::nullopt);
}

}  // namespace
}  // namespace lumaclip::cli
