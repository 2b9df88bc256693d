// quarvel/internal/width.hpp: what the blocks and sets need to know of an
// address family, so that they are written once over the width: the
// address as an unsigned number, its width, and the count type of a run of
// addresses. Not part of the public API.
#pragma once
// IWYU pragma: private, include a public quarvel header instead

#include <quarvel/count.hpp>
#include <quarvel/ipv4.hpp>
#include <quarvel/ipv6.hpp>

#include <bit>
#include <cstdint>

namespace quarvel::internal {

// The bit counts of std::bit take only the standard unsigned types; these
// overloads give them the same meaning for 128 bits.
[[nodiscard]] constexpr int countlZero(std::uint32_t v) noexcept { return std::countl_zero(v); }
[[nodiscard]] constexpr int countlZero(Uint128 v) noexcept {
  const auto high = static_cast<std::uint64_t>(v >> 64U);
  return high != 0 ? std::countl_zero(high) : 64 + std::countl_zero(static_cast<std::uint64_t>(v));
}
[[nodiscard]] constexpr int countrZero(std::uint32_t v) noexcept { return std::countr_zero(v); }
[[nodiscard]] constexpr int countrZero(Uint128 v) noexcept {
  const auto low = static_cast<std::uint64_t>(v);
  return low != 0 ? std::countr_zero(low)
                  : 64 + std::countr_zero(static_cast<std::uint64_t>(v >> 64U));
}

template <class A>
struct AddressTraits;

template <>
struct AddressTraits<Ipv4> {
  using Bits = std::uint32_t;
  using Count = std::uint64_t;  // 1 to 2^32
  static constexpr int kWidth = 32;
  [[nodiscard]] static constexpr Bits bitsOf(Ipv4 address) noexcept { return address.value(); }
  [[nodiscard]] static constexpr Ipv4 addressOf(Bits bits) noexcept { return Ipv4(bits); }
  // countOf returns last - first + 1 for first <= last.
  [[nodiscard]] static constexpr Count countOf(Bits first, Bits last) noexcept {
    return Count{last} - first + 1;
  }
};

template <>
struct AddressTraits<Ipv6> {
  using Bits = Uint128;
  using Count = AddressCount;  // 1 to 2^128
  static constexpr int kWidth = 128;
  [[nodiscard]] static constexpr Bits bitsOf(Ipv6 address) noexcept {
    return (Bits{address.high()} << 64U) | address.low();
  }
  [[nodiscard]] static constexpr Ipv6 addressOf(Bits bits) noexcept {
    return {static_cast<std::uint64_t>(bits >> 64U), static_cast<std::uint64_t>(bits)};
  }
  [[nodiscard]] static constexpr Count countOf(Bits first, Bits last) noexcept {
    return AddressCount::span(first, last);
  }
};

template <class A>
using BitsOf = typename AddressTraits<A>::Bits;
template <class A>
using CountOf = typename AddressTraits<A>::Count;
template <class A>
inline constexpr int kWidthOf = AddressTraits<A>::kWidth;
template <class A>
inline constexpr BitsOf<A> kTopOf = ~BitsOf<A>{0};

// bitsOf and addressOf convert between an address and its number.
template <class A>
[[nodiscard]] constexpr BitsOf<A> bitsOf(A address) noexcept {
  return AddressTraits<A>::bitsOf(address);
}
template <class A>
[[nodiscard]] constexpr A addressOf(BitsOf<A> bits) noexcept {
  return AddressTraits<A>::addressOf(bits);
}

// maskOf returns length ones followed by zeros, for 0 <= length <= width.
template <class A>
[[nodiscard]] constexpr BitsOf<A> maskOf(int length) noexcept {
  return length == 0
             ? BitsOf<A>{0}
             : static_cast<BitsOf<A>>(kTopOf<A> << static_cast<unsigned>(kWidthOf<A> - length));
}

// IsAddress holds for the address types blocks and sets are made of.
template <class A>
concept IsAddress = std::same_as<A, Ipv4> || std::same_as<A, Ipv6>;

}  // namespace quarvel::internal
