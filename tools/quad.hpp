// A fast reader of the strict dotted quad, for the calculator's hot loops
// (list files, logs). It takes exactly the texts tryParseIpv4 takes under
// Spelling::strict, with the same value; a test holds the two equal.
#pragma once

#include <quarvel/ipv4.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace quarvel::cli {

// readQuad returns the address of a strict dotted quad: four parts of one
// to three digits, each 0 to 255, no leading zero, nothing else.
[[nodiscard]] inline std::optional<Ipv4> readQuad(std::string_view text) noexcept {
  const std::size_t size = text.size();
  if (size < 7 || size > kMaxIpv4Text) return std::nullopt;
  // digitAt returns the digit at i, or 10 for anything else and past the end.
  const auto digitAt = [&](std::size_t i) noexcept -> std::uint32_t {
    if (i >= size) return 10;
    const auto digit = static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])) - '0';
    return digit <= 9 ? digit : 10;
  };
  std::size_t at = 0;
  std::uint32_t value = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at >= size || text[at] != '.') return std::nullopt;
      ++at;
    }
    std::uint32_t octet = digitAt(at++);
    if (octet > 9) return std::nullopt;
    if (const std::uint32_t second = digitAt(at); second <= 9) {
      if (octet == 0) return std::nullopt;  // a leading zero
      octet = octet * 10 + second;
      ++at;
      if (const std::uint32_t third = digitAt(at); third <= 9) {
        octet = octet * 10 + third;
        ++at;
        if (octet > 255 || digitAt(at) <= 9) return std::nullopt;
      }
    }
    value = (value << 8U) | octet;
  }
  if (at != size) return std::nullopt;
  return Ipv4(value);
}

}  // namespace quarvel::cli
