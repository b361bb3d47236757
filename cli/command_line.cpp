// Reads the command line in the usual form of command-line tools: long options with "=VALUE" or
// a separate value, short options that may be clustered ("-vj4"), options anywhere before "--",
// and messages worded as other tools word them.
#include "cli/command_line.h"

#include "cli/whole_number.h"
#include "text/ascii.h"

#ifndef LUMACLIP_VERSION
// Used only when LUMACLIP_VERSION is not defined before this point; VersionText prints it after
// the program name.
#define LUMACLIP_VERSION "0"
#endif

namespace lumaclip::cli {
namespace {

// One identifier for every option of both subcommands. The tables map names to it and each Parse
// function switches on it, so an id missing from a subcommand's table never reaches that
// subcommand's switch.
enum class Id {
  kHelp,
  kVersion,
  kJson,
  kJobs,
  kExtractLink,
  kExtractLinks,
  kFailed,
  kRetries,
  kRate,
  kPrintCommand,
  kPage,
  kCheck,
  kAbsolute,
  kVerbose,
  kMaxPageSize,
  kTimeout,
  kMethod,
  kPostText,
  kPostFile,
  kCookies,
  kHeader,
  kNoRedirect,
  kProxy,
  kOutput,
  kReport,
};

// takesValue decides whether SplitWords takes a value from the rest of the word or from the next
// word; a shortName of 0 means the option has only its long form.
struct OptionDefinition {
  std::string_view longName;
  char shortName;  // 0: none
  bool takesValue;
  Id id;
};

// Names must be unique within a table, because the lookup in SplitWords scans the whole table and
// keeps the last match. Only help, version, jobs and verbose have short letters here.
constexpr OptionDefinition kResolveOptions[] = {
    {"help", 'h', false, Id::kHelp},
    {"version", 'V', false, Id::kVersion},
    {"json", 0, false, Id::kJson},
    {"jobs", 'j', true, Id::kJobs},
    {"extract-link", 0, false, Id::kExtractLink},
    {"extract-links", 0, false, Id::kExtractLinks},
    {"failed", 0, true, Id::kFailed},
    {"retries", 0, true, Id::kRetries},
    {"rate", 0, true, Id::kRate},
    {"print-command", 0, true, Id::kPrintCommand},
    {"page", 0, true, Id::kPage},
    {"check", 0, false, Id::kCheck},
    {"absolute", 0, false, Id::kAbsolute},
    {"verbose", 'v', false, Id::kVerbose},
    {"max-page-size", 0, true, Id::kMaxPageSize},
    {"timeout", 0, true, Id::kTimeout},
};

// Only -h, -o and -v exist as short letters after "fetch"; --version and -V are absent from this
// table, so SplitWords rejects them in that subcommand.
constexpr OptionDefinition kFetchOptions[] = {
    {"help", 'h', false, Id::kHelp},
    {"method", 0, true, Id::kMethod},
    {"post-text", 0, true, Id::kPostText},
    {"post-file", 0, true, Id::kPostFile},
    {"cookies", 0, true, Id::kCookies},
    {"header", 0, true, Id::kHeader},
    {"no-redirect", 0, false, Id::kNoRedirect},
    {"proxy", 0, true, Id::kProxy},
    {"output", 'o', true, Id::kOutput},
    {"report", 0, false, Id::kReport},
    {"verbose", 'v', false, Id::kVerbose},
};

// One occurrence on the command line. A repeated option yields several entries handled in order,
// so for a single-valued option the last one given wins.
struct Option {
  Id id;
  std::string name;  // as the user wrote it, for messages: "--jobs" or "-j"
  std::string value;
};

// Splits the words into options and operands. Returns false with `error` set on a bad option.
template <std::size_t N>
bool SplitWords(const std::vector<std::string>& words, std::size_t first,
                const OptionDefinition (&definitions)[N], std::vector<Option>& options,
                std::vector<std::string>& operands, std::string& error) {
  // Once "--" has been seen, every later word is an operand, even one that starts with '-'.
  bool optionsEnded = false;
  for (std::size_t i = first; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A lone "-" is shorter than 2 and so becomes an operand; this is how "-" reaches the link
    // list as the standard-input marker.
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      operands.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    // Long form: the name runs from after "--" to the first '='. When there is no '=', equals is
    // npos and npos - 2 as a length just makes substr run to the end. For example, "--jobs=4"
    // gives the name "jobs". Names must match exactly; abbreviations are not accepted.
    if (word[1] == '-') {
      const std::size_t equals = word.find('=');
      const std::string_view name = std::string_view(word).substr(2, equals - 2);
      const OptionDefinition* definition = nullptr;
      for (const OptionDefinition& candidate : definitions) {
        if (candidate.longName == name) definition = &candidate;
      }
      // shown leaves out any "=value", so messages name only the option.
      const std::string shown = "--" + std::string(name);
      if (definition == nullptr) {
        error = "unrecognized option '" + word + "'";
        return false;
      }
      Option option{definition->id, shown, {}};
      // A separate value is taken even if it starts with '-', so "--page -" gives the value "-".
      if (definition->takesValue) {
        if (equals != std::string::npos) {
          option.value = word.substr(equals + 1);
        } else if (i + 1 < words.size()) {
          option.value = words[++i];
        } else {
          error = "option '" + shown + "' requires an argument";
          return false;
        }
      } else if (equals != std::string::npos) {
        error = "option '" + shown + "' doesn't allow an argument";
        return false;
      }
      options.push_back(std::move(option));
      continue;
    }
    // Short form: each letter after '-' is looked up in turn. In "-vj4", v is recorded as a flag
    // and j takes the rest of the word, "4", as its value; the break then ends the scan of that
    // word. In "-vj 4", j takes the next word instead.
    for (std::size_t k = 1; k < word.size(); ++k) {
      const char letter = word[k];
      const OptionDefinition* definition = nullptr;
      for (const OptionDefinition& candidate : definitions) {
        // The shortName != 0 test keeps long-only entries from matching a NUL character inside the
        // word.
        if (candidate.shortName != 0 && candidate.shortName == letter) definition = &candidate;
      }
      if (definition == nullptr) {
        error = std::string("invalid option -- '") + letter + "'";
        return false;
      }
      Option option{definition->id, std::string("-") + letter, {}};
      if (definition->takesValue) {
        if (k + 1 < word.size()) {
          option.value = word.substr(k + 1);
        } else if (i + 1 < words.size()) {
          option.value = words[++i];
        } else {
          error = std::string("option requires an argument -- '") + letter + "'";
          return false;
        }
        options.push_back(std::move(option));
        break;
      }
      // A flag letter is recorded and the scan goes on to the next letter of the cluster.
      options.push_back(std::move(option));
    }
  }
  return true;
}

// Both bounds are inclusive, and text that WholeNumber rejects also gives nullopt. For example,
// "0" fails for jobs, whose least value is 1.
std::optional<int> ParseCount(std::string_view text, int least, int most) {
  const std::optional<int> value = WholeNumber<int>(text);
  if (!value || *value < least || *value > most) return std::nullopt;
  return value;
}

// Builds a fresh CommandLine, so any options already filled in are dropped and only the action and
// the one-line message remain.
CommandLine UsageError(std::string message) {
  CommandLine result;
  result.action = Action::kUsageError;
  result.error = std::move(message);
  return result;
}

// Operands go straight into resolve.links. Options are applied in command-line order. --help and
// --version return at their first occurrence, so an invalid value given after them is never
// checked. SplitWords runs before this point, though, so an unknown option still fails even with
// --help.
CommandLine ParseResolve(const std::vector<std::string>& words) {
  std::vector<Option> options;
  CommandLine result;
  // SplitWords writes its message into result.error; UsageError copies it into a clean result.
  if (!SplitWords(words, 0, kResolveOptions, options, result.resolve.links, result.error)) {
    return UsageError(result.error);
  }
  ResolveOptions& resolve = result.resolve;
  for (const Option& option : options) {
    switch (option.id) {
      case Id::kHelp:
        result.action = Action::kHelp;
        return result;
      case Id::kVersion:
        result.action = Action::kVersion;
        return result;
      case Id::kJson:
        resolve.json = true;
        break;
      case Id::kJobs: {
        // From 1 to kMaxJobs; any value outside that range is a usage error and is not clamped.
        const std::optional<int> jobs = ParseCount(option.value, 1, kMaxJobs);
        if (!jobs) {
          return UsageError("invalid number of jobs '" + option.value + "' (1 to " +
                            std::to_string(kMaxJobs) + ")");
        }
        resolve.jobs = *jobs;
        break;
      }
      case Id::kExtractLink:
        resolve.extractLink = true;
        break;
      case Id::kExtractLinks:
        resolve.extractLinks = true;
        break;
      case Id::kFailed:
        // --failed names a file to write, so an empty name and "-" are refused.
        if (option.value.empty() || option.value == "-") {
          return UsageError("option '--failed' needs a file name");
        }
        resolve.failedFile = option.value;
        break;
      case Id::kRetries: {
        const std::optional<int> retries = ParseCount(option.value, 0, kMaxRetries);
        if (!retries) {
          return UsageError("invalid number of retries '" + option.value + "' (0 to " +
                            std::to_string(kMaxRetries) + ")");
        }
        resolve.retries = *retries;
        break;
      }
      case Id::kRate: {
        // Links per second with up to three decimals, as seconds are read.
        const std::optional<int64_t> thousandths = ParseSeconds(option.value);
        // The rate is held as links per 1000 seconds. For example, "2.5" gives 2500, which is 2.5
        // links per second. Zero is refused, and the largest value is kMaxRate * 1000 = 1000000.
        // That is within the day-long limit of ParseSeconds, so only this bound applies.
        if (!thousandths || *thousandths == 0 || *thousandths > kMaxRate * 1000) {
          return UsageError("invalid rate '" + option.value +
                            "' (links per second, more than 0, up to " + std::to_string(kMaxRate) +
                            ")");
        }
        resolve.ratePerThousandSeconds = *thousandths;
        break;
      }
      case Id::kPrintCommand: {
        const std::optional<DownloadTool> tool = ParseDownloadTool(option.value);
        if (!tool) {
          return UsageError("invalid download tool '" + option.value + "' (curl, wget or aria2c)");
        }
        resolve.printCommand = tool;
        break;
      }
      case Id::kPage:
        resolve.pageFile = option.value;
        break;
      case Id::kCheck:
        resolve.check = true;
        break;
      case Id::kAbsolute:
        resolve.absolute = true;
        break;
      case Id::kVerbose:
        resolve.verbose = true;
        break;
      case Id::kMaxPageSize: {
        const std::optional<int64_t> size = ParseByteCount(option.value);
        // The ceiling is the value maxPageSize holds at this point, which is 0x7FFFFFFF by
        // default. For example, "2G" is 2147483648 and is refused, while "2047M" is accepted.
        // ParseByteCount already refuses anything below 1.
        if (!size || *size > resolve.maxPageSize) {
          return UsageError("invalid page size '" + option.value + "' (1 to 2G-1 bytes)");
        }
        resolve.maxPageSize = *size;
        break;
      }
      case Id::kTimeout: {
        // 0 is accepted and means no time-out. ParseSeconds bounds the value to 0 through 86400
        // whole seconds and returns milliseconds, which matches timeoutMs.
        const std::optional<int64_t> milliseconds = ParseSeconds(option.value);
        if (!milliseconds) {
          return UsageError("invalid time-out '" + option.value + "' (seconds, 0 for none)");
        }
        resolve.timeoutMs = *milliseconds;
        break;
      }
      // Ids that belong only to the fetch table never reach this switch.
      default:
        break;
    }
  }
  // --page reads one saved page instead of links, so link operands are refused, even "-".
  if (resolve.pageFile && !resolve.links.empty()) {
    return UsageError("option '--page' takes no LINK operands");
  }
  if (resolve.extractLink && resolve.extractLinks) {
    return UsageError("options '--extract-link' and '--extract-links' exclude each other");
  }
  return result;
}

// Splitting starts at index 1 to skip the word "fetch". The action is set first, so a successful
// parse returns kFetch.
CommandLine ParseFetch(const std::vector<std::string>& words) {
  std::vector<Option> options;
  std::vector<std::string> operands;
  CommandLine result;
  result.action = Action::kFetch;
  if (!SplitWords(words, 1, kFetchOptions, options, operands, result.error)) {
    return UsageError(result.error);
  }
  FetchOptions& fetch = result.fetch;
  for (const Option& option : options) {
    switch (option.id) {
      case Id::kHelp:
        result.action = Action::kFetchHelp;
        return result;
      case Id::kMethod: {
        const std::optional<int32_t> method = ParseMethod(option.value);
        // Any decimal int32 is accepted here; the meaning of numbers other than 0 and 1 is left to
        // the request routine.
        if (!method)
          return UsageError("invalid method '" + option.value + "' (GET, POST or a number)");
        fetch.method = *method;
        fetch.methodGiven = true;
        break;
      }
      case Id::kPostText:
        fetch.postText = option.value;
        break;
      case Id::kPostFile:
        fetch.postFile = option.value;
        break;
      case Id::kCookies:
        fetch.cookies = option.value;
        break;
      case Id::kHeader:
        // Header lines are kept in the order given and are not checked here.
        fetch.headers.push_back(option.value);
        break;
      case Id::kNoRedirect:
        fetch.noRedirect = true;
        break;
      case Id::kProxy:
        fetch.proxy = option.value;
        break;
      case Id::kOutput:
        fetch.outputFile = option.value;
        break;
      case Id::kReport:
        fetch.report = true;
        break;
      case Id::kVerbose:
        fetch.verbose = true;
        break;
      default:
        break;
    }
  }
  // Exactly one operand is required; a word after "--" counts as an operand too.
  if (operands.size() != 1) {
    return UsageError(operands.empty() ? "fetch: missing URL" : "fetch: exactly one URL expected");
  }
  fetch.url = operands.front();
  // A body given without a method is posted, as other tools do.
  if (!fetch.methodGiven && (fetch.postText || fetch.postFile)) fetch.method = 1;
  return result;
}

}  // namespace

// An optional last letter k, m or g, in either case, sets unit to 1024 raised to the position plus
// 1. The number must lie between 1 and 2^40 / unit, which keeps the product at or below 2^40. For
// example, "3G" gives unit 2^30 and value 3, which is at most 1024, so the result is 3221225472.
std::optional<int64_t> ParseByteCount(std::string_view text) {
  int64_t unit = 1;
  if (!text.empty()) {
    const std::size_t at = std::string_view("kmg").find(ascii::Lower(text.back()));
    if (at != std::string_view::npos) {
      unit = int64_t{1} << (10 * (at + 1));
      text.remove_suffix(1);
    }
  }
  const std::optional<int64_t> value = WholeNumber<int64_t>(text);
  if (!value || *value < 1 || *value > (int64_t{1} << 40) / unit) return std::nullopt;
  return *value * unit;
}

// The whole part runs up to the first '.', and the fraction may have at most 3 digits, padded with
// zeros. For example, "0.5" gives 0 seconds and 500 milliseconds, so 500. ".25" gives 250, and
// "2." gives 2000. A lone "." and "1.2345" are refused.
std::optional<int64_t> ParseSeconds(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if ((whole.empty() && fraction.empty()) || fraction.size() > 3) return std::nullopt;
  int64_t seconds = 0;
  if (!whole.empty()) {
    const std::optional<int64_t> given = WholeNumber<int64_t>(whole);
    if (!given) return std::nullopt;
    seconds = *given;
  }
  int64_t milliseconds = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    // Digits of the fraction are checked by hand, because WholeNumber would accept forms that do
    // not belong after a point.
    const char digit = i < fraction.size() ? fraction[i] : '0';
    if (digit < '0' || digit > '9') return std::nullopt;
    milliseconds = milliseconds * 10 + (digit - '0');
  }
  // Only the whole seconds are checked against a day, so the result can go up to 86400999 ms; a
  // negative whole part is refused here.
  if (seconds < 0 || seconds > 86400) return std::nullopt;
  return seconds * 1000 + milliseconds;
}

