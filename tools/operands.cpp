/*
 * Turns command-line operands into networks by two separate routes. On the value route, networksOf
 * and networksOfBothFamilies decide which operands pair up, and networkOf or network6Of split at
 * the first '/' and parse the parts; rangeOf and hostsOf do the arithmetic on such networks. On
 * the text route, targetsOf and targetOf split the same way but keep address and mask as strings.
 */
#include "operands.hpp"

#include "characters.hpp"
#include "diagnostics.hpp"

#include <quarvel/binary.hpp>
#include <quarvel/ipv4.hpp>
#include <quarvel/mask.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>

namespace quarvel::cli {

namespace {

[[nodiscard]] bool allDigits(std::string_view text) noexcept {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

[[nodiscard]] std::uint32_t lowOnes(int count) noexcept {
  return count >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << static_cast<unsigned>(count)) - 1;
}

// looksLikeLength returns whether text is a try at a prefix length: digits
// with a sign or blanks around them.
[[nodiscard]] bool looksLikeLength(std::string_view text) noexcept {
  // Signs are skipped only in front: "+24 " looks like a length, "24-" does not.
  const std::size_t first = text.find_first_not_of(" \t+-");
  if (first == std::string_view::npos) return false;
  const std::size_t last = text.find_last_not_of(" \t");
  return allDigits(text.substr(first, last - first + 1));
}

}  // namespace

Ipv4 addressOperand(std::string_view text) { return parseIpv4(text); }

int prefixOperand(std::string_view text) { return parsePrefixLength(text); }

Ipv4 maskOperand(std::string_view text) {
  // A signed or padded number goes to the prefix parser too, so "-1" is judged as a length and not
  // as a dotted mask.
  if (allDigits(text) || looksLikeLength(text)) return maskOf(prefixOperand(text));
  // A mask whose ones are not all leading is still a mask to the report.
  if (const std::optional<Ipv4> mask = tryParseIpv4(text)) return *mask;
  throw parseNetmaskResult(text).error().toError();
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
  // Braced initialisers run left to right, so when both parts are bad the address is the one
  // reported.
  return {addressOperand(first.substr(0, slash)), maskOperand(first.substr(slash + 1))};
}

void refuseMaskAsNetwork(std::string_view text) {
  if (text.find('/') != std::string_view::npos) return;
  const std::optional<Ipv4> address = tryParseIpv4(text);
  // A mask of 8 to 31 leading ones is no host anyone lists; all ones is
  // the limited broadcast, and shorter ones are ordinary addresses.
  if (!address || !isContiguous(*address)) return;
  const int length = prefixLengthOf(*address);
  if (length < 8 || length > 31) return;
  throw Refusal(quoteForMessage(text) + " is a netmask where a network is needed: write ADDRESS/" +
                std::string(text) + ", ADDRESS/" + std::to_string(length) + " or ADDRESS " +
                std::string(text));
}

std::vector<Network> networksOf(const std::vector<std::string>& operands) {
  // Two operands without a '/' in the first make one network, so the second is read as a mask even
  // if it looks like an address; three bare addresses are three networks. Only the first is
  // checked for being a netmask, since the second is meant to be one.
  if (operands.size() == 2 && operands[0].find('/') == std::string::npos) {
    refuseMaskAsNetwork(operands[0]);
    return {networkOf(operands[0], operands[1])};
  }
  std::vector<Network> networks;
  networks.reserve(operands.size());
  for (const std::string& operand : operands) {
    refuseMaskAsNetwork(operand);
    networks.push_back(networkOf(operand));
  }
  return networks;
}

std::vector<Target> targetsOf(const std::vector<std::string>& operands) {
  const auto target = [](const std::string& first, const std::optional<std::string>& second) {
    // targetOf throws when no mask is given, so a bare address gets its mask here.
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
  const std::uint32_t free = lowOnes(std::countr_zero(mask));
  return {Ipv4(network.address.value() & mask), Ipv4(network.address.value() | free)};
}

Interval hostsOf(Interval range) noexcept {
  if (range.size() <= 2) return range;
  // At least three addresses remain here, so stepping in from both ends can neither wrap nor
  // cross.
  return {Ipv4(range.first.value() + 1), Ipv4(range.last.value() - 1)};
}

bool isContiguous(Ipv4 mask) noexcept { return prefixLength(mask).has_value(); }

int prefixLengthOf(Ipv4 mask) noexcept { return prefixLength(mask).value_or(0); }

std::optional<Ipv4> likelyMaskOf(Ipv4 mask) noexcept {
  const Ipv4 inverted(~mask.value());
  if (isContiguous(mask) || !isContiguous(inverted)) return std::nullopt;
  return inverted;
}

// ---- Operands of both families.

bool isIpv6Text(std::string_view text) noexcept { return text.find(':') != std::string_view::npos; }

// Network6 is a plain struct whose length can be set to anything, so the clamp turns -1 into 0
// before the block is built.
Prefix6 blockOf(Network6 network) noexcept {
  // The length was checked when the network was read.
  return Prefix6::containing(network.address, std::clamp(network.length, 0, kIpv6Bits));
}

Network6 network6Of(std::string_view first, std::optional<std::string_view> second) {
  const std::size_t slash = first.find('/');
  if (slash == std::string_view::npos) {
    const Ipv6 address = parseIpv6(first);
    if (!second) return {address, kIpv6Bits};
    if (isIpv6Text(*second)) {
      throw UsageError(quoteForMessage(*second) +
                       " is no prefix length: an IPv6 network is ADDRESS/PREFIX or ADDRESS PREFIX, "
                       "as 2001:db8::/32");
    }
    const std::string_view length = second->starts_with('/') ? second->substr(1) : *second;
    return {address, parsePrefixLength(length, kIpv6Bits)};
  }
  if (second)
    throw UsageError("two prefixes given: use ADDRESS PREFIX or ADDRESS/PREFIX, not both");
  return {parseIpv6(first.substr(0, slash)), parsePrefixLength(first.substr(slash + 1), kIpv6Bits)};
}

Networks networksOfBothFamilies(const std::vector<std::string>& operands) {
  Networks networks;
  const auto add = [&networks](std::string_view first, std::optional<std::string_view> second) {
    if (isIpv6Text(first)) {
      networks.ipv6.push_back(network6Of(first, second));
      return;
    }
    refuseMaskAsNetwork(first);
    networks.ipv4.push_back(networkOf(first, second));
  };
  // Two operands are one network when the second is its mask or length:
  // "10.0.0.0 255.255.255.0", "2001:db8:: 64"; never an address of the
  // other family, nor a dotted text after an IPv6 address.
  if (operands.size() == 2 && operands[0].find('/') == std::string::npos &&
      !isIpv6Text(operands[1]) &&
      (!isIpv6Text(operands[0]) || operands[1].find('.') == std::string::npos)) {
    add(operands[0], operands[1]);
    return networks;
  }
  for (const std::string& operand : operands) add(operand, std::nullopt);
  return networks;
}

IpAddress ipAddressOperand(std::string_view text) { return parseIpAddress(text); }

// ---- The text API's operands.

std::optional<std::string> maskOfPrefix(std::string_view text) {
  // Two characters at most keep the sum below 100, so it cannot overflow.
  if (text.empty() || text.size() > 2) return std::nullopt;
  int prefix = 0;
  for (const char c : text) {
    if (!isDigit(c)) return std::nullopt;
    prefix = prefix * 10 + (c - '0');
  }
  if (prefix > 32) return std::nullopt;
  return toString(maskOf(prefix));
}

Target targetOf(const std::string& first, const std::optional<std::string>& second) {
  const std::size_t slash = first.find('/');
  if (slash == std::string::npos) {
    if (!second)
      throw UsageError("a mask is missing: give ADDRESS MASK, ADDRESS/MASK or ADDRESS/PREFIX");
    return {first, *second};
  }
  if (second) throw UsageError("two masks given: use ADDRESS MASK or ADDRESS/MASK, not both");
  std::string address = first.substr(0, slash);
  std::string after = first.substr(slash + 1);
  std::optional<std::string> mask = maskOfPrefix(after);
  return {std::move(address), mask ? std::move(*mask) : std::move(after)};
}

}  // namespace quarvel::cli
