// The text API's dotted-text operations and the values LogIp and
// SubnetMask. Each operation is a ladder: the dotted-quad core first
// (dotted_quad.hpp), then the bit-string path, which takes every text and
// raises the failures in their order.
#include <quarvel/ip.hpp>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>

#include "binary_internal.hpp"
#include "dotted_quad.hpp"
#include "errors.hpp"
#include "integer_text.hpp"
#include "ip_internal.hpp"
#include "text_form.hpp"

namespace quarvel {
namespace {

// partValue returns the value of one dotted part for readOctets, or throws
// the part's failure: not an integer first, then out of range.
[[nodiscard]] std::uint64_t partValue(std::string_view part) {
  const internal::PackedInteger read = internal::readIntegerPacked(part);
  if (read.status == internal::PackedInteger::kNotAnInteger) internal::throwNotAnInteger();
  if (read.status != internal::PackedInteger::kValue) internal::throwOutOfRange();
  return read.magnitude;
}

// kOctetBits holds the eight characters '0' and '1' of each octet, most
// significant bit first.
constexpr std::array<std::array<char, 8>, 256> kOctetBits = [] {
  std::array<std::array<char, 8>, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    for (unsigned i = 0; i < 8; ++i) table[value][i] = ((value >> (7 - i)) & 1U) != 0 ? '1' : '0';
  }
  return table;
}();

// quadValue returns the value of a 32-character bit string, or nullopt for
// any other length or a character other than '0' and '1'.
[[nodiscard]] std::optional<std::uint32_t> quadValue(const Binary& bits) noexcept {
  const std::string& text = bits.getBinary();
  if (text.size() != 32) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c != '0' && c != '1') return std::nullopt;
    value = (value << 1U) | static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

}  // namespace

namespace internal {

Binary readOctetsGeneral(std::string_view text) {
  std::string bits;
  bits.reserve(32);
  forEachPart(text, [&bits](std::string_view part) { appendBits(bits, partValue(part)); });
  return BinaryAccess::trusted(std::move(bits));
}

First32 readFirst32General(std::string_view text) {
  if (const std::optional<std::uint32_t> value = parseSmallPartsQuad(text)) return {*value, false};
  const Binary read = readOctetsGeneral(text);
  const std::string& bits = read.getBinary();
  First32 result;
  for (std::size_t i = 0; i < 32 && i < bits.size(); ++i) {
    result.value = (result.value << 1U) | (bits[i] == '1' ? 1U : 0U);
  }
  result.longer = bits.size() > 32;
  return result;
}

std::string showOctetsGeneral(const Binary& bits) {
  const std::string& text = bits.getBinary();
  std::string out;
  out.reserve(text.size() / 2 + 4);
  for (std::size_t at = 0; at < text.size(); at += 8) {
    const std::string_view group = std::string_view(text).substr(at, 8);
    if (!isBitString(group)) throwInvalidBits();
    unsigned value = 0;
    for (const char c : group) value = (value << 1U) | static_cast<unsigned>(c - '0');
    if (at != 0) out += '.';
    const OctetText& entry = kOctetTexts[value];
    out.append(entry.digits.data(), entry.length);
  }
  return out;
}

LogIp addOneLogIpGeneral(const LogIp& address) {
  const Binary bits = readOctetsGeneral(address.getLogIp());
  Binary sum = addInt(1, bits);
  const std::size_t width = bits.getBinary().size();
  if (sum.getBinary().size() < width) {
    std::string padded(width - sum.getBinary().size(), '0');
    padded += sum.getBinary();
    sum = BinaryAccess::trusted(std::move(padded));
  }
  return mkLogIp(showOctetsGeneral(sum));
}

}  // namespace internal

// ---------------------------------------------------------------------------
// Dotted text.
// ---------------------------------------------------------------------------

std::vector<std::string> readIp(std::string_view text) {
  std::vector<std::string> parts;
  parts.reserve(internal::partCount(text));
  internal::forEachPart(text, [&parts](std::string_view part) { parts.emplace_back(part); });
  return parts;
}

std::string showIp(std::span<const std::string> parts) {
  std::size_t length = parts.empty() ? 0 : parts.size() - 1;
  for (const std::string& part : parts) length += part.size();
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) out += '.';
    out += parts[i];
  }
  return out;
}

// Each ladder below takes the dotted-quad core first. Measured against the
// bit-string path on the same ordinary quads (1024 random quads, CPU time, three runs pinned to one
// core): readOctets 3.4 to 6.7 times as fast, showOctets 2.5 to 3.2, showLogIp 3.1 to 4.1,
// addOneLogIp 15.5 to 19.
namespace {

// quadBits returns the 32-character bit string of value, eight characters per
// octet from a table: a branch per bit mispredicts on every other bit of a
// random address.
[[nodiscard]] Binary quadBits(std::uint32_t value) {
  std::string bits(32, '0');
  for (std::size_t k = 0; k < 4; ++k) {
    std::memcpy(bits.data() + 8 * k, kOctetBits[(value >> (24 - 8 * k)) & 0xFFU].data(), 8);
  }
  return internal::BinaryAccess::trusted(std::move(bits));
}

}  // namespace

Binary readOctets(std::string_view text) {
  if (const std::optional<std::uint32_t> value = internal::parseOrdinaryQuad(text)) {
    return quadBits(*value);
  }
  // Four plain small parts are exactly 32 bits too.
  if (const std::optional<std::uint32_t> value = internal::parsePlainPartsQuad(text)) {
    return quadBits(*value);
  }
  return internal::readOctetsGeneral(text);
}

