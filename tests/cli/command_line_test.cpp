// The command line as other tools read it: option forms, clusters, "--", the fetch subcommand and
// the messages for wrong input.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumaclip::cli {
namespace {

using Words = std::vector<std::string>;

// Joins the words with each one in brackets so that SCOPED_TRACE shows which case failed, with
// empty words and spaces still visible: {"a", "-"} gives "[a][-]", and {} gives an empty string.
std::string Describe(const Words& words) {
  std::string text;
  for (const std::string& word : words) text += "[" + word + "]";
  return text;
}

// Each case lists the argument words and the resolve fields they must give; where no option sets
// them, jobs stays 1 and every flag stays false.
TEST(CommandLine, ReadsResolveOptionsInEveryForm) {
  struct Case {
    Words words;
    Words links;
    int jobs;
    bool json, extractLink, check, absolute, verbose;
  };
  // A lone "-" is a link, not an option. In "-vj2" the v sets verbose and the j takes the rest of
  // the word, "2", as its value. A "--" before "fetch" makes it a link rather than the subcommand,
  // and an empty list still resolves, with no links.
  const Case cases[] = {
      {{"http://a.test/"}, {"http://a.test/"}, 1, false, false, false, false, false},
      {{"a", "-", "b"}, {"a", "-", "b"}, 1, false, false, false, false, false},
      {{"--jobs", "8", "a"}, {"a"}, 8, false, false, false, false, false},
      {{"--jobs=16", "a"}, {"a"}, 16, false, false, false, false, false},
      {{"-j", "3", "a"}, {"a"}, 3, false, false, false, false, false},
      {{"-j4", "a"}, {"a"}, 4, false, false, false, false, false},
      {{"-vj2", "a"}, {"a"}, 2, false, false, false, false, true},
      // Options may follow the links; "--" ends them, so later words are links even with "-".
      {{"a", "--json", "--extract-link"}, {"a"}, 1, true, true, false, false, false},
      {{"--check", "--absolute", "--", "--json", "-v"},
       {"--json", "-v"},
       1,
       false,
       false,
       true,
       true,
       false},
      {{"--", "fetch"}, {"fetch"}, 1, false, false, false, false, false},
      {{}, {}, 1, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.words));
    const CommandLine line = ParseCommandLine(c.words);
    // The ASSERT leaves the whole test at the first case that does not resolve, and the streamed
    // error shows the parser's message for that case.
    ASSERT_EQ(line.action, Action::kResolve) << line.error;
    EXPECT_EQ(line.resolve.links, c.links);
    EXPECT_EQ(line.resolve.jobs, c.jobs);
    EXPECT_EQ(line.resolve.json, c.json);
    EXPECT_EQ(line.resolve.extractLink, c.extractLink);
    EXPECT_EQ(line.resolve.check, c.check);
    EXPECT_EQ(line.resolve.absolute, c.absolute);
    EXPECT_EQ(line.resolve.verbose, c.verbose);
  }
}

// Help and version are chosen even when links or valid options come before or after them; after
// "fetch", --help gives the subcommand's own help. The version text must hold the program name
// followed by a space.
TEST(CommandLine, HelpAndVersionWinOverEverythingElse) {
  EXPECT_EQ(ParseCommandLine({"a", "--help"}).action, Action::kHelp);
  EXPECT_EQ(ParseCommandLine({"-h"}).action, Action::kHelp);
  EXPECT_EQ(ParseCommandLine({"--version", "--jobs", "2"}).action, Action::kVersion);
  EXPECT_EQ(ParseCommandLine({"-V"}).action, Action::kVersion);
  EXPECT_EQ(ParseCommandLine({"fetch", "--help"}).action, Action::kFetchHelp);
  EXPECT_NE(VersionText().find("lumaclip-cli "), std::string::npos);
}

TEST(CommandLine, ReadsThePageOption) {
  const CommandLine line = ParseCommandLine({"--page", "saved.html", "--json"});
  ASSERT_EQ(line.action, Action::kResolve);
  EXPECT_EQ(line.resolve.pageFile, "saved.html");
  // In the attached form "--page=-" the "-" is the option's value, so it is stored as the page
  // file name instead of being read as a link.
  EXPECT_EQ(ParseCommandLine({"--page=-"}).resolve.pageFile, "-");
}

// The messages use getopt's wording. "-vx" reports x even though v before it is valid, jobs must
// lie in 1 to 256, and an empty "--jobs=" is an invalid number rather than a missing argument.
TEST(CommandLine, NamesWhatIsWrong) {
  struct Case {
    Words words;
    std::string error;
  };
  const Case cases[] = {
      {{"--frobnicate"}, "unrecognized option '--frobnicate'"},
      {{"--jobs"}, "option '--jobs' requires an argument"},
      {{"-j"}, "option requires an argument -- 'j'"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-vx"}, "invalid option -- 'x'"},
      {{"--json=yes"}, "option '--json' doesn't allow an argument"},
      {{"--jobs", "0"}, "invalid number of jobs '0' (1 to 256)"},
      {{"--jobs", "257"}, "invalid number of jobs '257' (1 to 256)"},
      {{"-j", "-3"}, "invalid number of jobs '-3' (1 to 256)"},
      {{"--jobs=4x"}, "invalid number of jobs '4x' (1 to 256)"},
      {{"--jobs="}, "invalid number of jobs '' (1 to 256)"},
      {{"--page", "p.html", "http://a.test/"}, "option '--page' takes no LINK operands"},
      // A fetch option is no resolve option, and the other way round.
      {{"--method", "POST", "a"}, "unrecognized option '--method'"},
      {{"fetch", "--json", "u"}, "unrecognized option '--json'"},
      {{"fetch"}, "fetch: missing URL"},
      {{"fetch", "u", "v"}, "fetch: exactly one URL expected"},
      {{"fetch", "--method", "PUT", "u"}, "invalid method 'PUT' (GET, POST or a number)"},
      {{"fetch", "--header"}, "option '--header' requires an argument"},
      {{"--retries", "101"}, "invalid number of retries '101' (0 to 100)"},
      {{"--retries=-1"}, "invalid number of retries '-1' (0 to 100)"},
      {{"--rate", "0"}, "invalid rate '0' (links per second, more than 0, up to 1000)"},
      {{"--rate", "1001"}, "invalid rate '1001' (links per second, more than 0, up to 1000)"},
      {{"--print-command", "httpie"}, "invalid download tool 'httpie' (curl, wget or aria2c)"},
      {{"--failed", "-"}, "option '--failed' needs a file name"},
      {{"--extract-link", "--extract-links"},
       "options '--extract-link' and '--extract-links' exclude each other"},
  };
  // Both checks are EXPECTs, so every case reports its action and its message instead of the loop
  // stopping at the first failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.words));
    const CommandLine line = ParseCommandLine(c.words);
    EXPECT_EQ(line.action, Action::kUsageError);
    EXPECT_EQ(line.error, c.error);
  }
}

