// quarvel/count.hpp: the exact number of addresses in an IPv6 block, interval
// or set.
//
// An IPv6 set may hold every address, 2^128 of them: one more than the
// largest 128-bit number. AddressCount holds any count from 0 to 2^128
// exactly, never wrapping and never saturating.
#pragma once

#include <quarvel/internal/export.hpp>

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>

namespace quarvel {
namespace internal {
// Uint128 is the 128-bit unsigned number of g++ and clang, named so that
// -Wpedantic allows it.
__extension__ using Uint128 = unsigned __int128;
}  // namespace internal

// AddressCount is a number of addresses, 0 to 2^128 inclusive. It compares
// and adds exactly; a sum above 2^128 throws std::overflow_error.
// Example: Prefix6 ::/0 has size() == AddressCount::powerOfTwo(128), printed
// as "340282366920938463463374607431768211456".
class QUARVEL_API AddressCount {
 public:
  // AddressCount returns 0.
  constexpr AddressCount() noexcept = default;
  // AddressCount returns n.
  constexpr AddressCount(std::uint64_t n) noexcept  // NOLINT(google-explicit-constructor)
      : low_(n) {}

  // powerOfTwo returns 2^exponent for 0 <= exponent <= 128; throws
  // std::out_of_range otherwise.
  // Example: AddressCount::powerOfTwo(64) == AddressCount(1, 0).
  [[nodiscard]] static constexpr AddressCount powerOfTwo(int exponent) {
    if (exponent < 0 || exponent > 128) throw std::out_of_range("not a power of two of 2^128");
    AddressCount count;
    if (exponent == 128) {
      count.top_ = true;
    } else {
      count.low_ = internal::Uint128{1} << static_cast<unsigned>(exponent);
    }
    return count;
  }
  // AddressCount returns high * 2^64 + low.
  constexpr AddressCount(std::uint64_t high, std::uint64_t low) noexcept
      : low_((internal::Uint128{high} << 64U) | low) {}
  // span returns last - first + 1 for first <= last: the addresses of an
  // interval, 1 to 2^128.
  [[nodiscard]] static constexpr AddressCount span(internal::Uint128 first,
                                                   internal::Uint128 last) noexcept {
    AddressCount count;
    count.low_ = last - first + 1;
    count.top_ = count.low_ == 0;
    return count;
  }

  // isFull tells whether the count is 2^128, every IPv6 address.
  [[nodiscard]] constexpr bool isFull() const noexcept { return top_; }
  // high and low return the upper and lower 64 bits of a count below 2^128.
  [[nodiscard]] constexpr std::uint64_t high() const noexcept {
    return static_cast<std::uint64_t>(low_ >> 64U);
  }
  [[nodiscard]] constexpr std::uint64_t low() const noexcept {
    return static_cast<std::uint64_t>(low_);
  }
  // toUint64 returns the count if it is below 2^64, else nullopt.
  [[nodiscard]] constexpr std::optional<std::uint64_t> toUint64() const noexcept {
    if (top_ || high() != 0) return std::nullopt;
    return low();
  }
  // toDouble returns the nearest double (2^128 exactly for every address).
  [[nodiscard]] constexpr double toDouble() const noexcept {
    constexpr double kTwo64 = 18446744073709551616.0;
    if (top_) return kTwo64 * kTwo64;
    return static_cast<double>(high()) * kTwo64 + static_cast<double>(low());
  }
  [[nodiscard]] constexpr explicit operator double() const noexcept { return toDouble(); }

  // operator+ returns the exact sum; throws std::overflow_error above 2^128.
  [[nodiscard]] friend constexpr AddressCount operator+(AddressCount a, AddressCount b) {
    a += b;
    return a;
  }
  constexpr AddressCount& operator+=(AddressCount other) {
    if (top_ || other.top_) {
      // 2^128 plus anything but 0 is too much.
      if ((top_ && other.top_) || low_ != 0 || other.low_ != 0) throwOverflow();
      top_ = true;
      return *this;
    }
    const internal::Uint128 sum = low_ + other.low_;
    if (sum < low_) {
      if (sum != 0) throwOverflow();
      top_ = true;  // exactly 2^128
    }
    low_ = sum;
    return *this;
  }

  friend constexpr bool operator==(AddressCount, AddressCount) noexcept = default;
  friend constexpr std::strong_ordering operator<=>(AddressCount a, AddressCount b) noexcept {
    if (a.top_ != b.top_) return a.top_ <=> b.top_;
    return a.low_ <=> b.low_;
  }

 private:
  [[noreturn]] static void throwOverflow() {
    throw std::overflow_error("an address count above 2^128");
  }

  // The count is top_ * 2^128 + low_; when top_ holds, low_ is 0.
  internal::Uint128 low_ = 0;
  bool top_ = false;
};

// toString returns the count in decimal.
// Example: toString(AddressCount(1, 0)) == "18446744073709551616".
[[nodiscard]] QUARVEL_API std::string toString(AddressCount count);
// operator<< writes the count in decimal.
QUARVEL_API std::ostream& operator<<(std::ostream& out, AddressCount count);

}  // namespace quarvel
