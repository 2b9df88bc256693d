// The merge of two sorted interval runs that the extension's aggregates use
// to unite partial states (postgresql/quarvel_pg.cpp). It needs no
// PostgreSQL header, so it is tested against the library's union on its own.
#pragma once
#include <quarvel/prefix.hpp>

#include <algorithm>
#include <cstddef>
#include <span>

namespace quarvel::pg {

// above returns whether interval starts above last with a gap between.
// Example: above({10.0.0.0, 10.0.0.1}, {10.0.0.3, 10.0.0.3}) is true, and
// false for {10.0.0.2, 10.0.0.2}, which touches it.
template <class A>
[[nodiscard]] constexpr bool above(BasicInterval<A> last, BasicInterval<A> interval) noexcept {
  return last.last < interval.first && nextAddress(last.last) != interval.first;
}

// mergeCanonical writes the canonical intervals (ascending, disjoint, never
// adjacent) of the union of two runs of canonical intervals a and b to out,
// which has room for both, and returns how many it wrote: one linear sweep,
// so that uniting sorted partial states never sorts again.
// Example: merging {10.0.0.0-10.0.0.1} with {10.0.0.2-10.0.0.9} writes
// {10.0.0.0-10.0.0.9} and returns 1.
template <class A>
std::size_t mergeCanonical(std::span<const BasicInterval<A>> a, std::span<const BasicInterval<A>> b,
                           BasicInterval<A>* out) noexcept {
  std::size_t i = 0;
  std::size_t j = 0;
  std::size_t n = 0;
  const auto put = [&](BasicInterval<A> next) {
    if (n > 0 && !above(out[n - 1], next)) {
      out[n - 1].last = std::max(out[n - 1].last, next.last);
    } else {
      out[n++] = next;
    }
  };
  // The runs interleave at random: choose without a branch to mispredict.
  while (i < a.size() && j < b.size()) {
    const bool fromA = a[i].first <= b[j].first;
    put(fromA ? a[i] : b[j]);
    i += static_cast<std::size_t>(fromA);
    j += static_cast<std::size_t>(!fromA);
  }
  for (; i < a.size(); ++i) put(a[i]);
  for (; j < b.size(); ++j) put(b[j]);
  return n;
}

}  // namespace quarvel::pg
