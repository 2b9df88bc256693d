// Finding addresses in lines of text, and looking them up in a set quickly.
#pragma once

#include "quad.hpp"

#include <quarvel/ipv4.hpp>
#include <quarvel/set.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace quarvel::cli {

// FastSet answers membership like AddressSet::contains, with the search
// narrowed first by the top 16 bits of the address: a log of millions of
// lines asks it once per address it holds.
class FastSet {
 public:
  explicit FastSet(const AddressSet& set);

  [[nodiscard]] bool contains(Ipv4 address) const noexcept;

 private:
  static constexpr std::size_t kBuckets = std::size_t{1} << 16U;
  std::vector<std::uint32_t> firsts_;  // each interval's first address, ascending
  std::vector<std::uint32_t> lasts_;
  // starts_[b] is the first interval that ends at or above bucket b's first address.
  std::unique_ptr<std::uint32_t[]> starts_;
};

// forEachAddress calls visit with each address written in the line, as
// grepcidr finds them: a run of digits and dots that is, after any leading
// dots, exactly a strict dotted quad, and that no letter follows. It stops
// when visit returns true, and returns whether it did.
template <class Visit>
bool forEachAddress(std::string_view line, Visit&& visit) {
  const auto isRunByte = [](char c) { return (c >= '0' && c <= '9') || c == '.'; };
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  std::size_t at = 0;
  const std::size_t size = line.size();
  while (at < size) {
    if (!isRunByte(line[at])) {
      ++at;
      continue;
    }
    const std::size_t start = at;
    while (at < size && isRunByte(line[at])) ++at;
    std::string_view run = line.substr(start, at - start);
    while (!run.empty() && run.front() == '.') run.remove_prefix(1);
    if (run.size() < 7 || run.size() > 15) continue;
    if (at < size && isLetter(line[at])) continue;
    if (const std::optional<Ipv4> address = readQuad(run)) {
      if (visit(*address)) return true;
    }
  }
  return false;
}

// holdsAddressOf returns whether the line holds an address of the set.
[[nodiscard]] inline bool holdsAddressOf(std::string_view line, const FastSet& set) {
  return forEachAddress(line, [&](Ipv4 address) { return set.contains(address); });
}

}  // namespace quarvel::cli
