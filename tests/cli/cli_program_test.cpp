// lumaclip-cli as a user runs it, against the loopback test server: plain and JSON output, every
// status word and exit status, the order of results under --jobs, standard input, share texts,
// saved pages, the video check, the redirect chain, the fetch subcommand, the progress line and
// the command-line errors.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/cli/program_run.h"
#include "tests/server/test_server_process.h"

namespace lumaclip::testing {
namespace {

namespace fs = std::filesystem;

// The share page: the preview image's address follows the marker; the rest is page furniture.
std::string Page(std::string_view source) {
  // Builds a bare share page whose one preview image has `source` as its src. The tests expect the
  // program to print that address with the image name turned into .mp4 and the query dropped, so
  // "/v/ok.jpg?w=720" comes out as "/v/ok.mp4" and "clip.jpg" as "clip.mp4".
  return "<!DOCTYPE html><html><head><title>\xE5\x88\x86\xE4\xBA\xAB</title></head><body>"
         "<div class=\"player\"><img class=\"video-preview\" src=\"" +
         std::string(source) + "\" alt=\"\"></div></body></html>";
}

// Writes one route's reply as a JSON object for the test server: the status, the body as a JSON
// string, and the headers as a JSON array of name/value pairs. `extra` is pasted in verbatim
// before the closing brace, so it has to begin with a comma, as the delay, stall and
// content_length members passed to it do.
std::string Reply(int status, std::string_view body, std::string_view headers = "[]",
                  std::string_view extra = "") {
  return "{\"status\":" + std::to_string(status) + ",\"body\":" + JsonString(body) +
         ",\"headers\":" + std::string(headers) + std::string(extra) + "}";
}

// Gives the route table of the suite's shared server as one JSON object. A key is a path, or a
// method and a path as in "HEAD /v/ok.mp4". "{port}" stands for the server's own port, as the
// expected output of /s/absolute shows, and "{refused}" is filled in by SetUpTestSuite before the
// server starts.
std::string Routes() {
  std::vector<std::pair<std::string, std::string>> routes = {
      {"/s/ok", Reply(200, Page("/v/ok.jpg?w=720"))},
      {"/s/ok?from=share", Reply(200, Page("/v/ok.jpg?w=720"))},
      {"/s/absolute", Reply(200, Page("http://127.0.0.1:{port}/v/ok.jpg"))},
      {"/s/none", Reply(200, "<html><body>\xE6\xB2\xA1\xE6\x9C\x89</body></html>")},
      {"/s/empty", Reply(200, "")},
      {"/s/gone", Reply(404, "")},
      {"/s/redirect", Reply(302, "moved", R"([["Location", "/s/hop"]])")},
      {"/s/hop", Reply(301, "", R"([["Location", "http://127.0.0.1:{port}/s/ok"]])")},
      {"/s/missing", Reply(200, Page("/v/missing.jpg"))},
      {"/s/no-head", Reply(200, Page("/v/no-head.jpg"))},
      {"/s/relative/index", Reply(200, Page("clip.jpg"))},
      {"/s/dead-video", Reply(200, Page("http://127.0.0.1:{refused}/v.jpg"))},
      {"/s/controls", Reply(200, Page("/v/a\r\n\x1b[2Jb.jpg"))},
      {"/s/c1-controls", Reply(200, Page("/v/a\xC2\x9B" "2Jb\xC2\xA0" "c.jpg"))},
      {"/s/big", Reply(200, Page("/v/big.jpg") + std::string(4096, ' '))},
      {"/s/drip", Reply(200, Page("/v/drip.jpg"), "[]", R"(,"stall_after":10,"stall_seconds":20)")},
      {"/s/ftp-video", Reply(200, Page("ftp://h.test/v.jpg"))},
      {"HEAD /v/ok.mp4",
       Reply(200, "", R"([["Content-Type", "video/mp4"]])", R"(,"content_length":123456)")},
      {"HEAD /s/relative/clip.mp4", Reply(200, "", R"([["Content-Type", "video/mp4"]])")},
      {"HEAD /v/no-head.mp4", Reply(405, "")},
      {"GET /v/no-head.mp4",
       Reply(206, "x", R"([["Content-Type", "video/mp4"], ["Content-Range", "bytes 0-0/5000"]])")},
      {"/f/bytes", "{\"body_hex\":\"00ff0d0a41\"}"},
      {"/f/cookies",
       Reply(200, "set", R"([["Set-Cookie", "a=1; path=/"], ["Set-Cookie", "b=2; HttpOnly"]])")},
      {"/f/moved", Reply(302, "see /next", R"([["Location", "/next"]])")},
      {"/a", Reply(200, "proxied")},
  };
  // With a delay of 0.04 × (9 − i) seconds, /slow/1 answers after 0.32 s and /slow/8 after 0.04 s.
  // Under --jobs the later links are done first, so only the program's own ordering keeps the
  // output in input order.
  for (int i = 1; i <= 8; ++i) {
    // The first links answer last, so that the batch finishes them out of order.
    const std::string delay = ",\"delay\":" + std::to_string(0.04 * (9 - i));
    routes.push_back({"/slow/" + std::to_string(i),
                      Reply(200, Page("/v/" + std::to_string(i) + ".jpg"), "[]", delay)});
  }
  // Joins the routes into one JSON object in table order. A comma goes before every entry once
  // anything follows the opening brace, and each key is escaped with JsonString while each reply
  // is already JSON.
  std::string json = "{";
  for (const auto& [key, reply] : routes) {
    if (json.size() > 1) json += ",";
    json += JsonString(key) + ":" + reply;
  }
  return json + "}";
}

// Finds a loopback port that nothing listens on. Binding with port 0 lets the kernel pick a free
// one, getsockname reads the number back, and closing the socket leaves the port unbound, so
// connections to it are expected to be refused.
int RefusedPort() {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  close(listener);
  return ntohs(address.sin_port);
}

// Replaces every occurrence of `from`, scanning left to right. Moving `at` past the inserted text
// keeps a replacement that itself contains `from` from being replaced again.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// Shares one test server among all tests of the suite. It is started once and its request log
// keeps growing, so tests count requests before and after a run rather than from zero. Tests that
// need replies given in turn to start afresh start their own TestServer.
class CliProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The port is picked first because its number is written into the route text, which the server
    // takes when it is built.
    refusedPort_ = RefusedPort();
    server_ = new TestServer(Replaced(Routes(), "{refused}", std::to_string(refusedPort_)));
  }
  static void TearDownTestSuite() {
    // Deleting and resetting the pointer stops the shared server after the last test of the suite.
    delete server_;
    server_ = nullptr;
  }
  // Each test stops at once if the shared server never started, rather than reporting every link
  // as failed.
  void SetUp() override { ASSERT_TRUE(server_->Started()); }

  static std::string Url(std::string_view path) { return server_->Url(path); }
  // Links to the port from RefusedPort, used wherever a test needs a peer that gives no answer.
  static std::string Refused(std::string_view path) {
    return "http://127.0.0.1:" + std::to_string(refusedPort_) + std::string(path);
  }

  // Runs the built program with `arguments` after its path and returns what it wrote and how it
  // exited. The fixed environment entries are inserted before the caller's own, so a test's
  // entries, such as its own LC_ALL, come after them in the list.
  static ProgramRun Cli(std::vector<std::string> arguments, RunOptions options = {}) {
    arguments.insert(arguments.begin(), LUMACLIP_CLI_PROGRAM);
    // Names stay on this machine; a test never waits long for a dead peer.
    options.environment.insert(options.environment.begin(),
                               {{"LUMACLIP_RESOLVE", ""},
                                {"LUMACLIP_CONNECT_TIMEOUT_MS", "5000"},
                                {"LUMACLIP_STALL_TIMEOUT_MS", "20000"},
                                {"LC_ALL", "C"}});
    ProgramRun run = RunProgram(arguments, options);
    // A run that hit the runner's time limit fails the test here, so a hang is reported even where
    // the caller checks only the output.
    EXPECT_FALSE(run.timedOut);
    return run;
  }

  // The JSON lines checked by a strict reader and printed back canonically (sorted keys).
  static std::vector<std::string> Canonical(const std::string& lines) {
    RunOptions options;
    options.input = lines;
    const ProgramRun run = RunProgram({PythonProgram(), LUMACLIP_JSON_LINES_SCRIPT}, options);
    EXPECT_EQ(run.exitCode, 0) << run.err << "\nin:\n" << lines;
    std::vector<std::string> objects;
    std::size_t start = 0;
    for (std::size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
      objects.push_back(run.out.substr(start, end - start));
    }
    return objects;
  }

  // Prefers /usr/bin/python3 when it is executable and otherwise leaves the lookup of python3 to
  // the search path.
  static std::string PythonProgram() {
    return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  }

  // Counts the requests the shared server has logged so far, from every test of the suite, so only
  // the difference between two readings means anything.
  std::size_t RequestCount() const { return server_->Requests().size(); }

  static TestServer* server_;
  static int refusedPort_;
};

TestServer* CliProgram::server_ = nullptr;
int CliProgram::refusedPort_ = 0;

// Ends each line with a newline, matching the program's one output line per link.
// Lines({"/v/ok.mp4", ""}) is "/v/ok.mp4\n\n", where the second line is a failed link's empty
// line.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) text.append(line).append("\n");
  return text;
}

// Runs each case's links and compares standard output and exit status exactly. Standard error must
// contain each listed message, and must be empty when none is listed. The 404 page and the refused
// port both show as an empty response, and the redirect chain ends in the same address as the page
// it leads to.
TEST_F(CliProgram, PrintsOneLinePerLinkAndTellsFailuresApart) {
  const struct {
    std::vector<std::string> links;
    std::string out;
    int exitCode;
    std::vector<std::string> messages;
  } cases[] = {
      {{Url("/s/ok")}, Lines({"/v/ok.mp4"}), 0, {}},
      {{Url("/s/absolute")}, Lines({Url("/v/ok.mp4")}), 0, {}},
      {{Url("/s/none")},
       "\n",
       1,
       {"lumaclip-cli: " + Url("/s/none") + ": the page has no video address\n"}},
      {{Url("/s/empty")},
       "\n",
       1,
       {"lumaclip-cli: " + Url("/s/empty") +
        ": the page could not be fetched (empty response) (status 200 OK)\n"}},
      {{Url("/s/gone")}, "\n", 1, {"the page could not be fetched (empty response)"}},
      {{Refused("/s/ok")}, "\n", 1, {"the page could not be fetched (empty response)"}},
      // Redirects are followed, as the window does.
      {{Url("/s/redirect")}, Lines({"/v/ok.mp4"}), 0, {}},
      // The link exactly as given: spaces make another address, and an empty link fails.
      {{""}, "\n", 1, {"the page could not be fetched"}},
      // A failure keeps its line, so that line N belongs to link N.
      {{Url("/s/ok"), Url("/s/none"), Url("/s/empty"), Url("/s/ok")},
       Lines({"/v/ok.mp4", "", "", "/v/ok.mp4"}),
       1,
       {"no video address", "empty response"}},
      // Control bytes in the address cannot break the line or reach the terminal, nor can C1
      // controls (U+009B starts a terminal sequence); other characters stay.
      {{Url("/s/controls")}, Lines({"/v/a%0D%0A%1B[2Jb.mp4"}), 0, {}},
      {{Url("/s/c1-controls")}, Lines({"/v/a%C2%9B2Jb\xC2\xA0" "c.mp4"}), 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.links.front());
    const ProgramRun run = Cli(c.links);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.exitCode, c.exitCode);
    for (const std::string& message : c.messages)
      EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    if (c.messages.empty()) {
      EXPECT_EQ(run.err, "");
    }
  }
}

