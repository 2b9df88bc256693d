// The network calculations: arithmetic on the 32-bit values that the text
// API's reader gives (ip_internal.hpp), and the summary of many addresses.
#include <quarvel/network.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dotted_quad.hpp"
#include "errors.hpp"
#include "ip_internal.hpp"

namespace quarvel {
namespace internal {

// RangeAccess is the one way to make an AddressRange: the range's numbers are
// only ever computed here, after every failure of the call has been raised.
struct RangeAccess {
  [[nodiscard]] static AddressRange make(std::uint64_t first, std::uint64_t size) noexcept {
    return {first, size};
  }
};

}  // namespace internal

namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32U;
constexpr std::size_t kAddressBits = 32;
constexpr std::uint32_t kTopAddress = 0xFFFFFFFFU;

// throwNoSuccessor raises addOneLogIp's failure for an address longer than
// 32 bits: its successor never has four numbers ("stfu vek"), unless the
// addition itself overflows ("qwer").
[[noreturn]] void throwNoSuccessor(const LogIp& address) {
  (void)addOneLogIp(address);
  internal::throwNotAnAddress();  // addOneLogIp refuses every such address; kept for the compiler
}

// networkEnd returns the smallest multiple of 2^q above address, q the
// position of the mask's lowest one bit: the first address at which stepping
// up from address changes the masked value. It is 2^32 when no such address
// exists (the last network, or a mask without a one bit).
[[nodiscard]] std::uint64_t networkEnd(std::uint32_t address, std::uint32_t mask) noexcept {
  if (mask == 0) return kAddressSpace;
  const int q = std::countr_zero(mask);
  return ((std::uint64_t{address} >> q) + 1) << q;
}

// Subnet is a network as the range operations see it: [first, end).
struct Subnet {
  std::uint64_t first;
  std::uint64_t end;
};

// Operands are an address and a mask as network reads them: the address
// first, then the mask, then the AND's length check. The AND keeps the
// shorter bit string, which renders as four numbers only with 32 bits; every
// value has at least 32, so only two longer ones fail.
struct Operands {
  internal::First32 address;
  internal::First32 mask;
};

// first32Of is readFirst32 of text, given the kernel's word for it: only a
// text the kernel refuses goes the general way, with its failures.
[[nodiscard]] internal::First32 first32Of(std::uint64_t word, std::string_view text) {
  if ((word & internal::kOrdinary) != 0) return {static_cast<std::uint32_t>(word), false};
  return internal::readFirst32General(text);
}

// readPair reads both texts as readFirst32 does, the address's failures
// first. The kernel reads both at once; it never fails.
[[nodiscard]] Operands readPair(const LogIp& address, const SubnetMask& mask) {
  const internal::PackedPair packed =
      internal::parseOrdinaryQuadPairPacked(address.getLogIp(), mask.getSubnetMask());
  const internal::First32 a = first32Of(packed.first, address.getLogIp());
  return {a, first32Of(packed.second, mask.getSubnetMask())};
}

[[nodiscard]] Operands readOperands(const LogIp& address, const SubnetMask& mask) {
  const Operands read = readPair(address, mask);
  if (read.address.longer && read.mask.longer) internal::throwNotAnAddress();
  return read;
}

// readSubnet raises network's failures, then the address's successor
// failures; the top of the address space is no failure here: its network
// simply ends at 2^32.
[[nodiscard]] Subnet readSubnet(const LogIp& address, const SubnetMask& mask) {
  const Operands read = readOperands(address, mask);
  if (read.address.longer) throwNoSuccessor(address);
  return {read.address.value & read.mask.value, networkEnd(read.address.value, read.mask.value)};
}

[[nodiscard]] std::string bitText(std::uint32_t value) {
  std::string text(kAddressBits, '0');
  for (std::size_t i = 0; i < kAddressBits; ++i) {
    if (((value >> (kAddressBits - 1 - i)) & 1U) != 0) text[i] = '1';
  }
  return text;
}

}  // namespace

LogIp network(const LogIp& address, const SubnetMask& mask) {
  const Operands read = readOperands(address, mask);
  return internal::IpAccess::canonicalAddress(read.address.value & read.mask.value);
}

LogIp nextNetwork(const LogIp& address, const SubnetMask& mask) {
  // The address is read and stepped before the mask is looked at: the
  // kernel reads both, but a failure of the address's comes first.
  const internal::PackedPair packed =
      internal::parseOrdinaryQuadPairPacked(address.getLogIp(), mask.getSubnetMask());
  const internal::First32 a = first32Of(packed.first, address.getLogIp());
  if (a.longer) throwNoSuccessor(address);
  if (a.value == kTopAddress) internal::throwNotAnAddress();
  // Only the first 32 bits of the mask meet a 32-bit address.
  const internal::First32 m = first32Of(packed.second, mask.getSubnetMask());
  const std::uint64_t end = networkEnd(a.value, m.value);
  if (end == kAddressSpace) internal::throwNotAnAddress();
  return internal::IpAccess::canonicalAddress(static_cast<std::uint32_t>(end));
}

