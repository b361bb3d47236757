// The address a page gives, as a browser reads it from the attribute, and the questions asked of
// it before it goes to the request library.
#include "cli/page_address.h"

#include <gtest/gtest.h>

namespace lumaclip::cli {
namespace {

TEST(PageAddress, ReadsTheAttributeAsABrowserDoes) {
  const struct {
    std::string_view written;
    std::string_view read;
  } cases[] = {
      {"/v/clip.mp4", "/v/clip.mp4"},
      {"  /v/\nclip.mp4\t ", "/v/clip.mp4"},
      {"\r\n//cdn.v.test/a\tb.mp4\x01", "//cdn.v.test/ab.mp4"},
      {"/v/a b.mp4", "/v/a b.mp4"},  // a space inside stays; the library decides about it
      {" \t ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(AsBrowserReadsIt(c.written), c.read);
  }
}

TEST(PageAddress, TellsWebAddressesAndDropsFragments) {
  EXPECT_TRUE(IsWebAddress("http://a"));
  EXPECT_TRUE(IsWebAddress("HTTPS://a"));
  EXPECT_FALSE(IsWebAddress("ftp://a"));
  EXPECT_FALSE(IsWebAddress("/v.mp4"));
  EXPECT_FALSE(IsWebAddress("http:/a"));
  EXPECT_EQ(WithoutFragment("http://a/v.mp4#t=3"), "http://a/v.mp4");
  EXPECT_EQ(WithoutFragment("http://a/v.mp4"), "http://a/v.mp4");
}

}  // namespace
}  // namespace lumaclip::cli
