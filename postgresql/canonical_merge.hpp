// The merge of two sorted interval runs that the extension's aggregates use
// to unite partial states (postgresql/quarvel_pg.cpp). It needs no
// PostgreSQL header, so it is tested against the library's union on its own.
#pragma once
#include <quarvel/prefix.hpp>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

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
// so that uniting sorted partial states never sorts again. out may also be
// where a lies moved up by b.size() entries (a collapse merges in place so):
// the sweep never writes over an interval of a it has yet to read, as it
// writes at most one interval fewer than it has read.
// Example: merging {10.0.0.0-10.0.0.1} with {10.0.0.2-10.0.0.9} writes
// {10.0.0.0-10.0.0.9} and returns 1.
template <class A, class LoadB>
std::size_t mergeCanonicalWith(std::span<const BasicInterval<A>> a, std::size_t nb, LoadB loadB,
                               BasicInterval<A>* out) noexcept;

template <class A>
std::size_t mergeCanonical(std::span<const BasicInterval<A>> a, std::span<const BasicInterval<A>> b,
                           BasicInterval<A>* out) noexcept {
  return mergeCanonicalWith<A>(
      a, b.size(), [b](std::size_t j) { return b[j]; }, out);
}

// mergeCanonicalSerial4 is mergeCanonical<Ipv4> with b read where a
// serialized state holds it: nb pairs of big-endian 4-byte addresses (first,
// last) from b on, already checked to be canonical. So the leader of a
// parallel plan merges each worker's state straight from the bytes it
// received, rather than decoding them into memory first and reading them
// again.
// Example: with b the 8 bytes c0 00 02 00 c0 00 02 ff (192.0.2.0/24),
// merging {192.0.3.0-192.0.3.255} writes {192.0.2.0-192.0.3.255}, returns 1.
inline std::size_t mergeCanonicalSerial4(std::span<const BasicInterval<Ipv4>> a,
                                         const std::uint8_t* b, std::size_t nb,
                                         BasicInterval<Ipv4>* out) noexcept {
  const auto load = [b](std::size_t j) {
    std::uint64_t pair = 0;
    std::memcpy(&pair, b + 8 * j, sizeof pair);
    if constexpr (std::endian::native == std::endian::little) pair = __builtin_bswap64(pair);
    return BasicInterval<Ipv4>{Ipv4(static_cast<std::uint32_t>(pair >> 32U)),
                               Ipv4(static_cast<std::uint32_t>(pair))};
  };
  return mergeCanonicalWith<Ipv4>(a, nb, load, out);
}

// mergeCanonicalWith is mergeCanonical with b's nb intervals read through
// loadB(j), which returns the j-th: the one sweep behind both.
template <class A, class LoadB>
std::size_t mergeCanonicalWith(std::span<const BasicInterval<A>> a, std::size_t nb, LoadB loadB,
                               BasicInterval<A>* out) noexcept {
  const std::size_t na = a.size();
  if (na == 0 || nb == 0) {
    // out is a itself where a was moved up by nb = 0 entries.
    if (na > 0 && out != a.data())
      std::memmove(static_cast<void*>(out), a.data(), na * sizeof *out);
    for (std::size_t j = 0; j < nb; ++j) out[j] = loadB(j);
    return na + nb;
  }
  std::size_t n = 0;
  auto i = static_cast<std::size_t>(a[0].first <= loadB(0).first);
  auto j = static_cast<std::size_t>(i == 0);
  // While both runs last, each step's only link to the next is the choice
  // of the run to read: the heads are read at i and j as they are, and the
  // ends are left to the loop's condition, which predicts well. (Clamping
  // the indexes so that one loop runs to both ends lengthened that link
  // and made the merge a quarter slower.) The interval being built is written
  // at out[n] every step and kept (n advanced) only at a gap, so that
  // whether the next interval joins it, as random as the data, costs no
  // branch either.
  if constexpr (std::is_same_v<A, Ipv4>) {
    // An IPv4 interval as one number, the first address in the high half:
    // the choice of the head is then one conditional move, where gcc makes
    // a branch of choosing between two pairs (a quarter slower again).
    const auto pack = [](BasicInterval<Ipv4> interval) {
      return (std::uint64_t{interval.first.value()} << 32U) | interval.last.value();
    };
    const std::uint64_t start = i == 1 ? pack(a[0]) : pack(loadB(0));
    std::uint64_t first = start >> 32U;
    std::uint64_t last = start & 0xffffffffU;
    const auto take = [&first, &last, &n, out](std::uint64_t next) {
      const std::uint64_t nextFirst = next >> 32U;
      const std::uint64_t nextLast = next & 0xffffffffU;
      const bool gap = last + 1 < nextFirst;  // above(), in 64 bits
      out[n] = {Ipv4(static_cast<std::uint32_t>(first)), Ipv4(static_cast<std::uint32_t>(last))};
      n += static_cast<std::size_t>(gap);
      first = gap ? nextFirst : first;
      const std::uint64_t joined = last < nextLast ? nextLast : last;
      last = gap ? nextLast : joined;
    };
    while (i < na && j < nb) {
      const std::uint64_t headA = pack(a[i]);
      const std::uint64_t headB = pack(loadB(j));
      const bool fromA = (headA >> 32U) <= (headB >> 32U);
      take(fromA ? headA : headB);
      i += static_cast<std::size_t>(fromA);
      j += static_cast<std::size_t>(!fromA);
    }
    for (; i < na; ++i) take(pack(a[i]));
    for (; j < nb; ++j) take(pack(loadB(j)));
    out[n++] = {Ipv4(static_cast<std::uint32_t>(first)), Ipv4(static_cast<std::uint32_t>(last))};
    return n;
  }
  BasicInterval<A> current = i == 1 ? a[0] : loadB(0);
  const auto take = [&current, &n, out](BasicInterval<A> next) {
    const bool gap = above(current, next);
    out[n] = current;
    n += static_cast<std::size_t>(gap);
    current.first = gap ? next.first : current.first;
    current.last = (gap || current.last < next.last) ? next.last : current.last;
  };
  while (i < na && j < nb) {
    const BasicInterval<A> headA = a[i];
    const BasicInterval<A> headB = loadB(j);
    const bool fromA = headA.first <= headB.first;
    take(fromA ? headA : headB);
    i += static_cast<std::size_t>(fromA);
    j += static_cast<std::size_t>(!fromA);
  }
  for (; i < na; ++i) take(a[i]);
  for (; j < nb; ++j) take(loadB(j));
  out[n++] = current;
  return n;
}

