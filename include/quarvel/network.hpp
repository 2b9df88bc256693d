// quarvel/network.hpp: network calculations.
//
// This header holds what an address and a mask give: the network address,
// the next network, every address of the network as a lazy range, the
// broadcast address and the hosts; and the summary mask of many addresses.
// Every address returned is in canonical text.
#pragma once

#include <quarvel/internal/access.hpp>
#include <quarvel/internal/canonical.hpp>
#include <quarvel/internal/export.hpp>
#include <quarvel/internal/summary.hpp>
#include <quarvel/ip.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <ranges>
#include <span>
#include <string>
#include <string_view>

namespace quarvel {

// AddressRange is a lazy, sized, random-access view of consecutive
// addresses, each a LogIp in canonical text. It holds two numbers, never
// the addresses.
// Example: for (const LogIp& a : hosts(address, mask)) std::cout << a.getLogIp() << '\n';
class AddressRange {
 public:
  // iterator yields the addresses of the range by value; it stands at an
  // address's value, and at 2^32 past the top.
  using iterator = internal::AddressIterator;
  using const_iterator = iterator;
  using value_type = LogIp;
  using size_type = std::uint64_t;

  // size returns the number of addresses, up to 2^32.
  [[nodiscard]] std::uint64_t size() const noexcept { return size_; }
  // empty returns whether the range holds no address.
  [[nodiscard]] bool empty() const noexcept { return size_ == 0; }
  // operator[] returns the i-th address; i must be below size().
  [[nodiscard]] LogIp operator[](std::uint64_t i) const {
    return begin()[static_cast<std::int64_t>(i)];
  }
  // front returns the first address; the range must not be empty.
  [[nodiscard]] LogIp front() const { return *begin(); }
  // back returns the last address; the range must not be empty.
  [[nodiscard]] LogIp back() const { return *(end() - 1); }
  [[nodiscard]] iterator begin() const noexcept { return iterator(first_); }
  [[nodiscard]] iterator end() const noexcept { return iterator(first_ + size_); }

 private:
  friend struct internal::RangeAccess;
  AddressRange(std::uint64_t first, std::uint64_t size) noexcept : first_(first), size_(size) {}

  std::uint64_t first_;
  std::uint64_t size_;
};

// network returns the network address: the address's bits AND the mask's
// bits. Throws the address's read failures first, then the mask's, then
// "stfu vek" unless the shorter bit string has 32 bits.
// Example: network(mkLogIp("10.1.2.3"), mkSubnetMask("255.255.240.0")).getLogIp() == "10.1.0.0".
[[nodiscard]] QUARVEL_API LogIp network(const LogIp& address, const SubnetMask& mask);
// nextNetwork returns the first address above `address` whose network
// differs: the first address of the following network. Throws the failures
// of addOneLogIp(address), then the mask's read failures, then "stfu vek"
// when no network follows.
// Example: nextNetwork(mkLogIp("192.168.1.1"), mkSubnetMask("255.255.255.252")) is 192.168.1.4.
[[nodiscard]] QUARVEL_API LogIp nextNetwork(const LogIp& address, const SubnetMask& mask);
// allInSubnet returns every address of the network in ascending order, the
// network address first; the last network of the address space runs up to
// 255.255.255.255. Throws network's failures, then addOneLogIp(address)'s;
// every failure comes from the call, before the range exists.
// Example: allInSubnet(mkLogIp("192.168.1.3"), mkSubnetMask("255.255.255.252")) is .0 to .3.
[[nodiscard]] QUARVEL_API AddressRange allInSubnet(const LogIp& address, const SubnetMask& mask);
// broadcast returns the last address of the network; throws as allInSubnet.
// Example: broadcast(mkLogIp("255.255.255.7"), mkSubnetMask("255.255.255.0")) is 255.255.255.255.
[[nodiscard]] QUARVEL_API LogIp broadcast(const LogIp& address, const SubnetMask& mask);
// hosts returns allInSubnet without its first and last address (empty for
// a network of one or two addresses); throws as allInSubnet.
// Example: hosts(mkLogIp("192.168.1.0"), mkSubnetMask("255.255.255.252")) is .1 and .2.
[[nodiscard]] QUARVEL_API AddressRange hosts(const LogIp& address, const SubnetMask& mask);

// summarize returns the mask with as many leading ones as the addresses'
// bit strings share leading bits (0.0.0.0 for no address). Reads the
// addresses in order and stops at the first whose first bit differs from
// the first address's. Throws the read failures of the addresses it reads,
// and "stfu vek" if more than 32 leading bits agree.
template <std::ranges::input_range R>
requires(std::convertible_to<std::ranges::range_reference_t<R>, const LogIp&>)
    [[nodiscard]] SubnetMask summarize(R&& addresses) {
  internal::Summary summary;
  if constexpr (std::ranges::contiguous_range<R> && std::ranges::sized_range<R> &&
                std::same_as<std::ranges::range_value_t<R>, LogIp>) {
    summary.addAll(
        std::span<const LogIp>(std::ranges::data(addresses), std::ranges::size(addresses)));
  } else {
    for (auto&& address : addresses) {
      if (!summary.add(address)) break;
    }
  }
  return summary.mask();
}
// summarize of a braced list of addresses.
// Example: summarize({mkLogIp("192.168.0.0"), mkLogIp("192.168.1.0")}) is 255.255.254.0.
[[nodiscard]] QUARVEL_API SubnetMask summarize(std::initializer_list<LogIp> addresses);

}  // namespace quarvel
