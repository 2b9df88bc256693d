// fuzz_diff32: a random 32-bit address and mask, written in random accepted
// spellings, through every network calculation, held to plain uint32
// arithmetic.
//
// Each dotted part is the octet's value in decimal, 0x hex or 0o octal, with
// leading zeros, blanks (ASCII and the Unicode space separators), enclosing
// parentheses with blanks inside them, and a minus sign before zero. Every
// such text reads as the same 32 bits as the canonical one, so the results
// are those of the arithmetic on the two numbers:
//   network     a & m
//   end         the first address above a whose masked value differs:
//               a with every bit below m's lowest one set, plus one
//               (2^32 when there is none: m is 0 or the bits above are ones)
//   nextNetwork end, or "stfu vek" when end is 2^32
//   allInSubnet [a & m, end), broadcast end - 1, hosts the range without its ends
//   addOneLogIp a + 1, or "stfu vek" after 255.255.255.255
//   summarize   as many ones as the addresses share leading bits
#include <quarvel/quarvel.hpp>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"

namespace {

using quarvel::AddressRange;
using quarvel::Error;
using quarvel::LogIp;
using quarvel::SubnetMask;
using quarvel::fuzz::attempt;
using quarvel::fuzz::canonical;
using quarvel::fuzz::Outcome;
using quarvel::fuzz::printable;
using quarvel::fuzz::requireSame;

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32U;
constexpr std::size_t kMostSummarized = 6;

std::string bits32(std::uint32_t value) {
  std::string text;
  for (int k = 31; k >= 0; --k) text += ((value >> k) & 1U) != 0 ? '1' : '0';
  return text;
}

// ---------------------------------------------------------------------------
// Spellings.
// ---------------------------------------------------------------------------

// The white space a part may hold: ASCII 9 to 13 and 32, and the Unicode
// space separators in UTF-8.
constexpr std::array<std::string_view, 24> kBlanks = {
    " ",      "\t",     "\n",     "\v",     "\f",     "\r",     "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007",
    "\u2008", "\u2009", "\u200A", "\u202F", "\u205F", "\u3000", " ",      "\t"};

std::string blanks(FuzzedDataProvider& in) {
  std::string out;
  for (int n = in.ConsumeIntegralInRange<int>(0, 2); n > 0; --n) {
    out += kBlanks[in.ConsumeIntegralInRange<std::size_t>(0, kBlanks.size() - 1)];
  }
  return out;
}

// digitsOf writes value in base 8, 10 or 16, the letters in either case.
std::string digitsOf(unsigned value, unsigned base, FuzzedDataProvider& in) {
  constexpr std::string_view kLower = "0123456789abcdef";
  constexpr std::string_view kUpper = "0123456789ABCDEF";
  std::string out;
  do {
    out.insert(out.begin(), (in.ConsumeBool() ? kUpper : kLower)[value % base]);
    value /= base;
  } while (value != 0);
  return out;
}

// spellPart writes one octet's value in a random accepted spelling; with no
// input left it is plain decimal.
std::string spellPart(unsigned value, FuzzedDataProvider& in) {
  const auto shape = in.ConsumeIntegralInRange<int>(0, 7);
  if (shape == 0) return std::to_string(value);
  const std::string zeros(in.ConsumeIntegralInRange<std::size_t>(0, shape == 7 ? 40 : 3), '0');
  std::string number;
  switch (shape % 3) {
    case 0:
      number = zeros + std::to_string(value);
      break;
    case 1:
      number = std::string("0") + (in.ConsumeBool() ? "x" : "X") + zeros + digitsOf(value, 16, in);
      break;
    default:
      number = std::string("0") + (in.ConsumeBool() ? "o" : "O") + zeros + digitsOf(value, 8, in);
  }
  // Zero may carry a minus sign, blanks after it allowed.
  // Each piece is drawn in its own statement, so that an input spells the
  // same text whatever order a compiler evaluates operands in.
  if (value == 0 && in.ConsumeBool()) {
    std::string sign = "-";
    sign += blanks(in);
    number.insert(0, sign);
  }
  const int depth = in.ConsumeIntegralInRange<int>(0, 3);
  for (int k = 0; k < depth; ++k) {
    std::string open = "(";
    open += blanks(in);
    number.insert(0, open);
    number += blanks(in);
    number += ')';
  }
  number.insert(0, blanks(in));
  number += blanks(in);
  return number;
}

std::string spell(std::uint32_t value, FuzzedDataProvider& in) {
  std::string text;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (shift != 24) text += '.';
    text += spellPart((value >> shift) & 0xFFU, in);
  }
  return text;
}

