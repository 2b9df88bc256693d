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
#include "value_messages.hpp"

namespace quarvel {
namespace {

constexpr std::size_t kParts = 4;

[[nodiscard]] bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The strict spelling is the ordinary quad without leading zeros, which the
// kernel flags from the bytes it has loaded anyway.
[[nodiscard]] std::optional<std::uint32_t> readStrict(std::string_view text) noexcept {
  return internal::parseCanonicalQuad(text);
}

[[nodiscard]] std::optional<std::uint32_t> read(std::string_view text, Spelling spelling) noexcept {
  switch (spelling) {
    case Spelling::strict:
      return readStrict(text);
    case Spelling::lenient:
      return internal::readQuad(text);
  }
  return std::nullopt;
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

// fault says why a text that read() refused is not an address: the number
// of parts first, then the first bad part from the left.
[[nodiscard]] std::string fault(std::string_view text, Spelling spelling) {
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

}  // namespace

Ipv4 parseIpv4(std::string_view text, Spelling spelling) {
  if (const std::optional<std::uint32_t> value = read(text, spelling)) return Ipv4(*value);
  throw internal::addressError(text, fault(text, spelling));
}

std::optional<Ipv4> tryParseIpv4(std::string_view text, Spelling spelling) noexcept {
  if (const std::optional<std::uint32_t> value = read(text, spelling)) return Ipv4(*value);
  return std::nullopt;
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

namespace {

// bitsOfValue reads a value's text as toIpv4 does: the shared readers first;
// any other text is read by the bit-string path for its failures, and is
// then too long for an address.
[[nodiscard]] Ipv4 bitsOfValue(std::string_view text) {
  if (const std::optional<std::uint32_t> value = internal::readQuad(text)) return Ipv4(*value);
  (void)readOctets(text);
  internal::throwNotAnAddress();
}

}  // namespace

Ipv4 toIpv4(const LogIp& address) { return bitsOfValue(address.getLogIp()); }
Ipv4 toIpv4(const SubnetMask& mask) { return bitsOfValue(mask.getSubnetMask()); }
LogIp toLogIp(Ipv4 address) { return internal::IpAccess::canonicalAddress(address.value()); }
SubnetMask toSubnetMask(Ipv4 address) { return internal::IpAccess::canonicalMask(address.value()); }

}  // namespace quarvel
