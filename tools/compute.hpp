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
// reportOf returns the report of a network read as values.
[[nodiscard]] Report reportOf(Network network);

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
