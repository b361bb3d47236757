// The value heap over the C allocator, and over the installed reserved pages for large growing
// blocks. Global operator new is routed here too, so that exhausted memory anywhere in the program
// takes the one memory report instead of an exception or abort.
#include "text/memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "text/fatal_report.h"

namespace lumaclip {

void* AllocateBlock(int64_t bytes) {
  if (bytes < 0) ReportOutOfMemory(bytes);
  void* block = std::malloc(bytes == 0 ? 1 : static_cast<std::size_t>(bytes));
  if (block == nullptr) ReportOutOfMemory(bytes);
  return block;
}

void* ResizeBlock(void* block, int64_t bytes) {
  if (bytes < 0) ReportOutOfMemory(bytes);
  void* resized = std::realloc(block, bytes == 0 ? 1 : static_cast<std::size_t>(bytes));
  if (resized == nullptr) ReportOutOfMemory(bytes);
  return resized;
}

void ReleaseBlock(void* block) noexcept {
  std::free(block);
}

namespace {

ReservedPages installedPages{};

// Every reservation covers the largest count a value can have, so a block never moves again once
// it is in one.
constexpr int64_t kReservationBytes = int64_t{INT32_MAX} + 1;

bool PagesInstalled() {
  const int64_t step = installedPages.step;
  return installedPages.reserve != nullptr && installedPages.commit != nullptr &&
         installedPages.release != nullptr && step > 0 && (step & (step - 1)) == 0 &&
         step <= kReservationBytes;
}

int64_t WholeSteps(int64_t bytes) {
  const int64_t step = installedPages.step;
  const int64_t rounded = (bytes + step - 1) & ~(step - 1);
  return rounded < kReservationBytes ? rounded : kReservationBytes;
}

// The one reservation kept from a released block, with what of it is usable.
struct KeptReservation {
  void* base = nullptr;
  int64_t usable = 0;
};

std::mutex keptMutex;
KeptReservation kept;

KeptReservation TakeKept() {
  std::lock_guard<std::mutex> lock(keptMutex);
  return std::exchange(kept, KeptReservation{});
}

// False when the reservation is not kept and is still the caller's to give back.
bool Keep(void* base, int64_t usable) {
  if (usable > installedPages.keptBytes) return false;
  std::lock_guard<std::mutex> lock(keptMutex);
  if (kept.base != nullptr) return false;
  kept = KeptReservation{base, usable};
  return true;
}

// Moves a small block into a reservation of its own (the kept one when there is one); false
// (nothing changed) when the platform refuses, and the block then grows as a small one.
bool MoveIntoReservation(GrowingBlock& block, int64_t used, int64_t bytes) {
  KeptReservation reservation = TakeKept();
  if (reservation.base == nullptr) reservation.base = installedPages.reserve(kReservationBytes);
  if (reservation.base == nullptr) return false;
  const int64_t usable = std::max(WholeSteps(bytes), reservation.usable);
  if (usable > reservation.usable &&
      !installedPages.commit(reservation.base, reservation.usable, usable)) {
    installedPages.release(reservation.base, kReservationBytes);
    return false;
  }
  if (used > 0) std::memcpy(reservation.base, block.data, static_cast<std::size_t>(used));
  if (block.capacity > 0) ReleaseBlock(block.data);
  block.data = static_cast<char*>(reservation.base);
  block.capacity = usable;
  block.reserved = true;
  return true;
}

}  // namespace

void InstallReservedPages(const ReservedPages& pages) {
  const KeptReservation previous = TakeKept();
  if (previous.base != nullptr) installedPages.release(previous.base, kReservationBytes);
  installedPages = pages;
}

void GrowBlock(GrowingBlock& block, int64_t used, int64_t needed, int64_t preferred) {
  if (preferred < needed) preferred = needed;
  if (needed <= block.capacity) return;
  if (block.reserved) {
    const int64_t usable = WholeSteps(preferred);
    if (!installedPages.commit(block.data, block.capacity, usable)) ReportOutOfMemory(preferred);
    block.capacity = usable;
    return;
  }
  if (preferred > kReservedBlockThreshold && PagesInstalled() &&
      MoveIntoReservation(block, used, preferred)) {
    return;
  }
  block.data = static_cast<char*>(block.capacity > 0 ? ResizeBlock(block.data, preferred)
                                                     : AllocateBlock(preferred));
  block.capacity = preferred;
}

void ReleaseGrowingBlock(GrowingBlock& block) noexcept {
  if (block.reserved) {
    if (!Keep(block.data, block.capacity)) installedPages.release(block.data, kReservationBytes);
  } else if (block.capacity > 0) {
    ReleaseBlock(block.data);
  }
  block = GrowingBlock{};
}

}  // namespace lumaclip

// Replaced in the sanitizer builds too: the sanitizers still watch every block through malloc and
// free, and a refused block then takes the same memory report as in the shipped program.
void* operator new(std::size_t size) {
  return lumaclip::AllocateBlock(static_cast<int64_t>(size > INT64_MAX ? INT64_MAX : size));
}
void* operator new[](std::size_t size) {
  return ::operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size ? size : 1);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