// consumeMask gives a contiguous mask of a random length half of the time.
std::uint32_t consumeMask(FuzzedDataProvider& in) {
  const auto raw = in.ConsumeIntegral<std::uint32_t>();
  if (in.ConsumeBool()) return raw;
  const unsigned ones = raw % 33;
  return ones == 0 ? 0U : ~std::uint32_t{0} << (32 - ones);
}

// ---------------------------------------------------------------------------
// Checks.
// ---------------------------------------------------------------------------

Outcome<std::string> noAddress() { return quarvel::support::stfuVek(); }

Outcome<std::string> success(std::string text) { return text; }

template <class F>
Outcome<std::string> textOf(F&& f) {
  return quarvel::support::asText(attempt(std::forward<F>(f)));
}

struct Case {
  std::uint32_t a;
  std::uint32_t m;
  LogIp address;
  SubnetMask mask;
  std::uint64_t pick;

  [[nodiscard]] std::string context() const {
    return "address \"" + printable(address.getLogIp()) + "\" (" + canonical(a) + "), mask \"" +
           printable(mask.getSubnetMask()) + "\" (" + canonical(m) + ")";
  }
};

// checkRange holds a range to count consecutive addresses from first.
void checkRange(const AddressRange& got, std::uint64_t first, std::uint64_t count,
                std::string_view what, const Case& c) {
  const std::string where = std::string(what) + " of " + c.context();
  FUZZ_REQUIRE(got.size() == count && got.empty() == (count == 0), "a range has the wrong size",
               where + ": " + std::to_string(got.size()) + ", want " + std::to_string(count));
  FUZZ_REQUIRE(got.end() - got.begin() == static_cast<std::int64_t>(count),
               "end - begin is not the size", where);
  if (count == 0) return;
  FUZZ_REQUIRE(got.front().getLogIp() == canonical(first), "front is wrong", where);
  FUZZ_REQUIRE(got.back().getLogIp() == canonical(first + count - 1), "back is wrong", where);
  const std::array<std::uint64_t, 4> picks = {0, count / 2, count - 1, c.pick % count};
  for (const std::uint64_t k : picks) {
    const std::string want = canonical(first + k);
    FUZZ_REQUIRE(got[k].getLogIp() == want && got.begin()[static_cast<std::int64_t>(k)] == got[k],
                 "an indexed element is wrong", where + ", index " + std::to_string(k));
    auto it = got.end();
    it -= static_cast<std::int64_t>(count - k);
    FUZZ_REQUIRE((*it).getLogIp() == want, "stepping back from the end is wrong",
                 where + ", index " + std::to_string(k));
  }
  std::uint64_t k = 0;
  for (auto it = got.begin(); it != got.end() && k < 3; ++it, ++k) {
    FUZZ_REQUIRE((*it).getLogIp() == canonical(first + k), "an iterated element is wrong", where);
  }
}

void checkReading(const Case& c) {
  const std::string where = c.context();
  FUZZ_REQUIRE(quarvel::readLogIp(c.address).getBinary() == bits32(c.a),
               "readLogIp is not the address's bits", where);
  FUZZ_REQUIRE(quarvel::readSubnetMask(c.mask).getBinary() == bits32(c.m),
               "readSubnetMask is not the mask's bits", where);
  FUZZ_REQUIRE(quarvel::readOctets(c.address.getLogIp()).getBinary() == bits32(c.a),
               "readOctets is not the address's bits", where);
  const quarvel::Binary bits = quarvel::mkBinary(bits32(c.a));
  FUZZ_REQUIRE(
      quarvel::showLogIp(bits).getLogIp() == canonical(c.a) &&
          quarvel::showOctets(bits) == canonical(c.a) &&
          quarvel::showSubnetMask(quarvel::mkBinary(bits32(c.m))).getSubnetMask() == canonical(c.m),
      "rendering the bits is not the canonical text", where);
  requireSame(textOf([&] { return quarvel::addOneLogIp(c.address); }),
              c.a == 0xFFFFFFFFU ? noAddress() : success(canonical(std::uint64_t{c.a} + 1)),
              "addOneLogIp differs from a + 1", where);
}

