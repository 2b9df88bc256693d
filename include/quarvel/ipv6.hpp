// quarvel/ipv6.hpp: an IPv6 address as its 128-bit value.
//
// This header holds `Ipv6`, an address in sixteen bytes with numeric order.
// Like `Ipv4`, it is just the number: two equal addresses are equal however
// they were written.
#pragma once

#include <quarvel/internal/export.hpp>

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace quarvel {

// Ipv6 is an IPv6 address as its 128-bit value, held as two 64-bit halves:
// high() is the first four groups of the text, low() the last four.
// Trivially copyable, ordered as numbers.
// Example: Ipv6::fromGroups({0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}).low() == 1.
class Ipv6 {
 public:
  // Ipv6 returns ::.
  constexpr Ipv6() noexcept = default;
  // Ipv6 returns the address whose upper and lower 64 bits are high and low.
  constexpr Ipv6(std::uint64_t high, std::uint64_t low) noexcept : high_(high), low_(low) {}

  // fromBytes returns the address of sixteen bytes in network order.
  [[nodiscard]] static constexpr Ipv6 fromBytes(std::span<const std::uint8_t, 16> bytes) noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      high = (high << 8U) | bytes[i];
      low = (low << 8U) | bytes[i + 8];
    }
    return {high, low};
  }
  // fromGroups returns the address of eight 16-bit groups, leftmost first.
  [[nodiscard]] static constexpr Ipv6 fromGroups(std::array<std::uint16_t, 8> groups) noexcept {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      high = (high << 16U) | groups[i];
      low = (low << 16U) | groups[i + 4];
    }
    return {high, low};
  }

  // high returns the upper 64 bits: the first four groups.
  [[nodiscard]] constexpr std::uint64_t high() const noexcept { return high_; }
  // low returns the lower 64 bits: the last four groups.
  [[nodiscard]] constexpr std::uint64_t low() const noexcept { return low_; }
  // bytes returns the sixteen bytes in network order.
  [[nodiscard]] constexpr std::array<std::uint8_t, 16> bytes() const noexcept {
    std::array<std::uint8_t, 16> out{};
    for (std::size_t i = 0; i < 8; ++i) {
      out[i] = static_cast<std::uint8_t>(high_ >> (56U - 8U * i));
      out[i + 8] = static_cast<std::uint8_t>(low_ >> (56U - 8U * i));
    }
    return out;
  }
  // groups returns the eight 16-bit groups, leftmost first.
  [[nodiscard]] constexpr std::array<std::uint16_t, 8> groups() const noexcept {
    std::array<std::uint16_t, 8> out{};
    for (std::size_t i = 0; i < 4; ++i) {
      out[i] = static_cast<std::uint16_t>(high_ >> (48U - 16U * i));
      out[i + 4] = static_cast<std::uint16_t>(low_ >> (48U - 16U * i));
    }
    return out;
  }

  // The halves are declared high first, so the defaulted order is numeric.
  friend constexpr bool operator==(Ipv6, Ipv6) noexcept = default;
  friend constexpr auto operator<=>(Ipv6, Ipv6) noexcept = default;

 private:
  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

}  // namespace quarvel

template <>
struct std::hash<quarvel::Ipv6> {
  std::size_t operator()(quarvel::Ipv6 address) const noexcept {
    // Mixes the halves so that addresses differing in one group spread.
    const std::uint64_t mixed = address.high() * 0x9E3779B97F4A7C15ULL ^ address.low();
    return std::hash<std::uint64_t>{}(mixed);
  }
};
