#include "compute.hpp"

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
    if (all.back().getLogIp() == kTopAddress) return std::nullopt;
    throw;
  }
}

}  // namespace

std::optional<int> prefixOf(std::string_view bits) noexcept {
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
  const Network values{toIpv4(address), toIpv4(mask)};
  const Interval hostRange = hostsOf(rangeOf(values));
  report.hosts = {hostRange.size(), toString(hostRange.first), toString(hostRange.last)};
  report.wildcard = toString(Ipv4(~values.mask.value()));
  report.addressSpace = toString(addressSpace(values.address));
  if (!isContiguous(values.mask)) {
    report.maskMatches = std::uint64_t{1}
                         << static_cast<unsigned>(std::popcount(~values.mask.value()));
  }
  if (const std::optional<Ipv4> likely = likelyMaskOf(values.mask)) {
    report.likelyMask = toString(*likely);
    report.likelyPrefix = prefixLengthOf(*likely);
  }
  return report;
}

Report reportOf(Network network) {
  return reportOf(Target{toString(network.address), toString(network.mask)});
}

AddressRange rangeOf(const Target& target, Listing listing) {
  const LogIp address = mkLogIp(target.address);
  const SubnetMask mask = mkSubnetMask(target.mask);
  return listing == Listing::Hosts ? hosts(address, mask) : allInSubnet(address, mask);
}

Span spanOf(const AddressRange& range) {
  if (range.empty()) return {};
  return {range.size(), range.front().getLogIp(), range.back().getLogIp()};
}

Summary summaryWith(const SubnetMask& mask, const std::optional<LogIp>& first) {
  const std::string bits = readSubnetMask(mask).getBinary();
  Summary summary;
  summary.netmask = mask.getSubnetMask();
  summary.prefix = prefixOf(bits).value_or(0);
  if (first) summary.network = network(*first, mask).getLogIp();
  return summary;
}

}  // namespace quarvel::cli
