// The Linux LibraryLoader: dlopen, dlsym and dlclose. "wininet.dll" is our own layer over libcurl,
// liblumaclip_wininet.so, looked for where LUMACLIP_WININET_LIBRARY points (an absolute path),
// else next to the running program (the build tree), else in the private library folder beside
// the program's folder (an installation), else through the normal library search path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "web/wininet_operations.h"

namespace lumaclip::linux_system {

// Names a test or a packager may rely on.
inline constexpr char kWinInetLayerEnvironment[] = "LUMACLIP_WININET_LIBRARY";
inline constexpr char kWinInetLayerFileName[] = "liblumaclip_wininet.so";
// The installed layer's folder, relative to the installed programs' folder ("../lib/lumaclip").
extern const char kPrivateLibraryFolder[];

// Where "wininet.dll" is looked for, in order: only `environmentPath` when it is an absolute
// path; otherwise `executableFolder`/liblumaclip_wininet.so and
// `executableFolder`/`privateFolder`/liblumaclip_wininet.so (when the folder is known and
// absolute) and then the plain file name for the dynamic loader's own search. Nothing is looked
// for relative to the current folder.
std::vector<std::string> WinInetLayerCandidates(const char* environmentPath,
                                                std::string_view executableFolder,
                                                std::string_view privateFolder = kPrivateLibraryFolder);

// The folder of /proc/self/exe, empty when it cannot be read.
std::string ExecutableFolder();

LibraryLoader LinuxLibraryLoader();

// Called by a front end at start, before the first request.
void InstallLinuxLibraryLoader();

}  // namespace lumaclip::linux_system
