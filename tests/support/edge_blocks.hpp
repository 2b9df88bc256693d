// Random blocks for the block and set tests: now and then one of the edges
// of the address space, where merging, stepping and counting go wrong.
#pragma once

#include <quarvel/prefix.hpp>

#include <array>
#include <optional>
#include <random>

namespace quarvel::test_support {

// kEdgeBlocks: the whole space, its upper half, its first and last address,
// and its last /31.
inline const std::array<Prefix, 5> kEdgeBlocks = {
    Prefix(), Prefix::containing(Ipv4(0x80000000U), 1), Prefix::containing(Ipv4(0U), 32),
    Prefix::containing(Ipv4(0xFFFFFFFFU), 32), Prefix::containing(Ipv4(0xFFFFFFFEU), 31)};

// sometimesEdge returns an edge block for 5 draws in oneIn, else nullopt.
[[nodiscard]] inline std::optional<Prefix> sometimesEdge(std::mt19937& random, unsigned oneIn) {
  const unsigned pick = static_cast<unsigned>(random() % oneIn);
  if (pick < kEdgeBlocks.size()) return kEdgeBlocks[pick];
  return std::nullopt;
}

}  // namespace quarvel::test_support
