// A literal model of address sets of either width, for the tests and the
// fuzz targets: a set is a sorted list of disjoint intervals of 128-bit
// numbers (an IPv4 set uses the low 32 bits), and every operation cuts the
// space at every boundary of its operands into elementary segments, asks
// each operand whether it holds a segment's first address by a linear
// scan, and joins the kept segments. It shares no code with the library's
// sweeps, and it is slow: only for small sets.
#pragma once

#include <quarvel/set.hpp>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace quarvel::support {

__extension__ using U128 = unsigned __int128;

struct ModelInterval {
  U128 first = 0;
  U128 last = 0;
  friend bool operator==(const ModelInterval&, const ModelInterval&) = default;
};

template <class A>
struct WideModel {
  static constexpr int kWidth = std::same_as<A, Ipv4> ? 32 : 128;
  static constexpr U128 kTop = kWidth == 32 ? U128{0xFFFFFFFFU} : ~U128{0};

  static U128 bits(A address) {
    if constexpr (std::same_as<A, Ipv4>) {
      return address.value();
    } else {
      return (U128{address.high()} << 64U) | address.low();
    }
  }
  static A address(U128 bits) {
    if constexpr (std::same_as<A, Ipv4>) {
      return Ipv4(static_cast<std::uint32_t>(bits));
    } else {
      return Ipv6(static_cast<std::uint64_t>(bits >> 64U), static_cast<std::uint64_t>(bits));
    }
  }

  // holds says whether any interval of a list holds point: a linear scan.
  static bool holds(const std::vector<ModelInterval>& set, U128 point) {
    return std::any_of(set.begin(), set.end(), [&](const ModelInterval& interval) {
      return interval.first <= point && point <= interval.last;
    });
  }

  // combine returns the set of the addresses for which keep(in a, in b)
  // holds, as canonical intervals. The operands need not be canonical.
  static std::vector<ModelInterval> combine(const std::vector<ModelInterval>& a,
                                            const std::vector<ModelInterval>& b,
                                            const std::function<bool(bool, bool)>& keep) {
    std::vector<U128> starts = {0};
    for (const auto* list : {&a, &b}) {
      for (const ModelInterval& interval : *list) {
        starts.push_back(interval.first);
        if (interval.last != kTop) starts.push_back(interval.last + 1);
      }
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    std::vector<ModelInterval> out;
    for (std::size_t i = 0; i < starts.size(); ++i) {
      const U128 last = i + 1 < starts.size() ? starts[i + 1] - 1 : kTop;
      if (!keep(holds(a, starts[i]), holds(b, starts[i]))) continue;
      if (!out.empty() && out.back().last + 1 == starts[i]) {
        out.back().last = last;
      } else {
        out.push_back({starts[i], last});
      }
    }
    return out;
  }

  static std::vector<ModelInterval> of(const BasicAddressSet<A>& set) {
    std::vector<ModelInterval> out;
    for (const BasicInterval<A> interval : set.intervals()) {
      out.push_back({bits(interval.first), bits(interval.last)});
    }
    return out;
  }
  static BasicInterval<A> interval(ModelInterval interval) {
    return {address(interval.first), address(interval.last)};
  }

  // size returns the number of addresses as a decimal text: the model's
  // count may be 2^128, which no built-in type holds.
  static std::string size(const std::vector<ModelInterval>& set) {
    U128 total = 0;
    bool full = false;
    for (const ModelInterval& interval : set) {
      const U128 count = interval.last - interval.first + 1;  // 0 for the whole space
      if (count == 0) full = true;
      total += count;
    }
    if (full || (total == 0 && !set.empty())) return "340282366920938463463374607431768211456";
    std::string digits;
    do {
      digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(total % 10)));
      total /= 10;
    } while (total != 0);
    return digits;
  }
};

// canonical tells whether a set's intervals are ascending, each first <=
// last, with at least one address between two.
template <class A>
bool canonical(const BasicAddressSet<A>& set) {
  const auto intervals = set.intervals();
  for (std::size_t i = 0; i < intervals.size(); ++i) {
    if (intervals[i].last < intervals[i].first) return false;
    if (i > 0) {
      const U128 before = WideModel<A>::bits(intervals[i - 1].last);
      if (before == WideModel<A>::kTop || WideModel<A>::bits(intervals[i].first) <= before + 1) {
        return false;
      }
    }
  }
  return true;
}

// randomPoint draws an address where faults live: the ends of the space,
// near a base shared by one draw's intervals, or anywhere.
template <class A>
U128 randomPoint(std::mt19937_64& random, U128 base) {
  constexpr U128 kTop = WideModel<A>::kTop;
  const U128 r = (U128{random()} << 64U) | random();
  switch (random() % 8) {
    case 0:
      return random() % 4;
    case 1:
      return kTop - random() % 4;
    case 2:
      return r & kTop;
    case 3: {
      // an aligned boundary: a block's first or last address
      const unsigned bit = static_cast<unsigned>(random() % WideModel<A>::kWidth);
      const U128 aligned = (base >> bit) << bit;
      return random() % 2 == 0 ? aligned : (aligned | ((U128{1} << bit) - 1)) & kTop;
    }
    default:
      return (base + (random() % 64)) & kTop;
  }
}

}  // namespace quarvel::support
