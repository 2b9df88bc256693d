// The text API's private interface, shared with the network unit, the value
// API and the tests: making LogIp and SubnetMask from checked texts, and the
// bit-string path that takes every text. The fast path is the dotted-quad
// core (included here for the units that use both); tests hold the two equal.
#pragma once

#include <quarvel/ip.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "dotted_quad.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarvel::internal {

// IpAccess makes values from texts already known to have four parts.
struct IpAccess {
  // An rvalue is moved once: each move of a short string copies its buffer,
  // and a by-value text would be moved three times on its way from mkLogIp.
  static LogIp trustedAddress(std::string&& text) noexcept { return LogIp(std::move(text)); }
  static LogIp trustedAddress(const std::string& text) { return LogIp(std::string(text)); }
  static SubnetMask trustedMask(std::string&& text) noexcept { return SubnetMask(std::move(text)); }
  static SubnetMask trustedMask(const std::string& text) { return SubnetMask(std::string(text)); }

  // shortAddress and shortMask make a value from a text of 7 to 15 bytes
  // given as its loaded bytes (zeros after it), stored in one 16-byte store:
  // a move of the caller's string copies it through a call of memcpy, and
  // the kernel's 16-byte load of the new text, in the network operations,
  // takes a single store's bytes at once but waits for bytes of several.
  static LogIp shortAddress(const QuadBytes& bytes, std::size_t size) noexcept {
    LogIp address(std::string(15, '\0'));
    storeQuadBytes(address.text_, bytes, size);
    return address;
  }
  static SubnetMask shortMask(const QuadBytes& bytes, std::size_t size) noexcept {
    SubnetMask mask(std::string(15, '\0'));
    storeQuadBytes(mask.text_, bytes, size);
    return mask;
  }

  // canonicalAddress and canonicalMask write the canonical text of value
  // into the new value's own string (storeCanonical).
  static LogIp canonicalAddress(std::uint32_t value) { return CanonicalAccess::address(value); }
  static SubnetMask canonicalMask(std::uint32_t value) { return CanonicalAccess::mask(value); }

 private:
  // storeQuadBytes makes text, a string of 15 characters, the size bytes
  // held in bytes: the cut first, whose test then knows the length, then the
  // 16 bytes (the text, its terminator and zeros) in one store.
  static void storeQuadBytes(std::string& text, const QuadBytes& bytes, std::size_t size) noexcept {
    text.erase(size & 15U);
#if defined(__SSE2__)
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): an SSE store
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(text.data()),
        _mm_set_epi64x(static_cast<long long>(bytes.high), static_cast<long long>(bytes.low)));
#else
    std::memcpy(text.data(), &bytes.low, sizeof bytes.low);
    std::memcpy(text.data() + sizeof bytes.low, &bytes.high, sizeof bytes.high);
#endif
  }
};

// readOctetsGeneral is readOctets on the bit-string path, for every text.
[[nodiscard]] Binary readOctetsGeneral(std::string_view text);

// First32 is what the network operations need of a dotted text read as
// readOctets reads it: the first 32 bits of its bit string (every address
// and mask has at least 32) and whether it had more.
struct First32 {
  std::uint32_t value = 0;
  bool longer = false;
};

// readFirst32General is readFirst32 past the ordinary quad: four small parts,
// then the bit-string path with its failures.
[[nodiscard]] First32 readFirst32General(std::string_view text);

// readFirst32 reads a dotted text as readOctets does, failures included,
// building a bit string only for a text that the dotted-quad core refuses.
// Inline so that the ordinary quad costs the network operations one call;
// on ordinary quads it is 12.6 to 13 times as fast as the bit-string path
// (1024 random quads, CPU time, three runs pinned to one core).
[[nodiscard]] inline First32 readFirst32(std::string_view text) {
  const std::uint64_t packed = parseOrdinaryQuadPacked(text);
  if ((packed & kOrdinary) != 0) return {static_cast<std::uint32_t>(packed), false};
  return readFirst32General(text);
}

// showOctetsGeneral is showOctets group by group, for every length.
[[nodiscard]] std::string showOctetsGeneral(const Binary& bits);

// addOneLogIpGeneral is addOneLogIp on the bit-string path: read, add one,
// keep the width, render and count the parts.
[[nodiscard]] LogIp addOneLogIpGeneral(const LogIp& address);

}  // namespace quarvel::internal
