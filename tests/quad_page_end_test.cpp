// The SSSE3 quad kernel loads 16 bytes at once where they stay inside the
// text's page, and reads within the text otherwise. Texts that end at every
// offset before a page that cannot be read must read as the portable kernel
// reads them, without a fault.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "dotted_quad.hpp"

namespace quarvel::internal {
namespace {

TEST(QuadPageEnd, TextsAgainstAnUnreadablePage) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* mapped =
      mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  char* const base = static_cast<char*>(mapped);
  ASSERT_EQ(mprotect(base + page, page, PROT_NONE), 0);
  const std::vector<std::string_view> texts = {"1.2.3.4",  "255.255.255.255", "10.0.0.1",
                                               "01.2.3.4", "1.2.3.256",       "1.2.3.4.",
                                               "1..2.3",   "a.b.c.d",         "192.168.100.10"};
  for (const std::string_view text : texts) {
    // The text ends at the page's end, then 1 to 15 bytes before it: every
    // way a 16-byte load from its start could cross.
    for (std::size_t gap = 0; gap < 16; ++gap) {
      char* const at = base + page - gap - text.size();
      std::memset(at, '9', text.size() + gap);  // bytes past the text are digits: a trap
      std::memcpy(at, text.data(), text.size());
      const std::string_view placed(at, text.size());
      const std::uint64_t want = parseOrdinaryQuadScalar(placed);
      if (hasShuffleKernel()) {
        EXPECT_EQ(parseOrdinaryQuadShuffle(placed), want) << text << " gap " << gap;
      }
      EXPECT_EQ(parseOrdinaryQuadPacked(placed), want) << text << " gap " << gap;
    }
  }
  EXPECT_EQ(parseOrdinaryQuadScalar("1.2.3.4"), kOrdinary | 0x01020304U);
  munmap(mapped, 2 * page);
}

}  // namespace
}  // namespace quarvel::internal
