// A tiny program that uses quarvel the way any project would: through the
// umbrella header and the quarvel::quarvel target (or pkg-config).
#include <quarvel/quarvel.hpp>

#include <iostream>

int main() {
  const quarvel::LogIp address = quarvel::mkLogIp("192.168.1.77");
  const quarvel::SubnetMask mask = quarvel::mkSubnetMask("255.255.255.0");
  const quarvel::AddressRange hosts = quarvel::hosts(address, mask);
  std::cout << quarvel::network(address, mask).getLogIp() << ' '
            << quarvel::broadcast(address, mask).getLogIp() << ' ' << hosts.size() << ' '
            << quarvel::summarize({quarvel::mkLogIp("10.0.0.0"), quarvel::mkLogIp("10.0.1.0")})
                   .getSubnetMask()
            << '\n';
  // The registry's table is generated inside quarvel's build; a consumer
  // sees only its answers.
  std::cout << quarvel::toString(quarvel::addressSpace(quarvel::parseIpv4("100.64.1.1"))) << '\n';
  try {
    (void)quarvel::nextNetwork(quarvel::mkLogIp("255.255.255.1"), mask);
  } catch (const quarvel::Error& e) {
    std::cout << e.what() << '\n';
  }
  return 0;
}
