/*
 * Answers IPv4 subnet questions by turning dotted quads into host-order 32-bit integers, applying
 * bit operations and rendering the result as text. In the glibc namespace, parse and render are
 * the conversions around that arithmetic, so a text inet_pton refuses ends each operation that
 * reads it with parse's exception. The stepping namespace works on library values instead and
 * calls the library's own addOneLogIp and network. Nothing is kept between calls.
 */
#include "baseline.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <bit>
#include <stdexcept>
#include <utility>

namespace quarvel::bench::glibc {

std::uint32_t parse(const std::string& text) {
  in_addr value{};
  if (inet_pton(AF_INET, text.c_str(), &value) != 1) {
    throw std::invalid_argument("inet_pton refused " + text);
  }
  return ntohl(value.s_addr);
}

std::string render(std::uint32_t value) {
  in_addr address{};
  address.s_addr = htonl(value);
  char text[INET_ADDRSTRLEN];
  inet_ntop(AF_INET, &address, text, sizeof text);
  return std::string(text);
}

char* renderTo(std::uint32_t value, char* out) {
  in_addr address{};
  address.s_addr = htonl(value);
  inet_ntop(AF_INET, &address, out, INET_ADDRSTRLEN);
  return out + std::char_traits<char>::length(out);
}

std::string network(const std::string& address, const std::string& mask) {
  return render(parse(address) & parse(mask));
}

std::string broadcast(const std::string& address, const std::string& mask) {
  return render(parse(address) | ~parse(mask));
}

std::string nextNetwork(const std::string& address, const std::string& mask) {
  const std::uint32_t a = parse(address);
  const std::uint32_t m = parse(mask);
  // A zero mask must be caught first: countr_zero(0) is 32, and shifting a 32-bit value by 32 is
  // undefined.
  if (m == 0) throw std::out_of_range("no following network");
  const std::uint32_t low = (std::uint32_t{1} << std::countr_zero(m)) - 1;
  if ((a | low) == 0xFFFFFFFFU) throw std::out_of_range("no following network");
  return render((a | low) + 1);
}

std::string summarize(std::span<const LogIp> addresses) {
  if (addresses.empty()) return render(0);
  const std::uint32_t first = parse(addresses.front().getLogIp());
  std::uint32_t differing = 0;
  for (const LogIp& address : addresses.subspan(1)) {
    // differing collects each bit position where some address departs from the first.
    differing |= parse(address.getLogIp()) ^ first;
    if ((differing >> 31) != 0) break;
  }
  const int shared = std::countl_zero(differing);
  // Equal addresses leave differing at 0, so shared is 32 and the mask is 255.255.255.255. With
  // shared at 0 the shift would be by 32, hence the separate case.
  return render(shared == 0 ? 0U : ~std::uint32_t{0} << (32 - shared));
}

std::string bits(const std::string& address) {
  const std::uint32_t value = parse(address);
  std::string out(32, '0');
  for (int i = 0; i < 32; ++i) {
    if ((value >> (31 - i)) & 1U) out[static_cast<std::size_t>(i)] = '1';
  }
  return out;
}

std::string fromBits(const std::string& bits) {
  std::uint32_t value = 0;
  for (const char c : bits) value = (value << 1) | static_cast<std::uint32_t>(c == '1');
  return render(value);
}

std::string addOne(const std::string& address) {
  const std::uint32_t value = parse(address);
  if (value == 0xFFFFFFFFU) throw std::out_of_range("no next address");
  return render(value + 1);
}

}  // namespace quarvel::bench::glibc

namespace quarvel::bench::stepping {

LogIp nextNetwork(const LogIp& address, const SubnetMask& mask) {
  LogIp x = address;
  for (;;) {
    LogIp y = addOneLogIp(x);
    if (quarvel::network(y, mask) != quarvel::network(x, mask)) return y;
    x = std::move(y);
  }
}

}  // namespace quarvel::bench::stepping
