// The value heap. Every block that a value owns comes from here; a refused request, or one larger
// than a 32-bit signed count can describe, ends the program with the memory report.
//
// Blocks come from the C allocator. A block that grows large (a page body read piece by piece)
// may instead live in address space reserved for it once, whose pages are made usable as it
// grows: it then never moves, and the system may back it with large pages. How that space is
// reserved is the platform's business; a front end installs it, and without it growing blocks
// stay with the C allocator.
#pragma once

#include <cstdint>

namespace lumaclip {

void* AllocateBlock(int64_t bytes);
// Keeps the block's contents up to the smaller of the two sizes.
void* ResizeBlock(void* block, int64_t bytes);
void ReleaseBlock(void* block) noexcept;

// How a platform reserves address space and hands out its pages.
struct ReservedPages {
  // Reserves `bytes` of address space (a multiple of `step`), none of it usable yet; null when
  // refused.
  void* (*reserve)(int64_t bytes);
  // Makes the first `bytes` of a reservation usable (a multiple of `step`, more than the `usable`
  // bytes it had); false when refused. New pages read as zero bytes.
  bool (*commit)(void* reservation, int64_t usable, int64_t bytes);
  // Gives a whole reservation back to the system.
  void (*release)(void* reservation, int64_t bytes);
  // The unit of reserving and committing: a power of two.
  int64_t step;
  // A released reservation with at most this many bytes usable is kept, pages and all, for the
  // next block that grows large, as the C allocator keeps freed memory for reuse: a page fetched
  // again and again then does not wait for fresh pages each time. 0 keeps none.
  int64_t keptBytes;
};

// Installed by the front end at start, before any value grows large. Blocks made under one table
// are released through it, so it is not replaced while one of them lives; a kept reservation is
// given back when the table is replaced. A table with a null entry restores the default: the C
// allocator only.
void InstallReservedPages(const ReservedPages& pages);

// A block that grows: from the C allocator while small, in a reservation of its own once it grows
// past kReservedBlockThreshold (when reserved pages are installed). `capacity` is what is usable.
struct GrowingBlock {
  char* data = nullptr;
  int64_t capacity = 0;
  bool reserved = false;
};

// Growth past this size moves a block into a reservation of its own, once.
inline constexpr int64_t kReservedBlockThreshold = int64_t{1} << 20;

// Makes `block` hold `preferred` bytes (at least `needed`), keeping its first `used` bytes: a
// small block by reallocation, a reserved one in place. A refused request ends the program with
// the memory report for `preferred`, as a refused reallocation does.
void GrowBlock(GrowingBlock& block, int64_t used, int64_t needed, int64_t preferred);
void ReleaseGrowingBlock(GrowingBlock& block) noexcept;

}  // namespace lumaclip
