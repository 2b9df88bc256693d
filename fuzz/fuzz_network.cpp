// fuzz_network: texts split from the input become an address, a mask and a
// few more addresses, and go through every network calculation.
//
// Results and failures must agree with the slow literal model of the tests
// wherever its stepping fits in a budget, except in the last network of the
// address space, where the library returns the addresses up to
// 255.255.255.255 that the model's stepping cannot reach. Past the budget the
// results must agree with the closed form (the smallest multiple of 2^q above
// the address). Every address returned is in canonical text.
#include <quarvel/quarvel.hpp>

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "support/reference_model.hpp"
#include "support/text_model.hpp"

namespace {

using quarvel::AddressRange;
using quarvel::Error;
using quarvel::LogIp;
using quarvel::SubnetMask;
using quarvel::fuzz::attempt;
using quarvel::fuzz::canonical;
using quarvel::fuzz::Failure;
using quarvel::fuzz::Outcome;
using quarvel::fuzz::printable;
using quarvel::fuzz::requireSame;
using quarvel::fuzz::withFourParts;

static_assert(std::ranges::random_access_range<AddressRange>);
static_assert(std::ranges::sized_range<AddressRange>);

// The model steps one address at a time; a budget of 2^11 steps covers
// networks of up to 2^10 addresses and keeps a run in the low milliseconds.
constexpr std::uint64_t kModelSteps = std::uint64_t{1} << 11U;
constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32U;
constexpr std::size_t kMostTexts = 6;

// isCanonical tells four decimal numbers 0 to 255 without leading zeros.
bool isCanonical(std::string_view text) {
  int parts = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i != text.size() && text[i] != '.') {
      if (text[i] < '0' || text[i] > '9') return false;
      continue;
    }
    const std::string_view part = text.substr(start, i - start);
    if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0')) return false;
    if (std::stoi(std::string(part)) > 255) return false;
    ++parts;
    start = i + 1;
  }
  return parts == 4;
}

void requireCanonical(const LogIp& address, std::string_view context) {
  FUZZ_REQUIRE(isCanonical(address.getLogIp()), "a result address is not canonical",
               printable(address.getLogIp()) + " from " + std::string(context));
}

// Case is one address and one mask, with what the checks report about them.
struct Case {
  LogIp address;
  SubnetMask mask;
  std::uint32_t pick;  // chooses the elements looked at beyond the ends

  [[nodiscard]] std::string context() const {
    return "address \"" + printable(address.getLogIp()) + "\", mask \"" +
           printable(mask.getSubnetMask()) + "\"";
  }
};

// checkRange holds a range to the model's list, element by element.
void checkRange(const AddressRange& got, const std::vector<LogIp>& want, std::string_view what,
                const Case& c) {
  const std::string context = std::string(what) + " of " + c.context();
  FUZZ_REQUIRE(
      got.size() == want.size() && got.empty() == want.empty(),
      "a range's size differs from the model's",
      context + ": " + std::to_string(got.size()) + " against " + std::to_string(want.size()));
  FUZZ_REQUIRE(static_cast<std::uint64_t>(got.end() - got.begin()) == got.size(),
               "end - begin differs from size", context);
  std::size_t i = 0;
  for (const LogIp& address : got) {
    FUZZ_REQUIRE(address == want[i], "a range element differs from the model's",
                 context + ": element " + std::to_string(i) + " is " +
                     printable(address.getLogIp()) + ", want " + printable(want[i].getLogIp()));
    requireCanonical(address, context);
    ++i;
  }
  if (want.empty()) return;
  FUZZ_REQUIRE(got.front() == want.front() && got.back() == want.back(),
               "front or back differs from the model's", context);
  const std::size_t k = c.pick % want.size();
  FUZZ_REQUIRE(got[k] == want[k] && got.begin()[static_cast<std::int64_t>(k)] == want[k],
               "an indexed element differs from the model's",
               context + ", index " + std::to_string(k));
}