// The two names map to 0 and 1 in any letter case; anything else is read as a decimal number, so
// "3" gives 3.
std::optional<int32_t> ParseMethod(std::string_view text) {
  if (ascii::EqualIgnoringCase(text, "GET")) return 0;
  if (ascii::EqualIgnoringCase(text, "POST")) return 1;
  return WholeNumber<int32_t>(text);
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  // Only a first word of exactly "fetch" selects the subcommand; "-- fetch" goes to ParseResolve
  // with "fetch" as a link.
  if (!arguments.empty() && arguments.front() == "fetch") return ParseFetch(arguments);
  return ParseResolve(arguments);
}

// The ranges in this text, such as 1 to 256 jobs and a page size of 2G-1, repeat kMaxJobs and the
// maxPageSize default by hand, so changing a constant needs this text changed too.
std::string ResolveUsage() {
  return R"(Usage: lumaclip-cli [OPTION]... [LINK]...
       lumaclip-cli fetch [OPTION]... URL
Resolve share links of short-video pages to the direct addresses of their videos.

Each LINK is fetched as given and its video address printed, one line per link,
in the order given. With no LINK and standard input not a terminal, or with the
LINK "-", links are read from standard input, one a line; blank lines are
skipped. A link that yields no address prints an empty line (so that line N of
the output always belongs to link N) and a message on standard error.

  -j, --jobs=N        resolve up to N links at a time (1 to 256, default 1);
                        the output keeps the input order
      --json          print one JSON object per link: link, address (or null),
                        status, bodySize, tries (and check with --check,
                        command with --print-command)
      --extract-link  take the first http:// or https:// address inside each
                        input (for share texts with a caption around the link)
      --extract-links take every http:// or https:// address of the input, in
                        order, each distinct link once (a paste of several
                        share texts); one output line per link
      --page=FILE     derive the address from a saved page (FILE or "-" for
                        standard input); no request is made
      --check         ask for the video (HEAD, else a one-byte range GET) and
                        report status, content type and size; a video that
                        does not answer 2xx is a failure. After a 4xx it asks
                        again without Referer, with the page's address as
                        Referer and with a browser's agent, and tells which
                        request the server accepts
      --print-command=TOOL
                      print, for each good link, a shell command that
                        downloads the video with TOOL (curl, wget or aria2c)
                        and the header lines the server accepted (implies
                        --check)
      --absolute      print the address resolved against the page's final
                        address when the page gives a relative one
      --failed=FILE   write every input that failed to FILE, one a line, as it
                        came in (with --extract-links: the failed link), to be
                        run again with the same options: ... - < FILE
      --retries=N     try a link again up to N times (default 0) when a
                        request got no answer or 429 or 5xx, after a pause
                        that grows from 0.5 s or follows Retry-After (at most
                        60 s)
      --rate=N        start at most N links per second, across all jobs
      --max-page-size=BYTES
                      a page larger than this fails its link alone, as
                        page-too-large (K, M, G allowed; default and most 2G-1)
      --timeout=SECONDS
                      the time one link may take, its check, retries and
                        pauses included; a link over it fails as timed-out
                        (default 30, 0 for none); a pause that would pass it
                        is not taken
  -v, --verbose       on standard error: the redirects followed, the final
                        status, each retry and why a link failed
  -h, --help          show this help and exit
  -V, --version       show the version and exit

A batch on a terminal shows a progress line on standard error, and at its end
a summary: how many links succeeded, and how many failed for each reason.

Examples:
  lumaclip-cli -j 8 - < links.txt > addresses.txt
  xclip -o | lumaclip-cli --extract-links        every link of a pasted message
  lumaclip-cli --failed again.txt - < links.txt; lumaclip-cli - < again.txt
  lumaclip-cli --retries 3 --rate 2 -j 4 - < links.txt
  lumaclip-cli --check --verbose LINK           why the video answers 403
  lumaclip-cli --print-command curl LINK | sh   download with what worked

Status words (--json, --verbose):
  ok                 the address was derived (and, with --check, answered 2xx)
  no-link            --extract-link found no http:// or https:// address
  empty-response     the page could not be fetched (empty response)
  no-address         the page has no video address
  video-missing      --check: the video answered with a status other than 2xx
  video-unreachable  --check: the video gave no answer at all
  page-too-large     the page is larger than --max-page-size
  timed-out          the link took longer than --timeout

Exit status:
  0  every link gave a video address (and passed --check)
  1  at least one link failed (see the status words)
  2  the command line was wrong
  3  a file or standard input could not be read, or a file or standard
     output could not be written (a closed pipe gives 3, without a message)
 255 a fatal report of the request layer (for instance a missing library)

See 'lumaclip-cli fetch --help' for the request subcommand.
)";
}

