// The Linux reserved pages under a real body: a large body built piece by piece keeps its bytes,
// lies on a huge page boundary, and its whole reservation goes back to the system when the value
// is released.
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
  linux_system::InstallLinuxReservedPages();
  constexpr int64_t kReservationKiB = (int64_t{2} << 30) / 1024;
  const int64_t before = MappedKiB();
  std::string whole(9 * 1000 * 1000 + 5, '\0');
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
  EXPECT_LT(MappedKiB() - before, kReservationKiB / 2);
  InstallReservedPages(ReservedPages{});
}

}  // namespace
}  // namespace lumaclip