// isOneBlock returns whether an IPv4 interval is a single block: its size a
// power of two and its first address a multiple of it. Most intervals of a
// collapse are, and the final functions take them without counting. It
// tests the bit by arithmetic: without -mpopcnt (PostgreSQL's flags) gcc
// makes std::has_single_bit a call to libgcc's __popcountdi2.
// Example: isOneBlock({10.0.0.4, 10.0.0.7}) is true, {10.0.0.2, 10.0.0.5} not.
[[nodiscard]] constexpr bool isOneBlock(BasicInterval<Ipv4> interval) noexcept {
  const std::uint64_t size = interval.size();  // 1 to 2^32
  return (size & (size - 1)) == 0 && (interval.first.value() & (size - 1)) == 0;
}

// onesIn returns the number of one bits of value, in a few instructions of
// arithmetic: std::popcount is a call to libgcc's __popcountdi2 without
// -mpopcnt, and the final functions count two per interval.
// Example: onesIn(0b1011) is 3.
[[nodiscard]] constexpr int onesIn(std::uint64_t value) noexcept {
  value -= (value >> 1U) & 0x5555555555555555U;
  value = (value & 0x3333333333333333U) + ((value >> 2U) & 0x3333333333333333U);
  value = (value + (value >> 4U)) & 0x0f0f0f0f0f0f0f0fU;
  return static_cast<int>((value * 0x0101010101010101U) >> 56U);
}

// forEachBlock4 calls emit(block) for each block of prefixesOf(interval),
// in the same order, by arithmetic and without a list: each is the largest
// block that starts at the next address (aligned to its lowest one bit) and
// ends by the interval's last.
// Example: forEachBlock4({10.0.0.1, 10.0.0.6}, emit) emits 10.0.0.1/32,
// 10.0.0.2/31, 10.0.0.4/31, 10.0.0.6/32.
template <class Emit>
void forEachBlock4(BasicInterval<Ipv4> interval, Emit&& emit) {
  std::uint64_t first = interval.first.value();
  const std::uint64_t end = std::uint64_t{interval.last.value()} + 1;
  while (first < end) {
    const int aligned = first == 0 ? 32 : std::countr_zero(first);
    const int fits = 63 - std::countl_zero(end - first);
    const int bits = std::min(aligned, fits);
    emit(Prefix::containing(Ipv4(static_cast<std::uint32_t>(first)), 32 - bits));
    first += std::uint64_t{1} << static_cast<unsigned>(bits);
  }
}

// blockCount returns how many blocks prefixesOf(interval) holds, without
// making them: the final functions size the cidr[] they return first, then
// write each block straight into it. For IPv4 it is arithmetic: with e one
// past the last address and m the multiple of e's top differing bit (from
// the first) between them, the blocks from the first up to m are the one
// bits of m - first, and those from m to e the one bits of e - m.
// Example: blockCount({10.0.0.1, 10.0.0.6}) is 4 (/32, /31, /31, /32).
template <class A>
[[nodiscard]] std::size_t blockCount(BasicInterval<A> interval) noexcept {
  if constexpr (std::is_same_v<A, Ipv4>) {
    const std::uint64_t first = interval.first.value();
    const std::uint64_t end = std::uint64_t{interval.last.value()} + 1;
    const int top = 63 - std::countl_zero(first ^ end);  // first < end: they differ
    const std::uint64_t middle = end & ~((std::uint64_t{1} << static_cast<unsigned>(top)) - 1);
    return static_cast<std::size_t>(onesIn(middle - first) + onesIn(end - middle));
  } else {
    return prefixesOf(interval).size();
  }
}

}  // namespace quarvel::pg
