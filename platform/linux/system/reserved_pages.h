// Reserved pages for the value heap on Linux: address space mapped without access, made readable
// and writable as a large block grows, and advised for transparent huge pages, so that a body of
// many megabytes takes one page fault per 2 MiB instead of one per 4 KiB.
#pragma once

#include "text/memory.h"

namespace lumaclip::linux_system {

// Reservations start on a huge page boundary and grow in whole huge pages.
inline constexpr int64_t kReservedPagesStep = int64_t{2} << 20;

ReservedPages LinuxReservedPages();

// Called by a front end at start, before the first value grows large.
void InstallLinuxReservedPages();

}  // namespace lumaclip::linux_system