// One run with no option makes exactly one request, the page GET, and its request line keeps the
// link's query. Each expected header is searched with a CRLF on both sides, so it must match a
// whole header line, including the link itself as Referer.
TEST_F(CliProgram, MakesTheWindowsRequestForEachLink) {
  const std::size_t before = RequestCount();
  const std::string link = Url("/s/ok?from=share");
  ASSERT_EQ(Cli({link}).exitCode, 0);
  const std::vector<RecordedRequest> requests = server_->Requests();
  ASSERT_EQ(requests.size(), before + 1);
  const std::string& request = requests.back().bytes;
  EXPECT_TRUE(request.starts_with("GET /s/ok?from=share HTTP/1.1\r\n")) << request;
  for (const std::string& line :
       {std::string(
            "\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; 846QZ; .NET CLR "
            "2.0.50727; .NET CLR 3.0.04506.648; .NET CLR 3.5.21022)\r\n"),
        "\r\nReferer: " + link + "\r\n", std::string("\r\nAccept: */*\r\n"),
        std::string("\r\nAccept-Language: zh-cn\r\n"),
        std::string("\r\nContent-Type: application/x-www-form-urlencoded\r\n")}) {
    EXPECT_NE(request.find(line), std::string::npos) << line;
  }
}

// Five links give five objects in input order, and the exit status is 1 because three of them
// fail. bodySize is the length of the page received: Page("/v/ok.jpg?w=720").size() for /s/ok, and
// the same for /s/redirect, whose chain ends at /s/ok. A link with no answer has bodySize 0 and a
// null address.
TEST_F(CliProgram, WritesWellFormedJson) {
  const std::string gbkLink = Refused("/\xD6\xD0\xCE\xC4");
  const ProgramRun run =
      Cli({"--json", Url("/s/ok"), Url("/s/none"), Url("/s/empty"), gbkLink, Url("/s/redirect")});
  EXPECT_EQ(run.exitCode, 1);
  const std::string pageSize = std::to_string(Page("/v/ok.jpg?w=720").size());
  const std::string noneSize =
      std::to_string(std::string("<html><body>\xE6\xB2\xA1\xE6\x9C\x89</body></html>").size());
  EXPECT_EQ(Canonical(run.out),
            (std::vector<std::string>{
                R"({"address":"/v/ok.mp4","bodySize":)" + pageSize + R"(,"link":")" + Url("/s/ok") +
                    R"(","status":"ok","tries":1})",
                R"({"address":null,"bodySize":)" + noneSize + R"(,"link":")" + Url("/s/none") +
                    R"(","status":"no-address","tries":1})",
                R"({"address":null,"bodySize":0,"link":")" + Url("/s/empty") +
                    R"(","status":"empty-response","tries":1})",
                R"({"address":null,"bodySize":0,"link":")" + Refused("/") +
                    R"(\udcd6\udcd0\udcce\udcc4","status":"empty-response","tries":1})",
                R"({"address":"/v/ok.mp4","bodySize":)" + pageSize + R"(,"link":")" +
                    Url("/s/redirect") + R"(","status":"ok","tries":1})",
            }));
}

// Builds ten links: /slow/1 to /slow/8, with /s/none?3 and /s/none?6 after the third and sixth,
// each none link adding an empty expected line. The query makes those two links distinct, so their
// messages can be found and ordered on standard error.
TEST_F(CliProgram, KeepsInputOrderUnderJobs) {
  std::vector<std::string> links;
  std::string expected;
  for (int i = 1; i <= 8; ++i) {
    links.push_back(Url("/slow/" + std::to_string(i)));
    expected += "/v/" + std::to_string(i) + ".mp4\n";
    if (i % 3 == 0) {
      links.push_back(Url("/s/none?" + std::to_string(i)));
      expected += "\n";
    }
  }
  // Every job count from 1 up to 16, more than the ten links, must give the same output and exit
  // status 1.
  for (const char* jobs : {"1", "4", "8", "16"}) {
    SCOPED_TRACE(std::string("jobs ") + jobs);
    std::vector<std::string> arguments = {"--jobs", jobs};
    arguments.insert(arguments.end(), links.begin(), links.end());
    const ProgramRun run = Cli(arguments);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.exitCode, 1);
    // The messages come in input order too.
    EXPECT_LT(run.err.find("/s/none?3: the page has no video address"),
              run.err.find("/s/none?6: the page has no video address"))
        << run.err;
  }
  // -j8 is the short form with its value glued on. Each JSON object must name the link at the same
  // index.
  std::vector<std::string> json = {"-j8", "--json"};
  json.insert(json.end(), links.begin(), links.end());
  const std::vector<std::string> objects = Canonical(Cli(json).out);
  ASSERT_EQ(objects.size(), links.size());
  for (std::size_t i = 0; i < links.size(); ++i) {
    EXPECT_NE(objects[i].find("\"link\":\"" + links[i] + "\""), std::string::npos) << objects[i];
  }
}