TEST(CommandLine, ReadsTheBatchOptions) {
  const CommandLine line = ParseCommandLine({"--extract-links", "--failed=f.txt", "--retries", "3",
                                             "--rate", "2.5", "--print-command", "wget", "-"});
  ASSERT_EQ(line.action, Action::kResolve) << line.error;
  EXPECT_TRUE(line.resolve.extractLinks);
  EXPECT_EQ(line.resolve.failedFile, "f.txt");
  EXPECT_EQ(line.resolve.retries, 3);
  // The rate is stored as a whole count per thousand seconds: 2.5 links per second becomes 2.5 ×
  // 1000 = 2500.
  EXPECT_EQ(line.resolve.ratePerThousandSeconds, 2500);
  EXPECT_EQ(line.resolve.printCommand, DownloadTool::kWget);
  // Without the batch options, retries and the rate are 0 and the command tool and the failed file
  // stay unset optionals.
  const CommandLine plain = ParseCommandLine({"a"});
  EXPECT_EQ(plain.resolve.retries, 0);
  EXPECT_EQ(plain.resolve.ratePerThousandSeconds, 0);
  EXPECT_FALSE(plain.resolve.printCommand);
  EXPECT_FALSE(plain.resolve.failedFile);
}

TEST(CommandLine, ReadsFetchOptions) {
  // "--cookies=" is given with an empty value, which must still count as given. Repeated --header
  // values collect in order, and -v after the options is read as a fetch option.
  const CommandLine line =
      ParseCommandLine({"fetch", "--method=2", "--post-text", "a=1", "--cookies=", "--header",
                        "X-A: 1", "--header", "X-B: 2", "--no-redirect", "--proxy",
                        "127.0.0.1:3128", "-o", "out.bin", "--report", "-v", "http://a.test/"});
  ASSERT_EQ(line.action, Action::kFetch) << line.error;
  const FetchOptions& fetch = line.fetch;
  EXPECT_EQ(fetch.url, "http://a.test/");
  EXPECT_EQ(fetch.method, 2);
  EXPECT_EQ(fetch.postText, "a=1");
  EXPECT_FALSE(fetch.postFile);
  EXPECT_EQ(fetch.cookies, "") << "given empty is still given";
  EXPECT_EQ(fetch.headers, (Words{"X-A: 1", "X-B: 2"}));
  EXPECT_TRUE(fetch.noRedirect);
  EXPECT_EQ(fetch.proxy, "127.0.0.1:3128");
  EXPECT_EQ(fetch.outputFile, "out.bin");
  EXPECT_TRUE(fetch.report);
  EXPECT_TRUE(fetch.verbose);
}

// With no body the method is 0. A body from --post-text or --post-file makes it 1, but an explicit
// "--method get" after --post-file gives 0.
TEST(CommandLine, FetchLeavesOutWhatIsNotGivenAndPostsABody) {
  const CommandLine plain = ParseCommandLine({"fetch", "http://a.test/"});
  ASSERT_EQ(plain.action, Action::kFetch);
  EXPECT_EQ(plain.fetch.method, 0);
  EXPECT_FALSE(plain.fetch.cookies);
  EXPECT_FALSE(plain.fetch.proxy);
  EXPECT_FALSE(plain.fetch.postText);

  EXPECT_EQ(ParseCommandLine({"fetch", "--post-text", "a", "u"}).fetch.method, 1);
  EXPECT_EQ(ParseCommandLine({"fetch", "--post-file", "f", "u"}).fetch.method, 1);
  EXPECT_EQ(ParseCommandLine({"fetch", "--post-file", "f", "--method", "get", "u"}).fetch.method,
            0);
}

// Method names are matched in any case (GET is 0, POST is 1), and decimal numbers, negative ones
// too, are taken as given. An empty text, another name, trailing characters, a leading space or a
// number too large for int32 gives no value.
TEST(CommandLine, ReadsMethods) {
  const struct {
    std::string text;
    std::optional<int32_t> method;
  } cases[] = {{"GET", 0}, {"post", 1}, {"Post", 1}, {"0", 0},   {"2", 2},           {"-1", -1},
               {"", {}},   {"PUT", {}}, {"1x", {}},  {" 1", {}}, {"99999999999", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseMethod(c.text), c.method);
  }
}

}  // namespace
}  // namespace lumaclip::cli
