// lumaclip-cli fetch: the general request routine with its parameters from the command line, the
// body streamed to standard output or a file as it arrives, and what the routine writes back as
// JSON on request.
#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/file_io.h"
#include "cli/json_text.h"
#include "cli/output_text.h"
#include "cli/standard_streams.h"
#include "cli/watched_request.h"
#include "text/values.h"
#include "web/observed_request.h"

namespace lumaclip::cli {

// Inputs are gathered first, then the output is opened, the request is made and the output is
// closed. Reports are written after that, and the exit status is chosen last.
int RunFetch(const FetchOptions& options) {
  const Text url = Text::FromBytes(options.url);
  const Text postText = Text::FromBytes(options.postText.value_or(""));
  Bytes postBytes;
  std::string error;
  // The post file is read before the output is opened. A missing post file therefore ends with
  // kExitFile before any output file is created or truncated.
  if (options.postFile) {
    std::optional<Bytes> bytes = ReadWholeFile(*options.postFile, error);
    if (!bytes) {
      Complain(error);
      return kExitFile;
    }
    postBytes = std::move(*bytes);
  }
  Text cookies = Text::FromBytes(options.cookies.value_or(""));
  std::string headerLines;
  for (const std::string& line : options.headers) {
    // Header lines are joined by CRLF with none at the end, so "A: 1" and "B: 2" become "A:
    // 1\r\nB: 2".
    if (!headerLines.empty()) headerLines += "\r\n";
    headerLines += line;
  }
  Text extraHeaders = Text::FromBytes(headerLines);
  const Text proxy = Text::FromBytes(options.proxy.value_or(""));
  Text responseCookies, location, rawHeaders;

  OutputFile output;
  // Without --output, "-" sends the body to standard output.
  if (!output.Open(options.outputFile.value_or("-"), error)) {
    Complain(error);
    return kExitFile;
  }
  WatchedRequest request([&output](std::string_view piece) { return output.Write(piece); });
  // The cookie and proxy pointers are null when their option was not given, not pointers to empty
  // text. The routine can change the texts passed in, and the report prints what it leaves in
  // them.
  FetchWebPageObserved(request, url, options.method, &postText,
                       options.cookies ? &cookies : nullptr, &responseCookies, &extraHeaders,
                       &location, options.noRedirect, &postBytes,
                       options.proxy ? &proxy : nullptr, &rawHeaders);
  // Closing comes before the notes and report go to standard error. A failed write is only
  // returned afterwards, so the verbose notes and report still appear.
  const bool written = output.Close(error);

  if (options.verbose) WriteStandard(stderr, request.Notes("request", options.url));
  if (options.report) {
    JsonObject report;
    report.Add("extraHeaders", extraHeaders.View());
    report.Add("location", location.View());
    report.Add("responseCookies", responseCookies.View());
    if (options.cookies) {
      report.Add("cookies", cookies.View());
    } else {
      // JSON null tells "no --cookies given" apart from an empty cookie text.
      report.AddNull("cookies");
    }
    report.Add("rawHeaders", rawHeaders.View());
    report.AddNumber("bodySize", request.BodySize());
    WriteStandard(stderr, report.Text() + "\n");
  }
  // A lost write wins over "no response". That case goes through WriteFailed, which stays silent
  // when the reader has gone away.
  if (!written) return WriteFailed(output, error);
  // Only a zero status with no body bytes counts as no response. Any status the server sends, even
  // 404 or 500, ends with kExitOk.
  if (request.Answer().status == 0 && request.BodySize() == 0) {
    Complain(Printable(options.url) + ": no response");
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace lumaclip::cli
