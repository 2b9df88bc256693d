// What a caller writes with Boost.Asio: make_address_v4 of each text,
// make_network_v4 of the address and the mask, and to_string of the result.
// Asio has no next network; the closest it offers is the network address
// plus the size of the network, both from network_v4.
#pragma once

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/network_v4.hpp>

#include <cstdint>
#include <string>

namespace quarvel::bench::asio {

// parse returns the host-order value of make_address_v4(text); throws
// boost::system::system_error if Asio refuses the text.
[[nodiscard]] std::uint32_t parse(const std::string& text);
// networkOf returns make_network_v4 of the address and the mask texts; throws
// std::invalid_argument if the mask's ones are not leading.
[[nodiscard]] boost::asio::ip::network_v4 networkOf(const std::string& address,
                                                    const std::string& mask);

// network returns networkOf(...).network() as text.
[[nodiscard]] std::string network(const std::string& address, const std::string& mask);
// broadcast returns networkOf(...).broadcast() as text.
[[nodiscard]] std::string broadcast(const std::string& address, const std::string& mask);
// nextNetwork returns the network address plus 2^(32 - prefix_length()) as
// text; throws std::out_of_range when that passes 255.255.255.255.
[[nodiscard]] std::string nextNetwork(const std::string& address, const std::string& mask);

}  // namespace quarvel::bench::asio
