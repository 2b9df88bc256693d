/*
 * Gathers library answers into plain result structs and prints nothing itself. An IPv4 report is
 * built along one of two paths: from texts through the library's text types, or from values
 * through interval arithmetic. Both finish in addValueParts, so the host span, wildcard, reverse
 * name and mask hints come from one calculation. IPv6 reports follow a value path of their own,
 * and the summary functions share one convention: the network stays absent when there was no
 * address. No state is kept between calls, and library errors pass to the caller except at the top
 * of the address space.
 */
#include "compute.hpp"

#include <quarvel/address.hpp>
#include <quarvel/mask.hpp>
#include <quarvel/registry.hpp>

#include <bit>

namespace quarvel::cli {

namespace {

const std::string kTopAddress = "255.255.255.255";

// nextNetworkOf returns the next network, or nothing when the network is the
// last of the address space, where the library refuses to step past the top.
[[nodiscard]] std::optional<std::string> nextNetworkOf(const LogIp& address, const SubnetMask& mask,
                                                       const AddressRange& all) {
  try {
    return nextNetwork(address, mask).getLogIp();
  } catch (const Error&) {
    // The error alone does not say why the step failed, so the network's last address decides:
    // ending at the top means there is no next network, and any other failure goes on to the
    // caller.
    if (all.back().getLogIp() == kTopAddress) return std::nullopt;
    throw;
  }
}

// bitsOf returns the 32 bits of an address, the highest first.
[[nodiscard]] std::string bitsOf(Ipv4 address) {
  std::string bits(kIpv4Bits, '0');
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (((address.value() >> (bits.size() - 1 - i)) & 1U) != 0) bits[i] = '1';
  }
  return bits;
}

// addValueParts fills in what both paths of the IPv4 report take from the
// value API.
void addValueParts(const Network& values, Report& report) {
  const Interval hostRange = hostsOf(rangeOf(values));
  report.hosts = {hostRange.size(), toString(hostRange.first), toString(hostRange.last)};
  report.wildcard = toString(Ipv4(~values.mask.value()));
  report.addressSpace = toString(addressSpace(values.address));
  report.reverseName = reverseName(values.address);
  if (!isContiguous(values.mask)) {
    report.maskMatches = std::uint64_t{1}
                         << static_cast<unsigned>(std::popcount(~values.mask.value()));
  }
  if (const std::optional<Ipv4> likely = likelyMaskOf(values.mask)) {
    report.likelyMask = toString(*likely);
    report.likelyPrefix = prefixLengthOf(*likely);
  }
}

}  // namespace

std::optional<int> prefixOf(std::string_view bits) noexcept {
  // The first character that is not a one marks the candidate length. "1100" gives 2, "1011" gives
  // nothing because a one follows the zero, and a string of ones alone gives its full size. An
  // empty string gives 0.
  const std::size_t ones = bits.find_first_not_of('1');
  if (ones == std::string_view::npos) return static_cast<int>(bits.size());
  if (bits.find('1', ones) != std::string_view::npos) return std::nullopt;
  return static_cast<int>(ones);
}

Report reportOf(const Target& target) {
  const LogIp address = mkLogIp(target.address);
  const SubnetMask mask = mkSubnetMask(target.mask);
  const LogIp net = network(address, mask);
  const AddressRange all = allInSubnet(address, mask);

  Report report;
  // Rendering the bits anew gives the canonical text, and it succeeds only
  // for 32 bits, so the bit view below is always four octets.
  const Binary addressBits = readLogIp(address);
  const Binary maskBits = readSubnetMask(mask);
  report.address = showLogIp(addressBits).getLogIp();
  report.netmask = showSubnetMask(maskBits).getSubnetMask();
  report.addressBits = addressBits.getBinary();
  report.netmaskBits = maskBits.getBinary();
  report.networkBits = readLogIp(net).getBinary();
  report.prefix = prefixOf(report.netmaskBits);
  report.network = net.getLogIp();
  report.broadcast = broadcast(address, mask).getLogIp();
  report.nextNetwork = nextNetworkOf(address, mask, all);
  report.addresses = all.size();
  // The text types are converted to values here, after the calls above have accepted both texts.
  addValueParts({toIpv4(address), toIpv4(mask)}, report);
  return report;
}

