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
  if (text.size() < 7 || text.size() > kMaxIpv4Text) return std::nullopt;
  const char* at = text.data();
  const char* const end = at + text.size();
  std::uint32_t value = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (at == end || *at != '.') return std::nullopt;
      ++at;
    }
    const char* const start = at;
    std::uint32_t octet = 0;
    while (at != end && at - start < 4 && static_cast<unsigned char>(*at - '0') <= 9) {
      octet = octet * 10 + static_cast<std::uint32_t>(*at - '0');
      ++at;
    }
    const auto digits = at - start;
    if (digits == 0 || digits > 3 || octet > 255 || (digits > 1 && *start == '0')) {
      return std::nullopt;
    }
    value = (value << 8U) | octet;
  }
  if (at != end) return std::nullopt;
  return Ipv4(value);
}

}  // namespace quarvel::cli