// checkSpan holds a range to consecutive addresses from first, count of them.
void checkSpan(const AddressRange& got, std::uint64_t first, std::uint64_t count,
               std::string_view what, const Case& c) {
  const std::string context = std::string(what) + " of " + c.context();
  FUZZ_REQUIRE(got.size() == count && got.empty() == (count == 0),
               "a range's size is not the network's",
               context + ": " + std::to_string(got.size()) + " against " + std::to_string(count));
  FUZZ_REQUIRE(static_cast<std::uint64_t>(got.end() - got.begin()) == count,
               "end - begin differs from size", context);
  if (count == 0) return;
  const std::array<std::uint64_t, 5> picks = {0, 1, count / 2, count - 1, c.pick % count};
  for (const std::uint64_t k : picks) {
    if (k >= count) continue;
    const LogIp element = got[k];
    FUZZ_REQUIRE(element.getLogIp() == canonical(first + k),
                 "a range element is not the right address",
                 context + ", index " + std::to_string(k) + ": " + printable(element.getLogIp()));
    FUZZ_REQUIRE(*(got.begin() + static_cast<std::int64_t>(k)) == element,
                 "iterator arithmetic differs from indexing", context);
  }
  FUZZ_REQUIRE(got.front().getLogIp() == canonical(first), "front is not the first address",
               context);
  FUZZ_REQUIRE(got.back().getLogIp() == canonical(first + count - 1),
               "back is not the last address", context);
  // The first few elements by iteration, to hold the iterator to indexing.
  std::uint64_t k = 0;
  for (const LogIp& address : got) {
    if (k == 4) break;
    FUZZ_REQUIRE(address.getLogIp() == canonical(first + k), "an iterated element is wrong",
                 context);
    ++k;
  }
}

[[nodiscard]] std::uint64_t value32(const quarvel::Binary& bits) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 32 && i < bits.getBinary().size(); ++i) {
    value = (value << 1U) | (bits.getBinary()[i] == '1' ? 1U : 0U);
  }
  return value;
}

// Network is what the closed form needs: the network address and the first
// address past the stepping, 2^32 in the last network.
struct Network {
  std::uint64_t first;
  std::uint64_t end;
};

// closedForm computes the network of a 32-bit address directly: masked
// value, and the smallest multiple of 2^q above the address.
Network closedForm(const Case& c) {
  const std::uint64_t a = value32(quarvel::readLogIp(c.address));
  const std::uint64_t m = value32(quarvel::readSubnetMask(c.mask));
  if (m == 0) return {0, kAddressSpace};
  const int q = std::countr_zero(m);
  return {a & m, ((a >> q) + 1) << q};
}

void checkNetwork(const Case& c) {
  const Outcome<LogIp> got = attempt([&] { return quarvel::network(c.address, c.mask); });
  const Outcome<LogIp> want =
      attempt([&] { return quarvel::reference::network(c.address, c.mask); });
  requireSame(got, want, "network differs from the model", c.context());
  if (got.ok()) requireCanonical(got.value(), "network");
}

