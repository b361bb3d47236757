// Help, version and usage errors are answered before anything else is touched; the request
// library is bound only when a request is made.
#include "cli/program.h"

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/standard_streams.h"

namespace lumaclip::cli {
namespace {

// Prints the message and the hint on standard error, then returns the usage exit status.
int UsageError(const std::string& message) {
  Complain(message + "\nTry '" + kProgramName + " --help' for more information.");
  return kExitUsage;
}

int Print(const std::string& text) {
  // Output counts as written only when both the write and the flush succeed; anything else, such
  // as a closed pipe, gives kExitFile.
  if (WriteStandard(stdout, text) && std::fflush(stdout) == 0) return kExitOk;
  return kExitFile;
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments) {
  const CommandLine commandLine = ParseCommandLine(arguments);
  switch (commandLine.action) {
    case Action::kHelp:
      return Print(ResolveUsage());
    case Action::kFetchHelp:
      return Print(FetchUsage());
    case Action::kVersion:
      return Print(VersionText());
    case Action::kUsageError:
      return UsageError(commandLine.error);
    case Action::kResolve:
    case Action::kFetch:
      break;
  }
  // Whether each stream is a terminal is asked once here and passed on to RunResolve.
  const Terminal terminal{IsTerminal(stdin), IsTerminal(stderr)};
  // Without link arguments or a page file, links would come from standard input. A terminal there
  // means nothing was piped in, so this is a usage error rather than a wait for typed input.
  if (commandLine.action == Action::kResolve && commandLine.resolve.links.empty() &&
      !commandLine.resolve.pageFile && terminal.standardInput) {
    return UsageError("no link given (links come as arguments or on standard input)");
  }
  return commandLine.action == Action::kFetch ? RunFetch(commandLine.fetch)
                                              : RunResolve(commandLine.resolve, terminal);
}

}  // namespace lumaclip::cli