TEST_F(CliProgram, ReadsLinksFromStandardInput) {
  RunOptions options;
  // The input mixes a CRLF line end, an empty line, lines of spaces or a tab, and a last line
  // without a newline. The three expected output lines show that blank lines are skipped, the
  // carriage return is not part of the link, and the unterminated last line is still read.
  options.input = Url("/s/ok") + "\r\n\n   \n" + Url("/s/none") + "\n\t\n" + Url("/s/ok");
  const std::string expected = Lines({"/v/ok.mp4", "", "/v/ok.mp4"});
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"-"},
        std::vector<std::string>{"--jobs", "3", "-"}}) {
    SCOPED_TRACE(arguments.empty() ? "no argument" : arguments.back());
    const ProgramRun run = Cli(arguments, options);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.exitCode, 1);
  }
  // "-" stands where standard input's links go among the others.
  const ProgramRun mixed = Cli({Url("/s/none"), "-", Url("/s/absolute")}, options);
  EXPECT_EQ(mixed.out, Lines({"", "/v/ok.mp4", "", "/v/ok.mp4", Url("/v/ok.mp4")}));
  // A line without end cannot take memory without bound: it fails as no link, in its place.
  RunOptions huge;
  // The middle line is 1 MiB plus one byte of x with no link in it. It takes its own empty output
  // line between the two successes and makes the exit status 1.
  huge.input = Url("/s/ok") + "\n" + std::string(1024 * 1024 + 1, 'x') + "\n" + Url("/s/ok") + "\n";
  const ProgramRun bounded = Cli({"-"}, huge);
  EXPECT_EQ(bounded.out, Lines({"/v/ok.mp4", "", "/v/ok.mp4"}));
  EXPECT_EQ(bounded.exitCode, 1);
  EXPECT_NE(bounded.err.find("(the input line is longer than 1 MiB)"), std::string::npos)
      << bounded.err.substr(0, 300);
  // Nothing at all on standard input is no link and no failure.
  RunOptions empty;
  const ProgramRun none = Cli({"-"}, empty);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.exitCode, 0);
}

// With --extract-link each input line gives one link, the first http or https link in it, found
// even when glued to text or surrounded by bytes that are not UTF-8. A line without a link still
// takes an output line, empty, and its message quotes the line.
TEST_F(CliProgram, TakesTheLinkOutOfShareTexts) {
  RunOptions options;
  options.input = "3.84 复制打开抖音，看看【小林的作品】今天的晚霞太美了 # 日落 " + Url("/s/ok") +
                  " aBc:/ 06/25 Xyz:8am\n"
                  "看看这个视频" +
                  Url("/s/absolute") +
                  "复制此链接，打开快手\n"
                  "第一个 " +
                  Url("/s/ok") + " 第二个 " + Url("/s/none") +
                  "\n"
                  "复制打开抖音，没有链接\n"
                  // The same caption in code page 936.
                  "\xBF\xB4\xBF\xB4\xD5\xE2\xB8\xF6\xCA\xD3\xC6\xB5" +
                  Url("/s/ok") + "\xB8\xB4\xD6\xC6\xB4\xCB\xC1\xB4\xBD\xD3\n";
  const ProgramRun run = Cli({"--extract-link", "--jobs", "2"}, options);
  // Five output lines come from five input lines. The third line holds two links, but only the
  // first, /s/ok, is run.
  EXPECT_EQ(run.out, Lines({"/v/ok.mp4", Url("/v/ok.mp4"), "/v/ok.mp4", "", "/v/ok.mp4"}));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(
                "lumaclip-cli: 复制打开抖音，没有链接: no http:// or https:// link in the input"),
            std::string::npos)
      << run.err;

  const std::vector<std::string> objects =
      Canonical(Cli({"--extract-link", "--json"}, options).out);
  ASSERT_EQ(objects.size(), 5u);
  EXPECT_NE(objects[0].find("\"link\":\"" + Url("/s/ok") + "\""), std::string::npos);
  EXPECT_NE(objects[0].find("\"input\":\"3.84 \\u590d\\u5236"), std::string::npos) << objects[0];
  EXPECT_NE(objects[3].find("\"link\":null"), std::string::npos);
  EXPECT_NE(objects[3].find("\"status\":\"no-link\""), std::string::npos);
  EXPECT_NE(objects[4].find("\"input\":\"\\udcbf\\udcb4"), std::string::npos) << objects[4];

  // Without the option the share text is the link, exactly as the window takes it.
  EXPECT_EQ(Cli({}, options).out, Lines({"", "", "", "", ""}));
}

// A saved page is read from a file, or from standard input with "-", and its address is derived
// with no request at all, as the unchanged request count at the end shows. An unreadable file
// gives exit status 3 and nothing on standard output, unlike a page without an address, which
// keeps its empty line and gives 1.
TEST_F(CliProgram, DerivesFromASavedPageWithoutARequest) {
  // The pid in the folder name keeps concurrent runs of the suite apart.
  const fs::path folder =
      fs::temp_directory_path() / ("lumaclip-cli-test-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const fs::path saved = folder / "share.html";
  const fs::path bare = folder / "bare.html";
  std::ofstream(saved, std::ios::binary) << Page("https://cdn.v.test/v/clip.jpg");
  std::ofstream(bare, std::ios::binary) << "<html></html>";
  const std::size_t before = RequestCount();

  ProgramRun run = Cli({"--page", saved.string()});
  EXPECT_EQ(run.out, "https://cdn.v.test/v/clip.mp4\n");
  EXPECT_EQ(run.exitCode, 0);
  run = Cli({"--page", bare.string()});
  EXPECT_EQ(run.out, "\n");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(bare.string() + ": the page has no video address"), std::string::npos);
  RunOptions fromInput;
  fromInput.input = Page("/v/local.jpg");
  // From standard input the JSON object has a null link, "standard input" as its page, and no
  // tries member.
  run = Cli({"--page", "-", "--json"}, fromInput);
  EXPECT_EQ(Canonical(run.out),
            (std::vector<std::string>{R"({"address":"/v/local.mp4","bodySize":)" +
                                      std::to_string(fromInput.input.size()) +
                                      R"(,"link":null,"page":"standard input","status":"ok"})"}));
  run = Cli({"--page", (folder / "absent.html").string()});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.err.find("absent.html: No such file or directory"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(RequestCount(), before) << "a saved page needs no request";
  fs::remove_all(folder);
}

// Each case runs twice, with --check and then with --json as well. The plain run sets standard
// output and exit status, and the canonical object must contain `json`, which starts at the check
// member because sorted keys put check before link and status.
TEST_F(CliProgram, ChecksThatTheVideoIsThere) {
  const struct {
    std::string link;
    std::vector<std::string> extra;
    std::string out;
    int exitCode;
    std::string json;  // the canonical check member and status
  } cases[] = {
      {Url("/s/ok"),
       {},
       "/v/ok.mp4\n",
       0,
       R"("check":{"address":")" + Url("/v/ok.mp4") +
           R"(","contentType":"video/mp4","method":"HEAD","size":123456,"status":200},"link":")" +
           Url("/s/ok") + R"(","status":"ok","tries":1})"},
      {Url("/s/missing"),
       {},
       "\n",
       1,
       // A refusal is asked again as a downloader and as a browser would (the link is the page).
       R"("check":{"accepted":null,"address":")" + Url("/v/missing.mp4") +
           R"(","contentType":"","method":"GET","size":null,"status":404,"variants":[)"
           R"({"request":"no-referer","status":404},{"request":"browser-agent","status":404}]},)"
           R"("link":")" +
           Url("/s/missing") + R"(","status":"video-missing","tries":1})"},
      // A server that refuses HEAD answers the one-byte range request.
      {Url("/s/no-head"),
       {},
       "/v/no-head.mp4\n",
       0,
       R"("check":{"address":")" + Url("/v/no-head.mp4") +
           R"(","contentType":"video/mp4","method":"GET","size":5000,"status":206},"link":")" +
           Url("/s/no-head") + R"(","status":"ok","tries":1})"},
      // A relative address is checked against the page's address and printed as derived...
      {Url("/s/relative/index"),
       {},
       "clip.mp4\n",
       0,
       R"("check":{"address":")" + Url("/s/relative/clip.mp4") +
           R"(","contentType":"video/mp4","method":"HEAD","size":0,"status":200},"link":")" +
           Url("/s/relative/index") + R"(","status":"ok","tries":1})"},
      // ...or absolute with --absolute.
      {Url("/s/relative/index"),
       {"--absolute"},
       Url("/s/relative/clip.mp4") + "\n",
       0,
       R"("check":{"address":")" + Url("/s/relative/clip.mp4") +
           R"(","contentType":"video/mp4","method":"HEAD","size":0,"status":200},"link":")" +
           Url("/s/relative/index") + R"(","status":"ok","tries":1})"},
      // After redirects, the final page address is the base.
      {Url("/s/redirect"),
       {},
       "/v/ok.mp4\n",
       0,
       R"("check":{"address":")" + Url("/v/ok.mp4") +
           R"(","contentType":"video/mp4","method":"HEAD","size":123456,"status":200},"link":")" +
           Url("/s/redirect") + R"(","status":"ok","tries":1})"},
      {Url("/s/dead-video"),
       {},
       "\n",
       1,
       R"("check":{"address":")" + Refused("/v.mp4") +
           R"(","contentType":"","method":null,"size":null,"status":null},"link":")" +
           Url("/s/dead-video") + R"(","status":"video-unreachable","tries":1})"},
      // Nothing but http and https is asked for.
      {Url("/s/ftp-video"),
       {},
       "\n",
       1,
       R"("check":{"address":"ftp://h.test/v.mp4","contentType":"","method":null,"size":null,)"
       R"("status":null},"link":")" +
           Url("/s/ftp-video") + R"(","status":"video-unreachable","tries":1})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    // --check goes first and any extra option after the link. The video of /s/missing has no
    // route, and each request for it is answered 404, as its variants list shows.
    std::vector<std::string> arguments = {"--check", c.link};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    const ProgramRun run = Cli(arguments);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    arguments.push_back("--json");
    const std::vector<std::string> objects = Canonical(Cli(arguments).out);
    // One link gives exactly one object.
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_NE(objects[0].find(c.json), std::string::npos) << objects[0];
  }
}

