// The value API's addresses: parsing in every spelling, canonical
// formatting, and the bridges to LogIp and SubnetMask. Parsing asks the
// shared dotted-quad kernels first; a text they refuse goes to the general
// reader of its spelling (spellings.cpp), which takes exactly what the
// kernels take and says what is wrong and where.
#include <quarvel/ipv4.hpp>

#include <array>
#include <ostream>

#include "errors.hpp"
#include "ip_internal.hpp"
#include "spellings.hpp"
#include "value_messages.hpp"

namespace quarvel {
namespace {

// A reading is one word: the value in the low 32 bits and kRead set when the
// text reads. An optional returned from a call goes through memory and is
// read back at once, which stalls the fast path. The strict spelling is the
// core's canonical quad, the lenient one its two rungs.
constexpr std::uint64_t kRead = internal::kOrdinary;

[[nodiscard]] std::uint64_t readStrict(std::string_view text) noexcept {
  return internal::parseCanonicalQuadPacked(text);
}

[[nodiscard]] std::uint64_t readLenient(std::string_view text) noexcept {
  return internal::readQuadPacked(text);
}

// readOtherwise reads in the inetAton or url spelling a text that the fast
// path leaves. It stays out of line, so that an ordinary quad costs every
// spelling what it costs strict.
[[gnu::noinline]] std::uint64_t readOtherwise(std::string_view text, Spelling spelling) noexcept {
  const internal::SpelledQuad reading = internal::readSpelled(text, spelling);
  return reading.ok() ? kRead | reading.value : 0;
}

[[nodiscard]] std::uint64_t read(std::string_view text, Spelling spelling) noexcept {
  switch (spelling) {
    case Spelling::strict:
      return readStrict(text);
    case Spelling::lenient:
      return readLenient(text);
    case Spelling::inetAton:
    case Spelling::url: {
      // An ordinary quad without leading zeros reads alike in every spelling.
      const std::uint64_t packed = readStrict(text);
      return packed != 0 ? packed : readOtherwise(text, spelling);
    }
  }
  return 0;
}

// refusal is the ParseError of a text that read() refused, from the slow path
// of the same spelling.
[[gnu::noinline]] ParseResult<Ipv4> refusal(std::string_view text, Spelling spelling) {
  const internal::SpelledQuad reading = internal::readSpelled(text, spelling);
  if (reading.ok()) return Ipv4(reading.value);
  return internal::parseError(Error::Kind::NotAnAddress, internal::kNotAnIpv4Address, text,
                              internal::describeFault(reading), reading.position);
}

}  // namespace

namespace internal {

std::string ipv4Fault(std::string_view text, Spelling spelling) {
  return describeFault(readSpelled(text, spelling));
}

}  // namespace internal

ParseResult<Ipv4> parseIpv4Result(std::string_view text, Spelling spelling) {
  const std::uint64_t packed = read(text, spelling);
  if (packed != 0) return Ipv4(static_cast<std::uint32_t>(packed));
  return refusal(text, spelling);
}

// parseIpv4 builds no ParseResult for a text that reads: the result would go
// through memory and its variant be tested and destroyed on the fast path.
Ipv4 parseIpv4(std::string_view text, Spelling spelling) {
  const std::uint64_t packed = read(text, spelling);
  if (packed != 0) return Ipv4(static_cast<std::uint32_t>(packed));
  return refusal(text, spelling).value();
}

std::optional<Ipv4> tryParseIpv4(std::string_view text, Spelling spelling) noexcept {
  const std::uint64_t packed = read(text, spelling);
  if (packed == 0) return std::nullopt;
  return Ipv4(static_cast<std::uint32_t>(packed));
}

char* formatTo(Ipv4 address, char* out) noexcept {
  return internal::writeCanonical(address.value(), out);
}

std::string toString(Ipv4 address) { return internal::canonicalText(address.value()); }

std::ostream& operator<<(std::ostream& out, Ipv4 address) {
  std::array<char, kMaxIpv4Text> text{};
  const char* end = formatTo(address, text.data());
  return out.write(text.data(), end - text.data());
}

}  // namespace quarvel