// checkStepping covers nextNetwork, allInSubnet, broadcast and hosts.
void checkStepping(const Case& c) {
  const Outcome<LogIp> next = attempt([&] { return quarvel::nextNetwork(c.address, c.mask); });
  const Outcome<AddressRange> all =
      attempt([&] { return quarvel::allInSubnet(c.address, c.mask); });
  const Outcome<LogIp> last = attempt([&] { return quarvel::broadcast(c.address, c.mask); });
  const Outcome<AddressRange> inner = attempt([&] { return quarvel::hosts(c.address, c.mask); });
  if (next.ok()) requireCanonical(next.value(), "nextNetwork");
  if (last.ok()) requireCanonical(last.value(), "broadcast");

  const Outcome<std::optional<LogIp>> modelNext =
      attempt([&] { return quarvel::reference::nextNetwork(c.address, c.mask, kModelSteps); });
  const Outcome<std::optional<std::vector<LogIp>>> modelAll =
      attempt([&] { return quarvel::reference::allInSubnet(c.address, c.mask, kModelSteps); });

  // The failures of the three range operations are those of allInSubnet.
  const auto sameFailure = [&](const auto& outcome, std::string_view what) {
    FUZZ_REQUIRE(!outcome.ok() && outcome.failure() == all.failure(), "fails unlike allInSubnet",
                 std::string(what) + " of " + c.context());
  };
  if (!all.ok()) {
    sameFailure(last, "broadcast");
    sameFailure(inner, "hosts");
  }

  if (!modelNext.ok() || modelNext.value()) {
    const Outcome<LogIp> want =
        modelNext.ok() ? Outcome<LogIp>(*modelNext.value()) : Outcome<LogIp>(modelNext.failure());
    requireSame(next, want, "nextNetwork differs from the model", c.context());
  }

  if (modelAll.ok() && !modelAll.value()) {
    // Past the model's budget: the stepping succeeded at least once, so the
    // address has 32 bits and both texts read; hold the closed form.
    const Network n = closedForm(c);
    const Outcome<LogIp> wantNext = n.end == kAddressSpace
                                        ? Outcome<LogIp>(quarvel::support::stfuVek())
                                        : Outcome<LogIp>(quarvel::mkLogIp(canonical(n.end)));
    if (modelNext.ok() && !modelNext.value()) {
      requireSame(next, wantNext, "nextNetwork differs from the closed form", c.context());
    }
    FUZZ_REQUIRE(all.ok() && last.ok() && inner.ok(), "a large network fails", c.context());
    checkSpan(all.value(), n.first, n.end - n.first, "allInSubnet", c);
    FUZZ_REQUIRE(last.value().getLogIp() == canonical(n.end - 1),
                 "broadcast differs from the closed form", c.context());
    const std::uint64_t size = n.end - n.first;
    checkSpan(inner.value(), n.first + 1, size > 2 ? size - 2 : 0, "hosts", c);
    return;
  }

  if (!modelAll.ok()) {
    // A 32-bit address whose network reads fails in the model's stepping
    // only by running past 255.255.255.255.
    const bool ranPastTheTop =
        modelAll.failure().kind == Error::Kind::NotAnAddress &&
        attempt([&] { return quarvel::reference::network(c.address, c.mask); }).ok() &&
        quarvel::readLogIp(c.address).getBinary().size() == 32;
    if (!ranPastTheTop) {
      FUZZ_REQUIRE(!all.ok() && all.failure() == modelAll.failure(),
                   "allInSubnet differs from the model",
                   c.context() + "\n  want " + quarvel::fuzz::describe(modelAll.failure()) +
                       (all.ok() ? std::string("\n  got a range")
                                 : "\n  got  " + quarvel::fuzz::describe(all.failure())));
      return;
    }
    // The last network of the address space: the model's stepping fails at
    // the top, the library returns the network up to 255.255.255.255.
    const Network n = closedForm(c);
    FUZZ_REQUIRE(n.end == kAddressSpace, "the model fails below the top of the address space",
                 c.context());
    FUZZ_REQUIRE(all.ok() && last.ok() && inner.ok(), "the last network fails", c.context());
    checkSpan(all.value(), n.first, kAddressSpace - n.first, "allInSubnet", c);
    FUZZ_REQUIRE(last.value().getLogIp() == "255.255.255.255", "the last network's broadcast",
                 c.context());
    const std::uint64_t size = kAddressSpace - n.first;
    checkSpan(inner.value(), n.first + 1, size > 2 ? size - 2 : 0, "hosts", c);
    return;
  }

  const std::vector<LogIp>& want = *modelAll.value();
  FUZZ_REQUIRE(all.ok() && last.ok() && inner.ok(),
               "a range operation fails where the model does not", c.context());
  checkRange(all.value(), want, "allInSubnet", c);
  FUZZ_REQUIRE(last.value() == want.back(), "broadcast differs from the model", c.context());
  const std::vector<LogIp> wantHosts = want.size() <= 2
                                           ? std::vector<LogIp>{}
                                           : std::vector<LogIp>(want.begin() + 1, want.end() - 1);
  checkRange(inner.value(), wantHosts, "hosts", c);
}

void checkSummarize(const std::vector<LogIp>& addresses) {
  std::string context = "addresses";
  for (const LogIp& a : addresses) context += " \"" + printable(a.getLogIp()) + "\"";
  const Outcome<SubnetMask> want =
      attempt([&] { return quarvel::reference::summarize(addresses); });
  const Outcome<SubnetMask> got = attempt([&] { return quarvel::summarize(addresses); });
  requireSame(got, want, "summarize differs from the model", context);
  if (got.ok()) {
    FUZZ_REQUIRE(isCanonical(got.value().getSubnetMask()),
                 "summarize gives a mask not in canonical text", context);
  }
  // A span of the addresses, and the braced list.
  const Outcome<SubnetMask> viewed =
      attempt([&] { return quarvel::summarize(std::span<const LogIp>(addresses)); });
  requireSame(viewed, want, "summarize of a span differs from the model", context);
  if (addresses.size() >= 2) {
    const std::array<LogIp, 2> two = {addresses[0], addresses[1]};
    requireSame(attempt([&] {
                  return quarvel::summarize({addresses[0], addresses[1]});
                }),
                attempt([&] { return quarvel::reference::summarize(two); }),
                "summarize of a braced list differs from the model", context);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto pick = input.ConsumeIntegral<std::uint32_t>();
  std::vector<LogIp> addresses;
  std::vector<std::string> texts;
  while (input.remaining_bytes() > 0 && texts.size() < kMostTexts) {
    texts.push_back(withFourParts(input.ConsumeRandomLengthString(size)));
  }
  while (texts.size() < 2) texts.emplace_back("...");
  // The first text is the address, the second the mask; every text but the
  // mask is summarized.
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i != 1) addresses.push_back(quarvel::mkLogIp(texts[i]));
  }

  const Case c{addresses[0], quarvel::mkSubnetMask(texts[1]), pick};
  checkNetwork(c);
  checkStepping(c);
  checkSummarize(addresses);
  return 0;
}