// A check of /s/ok makes exactly two requests: the page GET and then the HEAD for its video. The
// HEAD carries the link as Referer and the very User-Agent line of the page request, cut from
// "User-Agent: " up to its CRLF.
TEST_F(CliProgram, ChecksWithThePagesAgentAndReferer) {
  const std::size_t before = RequestCount();
  ASSERT_EQ(Cli({"--check", Url("/s/ok")}).exitCode, 0);
  const std::vector<RecordedRequest> requests = server_->Requests();
  ASSERT_EQ(requests.size(), before + 2);
  const std::string& page = requests[before].bytes;
  const std::string& head = requests[before + 1].bytes;
  EXPECT_TRUE(head.starts_with("HEAD /v/ok.mp4 HTTP/1.1\r\n")) << head;
  EXPECT_NE(head.find("\r\nReferer: " + Url("/s/ok") + "\r\n"), std::string::npos) << head;
  const std::size_t agent = page.find("User-Agent: ");
  ASSERT_NE(agent, std::string::npos);
  const std::string agentLine = page.substr(agent, page.find("\r\n", agent) - agent);
  EXPECT_NE(head.find(agentLine), std::string::npos);
}

// --verbose writes a trace to standard error: "* " for each link and request, and "*   " for what
// followed, including each redirect hop and the final answer. A 404 page shows as empty-response,
// with the status in its reason.
TEST_F(CliProgram, ShowsTheRedirectChainWhenVerbose) {
  const std::size_t before = RequestCount();
  const ProgramRun run = Cli({"--verbose", Url("/s/redirect"), Url("/s/gone")});
  EXPECT_EQ(run.out, Lines({"/v/ok.mp4", ""}));
  EXPECT_EQ(run.exitCode, 1);
  for (const std::string& line :
       {"* link: " + Url("/s/redirect") + "\n* GET " + Url("/s/redirect") +
            "\n*   redirected to " + Url("/s/hop") + "\n*   redirected to " + Url("/s/ok") +
            "\n*   answer: 200 OK\n",
        std::string("*   address: /v/ok.mp4\n"), std::string("*   status: ok\n"),
        "* GET " + Url("/s/gone") + "\n*   answer: 404 Not Found\n",
        std::string("*   status: empty-response (the page could not be fetched (empty response): "
                    "status 404 Not Found)\n")}) {
    EXPECT_NE(run.err.find(line), std::string::npos) << line << "\nin:\n" << run.err;
  }
  // The exchanges are the very requests the plain path makes.
  const std::vector<RecordedRequest> verbose = server_->Requests();
  // The log was copied before this plain run, so `verbose` holds three requests for the chain
  // /s/redirect, /s/hop, /s/ok and one for /s/gone. The plain run adds three more, at before + 4
  // to before + 6, which are compared hop by hop with the verbose ones.
  ASSERT_EQ(Cli({Url("/s/redirect")}).exitCode, 0);
  const std::vector<RecordedRequest> plain = server_->Requests();
  ASSERT_EQ(verbose.size(), before + 4);
  ASSERT_EQ(plain.size(), before + 7);
  for (std::size_t hop = 0; hop < 3; ++hop) {
    SCOPED_TRACE(hop);
    EXPECT_EQ(verbose[before + hop].bytes, plain[before + 4 + hop].bytes);
  }
}

// /dev/full opens but fails every write with ENOSPC, so the first address cannot be written. The
// run must end with status 3 and exactly one message naming standard output, not one per link.
TEST_F(CliProgram, FailsWhenStandardOutputFails) {
  RunOptions full;
  full.outputPath = "/dev/full";
  const ProgramRun run = Cli({Url("/s/ok"), Url("/s/ok")}, full);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.err, "lumaclip-cli: standard output: No space left on device\n");
}

