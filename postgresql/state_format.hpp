// The serialized state of the extension's aggregates: a versioned, compact
// bytea that parallel workers hand to the leader and that engines which
// distribute PostgreSQL aggregates ship between nodes. This part is plain
// C++ (no PostgreSQL header), so it is tested and fuzzed on its own.
//
// Version 1, every number big-endian:
//   bytes 0-3  "QVAS"
//   byte  4    version, 1
//   byte  5    the families present: 1 for IPv4, 2 for IPv6, 3 for both
//   then one section per family present, IPv4 (tag 4) before IPv6 (tag 6):
//     byte     the family tag
//     4 bytes  n, the number of intervals, at least 1
//     n times  first address, last address (4 bytes each for IPv4, 16 for IPv6)
// The intervals of a section are a set's canonical intervals: ascending,
// first <= last, and at least one address apart. Nothing follows the last
// section. An empty state is the header alone, with byte 5 zero; because
// the header names the sections, a state cut at any byte is refused.
#pragma once
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace quarvel::pg {

inline constexpr std::array<std::uint8_t, 4> kStateMagic = {'Q', 'V', 'A', 'S'};
inline constexpr std::uint8_t kStateVersion = 1;
inline constexpr std::size_t kStateHeader = 6;
inline constexpr std::uint8_t kHasIpv4 = 1;
inline constexpr std::uint8_t kHasIpv6 = 2;
inline constexpr std::size_t kSectionHeader = 5;
inline constexpr std::uint8_t kTagIpv4 = 4;
inline constexpr std::uint8_t kTagIpv6 = 6;

// An address of either width as raw big-endian bytes: the codec compares
// and steps them without knowing the family's value type.
template <std::size_t Width>
using RawAddress = std::array<std::uint8_t, Width>;

// StateView is a decoded state: where each family's intervals start in the
// input and how many there are. It points into the bytes it was read from.
struct StateView {
  const std::uint8_t* ipv4 = nullptr;  // n4 pairs of 4-byte addresses
  std::uint32_t n4 = 0;
  const std::uint8_t* ipv6 = nullptr;  // n6 pairs of 16-byte addresses
  std::uint32_t n6 = 0;
};

// stateSize returns the bytes a state of n4 IPv4 and n6 IPv6 intervals takes.
[[nodiscard]] constexpr std::size_t stateSize(std::size_t n4, std::size_t n6) noexcept {
  return kStateHeader + (n4 == 0 ? 0 : kSectionHeader + n4 * 8) +
         (n6 == 0 ? 0 : kSectionHeader + n6 * 32);
}

// writeBigEndian writes the low `bytes` bytes of value big-endian at out and
// returns the end. The writers are inline: a worker writes every interval
// of its state through them.
constexpr std::uint8_t* writeBigEndian(std::uint8_t* out, std::uint64_t value,
                                       std::size_t bytes) noexcept {
  for (std::size_t i = 0; i < bytes; ++i) {
    out[i] = static_cast<std::uint8_t>(value >> (8U * (bytes - 1 - i)));
  }
  return out + bytes;
}
// writeHeader writes the magic, version and the families present (kHasIpv4
// | kHasIpv6) at out and returns the end.
constexpr std::uint8_t* writeHeader(std::uint8_t* out, std::uint8_t families) noexcept {
  for (const std::uint8_t byte : kStateMagic) *out++ = byte;
  *out++ = kStateVersion;
  *out++ = families;
  return out;
}
// writeSection writes a section header for n intervals of the family tag
// and returns the end; the caller writes the n pairs after it.
constexpr std::uint8_t* writeSection(std::uint8_t* out, std::uint8_t tag,
                                     std::uint32_t n) noexcept {
  *out++ = tag;
  return writeBigEndian(out, n, 4);
}
// writeAddress4 writes value big-endian and returns the end.
constexpr std::uint8_t* writeAddress4(std::uint8_t* out, std::uint32_t value) noexcept {
  return writeBigEndian(out, value, 4);
}
// writeAddress6 writes the 128-bit value high:low big-endian and returns the end.
constexpr std::uint8_t* writeAddress6(std::uint8_t* out, std::uint64_t high,
                                      std::uint64_t low) noexcept {
  return writeBigEndian(writeBigEndian(out, high, 8), low, 8);
}
// readAddress4, readHigh6 and readLow6 read what the writers wrote. They are
// inline, one load and a byte swap each: a parallel plan's leader reads
// every interval of every worker, twice (to check it, then to keep it).
[[nodiscard]] constexpr std::uint64_t readBigEndian(const std::uint8_t* in,
                                                    std::size_t bytes) noexcept {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i) value = (value << 8U) | in[i];
  return value;
}
[[nodiscard]] inline std::uint32_t readAddress4(const std::uint8_t* in) noexcept {
  std::uint32_t value = 0;
  std::memcpy(&value, in, sizeof value);
  return std::endian::native == std::endian::little ? __builtin_bswap32(value) : value;
}
[[nodiscard]] inline std::uint64_t readHigh6(const std::uint8_t* in) noexcept {
  std::uint64_t value = 0;
  std::memcpy(&value, in, sizeof value);
  return std::endian::native == std::endian::little ? __builtin_bswap64(value) : value;
}
[[nodiscard]] inline std::uint64_t readLow6(const std::uint8_t* in) noexcept {
  return readHigh6(in + 8);
}

// decodeState reads bytes as a state into view. It returns an empty string
// when the bytes are a valid state, else why not, such as
// "truncated: 3 IPv4 intervals need 24 bytes, 20 are left". It allocates
// only to write that reason.
// Example: decodeState({header}, view) is "" with view.n4 == view.n6 == 0.
[[nodiscard]] std::string decodeState(std::span<const std::uint8_t> bytes, StateView& view);

}  // namespace quarvel::pg
