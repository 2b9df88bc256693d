// What the calculator asks the library, gathered into plain results.
#pragma once

#include "operands.hpp"

#include <quarvel/quarvel.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ranges>
#include <string>
#include <utility>

namespace quarvel::cli {

// Span is a run of consecutive addresses told by its size and its ends
// (which are absent when it is empty).
struct Span {
  std::uint64_t count = 0;
  std::optional<std::string> first;
  std::optional<std::string> last;
};

// Report is everything the calculator shows for one address and mask; every
// address is the library's canonical text, every bit string 32 characters.
struct Report {
  std::string address;
  std::string addressSpace;  // the registry's name for it, and its RFC
  std::string netmask;
  std::optional<int> prefix;  // absent when the mask's ones are not all leading
  std::string network;
  std::string broadcast;
  std::optional<std::string> nextNetwork;  // absent for the last network
  std::uint64_t addresses = 0;
  Span hosts;                                // RFC 3021: a /31 has two hosts, a /32 one
  std::string wildcard;                      // the inverted mask
  std::optional<std::uint64_t> maskMatches;  // for a non-contiguous mask: the addresses it matches
  std::optional<std::string> likelyMask;     // for a mask with trailing ones: the mask it inverts
  std::optional<int> likelyPrefix;
  std::string addressBits;
  std::string netmaskBits;
  std::string networkBits;
  std::string reverseName;  // of the address, under in-addr.arpa
};

// Embedded is the IPv4 address an IPv6 address carries, and how it carries
// it: "IPv4-mapped", "6to4", "Teredo" (the client, with its port and server)
// or "NAT64".
struct Embedded {
  std::string_view kind;
  Ipv4 ipv4;
  std::optional<Teredo> teredo;
};

// Report6 is everything the calculator shows for an IPv6 address in its
// block; addresses are RFC 5952 texts, the count exact.
struct Report6 {
  Ipv6 address;
  Prefix6 block;
  std::string addressSpace;
  AddressCount addresses;
  std::optional<Ipv6> nextNetwork;  // absent for the last block of the space
  std::optional<Embedded> embedded;
  std::string reverseName;  // of the address, under ip6.arpa
};

// Summary is the summary route of some addresses.
struct Summary {
  std::string netmask;
  int prefix = 0;
  std::optional<std::string> network;  // absent when there were no addresses
};

// prefixOf returns the number of leading ones of a bit string when every
// bit after them is zero, and nothing otherwise.
[[nodiscard]] std::optional<int> prefixOf(std::string_view bits) noexcept;

// reportOf asks the library about the target; throws quarvel::Error for
// input the library refuses, with the library's message.
[[nodiscard]] Report reportOf(const Target& target);
// reportOf returns the report of a network read as values, computed by the
// value API alone; for a text both read alike it equals reportOf(Target).
[[nodiscard]] Report reportOf(Network network);
// reportOf returns the report of an IPv6 address in its block.
[[nodiscard]] Report6 reportOf(Network6 network);

// embeddedIpv4Of returns the IPv4 address an IPv6 address carries, if any.
[[nodiscard]] std::optional<Embedded> embeddedIpv4Of(Ipv6 address) noexcept;

// Listing says which addresses of the target's network to list.
enum class Listing { Hosts, All };

// rangeOf returns the library's lazy range of hosts or of all addresses;
// throws quarvel::Error as the library does.
[[nodiscard]] AddressRange rangeOf(const Target& target, Listing listing);

// spanOf returns the size and the ends of a range.
[[nodiscard]] Span spanOf(const AddressRange& range);

// AddressesOf is an input range over address texts that makes each text
// into an address only when it is reached, so the texts after the point
// where summarize stops reading are never looked at. It remembers the first
// address it made.
template <std::ranges::input_range Texts>
class AddressesOf {
  using TextIterator = std::ranges::iterator_t<Texts>;
  using TextSentinel = std::ranges::sentinel_t<Texts>;

 public:
  explicit AddressesOf(Texts& texts) : texts_(&texts) {}

  class iterator {
   public:
    using value_type = LogIp;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    iterator(AddressesOf* owner, TextIterator at) : owner_(owner), at_(std::move(at)) {}

    [[nodiscard]] LogIp operator*() const { return owner_->make(*at_); }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    void operator++(int) { ++at_; }
    [[nodiscard]] friend bool operator==(const iterator& it, const TextSentinel& end) {
      return it.at_ == end;
    }

   private:
    AddressesOf* owner_ = nullptr;
    TextIterator at_{};
  };

  [[nodiscard]] iterator begin() { return iterator(this, std::ranges::begin(*texts_)); }
  [[nodiscard]] TextSentinel end() { return std::ranges::end(*texts_); }

  // first returns the first address made, if any.
  [[nodiscard]] const std::optional<LogIp>& first() const noexcept { return first_; }

 private:
  [[nodiscard]] LogIp make(const std::string& text) {
    LogIp address = mkLogIp(text);
    if (!first_) first_ = address;
    return address;
  }

  Texts* texts_;
  std::optional<LogIp> first_;
};

// summaryWith completes a summary from its mask and its first address.
[[nodiscard]] Summary summaryWith(const SubnetMask& mask, const std::optional<LogIp>& first);

// summaryOf returns the smallest block holding every address of one family;
// the summary of none is /0 without a network.
[[nodiscard]] Summary summaryOf(const std::optional<Prefix>& common);
[[nodiscard]] Summary summaryOf(const std::optional<Prefix6>& common);

// summaryOf returns the summary route of address texts, read as summarize
// reads them (it stops once the first bits differ); throws quarvel::Error as
// the library does.
template <std::ranges::input_range Texts>
[[nodiscard]] Summary summaryOf(Texts& texts) {
  AddressesOf<Texts> addresses(texts);
  const SubnetMask mask = summarize(addresses);
  return summaryWith(mask, addresses.first());
}

}  // namespace quarvel::cli