// Starts a TLS server of its own, trusted through LUMACLIP_CA_FILE, and a check with --absolute
// prints the full https address of the video. The last run passes no CA file, so the test
// certificate is not trusted and the link fails with status 1.
TEST_F(CliProgram, FollowsTheSameRulesOverHttps) {
  TestServerOptions tls;
  tls.tls = true;
  TestServer secure(
      R"({"/s/ok": )" + Reply(200, Page("/v/ok.jpg")) +
          R"(, "HEAD /v/ok.mp4": {"status": 200, "headers": [["Content-Type", "video/mp4"]]})"
          R"(, "/s/downgrade": )" +
          Reply(302, "", R"([["Location", "http://127.0.0.1:{port}/s/ok"]])") + "}",
      tls);
  ASSERT_TRUE(secure.Started());
  RunOptions options;
  options.environment = {{"LUMACLIP_CA_FILE", TestServer::CertificateFolder() + "/ca.pem"}};
  ProgramRun run = Cli({"--check", "--absolute", secure.SecureUrl("/s/ok")}, options);
  EXPECT_EQ(run.out, secure.SecureUrl("/v/ok.mp4") + "\n");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // https -> http is refused by the request layer, with --verbose too.
  run = Cli({secure.SecureUrl("/s/downgrade")}, options);
  EXPECT_EQ(run.out, "\n");
  EXPECT_NE(run.err.find("the page could not be fetched (empty response)"), std::string::npos);
  run = Cli({"--verbose", secure.SecureUrl("/s/downgrade")}, options);
  EXPECT_EQ(run.out, "\n");
  // Under --verbose the refused downgrade shows as no answer at all, not as a redirect.
  EXPECT_NE(run.err.find("* GET " + secure.SecureUrl("/s/downgrade") + "\n*   no answer\n"),
            std::string::npos)
      << run.err;
  // An untrusted certificate gives no page.
  run = Cli({secure.SecureUrl("/s/ok")});
  EXPECT_EQ(run.out, "\n");
  EXPECT_EQ(run.exitCode, 1);
}

// errorIsTerminal makes standard error a terminal for the run. Only then does a batch of several
// links draw its progress line, rewritten in place with a carriage return and the erase-line
// escape ESC [ K, while each failure still keeps its message.
TEST_F(CliProgram, ShowsProgressOnlyOnATerminal) {
  RunOptions terminal;
  terminal.errorIsTerminal = true;
  const ProgramRun shown = Cli({Url("/s/ok"), Url("/s/none"), Url("/s/ok")}, terminal);
  EXPECT_EQ(shown.out, Lines({"/v/ok.mp4", "", "/v/ok.mp4"}));
  EXPECT_NE(shown.err.find("3/3 done, 1 failed"), std::string::npos) << shown.err;
  EXPECT_NE(shown.err.find("\r\x1b[K"), std::string::npos);
  EXPECT_NE(shown.err.find("the page has no video address"), std::string::npos);

  // The same three links, with standard error not a terminal, give no progress text and no escape
  // byte.
  const ProgramRun hidden = Cli({Url("/s/ok"), Url("/s/none"), Url("/s/ok")});
  EXPECT_EQ(hidden.err.find("done"), std::string::npos) << hidden.err;
  EXPECT_EQ(hidden.err.find('\x1b'), std::string::npos);
  // One link is no batch.
  EXPECT_EQ(Cli({Url("/s/ok")}, terminal).err.find("done"), std::string::npos);
}

// Help and version write to standard output with status 0. Each bad command line exits 2, with
// nothing on standard output and exactly the message plus the hint line on standard error. Jobs
// must lie in 1 to 256, and a fetch method must be GET, POST or a number.
TEST_F(CliProgram, AnswersHelpVersionAndBadOptions) {
  ProgramRun run = Cli({"--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.out.starts_with("Usage: lumaclip-cli [OPTION]... [LINK]...\n"));
  EXPECT_NE(run.out.find("Exit status:"), std::string::npos);
  run = Cli({"fetch", "--help"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.out.starts_with("Usage: lumaclip-cli fetch [OPTION]... URL\n"));
  run = Cli({"--version"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.out.starts_with("lumaclip-cli 1.")) << run.out;

  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } bad[] = {
      {{"--bogus", Url("/s/ok")}, "unrecognized option '--bogus'"},
      {{"-j", "0", Url("/s/ok")}, "invalid number of jobs '0' (1 to 256)"},
      {{"--jobs"}, "option '--jobs' requires an argument"},
      {{"fetch"}, "fetch: missing URL"},
      {{"fetch", "--method", "PUT", Url("/s/ok")}, "invalid method 'PUT' (GET, POST or a number)"},
  };
  const std::size_t before = RequestCount();
  for (const auto& c : bad) {
    SCOPED_TRACE(c.message);
    run = Cli(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "lumaclip-cli: " + c.message + "\nTry 'lumaclip-cli --help' for more information.\n");
  }
  // No link and a terminal for input: nothing to do, and the user is told so.
  RunOptions terminal;
  terminal.inputIsTerminal = true;
  run = Cli({}, terminal);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("no link given"), std::string::npos);
  // None of the bad command lines, nor the run with no link and a terminal as input, made a
  // request.
  EXPECT_EQ(RequestCount(), before);
}

// LUMACLIP_WININET_LIBRARY names a file that does not exist, so the whole run fails with status
// 255 before any output. The LC_ALL of C.UTF-8 follows the default C in the environment list, and
// the report is expected in UTF-8 on standard error.
TEST_F(CliProgram, ReportsAMissingRequestLayerFatally) {
  RunOptions options;
  options.environment = {{"LUMACLIP_WININET_LIBRARY", "/nonexistent/liblumaclip_wininet.so"},
                         {"LC_ALL", "C.UTF-8"}};
  const ProgramRun run = Cli({Url("/s/ok")}, options);
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.out, "");
  // The report in code page 936 is shown converted for a UTF-8 terminal.
  EXPECT_NE(run.err.find("运行时出错!"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("无法找到指定DLL库文件“wininet.dll”中的输出命令“InternetOpenA”"),
            std::string::npos)
      << run.err;
}

// fetch writes the body byte for byte. The expected string is built with its length of 5 because
// it holds a NUL, and the CR LF pair must arrive unaltered.
TEST_F(CliProgram, FetchWritesTheBodyAndReportsTheReturnedValues) {
  ProgramRun run = Cli({"fetch", Url("/f/bytes")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, std::string("\x00\xFF\r\nA", 5));
  EXPECT_EQ(run.err, "");

  const fs::path file =
      fs::temp_directory_path() / ("lumaclip-cli-fetch-" + std::to_string(getpid()));
  // With -o the body goes to the file, and standard output stays empty.
  run = Cli({"fetch", "-o", file.string(), Url("/f/bytes")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string("\x00\xFF\r\nA", 5));
  fs::remove(file);

  // --report writes one JSON object to standard error. The cookies value merges the given "a=0;
  // c=3" with the response's Set-Cookie lines: a=1 replaces a=0 and the path and HttpOnly
  // attributes are dropped, giving "a=1; b=2; c=3". The headers list the --header lines first,
  // then the fixed headers with the URL as Referer, then the Cookie line as given.
  run = Cli({"fetch", "--report", "--cookies", "a=0; c=3", "--header", "X-One: 1", "--header",
             "X-Two: 2", Url("/f/cookies")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "set");
  const std::vector<std::string> report = Canonical(run.err);
  ASSERT_EQ(report.size(), 1u) << run.err;
  const std::string& values = report[0];
  EXPECT_NE(values.find(R"("bodySize":3)"), std::string::npos) << values;
  EXPECT_NE(values.find(R"("cookies":"a=1; b=2; c=3")"), std::string::npos) << values;
  EXPECT_NE(values.find(R"("responseCookies":"a=1;b=2")"), std::string::npos) << values;
  EXPECT_NE(values.find(R"("extraHeaders":"X-One: 1\r\nX-Two: 2\r\nReferer: )" + Url("/f/cookies") +
                        R"(\r\nAccept: */*\r\nAccept-Language: zh-cn\r\nContent-Type: )"
                        R"(application/x-www-form-urlencoded\r\nCookie: a=0; c=3")"),
            std::string::npos)
      << values;
  EXPECT_NE(values.find(R"("rawHeaders":"HTTP/1.1 200 OK\r\n)"), std::string::npos) << values;
  // No Location line: the location receives the raw header text.
  EXPECT_NE(values.find(R"("location":"HTTP/1.1 200 OK\r\n)"), std::string::npos) << values;
  // The request itself carries the given cookies unchanged, not the merged ones.
  const std::string sent = server_->Requests().back().bytes;
  EXPECT_NE(sent.find("\r\nX-One: 1\r\nX-Two: 2\r\n"), std::string::npos) << sent;
  EXPECT_NE(sent.find("\r\nCookie: a=0; c=3\r\n"), std::string::npos) << sent;

  // Cookies left out: the report says null.
  run = Cli({"fetch", "--report", Url("/f/bytes")});
  // .at(0) fails the test with an exception rather than reading past an empty result.
  EXPECT_NE(Canonical(run.err).at(0).find(R"("cookies":null)"), std::string::npos) << run.err;
}

// Each case checks how the request begins and ends. The posted text or file comes after the blank
// line that ends the headers, the file's NUL byte included, and method 2 keeps GET while sending a
// body. A plain fetch ends at the blank line, with no body.
TEST_F(CliProgram, FetchPostsRedirectsAndUsesAProxy) {
  const fs::path file =
      fs::temp_directory_path() / ("lumaclip-cli-post-" + std::to_string(getpid()));
  // Three bytes with a NUL in the middle, so a body cut at the first NUL would show.
  std::ofstream(file, std::ios::binary) << std::string("a\x00z", 3);
  const struct {
    std::vector<std::string> arguments;
    std::string requestStart;
    std::string requestEnd;
  } cases[] = {
      {{"fetch", "--post-text", "a=1&b=2", Url("/f/bytes")},
       "POST /f/bytes HTTP/1.1\r\n",
       "\r\n\r\na=1&b=2"},
      {{"fetch", "--post-file", file.string(), Url("/f/bytes")},
       "POST /f/bytes HTTP/1.1\r\n",
       std::string("\r\n\r\na\x00z", 7)},
      // Method 2 is a GET that carries the body.
      {{"fetch", "--method", "2", "--post-text", "q", Url("/f/bytes")},
       "GET /f/bytes HTTP/1.1\r\n",
       "\r\n\r\nq"},
      {{"fetch", Url("/f/bytes")}, "GET /f/bytes HTTP/1.1\r\n", "\r\n\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    ASSERT_EQ(Cli(c.arguments).exitCode, 0);
    const std::string sent = server_->Requests().back().bytes;
    EXPECT_TRUE(sent.starts_with(c.requestStart)) << sent;
    EXPECT_TRUE(sent.ends_with(c.requestEnd)) << sent;
  }
  fs::remove(file);

  // With --no-redirect the 302 body is the output and its Location is reported. Without it the
  // redirect to /next is followed, and /next has no route, so it answers 404 Not Found.
  ProgramRun run = Cli({"fetch", "--no-redirect", "--report", Url("/f/moved")});
  EXPECT_EQ(run.out, "see /next");
  EXPECT_NE(Canonical(run.err).at(0).find(R"("location":"/next")"), std::string::npos) << run.err;
  run = Cli({"fetch", "--verbose", Url("/f/moved")});
  EXPECT_EQ(run.err, "* request " + Url("/f/moved") + "\n*   redirected to " + Url("/next") +
                         "\n*   answer: 404 Not Found\n")
      << "the redirect to /next was followed";

  // Sends a request for a name under .test through the shared server as proxy. The server marks
  // such a request as proxied in its description, and its /a route gives the body.
  const std::string port = std::to_string(server_->Port());
  run = Cli({"fetch", "--proxy", "127.0.0.1:" + port, "http://proxied.test/a"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "proxied");
  EXPECT_NE(server_->Requests().back().description.find("\"proxied\": true"), std::string::npos);

  // No answer at all gives status 1, no output, and a single "no response" message.
  run = Cli({"fetch", Refused("/a")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "lumaclip-cli: " + Refused("/a") + ": no response\n");
}


// What a hostile page, server or shell can do to a run: it fails one link, or the run, clearly.
TEST_F(CliProgram, KeepsItsPromisesUnderHostileConditions) {
  // A page over the limit fails its link alone; the batch goes on.
  ProgramRun run = Cli({"--max-page-size", "1K", "--json", Url("/s/big"), Url("/s/ok")});
  // /s/big is a page followed by 4096 spaces, well past 1K. It fails alone with page-too-large,
  // while /s/ok after it still succeeds, so the status is 1.
  EXPECT_EQ(run.exitCode, 1);
  const std::vector<std::string> objects = Canonical(run.out);
  ASSERT_EQ(objects.size(), 2u) << run.out;
  EXPECT_NE(objects[0].find(R"("status":"page-too-large")"), std::string::npos) << objects[0];
  EXPECT_NE(objects[1].find(R"("status":"ok")"), std::string::npos) << objects[1];
  EXPECT_NE(run.err.find("larger than --max-page-size"), std::string::npos) << run.err;

  // A server that stops sending holds a link no longer than its time-out.
  const auto started = std::chrono::steady_clock::now();
  // /s/drip sends 10 bytes and then stalls for 20 s. With --timeout 1 both links must finish
  // within 15 s, which the stall alone would exceed, and the stalled link reports timed-out.
  run = Cli({"--timeout", "1", "--json", Url("/s/drip"), Url("/s/ok")});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_EQ(Canonical(run.out).size(), 2u) << run.out;
  EXPECT_NE(Canonical(run.out)[0].find(R"("status":"timed-out")"), std::string::npos) << run.out;
  EXPECT_NE(Canonical(run.out)[1].find(R"("status":"ok")"), std::string::npos) << run.out;

  // Standard output closed at start: the address cannot be written, and the program says so.
  RunOptions closedOutput;
  // All three shapes of run (one link, four jobs, fetch) must end with status 3 and the bad file
  // descriptor message.
  closedOutput.closeOutput = true;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{Url("/s/ok")}, {"-j", "4", Url("/s/ok"), Url("/s/ok")},
        {"fetch", Url("/s/ok")}}) {
    SCOPED_TRACE(arguments.front());
    run = Cli(arguments, closedOutput);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_NE(run.err.find("standard output: Bad file descriptor"), std::string::npos) << run.err;
  }

  // Standard input that cannot be read is not empty input.
  RunOptions folder;
  // A directory as standard input makes the read fail with EISDIR. That gives status 3, where
  // empty input gives 0.
  folder.inputPath = fs::temp_directory_path().string();
  run = Cli({"-"}, folder);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.err.find("standard input: Is a directory"), std::string::npos) << run.err;
  RunOptions closedInput;
  // A closed standard input fails with EBADF, also status 3.
  closedInput.closeInput = true;
  run = Cli({"-"}, closedInput);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.err.find("standard input: Bad file descriptor"), std::string::npos) << run.err;

  // A reader that goes away (`| head -n 1`) ends the run quietly with 3, not by a signal.
  RunOptions gone;
  // outputReaderGone leaves no reader on standard output. The run must end with status 3 and print
  // nothing to standard error, for a batch and for fetch alike.
  gone.outputReaderGone = true;
  run = Cli({Url("/s/ok"), Url("/s/ok")}, gone);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.err, "");
  run = Cli({"fetch", Url("/s/ok")}, gone);
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_EQ(run.err, "");
}

// Every way of asking for a page makes the same requests: the request library follows the
// redirects, whatever the command shows of them.
TEST_F(CliProgram, EveryModeMakesTheSameRequestsAlongARedirectChain) {
  // Each Location form resolves against /c/start to a target with its own route. "final?x=1" goes
  // to /c/final?x=1, "?x=2" to /c/start?x=2, the host alone to /, and "./a/../b/./../final"
  // through /c/b/../final to /c/final.
  const struct {
    int status;
    std::string location;
  } chains[] = {
      {301, "http://127.0.0.1:{port}/c/final"},  // absolute
      {302, "/c/final"},                           // absolute path
      {303, "final?x=1"},                          // relative path
      {307, "?x=2"},                               // query only
      {308, "//127.0.0.1:{port}/c/final"},         // network path
      {302, "/c/final#t=3"},                       // with a fragment, never sent
      {301, "http://127.0.0.1:{port}?x=1"},        // no path, a query
      {302, "http://127.0.0.1:{port}"},            // host and port only
      {303, "./a/../b/./../final"},                // dot segments
  };
  std::string routes = "{\"/c/final\": " + Reply(200, Page("/v/ok.jpg")) +
                       ", \"/c/final?x=1\": " + Reply(200, Page("/v/ok.jpg")) +
                       ", \"/c/start?x=2\": " + Reply(200, Page("/v/ok.jpg")) +
                       ", \"/?x=1\": " + Reply(200, Page("/v/ok.jpg")) +
                       ", \"/\": " + Reply(200, Page("/v/ok.jpg")) +
                       ", \"HEAD /v/ok.mp4\": " + Reply(200, "");
  // Each chain adds its own /c/start route and starts a fresh server on it, so this chain is the
  // only redirect the run meets.
  for (const auto& chain : chains) {
    routes += ", \"/c/start\": " +
              Reply(chain.status, "", "[[\"Location\", " + JsonString(chain.location) + "]]");
    TestServer server(routes + "}");
    ASSERT_TRUE(server.Started());
    const std::string start = server.Url("/c/start");
    SCOPED_TRACE(chain.location);
    // Runs the program and returns the raw bytes of only the requests that run made, by dropping
    // the log entries recorded before it.
    const auto requestsOf = [&](std::vector<std::string> arguments) {
      const std::size_t before = server.Requests().size();
      const ProgramRun run = Cli(std::move(arguments));
      EXPECT_EQ(run.exitCode, 0) << run.err;
      std::vector<std::string> made;
      for (const RecordedRequest& request : server.Requests()) made.push_back(request.bytes);
      made.erase(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(before));
      return made;
    };
    // The plain run makes two requests: the start and its resolved target, and the second holds no
    // fragment mark. Every other mode must send the same two byte for byte. --check adds a HEAD
    // for the video as a third, which is removed before comparing.
    const std::vector<std::string> plain = requestsOf({start});
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].substr(0, plain[0].find("\r\n")), "GET /c/start HTTP/1.1");
    EXPECT_EQ(plain[1].find('#'), std::string::npos) << plain[1];
    EXPECT_EQ(requestsOf({"--verbose", start}), plain);
    EXPECT_EQ(requestsOf({"--absolute", start}), plain);
    EXPECT_EQ(requestsOf({"fetch", "-o", "/dev/null", start}), plain);
    std::vector<std::string> checked = requestsOf({"--check", start});
    ASSERT_EQ(checked.size(), 3u);
    EXPECT_TRUE(checked[2].starts_with("HEAD /v/ok.mp4 HTTP/1.1\r\n"));
    checked.pop_back();
    EXPECT_EQ(checked, plain);
    // Cuts this chain's /c/start route back off the route text. The closing brace was only ever
    // added in the server's argument, so the next chain appends to the same base routes.
    routes.erase(routes.rfind(", \"/c/start\""));
  }
}

// A server for the batch features: each test starts its own, so that the replies given in turn
// start afresh.
std::string RoutesOf(const std::vector<std::pair<std::string, std::string>>& routes) {
  std::string json = "{";
  for (const auto& [key, reply] : routes) {
    if (json.size() > 1) json += ",";
    json += JsonString(key) + ":" + reply;
  }
  return json + "}";
}

// Reads the whole file as bytes; a file that cannot be opened reads as empty.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folder is removed first, so files from an earlier run with the same pid cannot be mistaken
// for this run's.
fs::path TemporaryFolder(std::string_view name) {
  const fs::path folder = fs::temp_directory_path() /
                          ("lumaclip-cli-" + std::string(name) + "-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// The requests that arrived for `path` (HEAD and GET alike), in order.
std::vector<RecordedRequest> RequestsFor(const TestServer& server, std::string_view path) {
  std::vector<RecordedRequest> found;
  for (const RecordedRequest& request : server.Requests()) {
    const std::string line = request.bytes.substr(0, request.bytes.find("\r\n"));
    if (line.find(" " + std::string(path) + " ") != std::string::npos) found.push_back(request);
  }
  return found;
}

// Share texts as the apps copy them: captions in Chinese with emoji, two share texts in one
// message, links glued to full-width punctuation, a link given twice.
TEST_F(CliProgram, ExtractsEveryLinkOfAPasteOnce) {
  const std::string first = "【小林的作品】今天的晚霞太美了😄 " + Url("/s/ok") +
                            " 复制此链接，打开抖音。【第二条】猫咪→" + Url("/s/absolute") +
                            "，快来看！";
  const std::string second = "又一遍：" + Url("/s/ok") + "。还有（" + Url("/s/none") + "）";
  RunOptions options;
  options.input = first + "\n" + second + "\n复制打开快手，没有链接\n";
  const fs::path folder = TemporaryFolder("extract");
  const fs::path failed = folder / "failed.txt";
  ProgramRun run = Cli({"--extract-links", "-j", "3", "--failed", failed.string()}, options);
  EXPECT_EQ(run.out, Lines({"/v/ok.mp4", Url("/v/ok.mp4"), ""}));
  EXPECT_EQ(run.exitCode, 1);
  // The link that failed is what runs again, not the whole line with the others.
  EXPECT_EQ(ReadText(failed), Url("/s/none") + "\n");

  // Each object names the line its link came from, so both links of the first line carry `first`.
  // The expected escaping comes from the same reader: {"i": line} is canonicalized, and `{"i":` (5
  // characters) and the closing brace are cut off, leaving the JSON string as it appears in the
  // object.
  const std::vector<std::string> objects =
      Canonical(Cli({"--extract-links", "--json"}, options).out);
  ASSERT_EQ(objects.size(), 3u);
  const struct {
    std::string link;
    std::string input;
  } expected[] = {{Url("/s/ok"), first}, {Url("/s/absolute"), first}, {Url("/s/none"), second}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(objects[i].find("\"link\":\"" + expected[i].link + "\""), std::string::npos)
        << objects[i];
    const std::vector<std::string> input =
        Canonical("{\"i\":" + JsonString(expected[i].input) + "}\n");
    ASSERT_EQ(input.size(), 1u);
    EXPECT_NE(objects[i].find(input[0].substr(5, input[0].size() - 6)), std::string::npos)
        << objects[i];
  }

  // A paste without any link is one failure, told once.
  RunOptions none;
  // Here no line holds a link: nothing on standard output, status 1, and a single message that
  // quotes no line.
  none.input = "复制打开抖音，没有链接\n看看这个视频\n";
  run = Cli({"--extract-links"}, none);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "lumaclip-cli: no http:// or https:// link in the input\n");
  fs::remove_all(folder);
}

TEST_F(CliProgram, WritesTheFailedInputsToRunAgain) {
  // The reply list for /r/later is given in turn: 404 to the first request and the page to the
  // second. The same link fails in the first run and succeeds when run again from the failed file.
  TestServer server(RoutesOf({
      {"/r/ok", Reply(200, Page("/v/ok.jpg"))},
      // Down at first, up when the failed links run again.
      {"/r/later", "[" + Reply(404, "") + "," + Reply(200, Page("/v/later.jpg")) + "]"},
      {"/r/none", Reply(200, "<html></html>")},
  }));
  ASSERT_TRUE(server.Started());
  const fs::path folder = TemporaryFolder("failed");
  const fs::path failed = folder / "failed.txt";
  RunOptions options;
  options.errorIsTerminal = true;
  options.input = server.Url("/r/ok") + "\n" + server.Url("/r/later") + "\r\n" +
                  server.Url("/r/none?q=a b") + "\n";
  ProgramRun run = Cli({"--failed", failed.string()}, options);
  EXPECT_EQ(run.out, Lines({"/v/ok.mp4", "", ""}));
  EXPECT_EQ(run.exitCode, 1);
  // The failed file holds each failing link on its own line, without the CR of its input line and
  // with the space in its query kept.
  EXPECT_EQ(ReadText(failed), server.Url("/r/later") + "\n" + server.Url("/r/none?q=a b") + "\n");
  // The summary stays once the progress line has gone.
  const std::size_t summary =
      run.err.find("lumaclip-cli: 3 links: 1 succeeded, 2 failed (1 empty-response, 1 no-address)");
  // The summary is found after the last "done", so it is printed once the progress line has
  // finished.
  EXPECT_NE(summary, std::string::npos) << run.err;
  EXPECT_GT(summary, run.err.rfind("done")) << run.err;

  // `lumaclip-cli - < FILE` runs them again; what fails again is written again.
  RunOptions again;
  // The failed file is fed in as standard input with "-", and /r/later now gets its second reply.
  again.inputPath = failed.string();
  const fs::path stillFailed = folder / "still-failed.txt";
  run = Cli({"--failed", stillFailed.string(), "-"}, again);
  EXPECT_EQ(run.out, Lines({"/v/later.mp4", ""}));
  EXPECT_EQ(ReadText(stillFailed), server.Url("/r/none?q=a b") + "\n");
  EXPECT_EQ(run.err.find("succeeded"), std::string::npos) << "no summary off a terminal";

  // A file that cannot be written stops the run before any request.
  const std::size_t before = server.Requests().size();
  // The folder "absent" does not exist, so the file cannot be created: status 3, and no request
  // made.
  run = Cli({"--failed", (folder / "absent" / "f.txt").string(), server.Url("/r/ok")});
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_NE(run.err.find("No such file or directory"), std::string::npos) << run.err;
  EXPECT_EQ(server.Requests().size(), before);
  fs::remove_all(folder);
}

// Replies given in turn let a link fail and then pass. Without a Retry-After header the pause
// grows: 0.5 s before the first retry, as the no-answer case at the end shows, and 1 s before the
// second. With the header the pause is the server's, but it is not taken if it would run past
// --timeout.
TEST_F(CliProgram, RetriesAfterAPauseWhatMayPass) {
  const std::string retryAfter = R"([["Retry-After", "1"]])";
  TestServer server(RoutesOf({
      {"/r/busy", "[" + Reply(429, "slow down", retryAfter) + "," + Reply(503, "") + "," +
                      Reply(200, Page("/v/busy.jpg")) + "]"},
      {"/r/down", Reply(503, "", R"([["Retry-After", "0.2"]])")},
      {"/r/long", Reply(503, "", R"([["Retry-After", "30"]])")},
      {"/r/gone", Reply(404, "")},
      {"/r/video", Reply(200, Page("/v/flaky.jpg"))},
      {"/v/flaky.mp4", "[" + Reply(503, "", R"([["Retry-After", "0.1"]])") + "," +
                           Reply(503, "", R"([["Retry-After", "0.1"]])") + "," +
                           Reply(200, "", R"([["Content-Type", "video/mp4"]])") + "]"},
  }));
  ASSERT_TRUE(server.Started());
  // 429 with Retry-After, then 503 without: the pauses follow the server, then grow.
  ProgramRun run = Cli({"--retries", "2", "--verbose", "--json", server.Url("/r/busy")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(Canonical(run.out).at(0).find(R"("status":"ok","tries":3)"), std::string::npos)
      << run.out;
  EXPECT_NE(run.err.find("*   retry 1 of 2 in 1 s (answer 429, Retry-After: 1)\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("*   retry 2 of 2 in 1 s (answer 503)\n"), std::string::npos) << run.err;
  EXPECT_EQ(RequestsFor(server, "/r/busy").size(), 3u);

  const struct {
    std::vector<std::string> arguments;
    std::string path;
    std::size_t requests;
    int tries;
    std::string note;
  } cases[] = {
      {{"--retries", "2"},
       "/r/down",
       3,
       3,
       "*   retry 2 of 2 in 0.2 s (answer 503, Retry-After: 0.2)"},
      {{}, "/r/down", 1, 1, ""},                  // no retries unless asked for
      {{"--retries", "3"}, "/r/gone", 1, 1, ""},  // a 404 will not pass
      // The time limit covers every try: a pause past it is not taken.
      {{"--retries", "3", "--timeout", "2"},
       "/r/long",
       1,
       1,
       "*   no retry: a pause of 30 s would pass --timeout (answer 503, Retry-After: 30)"},
      // A video check that meets a server fault tries the whole link again.
      {{"--retries", "1", "--check"}, "/v/flaky.mp4", 3, 2, "(answer 503, Retry-After: 0.1)"},
  };
  // c.path is what gets counted. For the video case it is the video's path, while the link given
  // is /r/video, whose page points to that video.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path +
                 (c.arguments.empty() ? "" : " " + c.arguments.front() + " " + c.arguments[1]));
    const std::size_t before = RequestsFor(server, c.path).size();
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(),
                     {"--json", "-v", server.Url(c.path == "/v/flaky.mp4" ? "/r/video" : c.path)});
    run = Cli(arguments);
    // Only requests for c.path since this case started are counted, so earlier cases and the page
    // requests of the video case do not add to it.
    EXPECT_EQ(RequestsFor(server, c.path).size() - before, c.requests);
    ASSERT_EQ(Canonical(run.out).size(), 1u) << run.out;
    EXPECT_NE(Canonical(run.out)[0].find("\"tries\":" + std::to_string(c.tries)), std::string::npos)
        << run.out;
    if (!c.note.empty()) {
      EXPECT_NE(run.err.find(c.note), std::string::npos) << run.err;
    }
  }

  // No answer at all is worth another try too.
  run = Cli({"--retries", "1", "-v", Refused("/s/ok")});
  // A refused connection is retried too, after the 0.5 s pause used when no Retry-After is given.
  EXPECT_NE(run.err.find("*   retry 1 of 1 in 0.5 s (no answer)\n"), std::string::npos) << run.err;
}

// --rate 5 spaces the six links 0.2 s apart however many jobs run, so the first and last arrivals
// should be about 1.0 s apart. The test asks for at least 0.8 s overall and 0.1 s between
// neighbours.
TEST_F(CliProgram, KeepsThePaceOfRateAcrossJobs) {
  std::vector<std::pair<std::string, std::string>> routes;
  std::vector<std::string> arguments = {"--rate", "5", "--jobs", "4"};
  TestServer* server = nullptr;
  for (int i = 1; i <= 6; ++i) {
    routes.push_back({"/p/" + std::to_string(i), Reply(200, Page("/v/p.jpg"))});
  }
  TestServer paced(RoutesOf(routes));
  server = &paced;
  ASSERT_TRUE(server->Started());
  for (int i = 1; i <= 6; ++i) arguments.push_back(server->Url("/p/" + std::to_string(i)));
  ASSERT_EQ(Cli(arguments).exitCode, 0);
  std::vector<double> arrivals;
  for (const RecordedRequest& request : server->Requests()) {
    const std::size_t at = request.description.find("\"time\": ");
    ASSERT_NE(at, std::string::npos) << request.description;
    // The arrival time follows "\"time\": " in each description, a key of 8 characters; the times
    // are sorted before the gaps are taken.
    arrivals.push_back(std::stod(request.description.substr(at + 8)));
  }
  ASSERT_EQ(arrivals.size(), 6u);
  std::sort(arrivals.begin(), arrivals.end());
  // One link every 0.2 s: generously bounded, never a burst.
  EXPECT_GE(arrivals.back() - arrivals.front(), 0.8);
  for (std::size_t i = 1; i < arrivals.size(); ++i) {
    EXPECT_GE(arrivals[i] - arrivals[i - 1], 0.1) << i;
  }
}

// A video that answers only some requests: the page's site as Referer (the share link is on
// another host and redirects to the page), no Referer at all, or a current browser's agent.
std::string GuardedRoutes() {
  const std::string video = R"(,"headers":[["Content-Type","video/mp4"]])";
  return RoutesOf({
      {"/s/share", Reply(302, "", R"([["Location", "http://127.0.0.1:{port}/p/page"]])")},
      {"/p/page", Reply(200, Page("/v/guarded.jpg"))},
      {"/v/guarded.mp4",
       R"({"body":"guarded video bytes","require":["Referer","http://127.0.0.1:{port}/"])" + video +
           "}"},
      {"/s/bare", Reply(200, Page("/v/bare.jpg"))},
      {"/v/bare.mp4", R"({"body":"bare video bytes","require":["Referer",null])" + video + "}"},
      {"/s/browser", Reply(200, Page("/v/browser.jpg"))},
      {"/v/browser.mp4",
       R"({"body":"browser video bytes","require":["User-Agent","Mozilla/5.0 "])" + video + "}"},
      {"/s/locked", Reply(200, Page("/v/locked.jpg"))},
      {"/v/locked.mp4", Reply(403, "")},
  });
}

// For each link, variants lists the requests tried after the first refusal, with their answers in
// order, and accepted names the one that passed or is null. In these cases page-referer is tried
// only for the share link, whose host differs from its page's; otherwise browser-agent follows
// no-referer, and when both are refused the status is video-missing.
TEST_F(CliProgram, ExplainsWhichRequestARefusingServerAccepts) {
  TestServer server(GuardedRoutes());
  ASSERT_TRUE(server.Started());
  const std::string share = "http://localhost:" + std::to_string(server.Port()) + "/s/share";
  const struct {
    std::string link;
    std::string variants;
    std::string accepted;
    std::string status;
  } cases[] = {
      {share, R"({"request":"no-referer","status":403},{"request":"page-referer","status":200})",
       R"("page-referer")", "ok"},
      {server.Url("/s/bare"), R"({"request":"no-referer","status":200})", R"("no-referer")", "ok"},
      {server.Url("/s/browser"),
       R"({"request":"no-referer","status":403},{"request":"browser-agent","status":200})",
       R"("browser-agent")", "ok"},
      {server.Url("/s/locked"),
       R"({"request":"no-referer","status":403},{"request":"browser-agent","status":403})", "null",
       "video-missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    const ProgramRun run = Cli({"--check", "--json", "--verbose", c.link});
    const std::vector<std::string> objects = Canonical(run.out);
    ASSERT_EQ(objects.size(), 1u) << run.out;
    EXPECT_NE(objects[0].find("\"accepted\":" + c.accepted + ","), std::string::npos) << objects[0];
    EXPECT_NE(objects[0].find("\"variants\":[" + c.variants + "]"), std::string::npos)
        << objects[0];
    EXPECT_NE(objects[0].find("\"status\":\"" + c.status + "\""), std::string::npos) << objects[0];
    // The trace names the accepted request without the JSON quotes, so the first and last
    // characters of c.accepted are cut off.
    if (c.accepted != "null") {
      EXPECT_NE(run.err.find("*   accepted: " + c.accepted.substr(1, c.accepted.size() - 2)),
                std::string::npos)
          << run.err;
    }
  }
  // The downloader's request has no Referer line at all; the page request stays the window's.
  const std::vector<RecordedRequest> bare = RequestsFor(server, "/v/bare.mp4");
  ASSERT_EQ(bare.size(), 3u);  // HEAD and range GET with the link as Referer, then HEAD without
  EXPECT_TRUE(bare[2].bytes.starts_with("HEAD /v/bare.mp4 HTTP/1.1\r\n")) << bare[2].bytes;
  // The third request, the retry as a downloader, has no Referer line at all, yet keeps the Accept
  // header.
  EXPECT_EQ(bare[2].bytes.find("Referer"), std::string::npos) << bare[2].bytes;
  EXPECT_NE(bare[2].bytes.find("\r\nAccept: */*\r\n"), std::string::npos) << bare[2].bytes;
  // The page itself is fetched once, with the link as its Referer, just as in a run without
  // --check.
  const std::vector<RecordedRequest> page = RequestsFor(server, "/s/bare");
  ASSERT_EQ(page.size(), 1u);
  EXPECT_NE(page[0].bytes.find("\r\nReferer: " + server.Url("/s/bare") + "\r\n"),
            std::string::npos);
}

// The printed command is run by the tool it names and fetches the video with the headers that
// the server accepted.
TEST_F(CliProgram, PrintsDownloadCommandsThatTheToolsRun) {
  TestServer server(GuardedRoutes());
  ASSERT_TRUE(server.Started());
  const std::string share = "http://localhost:" + std::to_string(server.Port()) + "/s/share";
  const struct {
    std::string tool;
    std::string link;
    std::string file;
    std::string bytes;
  } cases[] = {
      {"curl", share, "guarded.mp4", "guarded video bytes"},
      {"wget", share, "guarded.mp4", "guarded video bytes"},
      {"aria2c", share, "guarded.mp4", "guarded video bytes"},
      {"curl", server.Url("/s/bare"), "bare.mp4", "bare video bytes"},
      {"wget", server.Url("/s/browser"), "browser.mp4", "browser video bytes"},
      {"aria2c", server.Url("/s/browser"), "browser.mp4", "browser video bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.link);
    ProgramRun run = Cli({"--print-command", c.tool, c.link});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(run.out.starts_with(c.tool + " ")) << run.out;
    ASSERT_EQ(run.out.find('\n'), run.out.size() - 1) << run.out;
    const std::string command = run.out.substr(0, run.out.size() - 1);

    const fs::path folder = TemporaryFolder("download");
    // HOME points at the temporary folder, so the tools read no settings files from the user's
    // real home.
    RunOptions shell;
    // The tools go straight to the loopback server, whatever proxy the environment names.
    shell.environment = {{"http_proxy", ""},
                         {"https_proxy", ""},
                         {"all_proxy", ""},
                         {"no_proxy", "*"},
                         {"HOME", folder.string()}};
    const ProgramRun download =
        RunProgram({"/bin/sh", "-c", "cd '" + folder.string() + "' && " + command}, shell);
    EXPECT_EQ(download.exitCode, 0) << command << "\n" << download.err << download.out;
    EXPECT_EQ(ReadText(folder / c.file), c.bytes) << command;
    fs::remove_all(folder);

    // The same command in JSON, with the header lines it sends.
    const std::vector<std::string> objects =
        Canonical(Cli({"--print-command", c.tool, "--json", c.link}).out);
    // --json gives the same command as a JSON string. It is escaped by the reader through a
    // one-key object and cut out with substr, as in the paste test, and must match the command run
    // above.
    ASSERT_EQ(objects.size(), 1u);
    const std::vector<std::string> quoted = Canonical("{\"c\":" + JsonString(command) + "}\n");
    EXPECT_NE(objects[0].find("\"command\":" + quoted.at(0).substr(5, quoted[0].size() - 6)),
              std::string::npos)
        << objects[0];
    // The header list begins with the User-Agent line.
    EXPECT_NE(objects[0].find("\"headers\":[\"User-Agent: "), std::string::npos) << objects[0];
  }
  // A link that fails prints no command, and its line stays empty.
  const ProgramRun locked = Cli({"--print-command", "curl", server.Url("/s/locked")});
  EXPECT_EQ(locked.out, "\n");
  EXPECT_EQ(locked.exitCode, 1);
}

}  // namespace
}  // namespace lumaclip::testing
