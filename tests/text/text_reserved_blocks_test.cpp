// Large growing bytes in reserved pages, over a small in-memory reservation: the block moves into
// its reservation once, then grows in place with the same bytes as under the C allocator; a
// reservation that is refused leaves the block to the C allocator; a released reservation small
// enough to keep serves the next large block; and each reservation is given back exactly once.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "text/memory.h"
#include "text/values.h"

namespace lumaclip {
namespace {

constexpr int64_t kStep = 64 * 1024;
constexpr int64_t kArenaBytes = 8 << 20;

// One reservation at a time, backed by a static arena; committing past it is refused.
struct Arena {
  alignas(64) static inline char bytes[kArenaBytes];
  static inline bool refuseReserve = false;
  static inline int reserved = 0;
  static inline int released = 0;
  static inline int64_t committed = 0;

  static void* Reserve(int64_t) {
    if (refuseReserve || reserved != released) return nullptr;
    ++reserved;
    committed = 0;
    return bytes;
  }
  static bool Commit(void* reservation, int64_t usable, int64_t more) {
    if (reservation != bytes || usable != committed || more <= usable || more % kStep != 0 ||
        more > kArenaBytes) {
      return false;
    }
    committed = more;
    return true;
  }
  static void Release(void* reservation, int64_t) {
    if (reservation == bytes) ++released;
  }
};

class ReservedBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    Arena::refuseReserve = false;
    Arena::reserved = Arena::released = 0;
    Install(kKeptBytes);
  }
  static void Install(int64_t keptBytes) {
    InstallReservedPages(
        ReservedPages{Arena::Reserve, Arena::Commit, Arena::Release, kStep, keptBytes});
  }
  // Bodies up to 4 MiB usable keep their reservation; the 5 MB body below grows to 8 MiB.
  static constexpr int64_t kKeptBytes = 4 << 20;
  void TearDown() override { InstallReservedPages(ReservedPages{}); }
};

// 1000-byte pieces of changing bytes, so that every piece lands at a different offset.
std::string Pattern(int64_t count) {
  std::string pattern(static_cast<std::size_t>(count), '\0');
  for (int64_t i = 0; i < count; ++i) pattern[i] = static_cast<char>((i * 7 + i / 1000) & 0xFF);
  return pattern;
}

Bytes BuiltInPieces(std::string_view whole) {
  Bytes bytes;
  for (std::size_t at = 0; at < whole.size(); at += 1000) bytes.Append(whole.substr(at, 1000));
  return bytes;
}

TEST_F(ReservedBlocks, ALargeBodyMovesOnceAndKeepsItsBytes) {
  const std::string whole = Pattern(5 * 1000 * 1000 + 17);
  {
    Bytes body = BuiltInPieces(whole);
    EXPECT_EQ(Arena::reserved, 1);
    EXPECT_EQ(body.View().data(), Arena::bytes);
    EXPECT_EQ(body.Count(), static_cast<int32_t>(whole.size()));
    EXPECT_EQ(body.View(), whole);
    // A copy lives in a block of its own; a move keeps the reservation.
    const Bytes copy = body;
    EXPECT_NE(copy.View().data(), Arena::bytes);
    EXPECT_EQ(copy.View(), whole);
    const Bytes moved = std::move(body);
    EXPECT_EQ(moved.View().data(), Arena::bytes);
    EXPECT_EQ(Arena::released, 0);
  }
  EXPECT_EQ(Arena::released, 1);
}

TEST_F(ReservedBlocks, SmallBodiesStayWithTheCAllocator) {
  // Its block doubles up to 1,024,000 bytes, below the threshold.
  const std::string whole = Pattern(1000 * 1000);
  const Bytes body = BuiltInPieces(whole);
  EXPECT_EQ(Arena::reserved, 0);
  EXPECT_EQ(body.View(), whole);
}

TEST_F(ReservedBlocks, AppendingItsOwnBytesAcrossTheMove) {
  const std::string seed = Pattern(700 * 1000);
  Bytes bytes = Bytes::FromBytes(seed);
  bytes.Append(bytes.View());  // the source moves into the reservation while it is read
  bytes.Append(bytes.View().substr(3, 1000 * 1000));
  const std::string expected = seed + seed + (seed + seed).substr(3, 1000 * 1000);
  EXPECT_EQ(Arena::reserved, 1);
  EXPECT_EQ(bytes.View(), expected);
}

TEST_F(ReservedBlocks, ARefusedReservationLeavesTheCAllocator) {
  Arena::refuseReserve = true;
  const std::string whole = Pattern(3 * 1000 * 1000);
  const Bytes body = BuiltInPieces(whole);
  EXPECT_NE(body.View().data(), Arena::bytes);
  EXPECT_EQ(body.View(), whole);
  EXPECT_EQ(Arena::released, 0);
}

TEST_F(ReservedBlocks, AReleasedReservationServesTheNextLargeBodyAndIsGivenBackOnce) {
  Install(kArenaBytes);
  const std::string first = Pattern(3 * 1000 * 1000);
  const std::string second = Pattern(5 * 1000 * 1000);
  for (const std::string* whole : {&first, &second, &first}) {
    const Bytes body = BuiltInPieces(*whole);
    // One reservation for all three: the second grows on from the pages the first left usable.
    EXPECT_EQ(body.View().data(), Arena::bytes);
    EXPECT_EQ(body.View(), *whole);
  }
  EXPECT_EQ(Arena::reserved, 1);
  EXPECT_EQ(Arena::released, 0);
  Install(kKeptBytes);  // replacing the table gives the kept reservation back
  EXPECT_EQ(Arena::released, 1);
}

}  // namespace
}  // namespace lumaclip
