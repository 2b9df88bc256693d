// Private helpers of the address module, shared with the network unit and
// the tests. The fast path reads and writes ordinary dotted quads as 32-bit
// numbers; the general path works on bit strings and accepts every
// spelling. Tests hold the two equal.
#pragma once

#include <quarvel/ip.hpp>

#include <array>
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
  static LogIp trustedAddress(const char* sixteen, std::size_t length) {
    return LogIp(sixteen, length);
  }
  static SubnetMask trustedMask(const char* sixteen, std::size_t length) {
    return SubnetMask(sixteen, length);
  }
};

// parseOrdinaryQuad returns the 32-bit value of an ordinary dotted quad:
// exactly four parts, each one to three decimal digits of value 0 to 255,
// nothing else. Any other text gives nullopt and is left to the general path.
[[nodiscard]] std::optional<std::uint32_t> parseOrdinaryQuad(std::string_view text) noexcept;

// readOctetsGeneral is readOctets on the bit-string path, for every text.
[[nodiscard]] Binary readOctetsGeneral(std::string_view text);

// CanonicalBuffer holds the canonical text of a 32-bit value in its first
// `length` bytes, zeros after it.
struct CanonicalBuffer {
  std::array<char, 16> bytes;
  std::size_t length;
};
// canonicalBuffer renders value without touching memory until one final store.
[[nodiscard]] CanonicalBuffer canonicalBuffer(std::uint32_t value) noexcept;

// canonicalText returns the canonical dotted-decimal text of a 32-bit value.
[[nodiscard]] std::string canonicalText(std::uint32_t value);

// showOctetsGeneral is showOctets group by group, for every length.
[[nodiscard]] std::string showOctetsGeneral(const Binary& bits);

// addOneLogIpGeneral is addOneLogIp on the bit-string path: read, add one,
// keep the width, render and count the parts.
[[nodiscard]] LogIp addOneLogIpGeneral(const LogIp& address);

}  // namespace quarvel::internal
