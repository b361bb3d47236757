// lumaclip-cli on Linux: binds our request layer as the window program does and shows fatal
// reports on standard error, in the terminal's own encoding when that is UTF-8.
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/program.h"
#include "platform/linux/system/code_page_936.h"
#include "platform/linux/system/library_loader.h"
#include "platform/linux/system/reserved_pages.h"
#include "text/fatal_report.h"

namespace {

using namespace lumaclip;

// The report is in code page 936; a UTF-8 terminal gets it converted, anything else as it is.
void ShowReport(std::string_view report) {
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::setlocale(LC_CTYPE, "C");
  const std::string shown = utf8 ? linux_system::Utf8FromCodePage936(report) : std::string(report);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
}

void EndProcess(int32_t exitCode) {
  std::fflush(nullptr);
  std::_Exit(exitCode);
}

// A standard descriptor closed at start is given /dev/null, opened the wrong way round, before
// anything else can take its number: a later socket or pipe must never become "standard output",
// and reading or writing the stream fails as a closed one should.
void OccupyClosedStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", descriptor == 0 ? O_WRONLY : O_RDONLY);
    if (opened != descriptor && opened != -1) {
      dup2(opened, descriptor);
      close(opened);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  OccupyClosedStandardDescriptors();
  // A closed pipe is a failed write (exit 3), not the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  SetFatalReportSink(FatalReportSink{ShowReport, EndProcess});
  linux_system::InstallLinuxLibraryLoader();
  linux_system::InstallLinuxReservedPages();
  // The request layer stays loaded to the end: unloading it would gain nothing at exit, and its
  // transfer machinery keeps state for the whole run.
  const int32_t exitCode =
      cli::RunProgram(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
#if defined(__SANITIZE_ADDRESS__)
  return exitCode;  // the leak check runs at the normal end
#else
  // Ended at once once the output is out: the exit handlers of libcurl's libraries (TLS tables,
  // name caches) would only free memory that the end of the process frees anyway.
  EndProcess(exitCode);
#endif
}