Report reportOf(Network network) {
  const Interval range = rangeOf(network);
  Report report;
  report.address = toString(network.address);
  report.netmask = toString(network.mask);
  report.prefix = prefixLength(network.mask);
  report.network = toString(range.first);
  report.broadcast = toString(range.last);
  // Without a following address the range ends at the top of the space, and nextNetwork stays
  // absent as on the text path.
  if (const std::optional<Ipv4> next = nextAddress(range.last))
    report.nextNetwork = toString(*next);
  report.addresses = range.size();
  report.addressBits = bitsOf(network.address);
  report.netmaskBits = bitsOf(network.mask);
  report.networkBits = bitsOf(range.first);
  addValueParts(network, report);
  return report;
}

std::optional<Embedded> embeddedIpv4Of(Ipv6 address) noexcept {
  if (const std::optional<Ipv4> mapped = mappedIpv4(address)) {
    return Embedded{"IPv4-mapped", *mapped, std::nullopt};
  }
  if (const std::optional<Ipv4> inside = sixToFourIpv4(address)) {
    return Embedded{"6to4", *inside, std::nullopt};
  }
  if (const std::optional<Teredo> parts = teredo(address)) {
    // Only this case fills the third member, because the port and server would be lost if the
    // client address alone were kept.
    return Embedded{"Teredo", parts->client, parts};
  }
  if (const std::optional<Ipv4> inside = nat64Ipv4(address)) {
    return Embedded{"NAT64", *inside, std::nullopt};
  }
  return std::nullopt;
}

Report6 reportOf(Network6 network) {
  Report6 report;
  report.address = network.address;
  report.block = blockOf(network);
  report.addressSpace = toString(addressSpace(network.address));
  report.addresses = report.block.size();
  if (const std::optional<Prefix6> next = nextPrefix(report.block)) {
    report.nextNetwork = next->network();
  }
  report.embedded = embeddedIpv4Of(network.address);
  report.reverseName = reverseName(network.address);
  return report;
}

Summary summaryOf(const std::optional<Prefix>& common) {
  Summary summary;
  summary.prefix = common ? common->length() : 0;
  summary.netmask = toString(maskOf(summary.prefix));
  if (common) summary.network = toString(common->network());
  return summary;
}

Summary summaryOf(const std::optional<Prefix6>& common) {
  const Prefix6 block = common.value_or(Prefix6());
  Summary summary;
  summary.prefix = block.length();
  summary.netmask = toString(block.mask());
  // Tests common rather than block, since the default block would otherwise show up as a network
  // nobody gave.
  if (common) summary.network = toString(common->network());
  return summary;
}

AddressRange rangeOf(const Target& target, Listing listing) {
  const LogIp address = mkLogIp(target.address);
  const SubnetMask mask = mkSubnetMask(target.mask);
  return listing == Listing::Hosts ? hosts(address, mask) : allInSubnet(address, mask);
}

Span spanOf(const AddressRange& range) {
  // An empty range has no front or back to read, so the default span, with count 0 and no ends, is
  // returned first.
  if (range.empty()) return {};
  return {range.size(), range.front().getLogIp(), range.back().getLogIp()};
}

Summary summaryWith(const SubnetMask& mask, const std::optional<LogIp>& first) {
  const std::string bits = readSubnetMask(mask).getBinary();
  Summary summary;
  summary.netmask = mask.getSubnetMask();
  // A mask whose ones are not all leading has no prefix length and is given as 0 here, while
  // netmask still shows it in full.
  summary.prefix = prefixOf(bits).value_or(0);
  if (first) summary.network = network(*first, mask).getLogIp();
  return summary;
}

}  // namespace quarvel::cli