// The exit statuses and the meaning of method numbers described here are carried out by the code
// that runs the fetch; this function only returns the text.
std::string FetchUsage() {
  return R"(Usage: lumaclip-cli fetch [OPTION]... URL
Make one HTTP(S) request with the general request routine and write the response
body to standard output.

      --method=M        GET, POST or the routine's method number (1 is POST;
                          any other number but 0 sends GET with a body)
      --post-text=TEXT  the body as text (implies POST unless --method is given)
      --post-file=FILE  the body as the bytes of FILE, "-" for standard input
                          (implies POST unless --method is given)
      --cookies=TEXT    send these cookies (name=value; ...) and leave the
                          library's own cookies off; given empty, still off
      --header=LINE     an extra request header line (repeatable)
      --no-redirect     do not follow redirects
      --proxy=HOST:PORT send http requests through this proxy
  -o, --output=FILE     write the body to FILE instead of standard output
      --report          print the values the routine returns as JSON on
                          standard error: extraHeaders (the header text sent),
                          location, responseCookies, cookies, rawHeaders,
                          bodySize
  -v, --verbose         print the redirects followed and the final status on
                          standard error
  -h, --help            show this help and exit

Exit status: 0 when a response came back, 1 when none did (empty body and no
status), 2 for a wrong command line, 3 when a file could not be read or
written, 255 for a fatal report of the request layer.
)";
}

// Ends with a line break, like the usage texts, so it can be written out as it is.
std::string VersionText() {
  return std::string(kProgramName) + " " + LUMACLIP_VERSION + "\n";
}

}  // namespace lumaclip::cli
