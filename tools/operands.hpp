// The calculator's operands: as values (addresses, masks, prefix lengths
// and the networks they make, with messages that name the text and the
// fault), and as the texts the text API reads (--text-api).
#pragma once

#include "diagnostics.hpp"
#include "input.hpp"

#include <quarvel/address.hpp>
#include <quarvel/ipv4.hpp>
#include <quarvel/ipv6.hpp>
#include <quarvel/mask.hpp>
#include <quarvel/prefix.hpp>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::cli {

// ---- The text API's operands, as texts (--text-api).

// Target is an address text and a mask text, exactly as the library gets them.
struct Target {
  std::string address;
  std::string mask;
};

// maskOfPrefix returns the dotted mask of a prefix length written as one or
// two decimal digits from 0 to 32 ("24" gives "255.255.255.0"), or nothing
// for any other text.
[[nodiscard]] std::optional<std::string> maskOfPrefix(std::string_view text);

// targetOf reads `ADDRESS MASK`, `ADDRESS/MASK` or `ADDRESS/PREFIX`: the
// first '/' splits the address from a prefix length or a mask text. Throws
// UsageError when there is no mask or when there are two.
[[nodiscard]] Target targetOf(const std::string& first, const std::optional<std::string>& second);

// Lines is an input range over the lines of a LineReader, each copied into
// a string as the range is walked, so that a million lines cost the memory
// of one. Read errors throw as LineReader does.
class Lines {
 public:
  explicit Lines(LineReader& in) : in_(&in) {}

  class iterator {
   public:
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    explicit iterator(Lines* lines) noexcept : lines_(lines) {}

    [[nodiscard]] const std::string& operator*() const noexcept { return lines_->line_; }
    iterator& operator++() {
      lines_->next();
      return *this;
    }
    void operator++(int) { ++*this; }
    [[nodiscard]] friend bool operator==(const iterator& it, std::default_sentinel_t) noexcept {
      return it.atEnd();
    }

   private:
    [[nodiscard]] bool atEnd() const noexcept { return !lines_->more_; }

    Lines* lines_ = nullptr;
  };

  // begin reads the first line; a Lines is walked once.
  [[nodiscard]] iterator begin() {
    next();
    return iterator(this);
  }
  [[nodiscard]] std::default_sentinel_t end() const noexcept { return {}; }

 private:
  void next() {
    std::string_view line;
    more_ = in_->next(line);
    if (more_) line_.assign(line);
  }

  LineReader* in_;
  std::string line_;
  bool more_ = false;
};

// ---- The operands as values.

// Network is an address and the mask it is seen under; the mask's ones
// need not be leading.
struct Network {
  Ipv4 address;
  Ipv4 mask{0xFFFFFFFFU};
};

// addressOperand returns the address text spells (strictly). Throws Error
// as parseIpv4 does.
[[nodiscard]] Ipv4 addressOperand(std::string_view text);

// prefixOperand returns the prefix length text spells: decimal, 0 to 32.
// Throws Error (NotAPrefix) naming the text otherwise.
[[nodiscard]] int prefixOperand(std::string_view text);

// maskOperand returns the mask a text spells: a prefix length (all digits)
// or a dotted mask, read strictly. Throws Error naming the text and the
// fault, as `not a netmask: "255.255.255.256" (part 4 is above 255)`.
[[nodiscard]] Ipv4 maskOperand(std::string_view text);

// networkOf reads `ADDRESS`, `ADDRESS/MASK`, `ADDRESS/PREFIX` or, with a
// second operand, `ADDRESS MASK`, `ADDRESS PREFIX` or `ADDRESS /PREFIX`; a
// bare address is a /32. Throws Error for a bad part, UsageError for two masks.
[[nodiscard]] Network networkOf(std::string_view first,
                                std::optional<std::string_view> second = std::nullopt);

// refuseMaskAsNetwork throws Refusal when an operand without '/' reads as a
// netmask (8 to 31 leading ones), where a network is needed.
void refuseMaskAsNetwork(std::string_view text);

// networksOf reads the operands of hosts and all: two operands of which the
// first has no '/' are ADDRESS MASK; otherwise each operand is a network,
// and one that reads as a netmask is refused.
[[nodiscard]] std::vector<Network> networksOf(const std::vector<std::string>& operands);

// targetsOf is networksOf for the text API: each network as the texts the
// library reads, a bare address under 255.255.255.255.
[[nodiscard]] std::vector<Target> targetsOf(const std::vector<std::string>& operands);

// NetworkRange is the network's addresses as the library counts them: from
// the network address up to the last address before the next network (for
// a non-contiguous mask that run holds addresses of other networks too).
[[nodiscard]] Interval rangeOf(Network network) noexcept;

// hostsOf returns the addresses a host may take in the range (RFC 3021):
// one address is its own host, two are both hosts, else all but the ends.
[[nodiscard]] Interval hostsOf(Interval range) noexcept;

// isContiguous returns whether the mask's ones are all leading.
[[nodiscard]] bool isContiguous(Ipv4 mask) noexcept;
// prefixLengthOf returns the number of leading ones of a contiguous mask.
[[nodiscard]] int prefixLengthOf(Ipv4 mask) noexcept;
// ---- Operands of both families.

// isIpv6Text returns whether an operand is meant as IPv6: it holds a ':',
// which no IPv4 text does (an entry or range too).
// Example: isIpv6Text("::1-::9") and !isIpv6Text("10.0.0.1").
[[nodiscard]] bool isIpv6Text(std::string_view text) noexcept;

// Network6 is an IPv6 address and the length of the block it is seen in.
struct Network6 {
  Ipv6 address;
  int length = kIpv6Bits;
};

// blockOf returns the block of the network: the address's host bits cleared.
[[nodiscard]] Prefix6 blockOf(Network6 network) noexcept;

// network6Of reads `ADDRESS`, `ADDRESS/PREFIX` or, with a second operand,
// `ADDRESS PREFIX` or `ADDRESS /PREFIX`, the address IPv6 and the length 0
// to 128; a bare address is a /128. Throws Error as parseIpv6 and
// parsePrefixLength do, UsageError for two prefixes or an IPv6 text as the
// second operand (IPv6 blocks have no mask form).
[[nodiscard]] Network6 network6Of(std::string_view first,
                                  std::optional<std::string_view> second = std::nullopt);

// Networks are the networks of a command's operands, each family apart, in
// the order given.
struct Networks {
  std::vector<Network> ipv4;
  std::vector<Network6> ipv6;
};

// networksOfBothFamilies reads the operands of hosts and all as networksOf
// does, an operand with a ':' as network6Of reads it: `ADDRESS PREFIX` as
// two operands is one network of either family.
[[nodiscard]] Networks networksOfBothFamilies(const std::vector<std::string>& operands);

// ipAddressOperand returns the address text spells, IPv6 when it holds a
// ':', else strict IPv4. Throws Error as parseIpAddress does.
[[nodiscard]] IpAddress ipAddressOperand(std::string_view text);

// likelyMaskOf returns the mask a mask with trailing ones (a wildcard such
// as 0.0.0.255) was likely meant to be, or nothing for any other mask.
[[nodiscard]] std::optional<Ipv4> likelyMaskOf(Ipv4 mask) noexcept;

}  // namespace quarvel::cli
