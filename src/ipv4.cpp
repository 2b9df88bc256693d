// The value API's addresses: strict and lenient parsing on the shared
// dotted-quad readers, canonical formatting, and the bridges to LogIp and
// SubnetMask. Parsing tries the readers of the text API first and builds a
// message only for a text they refuse.
#include <quarvel/ipv4.hpp>

#include <algorithm>
#include <array>
#include <ostream>

#include "errors.hpp"
#include "integer_text.hpp"
#include "ip_internal.hpp"
#include "spellings.hpp"
#include "value_messages.hpp"

namespace quarvel {
namespace {

constexpr std::size_t kParts = 4;

[[nodiscard]] bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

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
  const internal::SpelledQuad reading =
      spelling == Spelling::inetAton ? internal::readInetAton(text) : internal::readUrlHost(text);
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

[[nodiscard]] std::string partFault(std::size_t index, std::string_view fault) {
  return "part " + std::to_string(index + 1) + " " + std::string(fault);
}

// strictPartFault says what is wrong with one part under the strict spelling,
// or returns the empty text for a good part.
[[nodiscard]] std::string strictPartFault(std::size_t index, std::string_view part) {
  if (part.empty()) return partFault(index, "is empty");
  if (!std::all_of(part.begin(), part.end(), isDigit)) {
    return partFault(index, "is not a decimal number");
  }
  if (part.size() > 1 && part.front() == '0') return partFault(index, "has a leading zero");
  if (part.size() > 3 || std::stoi(std::string(part)) > 255) {
    return partFault(index, "is above 255");
  }
  return {};
}

// lenientPartFault is strictPartFault for the integer-text rule.
[[nodiscard]] std::string lenientPartFault(std::size_t index, std::string_view part) {
  const internal::PackedInteger read = internal::readIntegerPacked(part);
  switch (read.status) {
    case internal::PackedInteger::kNotAnInteger:
      return partFault(index, part.empty() ? "is empty" : "is not an integer");
    case internal::PackedInteger::kNegative:
    case internal::PackedInteger::kTooLargeNegative:
      return partFault(index, "is negative");
    case internal::PackedInteger::kTooLarge:
      return partFault(index, "is above 255");
    default:
      return read.magnitude > 255 ? partFault(index, "is above 255") : std::string();
  }
}

}  // namespace

namespace internal {

// ipv4Fault says why a text that read() refused is not an address: the number
// of parts first, then the first bad part from the left.
std::string ipv4Fault(std::string_view text, Spelling spelling) {
  if (spelling == Spelling::inetAton) return describeFault(readInetAton(text));
  if (spelling == Spelling::url) return describeFault(readUrlHost(text));
  if (text.empty()) return "the text is empty";
  const std::size_t parts = internal::partCount(text);
  if (parts != kParts) {
    return std::to_string(parts) + (parts == 1 ? " part" : " parts") + ", 4 needed";
  }
  std::string why;
  std::size_t index = 0;
  internal::forEachPart(text, [&](std::string_view part) {
    why =
        spelling == Spelling::strict ? strictPartFault(index, part) : lenientPartFault(index, part);
    ++index;
    return why.empty();
  });
  if (!why.empty()) return why;
  return "not an address";  // read() and the faults above disagree: kept for safety
}

}  // namespace internal

Ipv4 parseIpv4(std::string_view text, Spelling spelling) {
  const std::uint64_t packed = read(text, spelling);
  if (packed != 0) return Ipv4(static_cast<std::uint32_t>(packed));
  throw internal::addressError(text, internal::ipv4Fault(text, spelling));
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
