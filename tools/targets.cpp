/*
 * Turns command-line operands into addresses, masks, networks and targets, and does the mask
 * arithmetic on the results. Text flows from the list readers through networkOf to the address and
 * mask readers, which report bad input by throwing. The range and mask functions at the end work
 * on parsed values and are noexcept. No state is kept between calls.
 */
#include "targets.hpp"

#include "diagnostics.hpp"

#include <quarvel/binary.hpp>

#include <bit>

namespace quarvel::cli {

namespace {

constexpr std::string_view kAddressWhat = "not an IPv4 address";

[[nodiscard]] bool allDigits(std::string_view text) noexcept {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Sets the low count bits, so 8 gives 0xFF and 0 gives 0. A count of 32 needs its own branch
// because shifting a 32-bit value by 32 is undefined.
[[nodiscard]] std::uint32_t lowOnes(int count) noexcept {
  return count >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << static_cast<unsigned>(count)) - 1;
}

}  // namespace

Ipv4 addressOperand(std::string_view text) { return parseIpv4(text); }

int prefixOperand(std::string_view text) {
  // The two-digit limit keeps the arithmetic from overflowing. "07" reads as 7, while "024" is
  // rejected.
  if (allDigits(text) && text.size() <= 2) {
    const int length = text.size() == 1 ? text[0] - '0' : (text[0] - '0') * 10 + (text[1] - '0');
    if (length <= 32) return length;
  }
  throw Error(Error::Kind::NotAPrefix, "not a prefix length: " + quoted(text) + " (0 to 32)");
}

Ipv4 maskOperand(std::string_view text) {
  // Digits alone are a prefix length, so "24" clears the low 8 bits and gives 255.255.255.0. A
  // number above 32 leaves here as NotAPrefix, not NotAMask.
  if (allDigits(text)) {
    const int length = prefixOperand(text);
    return Ipv4(~lowOnes(32 - length));
  }
  if (const std::optional<Ipv4> mask = tryParseIpv4(text)) return *mask;
  // Parsing again is only for the error text, since the optional above carries no reason.
  try {
    (void)parseIpv4(text);
  } catch (const Error& e) {
    // The address reader names the fault; the text is a mask here.
    std::string message = e.message();
    if (message.starts_with(kAddressWhat)) message.replace(0, kAddressWhat.size(), "not a netmask");
    throw Error(Error::Kind::NotAMask, std::move(message));
  }
  throw Error(Error::Kind::NotAMask, "not a netmask: " + quoted(text));
}

Network networkOf(std::string_view first, std::optional<std::string_view> second) {
  const std::size_t slash = first.find('/');
  if (slash == std::string_view::npos) {
    const Ipv4 address = addressOperand(first);
    if (!second) return {address, Ipv4(~std::uint32_t{0})};
    // "1.2.3.4 /24" is "1.2.3.4/24" with a blank.
    const std::string_view mask = second->starts_with('/') ? second->substr(1) : *second;
    return {address, maskOperand(mask)};
  }
  if (second) throw UsageError("two masks given: use ADDRESS MASK or ADDRESS/MASK, not both");
  return {addressOperand(first.substr(0, slash)), maskOperand(first.substr(slash + 1))};
}

std::vector<Network> networksOf(const std::vector<std::string>& operands) {
  // Two operands are one address and its mask unless the first has a slash; any other count is
  // read as separate networks.
  if (operands.size() == 2 && operands[0].find('/') == std::string::npos) {
    return {networkOf(operands[0], operands[1])};
  }
  std::vector<Network> networks;
  networks.reserve(operands.size());
  for (const std::string& operand : operands) networks.push_back(networkOf(operand));
  return networks;
}

std::vector<Target> targetsOf(const std::vector<std::string>& operands) {
  const auto target = [](const std::string& first, const std::optional<std::string>& second) {
    // A lone address becomes a single-host target.
    if (!second && first.find('/') == std::string::npos) return Target{first, "255.255.255.255"};
    return targetOf(first, second);
  };
  if (operands.size() == 2 && operands[0].find('/') == std::string::npos) {
    return {target(operands[0], operands[1])};
  }
  std::vector<Target> targets;
  targets.reserve(operands.size());
  for (const std::string& operand : operands) targets.push_back(target(operand, std::nullopt));
  return targets;
}

Interval rangeOf(Network network) noexcept {
  const std::uint32_t mask = network.mask.value();
  // Mask 0 has 32 trailing zeros, so the range ends at 255.255.255.255.
  const std::uint32_t free = lowOnes(std::countr_zero(mask));
  return {Ipv4(network.address.value() & mask), Ipv4(network.address.value() | free)};
}

Interval hostsOf(Interval range) noexcept {
  // One- and two-address ranges stay whole, as trimming both ends would leave nothing.
  if (range.size() <= 2) return range;
  return {Ipv4(range.first.value() + 1), Ipv4(range.last.value() - 1)};
}

bool isContiguous(Ipv4 mask) noexcept {
  const std::uint32_t inverted = ~mask.value();
  // Adding 1 to a solid run of low ones clears it: 0xFF & 0x100 is 0. For mask 0 the sum wraps to
  // 0, which also passes.
  return (inverted & (inverted + 1)) == 0;
}

int prefixLengthOf(Ipv4 mask) noexcept { return std::countl_one(mask.value()); }

std::optional<Ipv4> likelyMaskOf(Ipv4 mask) noexcept {
  const Ipv4 inverted(~mask.value());
  if (isContiguous(mask) || !isContiguous(inverted)) return std::nullopt;
  return inverted;
}

}  // namespace quarvel::cli