AddressRange allInSubnet(const LogIp& address, const SubnetMask& mask) {
  const Subnet subnet = readSubnet(address, mask);
  return internal::RangeAccess::make(subnet.first, subnet.end - subnet.first);
}

LogIp broadcast(const LogIp& address, const SubnetMask& mask) {
  const Subnet subnet = readSubnet(address, mask);
  return internal::IpAccess::canonicalAddress(static_cast<std::uint32_t>(subnet.end - 1));
}

AddressRange hosts(const LogIp& address, const SubnetMask& mask) {
  const Subnet subnet = readSubnet(address, mask);
  const std::uint64_t size = subnet.end - subnet.first;
  return internal::RangeAccess::make(subnet.first + 1, size > 2 ? size - 2 : 0);
}

namespace internal {

// add keeps a 32-bit state while every address is an ordinary quad: a
// thousand equal ordinary addresses summarize 9.9 to 14 times as fast as the
// same addresses with a leading blank, which take the bit-string state
// (CPU time, three runs pinned to one core).
bool Summary::add(const LogIp& address) {
  if (stopped_) return false;
  const std::string& text = address.getLogIp();
  const std::optional<std::uint32_t> ordinary = parseOrdinaryQuad(text);
  if (ordinary && !general_) return addOrdinary(*ordinary);
  if (ordinary) {
    // Already on the bit-string state: compare the 32 bits without allocating.
    std::array<char, kAddressBits> bits{};
    for (std::size_t i = 0; i < kAddressBits; ++i) {
      bits[i] = ((*ordinary >> (kAddressBits - 1 - i)) & 1U) != 0 ? '1' : '0';
    }
    return addBits(std::string_view(bits.data(), bits.size()));
  }
  const Binary read = readOctetsGeneral(text);
  if (!general_ && any_) leaders_ = bitText(first_);
  general_ = true;
  return addBits(read.getBinary());
}

void Summary::addAll(std::span<const LogIp> addresses) {
  std::size_t at = 0;
  while (at < addresses.size() && !stopped_) {
    if (any_ && !general_) {
      const OrdinaryRun run = xorOrdinaryRun(addresses.subspan(at), first_);
      if (run.differing != 0) {
        run_ = std::min(run_, static_cast<std::size_t>(std::countl_zero(run.differing)));
        stopped_ = run_ == 0;
      }
      at += run.read;
      if (stopped_ || at == addresses.size()) break;
    }
    // The first address, a text off the ordinary path, or the bit-string state.
    if (!add(addresses[at])) break;
    ++at;
  }
}

bool Summary::addOrdinary(std::uint32_t value) noexcept {
  if (!any_) {
    any_ = true;
    first_ = value;
    run_ = kAddressBits;
    return true;
  }
  const std::uint32_t differing = value ^ first_;
  if (differing != 0) {
    run_ = std::min(run_, static_cast<std::size_t>(std::countl_zero(differing)));
  }
  stopped_ = run_ == 0;
  return !stopped_;
}

bool Summary::addBits(std::string_view bits) {
  if (!any_) {
    any_ = true;
    leaders_.assign(bits);
    run_ = bits.size();
    return true;
  }
  // Only the columns that agreed so far can still end the run.
  const std::size_t shared = std::min(run_, bits.size());
  const auto end = bits.begin() + static_cast<std::ptrdiff_t>(shared);
  const std::size_t agreeing = static_cast<std::size_t>(
      std::mismatch(bits.begin(), end, leaders_.begin()).first - bits.begin());
  if (agreeing < shared) {
    run_ = agreeing;
  } else if (run_ == leaders_.size() && bits.size() > leaders_.size()) {
    // Every column so far agrees, and the columns past the longest string
    // read so far hold this string's bits alone: they agree as well.
    leaders_.append(bits.substr(leaders_.size()));
    run_ = leaders_.size();
  }
  stopped_ = run_ == 0;
  return !stopped_;
}

SubnetMask Summary::mask() const {
  // A run past 32 columns renders as more than four numbers.
  if (run_ > kAddressBits) internal::throwNotAnAddress();
  const std::uint32_t ones = run_ == 0 ? 0U : kTopAddress << (kAddressBits - run_);
  return IpAccess::canonicalMask(ones);
}

}  // namespace internal

SubnetMask summarize(std::initializer_list<LogIp> addresses) {
  internal::Summary summary;
  summary.addAll(std::span<const LogIp>(addresses.begin(), addresses.size()));
  return summary.mask();
}

}  // namespace quarvel
