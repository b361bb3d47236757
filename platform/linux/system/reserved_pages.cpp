// Reserving, committing and releasing address space with mmap, mprotect and munmap. A reservation
// has no access and is not charged against the commit limit; only the part made writable is.
// Zeroing fresh pages is the kernel's costly part of a large body, and a 2 MiB page is zeroed far
// more cheaply than 512 small ones, each with its own fault: the reservation is advised for
// transparent huge pages, which the kernel gives where it has them. Where it does not (huge pages
// switched off, or none free), the block simply gets small pages.
#include "platform/linux/system/reserved_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace lumaclip::linux_system {
namespace {

void* Reserve(int64_t bytes) {
  // One step more than asked, so that the reservation can start on a step boundary.
  const auto mapped = static_cast<std::size_t>(bytes + kReservedPagesStep);
  void* raw = mmap(nullptr, mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kReservedPagesStep - 1) & ~uintptr_t(kReservedPagesStep - 1);
  const uintptr_t end = aligned + static_cast<uintptr_t>(bytes);
  if (aligned > start) munmap(raw, aligned - start);
  if (start + mapped > end) munmap(reinterpret_cast<void*>(end), start + mapped - end);
  void* reservation = reinterpret_cast<void*>(aligned);
  madvise(reservation, static_cast<std::size_t>(bytes), MADV_HUGEPAGE);
  return reservation;
}

bool Commit(void* reservation, int64_t usable, int64_t bytes) {
  return mprotect(static_cast<char*>(reservation) + usable,
                  static_cast<std::size_t>(bytes - usable), PROT_READ | PROT_WRITE) == 0;
}

void Release(void* reservation, int64_t bytes) {
  munmap(reservation, static_cast<std::size_t>(bytes));
}

}  // namespace

ReservedPages LinuxReservedPages() {
  return ReservedPages{Reserve, Commit, Release, kReservedPagesStep, kKeptReservationBytes};
}

void InstallLinuxReservedPages() {
  InstallReservedPages(LinuxReservedPages());
}

}  // namespace lumaclip::linux_system
