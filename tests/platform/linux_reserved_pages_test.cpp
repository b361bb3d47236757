// The Linux reserved pages under a real body: a large body built piece by piece keeps its bytes,
// lies on a huge page boundary, and its whole reservation goes back to the system when the value
// is released (a body too large to keep) or when the kept one is let go.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/linux/system/reserved_pages.h"
#include "text/values.h"

namespace lumaclip {
namespace {

// The process's mapped address space, in KiB (VmSize), which counts reservations too.
int64_t MappedKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoll(line.substr(7));
  }
  return -1;
}

TEST(LinuxReservedPages, ALargeBodyKeepsItsBytesAndIsGivenBack) {
  constexpr int64_t kReservationKiB = (int64_t{2} << 30) / 1024;
  // 9 MB grows to 16 MiB usable, within what a released body may keep; 40 MB grows to 64 MiB.
  const struct {
    std::size_t size;
    bool kept;
  } cases[] = {{9 * 1000 * 1000 + 5, true}, {40 * 1000 * 1000 + 5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    linux_system::InstallLinuxReservedPages();
    const int64_t before = MappedKiB();
    std::string whole(c.size, '\0');
    for (std::size_t i = 0; i < whole.size(); ++i) {
      whole[i] = static_cast<char>((i * 13 + i / 1024) & 0xFF);
    }
    {
      Bytes body;
      for (std::size_t at = 0; at < whole.size(); at += 1024) {
        body.Append(std::string_view(whole).substr(at, 1024));
      }
      EXPECT_EQ(body.View(), whole);
      const auto start = reinterpret_cast<uintptr_t>(body.View().data());
      EXPECT_EQ(start % linux_system::kReservedPagesStep, 0u);
      EXPECT_GE(MappedKiB() - before, kReservationKiB);
    }
    if (c.kept) {
      EXPECT_GE(MappedKiB() - before, kReservationKiB);
      InstallReservedPages(ReservedPages{});  // lets the kept reservation go
    }
    EXPECT_LT(MappedKiB() - before, kReservationKiB / 2);
    InstallReservedPages(ReservedPages{});
  }
}

}  // namespace
}  // namespace lumaclip
