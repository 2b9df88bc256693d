// The bridges between the value API's Ipv4 and the text API's LogIp and
// SubnetMask. They belong to the text API's side: the value API's units
// and headers never see a LogIp.
#include <quarvel/ip.hpp>
#include <quarvel/ipv4.hpp>

#include "dotted_quad.hpp"
#include "errors.hpp"
#include "ip_internal.hpp"

namespace quarvel {
namespace {

// bitsOfValue reads a value's text as toIpv4 does: the shared readers first;
// any other text is read by the bit-string path for its failures, and is
// then too long for an address.
[[nodiscard]] Ipv4 bitsOfValue(std::string_view text) {
  const std::uint64_t packed = internal::readQuadPacked(text);
  if (packed != 0) return Ipv4(static_cast<std::uint32_t>(packed));
  (void)readOctets(text);
  internal::throwNotAnAddress();
}

}  // namespace

Ipv4 toIpv4(const LogIp& address) { return bitsOfValue(address.getLogIp()); }
Ipv4 toIpv4(const SubnetMask& mask) { return bitsOfValue(mask.getSubnetMask()); }
LogIp toLogIp(Ipv4 address) { return internal::IpAccess::canonicalAddress(address.value()); }
SubnetMask toSubnetMask(Ipv4 address) { return internal::IpAccess::canonicalMask(address.value()); }

}  // namespace quarvel
