// Private helpers of the address module, shared with the network unit and
// the tests. The fast path reads and writes ordinary dotted quads as 32-bit
// numbers; the general path works on bit strings and accepts every
// spelling. Tests hold the two equal.
#pragma once

#include <quarvel/ip.hpp>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quarvel::internal {

// IpAccess makes values from texts already known to have four parts.
struct IpAccess {
  static LogIp trustedAddress(std::string text) noexcept { return LogIp(std::move(text)); }
  static SubnetMask trustedMask(std::string text) noexcept { return SubnetMask(std::move(text)); }
  static LogIp trustedAddress(std::uint64_t low, std::uint64_t high, std::size_t length) {
    return {low, high, length};
  }
  static SubnetMask trustedMask(std::uint64_t low, std::uint64_t high, std::size_t length) {
    return {low, high, length};
  }
};

// parseOrdinaryQuadPacked is parseOrdinaryQuad as one word, the value in the
// low 32 bits and kOrdinary set for an ordinary quad: an optional returned
// from a call is assembled in memory and read back at once, which stalls.
inline constexpr std::uint64_t kOrdinary = std::uint64_t{1} << 32U;
[[nodiscard]] std::uint64_t parseOrdinaryQuadPacked(std::string_view text) noexcept;

// parseOrdinaryQuad returns the 32-bit value of an ordinary dotted quad:
// exactly four parts, each one to three decimal digits of value 0 to 255,
// nothing else. Any other text gives nullopt and is left to the general path.
[[nodiscard]] inline std::optional<std::uint32_t> parseOrdinaryQuad(
    std::string_view text) noexcept {
  const std::uint64_t packed = parseOrdinaryQuadPacked(text);
  if ((packed & kOrdinary) == 0) return std::nullopt;
  return static_cast<std::uint32_t>(packed);
}

// parseSmallPartsQuad returns the value of a text of exactly four parts that
// are each an integer from 0 to 255 in any spelling of the integer-text rule:
// the texts whose readOctets is exactly 32 bits. Any other text gives nullopt
// and goes the bit-string way, which raises its failures in their order.
[[nodiscard]] std::optional<std::uint32_t> parseSmallPartsQuad(std::string_view text) noexcept;

// readOctetsGeneral is readOctets on the bit-string path, for every text.
[[nodiscard]] Binary readOctetsGeneral(std::string_view text);

// PackedText holds a text of at most 15 bytes as the 16 bytes of two words in
// memory order (`low` first): the text, zeros after it, and its length in
// byte 15. Two words come back from a call in registers, where a buffer and
// a separate length would go through memory.
struct PackedText {
  std::uint64_t low;
  std::uint64_t high;

  // Byte 15 sits at the top of `high` on a little-endian machine.
  static constexpr unsigned kLengthShift = std::endian::native == std::endian::little ? 56 : 0;
  static constexpr std::uint64_t kLengthByte = std::uint64_t{0xFF} << kLengthShift;

  [[nodiscard]] std::size_t length() const noexcept {
    return static_cast<std::size_t>((high & kLengthByte) >> kLengthShift);
  }
  // textHigh returns `high` with the length byte cleared: bytes 8 to 14 of
  // the text and its zeros.
  [[nodiscard]] std::uint64_t textHigh() const noexcept { return high & ~kLengthByte; }
};
// canonicalPacked renders value in registers, without touching memory.
[[nodiscard]] PackedText canonicalPacked(std::uint32_t value) noexcept;

// canonicalText returns the canonical dotted-decimal text of a 32-bit value.
[[nodiscard]] std::string canonicalText(std::uint32_t value);

// showOctetsGeneral is showOctets group by group, for every length.
[[nodiscard]] std::string showOctetsGeneral(const Binary& bits);

// addOneLogIpGeneral is addOneLogIp on the bit-string path: read, add one,
// keep the width, render and count the parts.
[[nodiscard]] LogIp addOneLogIpGeneral(const LogIp& address);

}  // namespace quarvel::internal
