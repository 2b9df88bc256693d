// quarvel/network.hpp: network calculations.
//
// This header holds what an address and a mask give: the network address,
// the next network, every address of the network as a lazy range, the
// broadcast address and the hosts; and the summary mask of many addresses.
// Every address returned is in canonical text.
#pragma once

#include <quarvel/internal/counting_iterator.hpp>
#include <quarvel/ip.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <ranges>
#include <string>
#include <string_view>

namespace quarvel {

class AddressRange;

namespace internal {
struct RangeAccess;

// Summary reads addresses one at a time and keeps the leading bits they
// share; summarize drives it so that it stops reading as soon as it can.
class Summary {
 public:
  // add reads one address; it returns false once the first bits differ,
  // after which the result is fixed and no further address is read.
  bool add(const LogIp& address);
  // mask returns the summary mask of the addresses read so far.
  [[nodiscard]] SubnetMask mask() const;

 private:
  // addOrdinary takes a 32-bit address while every address read was ordinary.
  bool addOrdinary(std::uint32_t value) noexcept;
  // addBits takes a bit string of any length, column by column.
  bool addBits(std::string_view bits);

  std::string leaders_;      // each column's first bit, once off the 32-bit state
  std::uint32_t first_ = 0;  // the first address, while every address was ordinary
  bool general_ = false;     // leaders_ holds the state
  bool any_ = false;         // an address was read
  bool stopped_ = false;     // the first column disagreed
  std::size_t run_ = 0;      // leading columns that agree (counted up to the longest string)
};
}  // namespace internal

// AddressRange is a lazy, sized, random-access view of consecutive
// addresses, each a LogIp in canonical text. It holds two numbers, never
// the addresses.
class AddressRange {
 public:
  // AddressAt makes the address whose value is n, in canonical text.
  struct AddressAt {
    [[nodiscard]] LogIp operator()(std::uint64_t n) const {
      return internal::addressAt(static_cast<std::uint32_t>(n));
    }
  };
  // iterator yields the addresses of the range by value; it stands at an
  // address's value, and at 2^32 past the top.
  using iterator = internal::CountingIterator<AddressAt>;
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
  [[nodiscard]] iterator begin() const noexcept { return {first_, AddressAt{}}; }
  [[nodiscard]] iterator end() const noexcept { return {first_ + size_, AddressAt{}}; }

 private:
  friend struct internal::RangeAccess;
  AddressRange(std::uint64_t first, std::uint64_t size) noexcept : first_(first), size_(size) {}

  std::uint64_t first_;
  std::uint64_t size_;
};

// network returns the network address: the address's bits AND the mask's
// bits. Throws the address's read failures first, then the mask's, then
// "stfu vek" unless the shorter bit string has 32 bits.
[[nodiscard]] LogIp network(const LogIp& address, const SubnetMask& mask);
// nextNetwork returns the first address above `address` whose network
// differs: the first address of the following network. Throws the failures
// of addOneLogIp(address), then the mask's read failures, then "stfu vek"
// when no network follows.
[[nodiscard]] LogIp nextNetwork(const LogIp& address, const SubnetMask& mask);
// allInSubnet returns every address of the network in ascending order, the
// network address first; the last network of the address space runs up to
// 255.255.255.255. Throws network's failures, then addOneLogIp(address)'s;
// every failure comes from the call, before the range exists.
[[nodiscard]] AddressRange allInSubnet(const LogIp& address, const SubnetMask& mask);
// broadcast returns the last address of the network; throws as allInSubnet.
[[nodiscard]] LogIp broadcast(const LogIp& address, const SubnetMask& mask);
// hosts returns allInSubnet without its first and last address (empty for
// a network of one or two addresses); throws as allInSubnet.
[[nodiscard]] AddressRange hosts(const LogIp& address, const SubnetMask& mask);

// summarize returns the mask with as many leading ones as the addresses'
// bit strings share leading bits (0.0.0.0 for no address). Reads the
// addresses in order and stops at the first whose first bit differs from
// the first address's. Throws the read failures of the addresses it reads,
// and "stfu vek" if more than 32 leading bits agree.
template <std::ranges::input_range R>
requires(std::convertible_to<std::ranges::range_reference_t<R>, const LogIp&>)
    [[nodiscard]] SubnetMask summarize(R&& addresses) {
  internal::Summary summary;
  for (auto&& address : addresses) {
    if (!summary.add(address)) break;
  }
  return summary.mask();
}
// summarize of a braced list of addresses.
[[nodiscard]] SubnetMask summarize(std::initializer_list<LogIp> addresses);

}  // namespace quarvel
