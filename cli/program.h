// What both builds of lumaclip-cli do once the platform has set up the process (standard streams,
// the fatal report, the library loader): read the command line and run the command.
#pragma once

#include <string>
#include <vector>

namespace lumaclip::cli {

// `arguments` are the words after the program name; returns the exit status.
int RunProgram(const std::vector<std::string>& arguments);

}  // namespace lumaclip::cli
