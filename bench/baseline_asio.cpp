/*
 * Answers IPv4 subnet questions with Boost.Asio: networkOf turns an address text and a mask text
 * into a network_v4, and the other pair operations read their answer from it.
 */
#include "baseline_asio.hpp"

#include <stdexcept>

namespace quarvel::bench::asio {

namespace ip = boost::asio::ip;

std::uint32_t parse(const std::string& text) { return ip::make_address_v4(text).to_uint(); }

ip::network_v4 networkOf(const std::string& address, const std::string& mask) {
  return ip::make_network_v4(ip::make_address_v4(address), ip::make_address_v4(mask));
}

std::string network(const std::string& address, const std::string& mask) {
  return networkOf(address, mask).network().to_string();
}

std::string broadcast(const std::string& address, const std::string& mask) {
  return networkOf(address, mask).broadcast().to_string();
}

std::string nextNetwork(const std::string& address, const std::string& mask) {
  const ip::network_v4 net = networkOf(address, mask);
  const std::uint64_t size = std::uint64_t{1} << (32 - net.prefix_length());
  const std::uint64_t next = std::uint64_t{net.network().to_uint()} + size;
  if (next > 0xFFFFFFFFU) throw std::out_of_range("no following network");
  return ip::address_v4(static_cast<ip::address_v4::uint_type>(next)).to_string();
}

}  // namespace quarvel::bench::asio
