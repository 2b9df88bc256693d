#include "end_directory.hpp"

#include <quarvel/ipv4.hpp>
#include <quarvel/set.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quarvel::internal {

bool directoryServes(std::size_t intervals, bool exactKeys) noexcept {
  // Below 4096 intervals the directory is still faster, but its 256 KiB
  // would be more than eight times the set. Past about 2^17.5 intervals
  // on 10^6 distinct random addresses, its ends leave the core's cache and
  // the slices' one line a lookup is faster, though their keys are still
  // cut short up to 2^18.
  constexpr std::size_t kFewest = 4096;
  constexpr std::size_t kMost = 3 * (std::size_t{1} << 16U);
  return !exactKeys && intervals >= kFewest && intervals < kMost;
}

EndDirectory buildDirectory(std::span<const Interval> intervals) {
  EndDirectory directory;
  directory.starts.assign((std::size_t{1} << 16U) + 1, 0);
  directory.lows.reserve(2 * intervals.size() + kDirectoryLanes);
  std::size_t block = 0;
  const auto add = [&](std::uint32_t end) {
    for (; block <= end >> 16U; ++block) {
      directory.starts[block] = static_cast<std::uint32_t>(directory.lows.size());
    }
    directory.lows.push_back(static_cast<std::uint16_t>(end));
  };
  for (const Interval interval : intervals) {
    add(interval.first.value());
    // The end past 255.255.255.255 is past every address: no end at all.
    if (interval.last.value() != 0xFFFFFFFFU) add(interval.last.value() + 1);
  }
  for (; block < directory.starts.size(); ++block) {
    directory.starts[block] = static_cast<std::uint32_t>(directory.lows.size());
  }
  // Room for the last /16's compare to read eight keys.
  directory.lows.resize(directory.lows.size() + kDirectoryLanes, 0xFFFFU);
  return directory;
}

void directoryContainsEach(const EndDirectory& directory, std::span<const Ipv4> addresses,
                           std::span<bool> out) noexcept {
  const std::uint32_t* starts = directory.starts.data();
  const std::uint16_t* lows = directory.lows.data();
  // A group's /16 entries are asked for together before any is read, and
  // then their keys, so that the cache misses of a directory larger than
  // the cache wait at once instead of one after another.
  constexpr std::size_t kGroup = 16;
  std::array<std::uint32_t, kGroup> begins{};
  for (std::size_t at = 0; at < addresses.size(); at += kGroup) {
    const std::size_t count = std::min(kGroup, addresses.size() - at);
    for (std::size_t i = 0; i < count; ++i) {
      __builtin_prefetch(&starts[addresses[at + i].value() >> 16U]);
    }
    for (std::size_t i = 0; i < count; ++i) {
      begins[i] = starts[addresses[at + i].value() >> 16U];
      __builtin_prefetch(&lows[begins[i]]);
    }
    for (std::size_t i = 0; i < count; ++i) {
      out[at + i] = directoryContains(starts, lows, addresses[at + i].value());
    }
  }
}

}  // namespace quarvel::internal