std::string showOctets(const Binary& bits) {
  if (const std::optional<std::uint32_t> value = quadValue(bits)) {
    return internal::canonicalText(*value);
  }
  return internal::showOctetsGeneral(bits);
}

// ---------------------------------------------------------------------------
// Addresses.
// ---------------------------------------------------------------------------

namespace {  // kNoBytes stands in for the pieces of a text's head that it does not have.
constexpr std::array<char, 4> kNoBytes{};

// copiedBytes is loadQuadBytes of a text of 7 to 15 bytes that a caller has
// most likely just copied: memcpy stores such a text as its first eight
// bytes and then its last eight, and a load that overlaps the second store
// without lying inside it waits until both reach the cache. The last eight
// are loaded as stored; the bytes before them, 0 to 7 of them, in pieces of
// four, two and one that lie inside the first store alone, each piece the
// text does not have read from kNoBytes (a choice of pointer, no branch).
[[nodiscard, gnu::always_inline]] inline internal::QuadBytes copiedBytes(
    const char* text, std::size_t size) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    if (size != 7) {
      const std::uint64_t tail = internal::loadWord(text + size - 8, 8);
      const std::size_t before = size - 8;
      const std::size_t four = before & 4U;
      const std::size_t two = before & 2U;
      const char* const fourAt = four != 0 ? text : kNoBytes.data();
      const char* const twoAt = two != 0 ? text + four : kNoBytes.data();
      const char* const oneAt = (before & 1U) != 0 ? text + four + two : kNoBytes.data();
      const std::uint64_t head = internal::loadWord(fourAt, 4) |
                                 (internal::loadWord(twoAt, 2) << (8 * four)) |
                                 (internal::loadWord(oneAt, 1) << (8 * (four + two)));
      const std::size_t shift = 8 * before;  // 0 to 56
      // Bytes 8 and on are the top ones of tail: two shifts, as one by 64
      // (size 8) is undefined.
      return {head | (tail << shift), (tail >> (63 - shift)) >> 1U};
    }
  }
  return internal::loadQuadBytes(text, size);
}

}  // namespace

LogIp mkLogIp(std::string text) {
  const std::size_t size = text.size();
  if (size >= 7 && size <= 15) {
    const internal::QuadBytes bytes = copiedBytes(text.data(), size);
    if (!internal::hasThreeDots(bytes)) internal::throwNotAnAddress();
    return internal::IpAccess::shortAddress(bytes, size);
  }
  if (internal::partCount(text) != 4) internal::throwNotAnAddress();
  return internal::IpAccess::trustedAddress(std::move(text));
}

Binary readLogIp(const LogIp& address) { return readOctets(address.getLogIp()); }

LogIp showLogIp(const Binary& bits) {
  if (const std::optional<std::uint32_t> value = quadValue(bits)) {
    return internal::IpAccess::canonicalAddress(*value);
  }
  return mkLogIp(internal::showOctetsGeneral(bits));
}

LogIp addOneLogIp(const LogIp& address) {
  if (const std::optional<std::uint32_t> value = internal::parseOrdinaryQuad(address.getLogIp())) {
    // 255.255.255.255 + 1 is 2^32, forty bits that render as five numbers.
    if (*value == std::numeric_limits<std::uint32_t>::max()) internal::throwNotAnAddress();
    return internal::IpAccess::canonicalAddress(*value + 1);
  }
  return internal::addOneLogIpGeneral(address);
}

std::string showsPrec(int precedence, const LogIp& address, std::string_view rest) {
  return internal::recordForm(precedence, "LogIp {getLogIp = ", address.getLogIp(), rest);
}

std::string show(const LogIp& address) { return showsPrec(0, address); }

std::string showList(std::span<const LogIp> values, std::string_view rest) {
  return internal::listForm(values, rest);
}

std::ostream& operator<<(std::ostream& out, const LogIp& address) { return out << show(address); }

// ---------------------------------------------------------------------------
// Masks.
// ---------------------------------------------------------------------------

SubnetMask mkSubnetMask(std::string text) {
  const std::size_t size = text.size();
  if (size >= 7 && size <= 15) {
    const internal::QuadBytes bytes = copiedBytes(text.data(), size);
    if (!internal::hasThreeDots(bytes)) internal::throwNotAMask(text);
    return internal::IpAccess::shortMask(bytes, size);
  }
  if (internal::partCount(text) != 4) internal::throwNotAMask(text);
  return internal::IpAccess::trustedMask(std::move(text));
}

Binary readSubnetMask(const SubnetMask& mask) { return readOctets(mask.getSubnetMask()); }

SubnetMask showSubnetMask(const Binary& bits) {
  if (const std::optional<std::uint32_t> value = quadValue(bits)) {
    return internal::IpAccess::canonicalMask(*value);
  }
  return mkSubnetMask(internal::showOctetsGeneral(bits));
}

std::string showsPrec(int precedence, const SubnetMask& mask, std::string_view rest) {
  return internal::recordForm(precedence, "SubnetMask {getSubnetMask = ", mask.getSubnetMask(),
                              rest);
}

std::string show(const SubnetMask& mask) { return showsPrec(0, mask); }

std::string showList(std::span<const SubnetMask> values, std::string_view rest) {
  return internal::listForm(values, rest);
}

std::ostream& operator<<(std::ostream& out, const SubnetMask& mask) { return out << show(mask); }

}  // namespace quarvel
