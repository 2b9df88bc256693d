// The aggregate state's reader and writer; the layout is in state_format.hpp.
#include "state_format.hpp"

#include <algorithm>
#include <cstring>

namespace quarvel::pg {

namespace {

const char* familyName(std::uint8_t tag) noexcept { return tag == kTagIpv4 ? "IPv4" : "IPv6"; }

__extension__ typedef unsigned __int128 Wide;  // NOLINT(modernize-use-using)

// readNumber reads a Width-byte big-endian address (4 or 16 bytes) as a
// number wide enough that the one above it never wraps.
template <std::size_t Width>
auto readNumber(const std::uint8_t* in) noexcept {
  if constexpr (Width == 4) {
    return std::uint64_t{readAddress4(in)};
  } else {
    return (Wide{readHigh6(in)} << 64U) | readLow6(in);
  }
}

// canonicalFault checks that n pairs of Width-byte addresses are ascending,
// each first <= last, and at least one address apart. It returns the index
// of the first pair that breaks this, or n. It runs on every state a
// parallel plan's leader reads, so it compares numbers, not bytes, and
// IPv4's in 64 bits.
template <std::size_t Width>
std::uint32_t canonicalFault(const std::uint8_t* pairs, std::uint32_t n) noexcept {
  decltype(readNumber<Width>(pairs)) previousLast = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint8_t* at = pairs + std::size_t{i} * 2 * Width;
    const auto first = readNumber<Width>(at);
    const auto last = readNumber<Width>(at + Width);
    if (first > last) return i;
    // first must exceed previousLast + 1; first - 1 cannot wrap once first > 0.
    if (i > 0 && (first == 0 || first - 1 <= previousLast)) return i;
    previousLast = last;
  }
  return n;
}

}  // namespace

std::string decodeState(std::span<const std::uint8_t> bytes, StateView& view) {
  view = {};
  StateView found;  // given to view only once every section has been read
  if (bytes.size() < kStateHeader) {
    return "truncated: " + std::to_string(bytes.size()) + " bytes, the header alone takes 6";
  }
  if (!std::equal(kStateMagic.begin(), kStateMagic.end(), bytes.begin())) {
    return "it does not start with \"QVAS\"";
  }
  if (bytes[4] != kStateVersion) {
    return "version " + std::to_string(bytes[4]) + " (this build reads version 1)";
  }
  const std::uint8_t families = bytes[5];
  if ((families & ~(kHasIpv4 | kHasIpv6)) != 0) {
    return "unknown families " + std::to_string(families) + " in byte 5";
  }
  std::size_t at = kStateHeader;
  for (const std::uint8_t expected : {kTagIpv4, kTagIpv6}) {
    if ((families & (expected == kTagIpv4 ? kHasIpv4 : kHasIpv6)) == 0) continue;
    if (at == bytes.size()) {
      return std::string("truncated: the ") + familyName(expected) + " section is missing";
    }
    const std::uint8_t tag = bytes[at];
    if (tag != expected) {
      return std::string("the ") + familyName(expected) + " section's tag is " +
             std::to_string(tag) + " at byte " + std::to_string(at);
    }
    if (bytes.size() - at < kSectionHeader) {
      return std::string("truncated: the ") + familyName(tag) + " section header at byte " +
             std::to_string(at) + " needs 5 bytes";
    }
    const auto n = static_cast<std::uint32_t>(readBigEndian(bytes.data() + at + 1, 4));
    at += kSectionHeader;
    if (n == 0) return std::string("an empty ") + familyName(tag) + " section";
    const std::size_t width = tag == kTagIpv4 ? 4 : 16;
    const std::size_t need = std::size_t{n} * 2 * width;
    if (bytes.size() - at < need) {
      return "truncated: " + std::to_string(n) + " " + familyName(tag) + " intervals need " +
             std::to_string(need) + " bytes, " + std::to_string(bytes.size() - at) + " are left";
    }
    const std::uint8_t* pairs = bytes.data() + at;
    const std::uint32_t bad =
        tag == kTagIpv4 ? canonicalFault<4>(pairs, n) : canonicalFault<16>(pairs, n);
    if (bad != n) {
      return std::string(familyName(tag)) + " interval " + std::to_string(bad + 1) +
             " is not above the one before it, or its first address is above its last";
    }
    (tag == kTagIpv4 ? found.ipv4 : found.ipv6) = pairs;
    (tag == kTagIpv4 ? found.n4 : found.n6) = n;
    at += need;
  }
  if (at != bytes.size()) {
    return std::to_string(bytes.size() - at) + " bytes after the last section, at byte " +
           std::to_string(at);
  }
  view = found;
  return {};
}

}  // namespace quarvel::pg