void checkNetwork(const Case& c) {
  const std::string where = c.context();
  const std::uint64_t first = c.a & c.m;
  const std::uint32_t lowest = c.m & (~c.m + 1);
  const std::uint64_t end = c.m == 0 ? kAddressSpace : (std::uint64_t{c.a} | (lowest - 1)) + 1;

  requireSame(textOf([&] { return quarvel::network(c.address, c.mask); }),
              success(canonical(first)), "network differs from a & m", where);
  requireSame(textOf([&] { return quarvel::nextNetwork(c.address, c.mask); }),
              end == kAddressSpace ? noAddress() : success(canonical(end)),
              "nextNetwork differs from the arithmetic", where);
  requireSame(textOf([&] { return quarvel::broadcast(c.address, c.mask); }),
              success(canonical(end - 1)), "broadcast differs from the arithmetic", where);
  const std::uint64_t size = end - first;
  checkRange(quarvel::allInSubnet(c.address, c.mask), first, size, "allInSubnet", c);
  checkRange(quarvel::hosts(c.address, c.mask), first + 1, size > 2 ? size - 2 : 0, "hosts", c);
}

// checkSummarize holds summarize to the longest run of leading bits that
// every value shares with the first.
void checkSummarize(const std::vector<std::uint32_t>& values, const std::vector<LogIp>& addresses) {
  std::string where = "addresses";
  for (const LogIp& a : addresses) where += " \"" + printable(a.getLogIp()) + "\"";
  unsigned shared = values.empty() ? 0 : 32;
  for (const std::uint32_t v : values) {
    const std::uint32_t differing = v ^ values.front();
    if (differing != 0)
      shared = std::min(shared, static_cast<unsigned>(std::countl_zero(differing)));
  }
  const std::string want = canonical(shared == 0 ? 0U : ~std::uint32_t{0} << (32 - shared));
  const auto summarized = [](const auto& outcome) { return quarvel::support::asText(outcome); };
  requireSame(summarized(attempt([&] { return quarvel::summarize(addresses); })), success(want),
              "summarize differs from the shared leading bits", where);
  requireSame(
      summarized(attempt([&] { return quarvel::summarize(std::span<const LogIp>(addresses)); })),
      success(want), "summarize of a span differs", where);
  if (addresses.size() == 2) {
    requireSame(summarized(attempt([&] {
                  return quarvel::summarize({addresses[0], addresses[1]});
                })),
                success(want), "summarize of a braced list differs", where);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const auto a = in.ConsumeIntegral<std::uint32_t>();
  const std::uint32_t m = consumeMask(in);
  const auto pick = in.ConsumeIntegral<std::uint64_t>();
  const std::string addressText = spell(a, in);
  const std::string maskText = spell(m, in);
  const Case c{a, m, quarvel::mkLogIp(addressText), quarvel::mkSubnetMask(maskText), pick};
  FUZZ_REQUIRE(c.address.getLogIp() == addressText && c.mask.getSubnetMask() == maskText,
               "a value does not keep its text", c.context());
  checkReading(c);
  checkNetwork(c);

  // The address and a few more, near it or anywhere, summarized.
  std::vector<std::uint32_t> values = {a};
  const auto count = in.ConsumeIntegralInRange<std::size_t>(0, kMostSummarized - 1);
  for (std::size_t i = 0; i < count; ++i) {
    const auto flips = in.ConsumeIntegral<std::uint32_t>();
    values.push_back(in.ConsumeBool() ? a ^ (flips >> (flips % 32)) : flips);
  }
  if (in.ConsumeIntegralInRange<int>(0, 7) == 7) values.clear();  // no address at all
  std::vector<LogIp> addresses;
  addresses.reserve(values.size());
  for (const std::uint32_t v : values) addresses.push_back(quarvel::mkLogIp(spell(v, in)));
  checkSummarize(values, addresses);
  return 0;
}
