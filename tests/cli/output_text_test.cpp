// The forms of a link's result: one plain line per link whatever the page put in the address, a
// JSON object with the documented members, and a message that names the failure.
#include "cli/output_text.h"

#include <gtest/gtest.h>

#include <string>

namespace lumaclip::cli {
namespace {

// Builds a result whose link equals its input, with a body size of 42 so that the JSON cases show
// the member.
LinkResult Result(LinkStatus status, std::optional<std::string> address) {
  LinkResult result;
  result.input = "http://a.test/s/1";
  result.link = result.input;
  result.status = status;
  result.address = std::move(address);
  result.bodySize = 42;
  return result;
}

TEST(OutputText, WritesOneLinePerLink) {
  // Only kOk prints the address. Every other status, a failed check included, prints an empty
  // line, so output line n still belongs to input link n.
  EXPECT_EQ(PlainLine(Result(LinkStatus::kOk, "/v/a.mp4")), "/v/a.mp4\n");
  EXPECT_EQ(PlainLine(Result(LinkStatus::kNoAddress, std::nullopt)), "\n");
  EXPECT_EQ(PlainLine(Result(LinkStatus::kVideoMissing, "/v/a.mp4")), "\n")
      << "a failed check prints no address";
  // A page that puts line ends or terminal controls into the address cannot break the lines.
  EXPECT_EQ(PlainLine(Result(LinkStatus::kOk, "/v/a\r\n\x1b[2Jb\x7F.mp4")),
            "/v/a%0D%0A%1B[2Jb%7F.mp4\n");
  // Printable leaves bytes at or above 0x80 alone, even when they are not UTF-8.
  EXPECT_EQ(Printable("中文 \xD6\xD0 ok"), "中文 \xD6\xD0 ok");
}

// Members come in a fixed order. The input member appears only when the second argument is true,
// and a missing link or address is written as null.
TEST(OutputText, WritesJsonMembers) {
  EXPECT_EQ(JsonLine(Result(LinkStatus::kOk, "/v/a.mp4"), false),
            R"({"link":"http://a.test/s/1","address":"/v/a.mp4","status":"ok","bodySize":42})"
            "\n");
  LinkResult noLink;
  noLink.input = "没有链接";
  noLink.status = LinkStatus::kNoLink;
  EXPECT_EQ(JsonLine(noLink, true),
            R"({"link":null,"input":"没有链接","address":null,"status":"no-link","bodySize":0})"
            "\n");
  LinkResult checked = Result(LinkStatus::kVideoMissing, "/v/a.mp4");
  checked.check.emplace();
  checked.check->address = "http://a.test/v/a.mp4";
  checked.check->method = "GET";
  checked.check->status = 404;
  checked.check->contentType = "text/html";
  // In the check object contentType comes as given, and an unknown size is written as null.
  EXPECT_EQ(JsonLine(checked, false),
            R"({"link":"http://a.test/s/1","address":"/v/a.mp4","status":"video-missing",)"
            R"("bodySize":42,"check":{"address":"http://a.test/v/a.mp4","method":"GET",)"
            R"("status":404,"contentType":"text/html","size":null}})"
            "\n");
  // For a saved page the link is null, and a page member follows it before the address.
  LinkResult page = Result(LinkStatus::kOk, "/v/a.mp4");
  page.link.reset();
  page.page = "saved.html";
  EXPECT_EQ(JsonLine(page, false),
            R"({"link":null,"page":"saved.html","address":"/v/a.mp4","status":"ok","bodySize":42})"
            "\n");
}

// With --print-command the plain line is the command, and the JSON line carries it with the
// header lines that worked; the tries and the variants of a refused check come along.
TEST(OutputText, CarriesTheCommandTheTriesAndTheVariants) {
  // Tries follows bodySize. When the check object has no content type it writes an empty string
  // and a null size, the variants keep their order, and the accepted variant and header lines come
  // after them.
  LinkResult result = Result(LinkStatus::kOk, "/v/a.mp4");
  result.tries = 2;
  result.check.emplace();
  result.check->address = "http://a.test/v/a.mp4";
  result.check->method = "HEAD";
  result.check->status = 200;
  result.check->variants = {{"no-referer", 403}, {"page-referer", 200}};
  result.check->accepted = "page-referer";
  result.check->headers = {"User-Agent: A", "Referer: http://a.test/p"};
  result.command = "curl --output a.mp4 'http://a.test/v/a.mp4'";
  // When a command is set, the plain line is the command instead of the address.
  EXPECT_EQ(PlainLine(result), *result.command + "\n");
  EXPECT_EQ(JsonLine(result, false),
            R"({"link":"http://a.test/s/1","address":"/v/a.mp4","status":"ok","bodySize":42,)"
            R"("tries":2,"check":{"address":"http://a.test/v/a.mp4","method":"HEAD","status":200,)"
            R"("contentType":"","size":null,"variants":[{"request":"no-referer","status":403},)"
            R"({"request":"page-referer","status":200}],"accepted":"page-referer",)"
            R"("headers":["User-Agent: A","Referer: http://a.test/p"]},)"
            R"("command":"curl --output a.mp4 'http://a.test/v/a.mp4'"})"
            "\n");
}

// kOk gives no message. Every other status gives the program name, the input and a fixed sentence,
// with any detail added in parentheses at the end.
TEST(OutputText, NamesEachFailure) {
  const struct {
    LinkStatus status;
    std::string detail;
    std::string message;
  } cases[] = {
      {LinkStatus::kOk, "", ""},
      {LinkStatus::kEmptyResponse, "",
       "lumaclip-cli: http://a.test/s/1: the page could not be fetched (empty response)\n"},
      {LinkStatus::kEmptyResponse, "HTTP/1.1 404 Not Found",
       "lumaclip-cli: http://a.test/s/1: the page could not be fetched (empty response) "
       "(HTTP/1.1 404 Not Found)\n"},
      {LinkStatus::kNoAddress, "",
       "lumaclip-cli: http://a.test/s/1: the page has no video address\n"},
      {LinkStatus::kVideoMissing, "status 404",
       "lumaclip-cli: http://a.test/s/1: the video address did not answer 2xx (status 404)\n"},
      {LinkStatus::kVideoUnreachable, "",
       "lumaclip-cli: http://a.test/s/1: the video address gave no answer\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(StatusWord(c.status)));
    LinkResult result = Result(c.status, std::nullopt);
    result.detail = c.detail;
    EXPECT_EQ(FailureMessage(result), c.message);
  }
  // A long input is cut to its first 200 characters plus "...", so the newline at position 300
  // never reaches the message.
  LinkResult longText;
  longText.input = std::string(300, 'x') + "\n";
  longText.status = LinkStatus::kNoLink;
  EXPECT_EQ(FailureMessage(longText), "lumaclip-cli: " + std::string(200, 'x') +
                                          "...: no http:// or https:// link in the input\n");
}

}  // namespace
}  // namespace lumaclip::cli
