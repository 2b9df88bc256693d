// What a caller writes without the library: glibc's inet_pton and inet_ntop
// around 32-bit arithmetic, each result rendered into a std::string. And the
// stepping model of nextNetwork: one address at a time, comparing the
// networks of neighbours, the slow reference that constant time replaces.
#pragma once

#include <quarvel/quarvel.hpp>

#include <cstdint>
#include <span>
#include <string>

namespace quarvel::bench::glibc {

// parse returns the host-order value of a dotted quad read by inet_pton;
// throws std::invalid_argument if inet_pton refuses it.
[[nodiscard]] std::uint32_t parse(const std::string& text);
// render returns the inet_ntop text of a host-order value.
[[nodiscard]] std::string render(std::uint32_t value);
// renderTo writes the inet_ntop text of a host-order value at out (room for
// INET_ADDRSTRLEN) and returns its end, as a caller with a buffer writes it.
char* renderTo(std::uint32_t value, char* out);

// network returns the address AND the mask.
[[nodiscard]] std::string network(const std::string& address, const std::string& mask);
// broadcast returns the address OR the mask's complement.
[[nodiscard]] std::string broadcast(const std::string& address, const std::string& mask);
// nextNetwork returns the smallest multiple of the mask's lowest one bit
// above the address; throws std::out_of_range when none is left.
[[nodiscard]] std::string nextNetwork(const std::string& address, const std::string& mask);
// summarize returns the mask of the leading bits the addresses share,
// stopping at the first address whose first bit differs.
[[nodiscard]] std::string summarize(std::span<const LogIp> addresses);
// bits returns the address as 32 characters '0' and '1'.
[[nodiscard]] std::string bits(const std::string& address);
// fromBits returns the dotted text of 32 characters '0' and '1'.
[[nodiscard]] std::string fromBits(const std::string& bits);
// addOne returns the address one above; throws std::out_of_range at the top.
[[nodiscard]] std::string addOne(const std::string& address);

}  // namespace quarvel::bench::glibc

namespace quarvel::bench::stepping {

// nextNetwork steps up from address with addOneLogIp until network() of the
// new address differs from network() of the one below it.
[[nodiscard]] LogIp nextNetwork(const LogIp& address, const SubnetMask& mask);

}  // namespace quarvel::bench::stepping
