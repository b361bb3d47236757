// Reserved pages for the value heap on Linux: address space mapped without access, made readable
// and writable as a large block grows, and advised for transparent huge pages, so that a body of
// many megabytes takes one page fault per 2 MiB instead of one per 4 KiB.
#pragma once

#include "text/memory.h"

namespace lumaclip::linux_system {

// Reservations start on a huge page boundary and grow in whole huge pages.
inline constexpr int64_t kReservedPagesStep = int64_t{2} << 20;
// A released body of up to 32 MiB keeps its pages for the next one: as much as the C allocator
// keeps of freed memory at most (its largest threshold for giving blocks back to the system).
inline constexpr int64_t kKeptReservationBytes = int64_t{32} << 20;

ReservedPages LinuxReservedPages();

// Called by a front end at start, before the first value grows large.
void InstallLinuxReservedPages();

}  // namespace lumaclip::linux_system
