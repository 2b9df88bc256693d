// Tests of the network calculations: network, nextNetwork, allInSubnet,
// broadcast, hosts and summarize. Tables pin the main paths, the failures
// and their order; differential tests hold the direct computations equal to
// the literal, stepping model in support/reference_model.hpp on random
// inputs in every spelling, and the 32-bit fast paths equal to the
// bit-string paths (the same values spelled so that the fast path refuses
// them).

#include <quarvel/quarvel.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <list>
#include <optional>
#include <random>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "ip_internal.hpp"
#include "support/outcome.hpp"
#include "support/reference_model.hpp"

namespace quarvel {
namespace {

using Kind = Error::Kind;

constexpr std::uint64_t kSpace = std::uint64_t{1} << 32U;

static_assert(std::ranges::random_access_range<AddressRange>);
static_assert(std::ranges::sized_range<AddressRange>);
static_assert(std::ranges::common_range<AddressRange>);
static_assert(std::random_access_iterator<AddressRange::iterator>);
static_assert(std::sized_sentinel_for<AddressRange::iterator, AddressRange::iterator>);
static_assert(std::same_as<std::ranges::range_value_t<AddressRange>, LogIp>);
static_assert(std::same_as<std::ranges::range_size_t<AddressRange>, std::uint64_t>);

using support::asText;
using support::attempt;
using support::Failure;
using support::notAnInteger;
using support::Outcome;
using support::qwer;
using support::stfuVek;
using support::text;

LogIp ip(std::string text) { return mkLogIp(std::move(text)); }
SubnetMask mask(std::string text) { return mkSubnetMask(std::move(text)); }

// Want is a table entry's expectation: a text, or a failure.
using Want = Outcome<std::string>;

// ---------------------------------------------------------------------------
// network
// ---------------------------------------------------------------------------

struct TwoArgCase {
  std::string address;
  std::string mask;
  Want want;
};

// networkRows are the table of network, also held to the model below.
const std::vector<TwoArgCase>& networkRows() {
  static const std::vector<TwoArgCase> rows = {
      {"192.168.1.77", "255.255.255.0", "192.168.1.0"},
      {"10.1.2.3", "255.255.240.0", "10.1.0.0"},
      {"10.1.2.3", "255.0.255.0", "10.0.2.0"},  // ones not all leading
      {"192.168.001.077", "255.255.255.0", "192.168.1.0"},
      {" 192 .( 168 ).0x1.0o115", "255.255.255.0", "192.168.1.0"},
      {"1.2.3.4", "255.255.255.255", "1.2.3.4"},
      {"1.2.3.4", "0.0.0.0", "0.0.0.0"},
      {"255.255.255.255", "255.255.255.255", "255.255.255.255"},
      // A 40-bit address: its first 32 bits meet the 32-bit mask.
      {"1.2.3.256", "255.255.255.0", "1.2.3.0"},
      // A 40-bit mask: its first 32 bits are 255.255.255.1.
      {"1.2.3.5", "255.255.255.256", "1.2.3.1"},
      // 256.0.0.0 reads as 00000001 00000000 ...: its first 32 bits are 1.0.0.0.
      {"3.2.3.4", "256.0.0.0", "1.0.0.0"},
      // Both longer than 32 bits: the AND has 40 bits, five numbers.
      {"1.2.3.256", "255.255.255.256", stfuVek()},
      {"x.1.1.1", "255.255.255.0", notAnInteger()},
      {"1.2.3.4", "255.255.x.0", notAnInteger()},
      {"1..2.3", "255.255.255.0", notAnInteger()},  // an empty part
      {"1.2.3.-1", "255.255.255.0", qwer()},
      {"1.2.3.4", "255.255.255.-1", qwer()},
      {"1.2.3.18446744073709551616", "255.255.255.0", qwer()},  // 2^64
      // The address is read before the mask.
      {"1.2.3.-1", "x.0.0.0", qwer()},
      {"x.1.1.1", "255.255.255.-1", notAnInteger()},
  };
  return rows;
}

TEST(Network, Table) {
  for (const TwoArgCase& c : networkRows()) {
    SCOPED_TRACE(c.address + " / " + c.mask);
    const auto got = asText(attempt([&] { return network(ip(c.address), mask(c.mask)); }));
    EXPECT_EQ(got, c.want);
  }
}

// ---------------------------------------------------------------------------
// nextNetwork
// ---------------------------------------------------------------------------

// nextNetworkRows are the table of nextNetwork, also held to the model below.
const std::vector<TwoArgCase>& nextNetworkRows() {
  static const std::vector<TwoArgCase> rows = {
      {"192.168.1.1", "255.255.255.252", "192.168.1.4"},
      {"192.168.1.0", "255.255.255.0", "192.168.2.0"},
      {"192.168.1.255", "255.255.255.0", "192.168.2.0"},
      {"10.0.0.5", "255.255.255.255", "10.0.0.6"},
      {"10.255.255.255", "255.0.0.0", "11.0.0.0"},
      {"10.1.2.3", "255.0.255.0", "10.1.3.0"},  // the lowest one bit decides
      {"10.1.2.3", "0.0.1.0", "10.1.3.0"},
      {"255.255.255.254", "255.255.255.255", "255.255.255.255"},
      {"0.0.0.5", "255.255.255.0", "0.0.1.0"},
      {"0.0.255.255", "255.255.0.0", "0.1.0.0"},
      {"0.0.0.0", "128.0.0.0", "128.0.0.0"},
      {"001.002.003.004", "255.255.255.0", "1.2.4.0"},
      // Only the first 32 bits of a longer mask meet the stepped address.
      {"1.2.3.4", "255.255.255.256", "1.2.3.5"},  // 255.255.255.1
      {"1.2.3.4", "256.0.0.0", "2.0.0.0"},        // 1.0.0.0
      {"1.2.3.4", "0.0.0.256", "1.2.3.5"},        // 0.0.0.1
      // No network follows the last one, nor any under a mask without ones.
      {"255.255.255.255", "255.255.255.255", stfuVek()},
      {"255.255.255.1", "255.255.255.0", stfuVek()},
      {"128.0.0.0", "128.0.0.0", stfuVek()},
      {"1.2.3.4", "0.0.0.0", stfuVek()},
      // The address is read and stepped before the mask is read.
      {"255.255.255.255", "x.0.0.0", stfuVek()},
      {"1.2.3.256", "255.255.255.0", stfuVek()},  // no four-number successor
      {"1.2.3.256", "x.0.0.0", stfuVek()},
      {"1.2.3.18446744073709551615", "255.255.255.0", stfuVek()},
      {"18446744073709551615.0.0.0", "255.255.255.0", qwer()},  // first 64 bits all ones
      {"18446744073709551615.0.0.0", "x.0.0.0", qwer()},
      {"x.1.1.1", "255.255.255.-1", notAnInteger()},
      {"1.2.3.-4", "x.0.0.0", qwer()},
      {"1.2.3.4", "x.0.0.0", notAnInteger()},
      {"1.2.3.4", "255.255.255.-1", qwer()},
  };
  return rows;
}

TEST(NextNetwork, Table) {
  for (const TwoArgCase& c : nextNetworkRows()) {
    SCOPED_TRACE(c.address + " / " + c.mask);
    const auto got = asText(attempt([&] { return nextNetwork(ip(c.address), mask(c.mask)); }));
    EXPECT_EQ(got, c.want);
  }
}

// ---------------------------------------------------------------------------
// allInSubnet, broadcast, hosts
// ---------------------------------------------------------------------------

// Span describes a range by its size and, when not empty, its ends.
struct Span {
  std::uint64_t size;
  std::string front;
  std::string back;
  friend bool operator==(const Span&, const Span&) = default;
};
std::ostream& operator<<(std::ostream& out, const Span& s) {
  return out << "[" << s.front << " .. " << s.back << "] (" << s.size << ")";
}

Span spanOf(const AddressRange& range) {
  if (range.empty()) return {0, "", ""};
  return {range.size(), text(range.front()), text(range.back())};
}

Outcome<Span> spans(const Outcome<AddressRange>& outcome) {
  if (!outcome.ok()) return outcome.failure();
  return spanOf(outcome.value());
}

struct RangeCase {
  std::string address;
  std::string mask;
  std::variant<Span, Failure> all;
  Span hosts;  // unused when all is a failure
};

// rangeRows are the table of allInSubnet, broadcast and hosts, also held to
// the model below.
const std::vector<RangeCase>& rangeRows() {
  static const std::vector<RangeCase> rows = {
      {"192.168.1.0",
       "255.255.255.252",
       Span{4, "192.168.1.0", "192.168.1.3"},
       {2, "192.168.1.1", "192.168.1.2"}},
      {"192.168.1.3",
       "255.255.255.252",
       Span{4, "192.168.1.0", "192.168.1.3"},
       {2, "192.168.1.1", "192.168.1.2"}},
      {"192.168.001.002",
       "255.255.255.252",
       Span{4, "192.168.1.0", "192.168.1.3"},
       {2, "192.168.1.1", "192.168.1.2"}},
      {"0.0.0.1", "255.255.255.252", Span{4, "0.0.0.0", "0.0.0.3"}, {2, "0.0.0.1", "0.0.0.2"}},
      {"0.0.0.0", "255.255.255.255", Span{1, "0.0.0.0", "0.0.0.0"}, {0, "", ""}},
      {"10.0.0.5", "255.255.255.254", Span{2, "10.0.0.4", "10.0.0.5"}, {0, "", ""}},  // /31
      {"10.0.0.5", "255.255.255.255", Span{1, "10.0.0.5", "10.0.0.5"}, {0, "", ""}},  // /32
      {"10.20.30.40",
       "255.0.0.0",
       Span{1U << 24U, "10.0.0.0", "10.255.255.255"},
       {(1U << 24U) - 2, "10.0.0.1", "10.255.255.254"}},
      // Ones not all leading: from the network address up to below the next network.
      {"10.1.2.3",
       "255.0.255.0",
       Span{0x10100, "10.0.2.0", "10.1.2.255"},
       {0x10100 - 2, "10.0.2.1", "10.1.2.254"}},
      // A 40-bit mask whose first 32 bits are 1.0.0.0.
      {"1.2.3.4",
       "256.0.0.0",
       Span{1U << 24U, "1.0.0.0", "1.255.255.255"},
       {(1U << 24U) - 2, "1.0.0.1", "1.255.255.254"}},
      // The last network of the address space is an ordinary network.
      {"255.255.255.7",
       "255.255.255.0",
       Span{256, "255.255.255.0", "255.255.255.255"},
       {254, "255.255.255.1", "255.255.255.254"}},
      {"255.255.255.255",
       "255.255.255.255",
       Span{1, "255.255.255.255", "255.255.255.255"},
       {0, "", ""}},
      {"255.255.255.254",
       "255.255.255.254",
       Span{2, "255.255.255.254", "255.255.255.255"},
       {0, "", ""}},
      {"1.2.3.4",
       "0.0.0.0",
       Span{kSpace, "0.0.0.0", "255.255.255.255"},
       {kSpace - 2, "0.0.0.1", "255.255.255.254"}},
      // network is computed first: the mask's failure, not the top's.
      {"255.255.255.255", "x.0.0.0", notAnInteger(), {}},
      {"1.2.3.256", "x.0.0.0", notAnInteger(), {}},
      // network succeeds; the 40-bit address has no four-number successor.
      {"1.2.3.256", "255.255.255.0", stfuVek(), {}},
      {"18446744073709551615.0.0.0", "255.255.255.0", qwer(), {}},
      // network itself fails: both longer than 32 bits.
      {"1.2.3.256", "255.255.255.256", stfuVek(), {}},
      {"18446744073709551615.0.0.0", "255.255.255.256", stfuVek(), {}},
      {"x.1.1.1", "255.255.255.-1", notAnInteger(), {}},
      {"1.2.3.-4", "x.0.0.0", qwer(), {}},
  };
  return rows;
}

TEST(AllInSubnet, TableWithBroadcastAndHosts) {
  for (const RangeCase& c : rangeRows()) {
    SCOPED_TRACE(c.address + " / " + c.mask);
    const LogIp a = ip(c.address);
    const SubnetMask m = mask(c.mask);
    const Outcome<Span> all = spans(attempt([&] { return allInSubnet(a, m); }));
    const Outcome<std::string> bcast = asText(attempt([&] { return broadcast(a, m); }));
    const Outcome<Span> inner = spans(attempt([&] { return hosts(a, m); }));
    if (const Failure* failure = std::get_if<Failure>(&c.all)) {
      EXPECT_EQ(all, Outcome<Span>{*failure});
      EXPECT_EQ(bcast, Outcome<std::string>{*failure});
      EXPECT_EQ(inner, Outcome<Span>{*failure});
      continue;
    }
    const Span& want = std::get<Span>(c.all);
    EXPECT_EQ(all, Outcome<Span>{want});
    EXPECT_EQ(bcast, Outcome<std::string>{want.back});
    EXPECT_EQ(inner, Outcome<Span>{c.hosts});
  }
}

TEST(AllInSubnet, SmallNetworksListEveryAddress) {
  const std::vector<std::string> want = {"192.168.1.0", "192.168.1.1", "192.168.1.2",
                                         "192.168.1.3"};
  for (const char* address : {"192.168.1.0", "192.168.1.1", "192.168.1.2", "192.168.1.3"}) {
    std::vector<std::string> got;
    for (const LogIp& a : allInSubnet(ip(address), mask("255.255.255.252"))) got.push_back(text(a));
    EXPECT_EQ(got, want) << address;
  }
  std::vector<std::string> inner;
  for (const LogIp& a : hosts(ip("192.168.1.1"), mask("255.255.255.252"))) inner.push_back(text(a));
  EXPECT_EQ(inner, (std::vector<std::string>{"192.168.1.1", "192.168.1.2"}));
}

TEST(AllInSubnet, LargeRangesCostNothingUntilRead) {
  const AddressRange eight = allInSubnet(ip("10.20.30.40"), mask("255.0.0.0"));
  EXPECT_EQ(eight.size(), std::uint64_t{1} << 24U);
  EXPECT_EQ(text(eight.front()), "10.0.0.0");
  EXPECT_EQ(text(eight.back()), "10.255.255.255");
  EXPECT_EQ(text(eight[0x123456]), "10.18.52.86");
  EXPECT_EQ(text(*(eight.end() - 0x10000)), "10.255.0.0");

  const AddressRange all = allInSubnet(ip("77.1.2.3"), mask("0.0.0.0"));
  EXPECT_EQ(all.size(), kSpace);
  EXPECT_EQ(std::ranges::size(all), kSpace);
  EXPECT_EQ(all.end() - all.begin(), static_cast<std::int64_t>(kSpace));
  EXPECT_EQ(text(all.front()), "0.0.0.0");
  EXPECT_EQ(text(all.back()), "255.255.255.255");
  EXPECT_EQ(text(all[std::uint64_t{1} << 31U]), "128.0.0.0");
  EXPECT_EQ(text(all[kSpace - 2]), "255.255.255.254");
  EXPECT_EQ(text(broadcast(ip("77.1.2.3"), mask("0.0.0.0"))), "255.255.255.255");

  const AddressRange inner = hosts(ip("77.1.2.3"), mask("0.0.0.0"));
  EXPECT_EQ(inner.size(), kSpace - 2);
  EXPECT_EQ(text(inner.front()), "0.0.0.1");
  EXPECT_EQ(text(inner.back()), "255.255.255.254");
  EXPECT_EQ(text(*std::make_reverse_iterator(inner.end())), "255.255.255.254");
}

TEST(AllInSubnet, IteratesASlash16EndToEndByAddOne) {
  const AddressRange range = allInSubnet(ip("172.16.99.7"), mask("255.255.0.0"));
  ASSERT_EQ(range.size(), 65536U);
  std::optional<LogIp> previous;
  std::uint64_t count = 0;
  for (const LogIp& address : range) {
    if (previous) {
      ASSERT_EQ(address, addOneLogIp(*previous)) << count;
    } else {
      ASSERT_EQ(text(address), "172.16.0.0");
    }
    previous = address;
    ++count;
  }
  EXPECT_EQ(count, 65536U);
  EXPECT_EQ(previous, broadcast(ip("172.16.99.7"), mask("255.255.0.0")));
  EXPECT_EQ(text(*previous), "172.16.255.255");
}

TEST(AllInSubnet, IteratorArithmetic) {
  const AddressRange range = allInSubnet(ip("192.168.7.200"), mask("255.255.255.0"));
  AddressRange::iterator it = range.begin();
  EXPECT_EQ(text(*(it + 10)), "192.168.7.10");
  EXPECT_EQ(text(*(10 + it)), "192.168.7.10");
  EXPECT_EQ(text(it[255]), "192.168.7.255");
  EXPECT_EQ(range.end() - range.begin(), 256);
  EXPECT_EQ(range.begin() - range.end(), -256);
  EXPECT_EQ(text(*(range.end() - 1)), "192.168.7.255");
  EXPECT_EQ(text((range.end() - 1)[-255]), "192.168.7.0");
  EXPECT_TRUE(range.begin() < range.end());
  EXPECT_TRUE(range.begin() + 256 == range.end());
  AddressRange::iterator walker = range.begin();
  EXPECT_EQ(text(*walker++), "192.168.7.0");
  EXPECT_EQ(text(*++walker), "192.168.7.2");
  EXPECT_EQ(text(*walker--), "192.168.7.2");
  EXPECT_EQ(text(*walker), "192.168.7.1");
  walker += 100;
  walker -= 50;
  EXPECT_EQ(text(*walker), "192.168.7.51");
  EXPECT_EQ(std::next(range.begin(), 3) - range.begin(), 3);

  std::vector<std::string> reversed;
  for (auto back = std::make_reverse_iterator(range.end()); reversed.size() < 3; ++back)
    reversed.push_back(text(*back));
  EXPECT_EQ(reversed,
            (std::vector<std::string>{"192.168.7.255", "192.168.7.254", "192.168.7.253"}));
  // The iterator algorithms, not their ranges forms: libc++ 14 lacks those.
  const auto value = [](const LogIp& a) { return *internal::parseOrdinaryQuad(a.getLogIp()); };
  EXPECT_TRUE(std::is_sorted(range.begin(), range.end(),
                             [&](const LogIp& a, const LogIp& b) { return value(a) < value(b); }));
  const auto found =
      std::lower_bound(range.begin(), range.end(), 77U,
                       [&](const LogIp& a, unsigned low) { return (value(a) & 0xFFU) < low; });
  EXPECT_EQ(found - range.begin(), 77);
}

// ---------------------------------------------------------------------------
// summarize
// ---------------------------------------------------------------------------

struct SummaryCase {
  std::vector<std::string> addresses;
  Want want;
};

Outcome<std::string> summarizeTexts(const std::vector<std::string>& texts) {
  std::vector<LogIp> addresses;
  for (const std::string& t : texts) addresses.push_back(ip(t));
  return asText(attempt([&] { return summarize(addresses); }));
}

// summaryRows are the table of summarize, also held to the model below.
const std::vector<SummaryCase>& summaryRows() {
  static const std::vector<SummaryCase> rows = {
      {{}, "0.0.0.0"},
      {{"1.2.3.4"}, "255.255.255.255"},
      {{"1.2.3.4", "1.2.3.4", "1.2.3.4"}, "255.255.255.255"},
      {{"192.168.0.0", "192.168.1.0"}, "255.255.254.0"},
      {{"172.16.0.0", "172.16.4.0", "172.16.8.0", "172.16.12.0"}, "255.255.240.0"},
      {{"10.1.1.1", "10.1.1.2", "10.1.1.3"}, "255.255.255.252"},
      {{"10.0.0.0", "11.0.0.0"}, "254.0.0.0"},
      {{"0.0.0.0", "128.0.0.0"}, "0.0.0.0"},
      {{"255.255.255.255", "255.255.255.254"}, "255.255.255.254"},
      {{"128.0.0.0", "0.0.0.0", "64.0.0.0"}, "0.0.0.0"},
      {{"64.0.0.0", "128.0.0.0", "0.0.0.0"}, "0.0.0.0"},
      {{"0.0.0.0", "64.0.0.0", "128.0.0.0"}, "0.0.0.0"},
      // Other spellings are read to the same bits.
      {{" 10.1.1.1", "10.1.1.2", "0x0a.1.1.3"}, "255.255.255.252"},
      {{"10.1.1.1", "10.1.1.2", "(10).1.1.3", "10.1.1.0"}, "255.255.255.252"},
      {{"10.1.1.1", "0010.1.1.1"}, "255.255.255.255"},
      // Bit strings of different lengths: 1.2.3.256 has 40 bits.
      {{"1.2.3.256", "1.2.3.0"}, "255.255.255.254"},
      {{"1.2.3.0", "1.2.3.256"}, "255.255.255.254"},
      {{"1.2.3.256", "1.2.3.1"}, stfuVek()},  // 32 columns agree, 8 more hold one bit each
      {{"1.2.3.1", "1.2.3.256"}, stfuVek()},
      {{"1.2.3.256", "1.2.3.256"}, stfuVek()},
      {{"1.2.3.256"}, stfuVek()},
      {{"1.2.3.256", "1.2.3.257"}, stfuVek()},          // 39 columns agree
      {{"1.2.3.256", "1.2.3.511"}, "255.255.255.255"},  // exactly 32 columns agree
      {{"1.2.3.511", "1.2.3.1", "1.2.3.256"}, "255.255.255.255"},
      {{"1.2.3.256", "1.2.3.1", "1.2.3.0"}, "255.255.255.254"},
      {{"1.2.3.0x10000", "1.2.3.256"}, stfuVek()},  // 48 and 40 bits: 48 columns agree
      {{"1.2.3.0x10000", "1.2.3.0"}, "255.255.255.254"},
      {{"x.1.1.1"}, notAnInteger()},
      {{"1.2.3.-4"}, qwer()},
      {{"1.2.3.4", "1.2.3.18446744073709551616"}, qwer()},
      // Reading stops at the first address whose first bit differs.
      {{"0.0.0.0", "128.0.0.0", "x.1.1.1"}, "0.0.0.0"},
      {{"0.0.0.0", "128.0.0.0", "1.2.3.-4"}, "0.0.0.0"},
      {{"0.0.0.0", "x.1.1.1", "128.0.0.0"}, notAnInteger()},
      {{"0.0.0.0", "0.0.0.1", "x.1.1.1"}, notAnInteger()},
      {{"1.2.3.256", "200.0.0.0", "x.1.1.1"}, "0.0.0.0"},
  };
  return rows;
}

TEST(Summarize, Table) {
  for (const SummaryCase& c : summaryRows()) {
    std::string trace;
    for (const std::string& t : c.addresses) trace += t + "; ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(summarizeTexts(c.addresses), c.want);
  }
}

TEST(Summarize, AcceptsAnyInputRangeAndBracedLists) {
  EXPECT_EQ(text(summarize({ip("192.168.0.0"), ip("192.168.1.0")})), "255.255.254.0");
  EXPECT_EQ(text(summarize(std::initializer_list<LogIp>{})), "0.0.0.0");
  EXPECT_EQ(text(summarize({ip("0.0.0.0"), ip("128.0.0.0"), ip("x.1.1.1")})), "0.0.0.0");
  EXPECT_EQ(asText(attempt([] {
              return summarize({ip("0.0.0.0"), ip("x.1.1.1")});
            })),
            Outcome<std::string>{notAnInteger()});
  const std::list<LogIp> list = {ip("10.0.0.0"), ip("11.0.0.0")};
  EXPECT_EQ(text(summarize(list)), "254.0.0.0");
  EXPECT_EQ(text(summarize(allInSubnet(ip("10.1.2.3"), mask("255.255.255.0")))), "255.255.255.0");
  EXPECT_EQ(text(summarize(hosts(ip("10.1.2.3"), mask("255.255.255.252")))), "255.255.255.252");
}

// CountedInput is a single-pass range of addresses made from their texts
// as they are read; `made` counts the addresses it has yielded.
class CountedInput {
 public:
  class iterator {
   public:
    using value_type = LogIp;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    LogIp operator*() const {
      ++*made_;
      return ip((*texts_)[at_]);
    }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    void operator++(int) { ++at_; }
    friend bool operator==(const iterator& it, std::default_sentinel_t) {
      return it.at_ == it.texts_->size();
    }

   private:
    friend class CountedInput;
    iterator(const std::vector<std::string>* texts, int* made) : texts_(texts), made_(made) {}

    const std::vector<std::string>* texts_ = nullptr;
    int* made_ = nullptr;
    std::size_t at_ = 0;
  };

  CountedInput(std::vector<std::string> texts, int& made)
      : texts_(std::move(texts)), made_(&made) {}
  iterator begin() const { return {&texts_, made_}; }
  std::default_sentinel_t end() const { return {}; }

 private:
  std::vector<std::string> texts_;
  int* made_;
};
static_assert(std::ranges::input_range<CountedInput>);
static_assert(!std::ranges::forward_range<CountedInput>);

TEST(Summarize, StopsReadingAtTheFirstDifferingFirstBit) {
  struct Case {
    std::vector<std::string> addresses;
    std::string want;
    int read;
  };
  const std::vector<Case> cases = {
      // 200.0.0.0 starts with a one: the unreadable x.1.1.1 after it is never read.
      {{"10.0.0.1", "10.0.0.2", "200.0.0.0", "x.1.1.1", "10.0.0.3"}, "0.0.0.0", 3},
      {{"128.0.0.0", "0.0.0.0", "1.2.3.-4"}, "0.0.0.0", 2},
      {{"1.2.3.256", "200.0.0.0", "x.1.1.1"}, "0.0.0.0", 2},  // off the 32-bit state
      {{" 10.0.0.1", "10.0.0.2", "200.0.0.0", "x.1.1.1"}, "0.0.0.0", 3},
      // Without a differing first bit every address is read once.
      {{"10.0.0.1", "10.0.0.2", "10.0.0.3"}, "255.255.255.252", 3},
      {{"10.0.0.1", "10.0.0.2", " 10.0.0.3", "10.0.0.0"}, "255.255.255.252", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.addresses.front());
    int made = 0;
    const CountedInput input(c.addresses, made);
    EXPECT_EQ(text(summarize(input)), c.want);
    EXPECT_EQ(made, c.read);
    made = 0;
    EXPECT_EQ(text(reference::summarize(input)), c.want);
    EXPECT_EQ(made, c.read);
  }
}

// ---------------------------------------------------------------------------
// Random inputs in every spelling
// ---------------------------------------------------------------------------

// Speller writes dotted numbers in the notations the integer-text rule reads,
// and now and then a part that is too large or not an integer at all.
class Speller {
 public:
  explicit Speller(std::uint64_t seed) : random_(seed) {}

  std::uint64_t below(std::uint64_t n) {
    return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random_);
  }
  bool chance(unsigned percent) { return below(100) < percent; }
  std::uint32_t any32() { return static_cast<std::uint32_t>(random_()); }
  std::mt19937_64& engine() { return random_; }

  // part spells a value 0 to 2^64 - 1 in one of the accepted notations.
  std::string part(std::uint64_t value) {
    const std::string decimal = std::to_string(value);
    switch (below(10)) {
      case 0:
        return "00" + decimal;
      case 1:
        return " " + decimal + "\t";
      case 2:
        return "(" + decimal + ")";
      case 3:
        return "( ( " + decimal + " ) )";
      case 4:
        return hex(value, "0x");
      case 5:
        return hex(value, "0X");
      case 6:
        return octal(value);
      case 7:
        return value == 0 ? "-0" : decimal;
      case 8:
        return value == 0 ? "(- 0)" : decimal;
      default:
        return decimal;
    }
  }

  // dotted spells four octets, mostly canonical; oddness is the percentage of
  // oddly spelled parts; wild adds parts above 255 and unreadable ones.
  std::string dotted(std::uint32_t value, unsigned oddness, bool wild) {
    std::string out;
    for (int k = 3; k >= 0; --k) {
      const std::uint64_t octet = (value >> (8 * k)) & 0xFFU;
      std::string spelled = chance(oddness) ? part(octet) : std::to_string(octet);
      if (wild && chance(4)) spelled = part(large());
      if (wild && chance(2)) spelled = unreadable();
      out += spelled;
      if (k != 0) out += '.';
    }
    return out;
  }

 private:
  static std::string hex(std::uint64_t value, const char* prefix) {
    std::ostringstream out;
    out << prefix << std::hex << value;
    return out.str();
  }
  static std::string octal(std::uint64_t value) {
    std::ostringstream out;
    out << "0o" << std::oct << value;
    return out.str();
  }
  std::uint64_t large() {
    switch (below(4)) {
      case 0:
        return 256 + below(1000);
      case 1:
        return 65536 + below(1U << 20U);
      case 2:
        return std::numeric_limits<std::uint64_t>::max();
      default:
        return random_();
    }
  }
  std::string unreadable() {
    static constexpr std::array<const char*, 9> kParts = {
        "x", "", "+7", "1e3", "0x", "7a", "-1", "18446744073709551616", "- (1)"};
    return kParts[below(kParts.size())];
  }

  std::mt19937_64 random_;
};

// A mask of p leading ones.
std::uint32_t prefixMask(unsigned p) { return p == 0 ? 0U : ~std::uint32_t{0} << (32U - p); }
// The bits after the first `shared`.
std::uint32_t freeBits(std::uint64_t shared) { return ~prefixMask(static_cast<unsigned>(shared)); }

// randomMask mostly gives masks whose networks are small enough for the
// model to step through; some have ones that are not all leading.
std::uint32_t randomMask(Speller& s) {
  switch (s.below(10)) {
    case 0:
    case 1:
    case 2:
    case 3:
      return prefixMask(24 + static_cast<unsigned>(s.below(9)));
    case 4:
      return prefixMask(22 + static_cast<unsigned>(s.below(4)));
    case 5:
      return prefixMask(24) | (s.any32() & 0xFFU);  // holes below the prefix
    case 6:
      return prefixMask(23) | (s.any32() & 0x1FFU);
    case 7:
      return s.any32() | (1U << s.below(10));  // holes anywhere, low q
    case 8:
      return s.chance(50) ? 0xFFFFFFFFU : prefixMask(static_cast<unsigned>(s.below(16)));
    default:
      return prefixMask(28 + static_cast<unsigned>(s.below(5)));
  }
}

std::uint32_t randomAddress(Speller& s) {
  switch (s.below(6)) {
    case 0:
      return static_cast<std::uint32_t>(s.below(1U << 16U));  // the bottom
    case 1:
      return 0xFFFFFFFFU - static_cast<std::uint32_t>(s.below(1U << 16U));  // the top
    default:
      return s.any32();
  }
}

// The model steps at most this far; beyond it a case is left to the tables.
constexpr std::uint64_t kModelSteps = 1U << 17U;
// A cheap attempt for masks whose networks may be too large to step through.
constexpr std::uint64_t kShortAttempt = 1U << 9U;

// stepsFor is the model's budget under a mask. Its networks lie within the
// block of its leading ones (as the model reads the mask), and the model
// steps through one at most twice (nextNetwork, then the list).
std::uint64_t stepsFor(const SubnetMask& m) {
  try {
    const std::string bits = readSubnetMask(m).getBinary().substr(0, 32);
    const std::size_t free = 32 - std::min(bits.find('0'), bits.size());
    return free <= 16 ? kModelSteps : kShortAttempt;
  } catch (const Error&) {
    return kShortAttempt;  // the model fails before it steps
  }
}

// expectRangeMatches holds a library range equal to the model's list.
void expectRangeMatches(const AddressRange& got, const std::vector<LogIp>& want) {
  ASSERT_EQ(got.size(), want.size());
  std::size_t i = 0;
  for (const LogIp& address : got) {
    ASSERT_EQ(address, want[i]) << i;
    ++i;
  }
}

// expectLastNetwork checks the one decided difference from the model: where
// stepping runs past 255.255.255.255, the library's range is the network up
// to the top, as stepping by addOneLogIp from the network address shows.
void expectLastNetwork(const LogIp& a, const SubnetMask& m, const AddressRange& got) {
  EXPECT_EQ(text(got.back()), "255.255.255.255");
  EXPECT_EQ(got.front(), reference::network(a, m));
  EXPECT_EQ(asText(attempt([&] { return nextNetwork(a, m); })), Outcome<std::string>{stfuVek()});
  if (got.size() > kShortAttempt) return;
  LogIp current = got.front();
  for (std::uint64_t i = 1; i < got.size(); ++i) {
    current = addOneLogIp(current);
    ASSERT_EQ(got[i], current) << i;
  }
}

void compareWithModel(const std::string& addressText, const std::string& maskText) {
  SCOPED_TRACE("address \"" + addressText + "\", mask \"" + maskText + "\"");
  const LogIp a = ip(addressText);
  const SubnetMask m = mask(maskText);
  const std::uint64_t steps = stepsFor(m);

  EXPECT_EQ(asText(attempt([&] { return network(a, m); })),
            asText(attempt([&] { return reference::network(a, m); })));

  const auto modelNext = attempt([&] { return reference::nextNetwork(a, m, steps); });
  const auto next = asText(attempt([&] { return nextNetwork(a, m); }));
  if (!modelNext.ok()) {
    EXPECT_EQ(next, Outcome<std::string>{modelNext.failure()});
  } else if (const auto& found = modelNext.value()) {
    EXPECT_EQ(next, Outcome<std::string>{text(*found)});
  }

  const auto modelAll = attempt([&] { return reference::allInSubnet(a, m, steps); });
  const auto all = attempt([&] { return allInSubnet(a, m); });
  const auto bcast = asText(attempt([&] { return broadcast(a, m); }));
  const auto inner = attempt([&] { return hosts(a, m); });
  if (!modelAll.ok()) {
    const Failure* failure = &modelAll.failure();
    // A 32-bit address passes network, so the model's "stfu vek" can only
    // come from stepping past 255.255.255.255: the one decided difference.
    if (*failure == stfuVek() && readLogIp(a).getBinary().size() == 32) {
      ASSERT_TRUE(all.ok()) << all.failure();
      const AddressRange& range = all.value();
      expectLastNetwork(a, m, range);
      EXPECT_EQ(bcast, Outcome<std::string>{"255.255.255.255"});
      ASSERT_TRUE(inner.ok());
      EXPECT_EQ(inner.value().size(), range.size() > 2 ? range.size() - 2 : 0);
    } else {
      EXPECT_EQ(spans(all), Outcome<Span>{*failure});
      EXPECT_EQ(bcast, Outcome<std::string>{*failure});
      EXPECT_EQ(spans(inner), Outcome<Span>{*failure});
    }
    return;
  }
  const auto& list = modelAll.value();
  if (!list) return;  // too large to step through
  ASSERT_TRUE(all.ok()) << all.failure();
  const AddressRange& range = all.value();
  EXPECT_NE(text(range.back()), "255.255.255.255") << "the model reached the top";
  expectRangeMatches(range, *list);
  EXPECT_EQ(bcast, Outcome<std::string>{text(list->back())});
  ASSERT_TRUE(inner.ok());
  if (list->size() <= 256) {
    expectRangeMatches(inner.value(), *reference::hosts(a, m, steps));
    EXPECT_EQ(broadcast(a, m), *reference::broadcast(a, m, steps));
  } else {
    EXPECT_EQ(inner.value().size(), list->size() - 2);
    EXPECT_EQ(inner.value().front(), (*list)[1]);
  }
}

// Every row of the tables above holds for the model too, wherever its
// stepping fits in the budget; in the last network of the address space the
// model's stepping fails at the top where the library's range goes on to
// 255.255.255.255, the one decided difference.
TEST(NetworkModel, TableRows) {
  for (const TwoArgCase& c : networkRows()) {
    SCOPED_TRACE("network " + c.address + " / " + c.mask);
    EXPECT_EQ(asText(attempt([&] { return reference::network(ip(c.address), mask(c.mask)); })),
              c.want);
  }
  for (const TwoArgCase& c : nextNetworkRows()) {
    SCOPED_TRACE("nextNetwork " + c.address + " / " + c.mask);
    const SubnetMask m = mask(c.mask);
    const auto model =
        attempt([&] { return reference::nextNetwork(ip(c.address), m, stepsFor(m)); });
    if (!model.ok()) {
      EXPECT_EQ(Want(model.failure()), c.want);
    } else if (model.value()) {
      EXPECT_EQ(Want(text(*model.value())), c.want);
    }
  }
  for (const RangeCase& c : rangeRows()) {
    SCOPED_TRACE("allInSubnet " + c.address + " / " + c.mask);
    const LogIp a = ip(c.address);
    const SubnetMask m = mask(c.mask);
    const auto model = attempt([&] { return reference::allInSubnet(a, m, stepsFor(m)); });
    const Span* want = std::get_if<Span>(&c.all);
    if (!model.ok()) {
      if (want != nullptr && want->back == "255.255.255.255" && model.failure() == stfuVek()) {
        EXPECT_EQ(want->front, text(reference::network(a, m)));
      } else {
        EXPECT_EQ(Outcome<Span>(model.failure()),
                  want ? Outcome<Span>(*want) : Outcome<Span>(std::get<Failure>(c.all)));
      }
      continue;
    }
    if (!model.value()) continue;  // too large to step through
    const std::vector<LogIp>& list = *model.value();
    ASSERT_NE(want, nullptr) << "the model lists " << list.size() << " addresses";
    EXPECT_EQ((Span{list.size(), text(list.front()), text(list.back())}), *want);
    const std::vector<LogIp> inner = *reference::hosts(a, m, stepsFor(m));
    const Span innerSpan = inner.empty()
                               ? Span{0, "", ""}
                               : Span{inner.size(), text(inner.front()), text(inner.back())};
    EXPECT_EQ(innerSpan, c.hosts);
  }
  for (const SummaryCase& c : summaryRows()) {
    std::vector<LogIp> addresses;
    std::string trace = "summarize";
    for (const std::string& t : c.addresses) {
      addresses.push_back(ip(t));
      trace += " " + t;
    }
    SCOPED_TRACE(trace);
    EXPECT_EQ(asText(attempt([&] { return reference::summarize(addresses); })), c.want);
  }
}

TEST(NetworkModel, RandomOrdinaryAndOddSpellings) {
  Speller s(0x5eed0001);
  for (int i = 0; i < 3000; ++i) {
    const std::uint32_t a = randomAddress(s);
    const std::uint32_t m = randomMask(s);
    const bool wild = s.chance(25);
    compareWithModel(s.dotted(a, s.chance(50) ? 0 : 40, wild),
                     s.dotted(m, s.chance(50) ? 0 : 40, wild));
    if (HasFatalFailure()) return;
  }
}

TEST(NetworkModel, FirstAndLastNetworks) {
  Speller s(0x5eed0002);
  // A /16 at each end, then many small networks.
  compareWithModel("0.0.200.1", "255.255.0.0");
  compareWithModel("255.255.3.4", "255.255.0.0");
  for (int i = 0; i < 600; ++i) {
    const unsigned p = 22 + static_cast<unsigned>(s.below(11));
    const std::uint32_t m =
        prefixMask(p) | (s.chance(30) ? static_cast<std::uint32_t>(s.below(1U << 16U)) : 0U);
    const std::uint32_t offset =
        static_cast<std::uint32_t>(s.below(1U << (32U - std::min(p, 24U))));
    const std::uint32_t a = s.chance(50) ? offset : 0xFFFFFFFFU - offset;
    compareWithModel(s.dotted(a, 30, false), s.dotted(m, 30, false));
    if (HasFatalFailure()) return;
  }
}

// The 32-bit fast paths and the bit-string paths give the same results and
// failures: the same values, spelled so that the fast path refuses them.
TEST(NetworkPaths, FastAndGeneralAgree) {
  Speller s(0x5eed0003);
  for (int i = 0; i < 4000; ++i) {
    const std::uint32_t a = randomAddress(s);
    const std::uint32_t m = randomMask(s);
    const LogIp fastA = toLogIp(Ipv4(a));
    const SubnetMask fastM = mask(internal::canonicalText(m));
    std::string oddA = s.dotted(a, 100, false);
    std::string oddM = s.dotted(m, 100, false);
    if (internal::parseOrdinaryQuad(oddA)) oddA = " " + oddA;
    if (internal::parseOrdinaryQuad(oddM)) oddM = " " + oddM;
    ASSERT_FALSE(internal::parseOrdinaryQuad(oddA));
    ASSERT_FALSE(internal::parseOrdinaryQuad(oddM));
    const std::array<std::pair<LogIp, SubnetMask>, 3> general = {
        std::pair{ip(oddA), fastM}, std::pair{fastA, mask(oddM)}, std::pair{ip(oddA), mask(oddM)}};
    SCOPED_TRACE(oddA + " / " + oddM);
    for (const auto& [generalA, generalM] : general) {
      const LogIp& ga = generalA;  // lambdas below capture plain references
      const SubnetMask& gm = generalM;
      EXPECT_EQ(network(ga, gm), network(fastA, fastM));
      EXPECT_EQ(asText(attempt([&] { return nextNetwork(ga, gm); })),
                asText(attempt([&] { return nextNetwork(fastA, fastM); })));
      EXPECT_EQ(spanOf(allInSubnet(ga, gm)), spanOf(allInSubnet(fastA, fastM)));
      EXPECT_EQ(broadcast(ga, gm), broadcast(fastA, fastM));
      EXPECT_EQ(spanOf(hosts(ga, gm)), spanOf(hosts(fastA, fastM)));
    }
  }
}

// The network operations read the address and the mask through one call of
// the kernel; each of its two words must be the kernel's word for that text
// alone, and the portable kernel's, on ordinary quads (the edges among them),
// texts one byte too short or long, and odd, large and unreadable spellings.
TEST(NetworkPaths, PairReadIsEachTextReadAlone) {
  Speller s(0x5eed0007);
  const std::array<std::string, 10> edges = {
      "0.0.0.0", "255.255.255.255",  "1.2.3.4", "100.200.100.200", "0.0.0.00",
      "0.0.0",   "255.255.255.2555", "",        "1.2.3.4 ",        "256.1.1.1"};
  std::vector<std::string> texts(edges.begin(), edges.end());
  for (int i = 0; i < 3000; ++i)
    texts.push_back(s.dotted(s.any32(), i % 3 == 0 ? 30 : 0, i % 5 == 0));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& a = texts[i];
    const std::string& b = texts[(i * 7 + 3) % texts.size()];
    const internal::PackedPair pair = internal::parseOrdinaryQuadPairPacked(a, b);
    EXPECT_EQ(pair.first, internal::parseOrdinaryQuadPacked(a)) << a << " / " << b;
    EXPECT_EQ(pair.second, internal::parseOrdinaryQuadPacked(b)) << a << " / " << b;
    EXPECT_EQ(pair.first, internal::parseOrdinaryQuadScalar(a)) << a;
  }
}

// randomGroup gives addresses sharing a random number of leading bits, now
// and then one repeated, some spelled oddly and some longer than 32 bits.
std::vector<std::string> randomGroup(Speller& s, bool wild) {
  const std::uint32_t base = s.any32();
  const std::uint32_t free = freeBits(s.below(33));
  std::vector<std::string> out;
  const std::uint64_t count = s.below(7);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint32_t value = s.chance(10) ? base : (base & ~free) | (s.any32() & free);
    out.push_back(s.dotted(value, s.chance(50) ? 0 : 30, wild));
  }
  return out;
}

TEST(SummarizeModel, RandomGroups) {
  Speller s(0x5eed0004);
  for (int i = 0; i < 4000; ++i) {
    std::vector<std::string> texts = randomGroup(s, s.chance(30));
    if (s.chance(10) && !texts.empty()) texts.push_back(texts.front());  // a long one may repeat
    std::vector<LogIp> addresses;
    for (const std::string& t : texts) addresses.push_back(ip(t));
    std::string trace;
    for (const std::string& t : texts) trace += "\"" + t + "\" ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(asText(attempt([&] { return summarize(addresses); })),
              asText(attempt([&] { return reference::summarize(addresses); })));
  }
}

TEST(SummarizePaths, FastAndGeneralAgree) {
  Speller s(0x5eed0005);
  for (int i = 0; i < 4000; ++i) {
    std::vector<std::uint32_t> values;
    const std::uint32_t base = s.any32();
    const std::uint32_t free = freeBits(s.below(33));
    for (std::uint64_t k = 0, n = 1 + s.below(6); k < n; ++k) {
      values.push_back((base & ~free) | (s.any32() & free));
    }
    std::vector<LogIp> ordinary;
    std::vector<LogIp> mixed;
    for (const std::uint32_t v : values) {
      ordinary.push_back(toLogIp(Ipv4(v)));
      std::string odd = s.dotted(v, 100, false);
      if (internal::parseOrdinaryQuad(odd)) odd = " " + odd;
      mixed.push_back(s.chance(40) ? ip(odd) : toLogIp(Ipv4(v)));
    }
    SCOPED_TRACE(text(mixed.front()));
    EXPECT_EQ(summarize(mixed), summarize(ordinary));
  }
}

// ---------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------

TEST(Network, CalledFromManyThreadsOnSharedInputs) {
  Speller s(0x5eed0006);
  struct Input {
    LogIp address;
    SubnetMask mask;
  };
  std::vector<Input> inputs;
  for (int i = 0; i < 200; ++i) {
    inputs.push_back(
        {ip(s.dotted(randomAddress(s), 30, true)), mask(s.dotted(randomMask(s), 30, true))});
  }
  // Everything the operations give, in one text per input.
  const auto describe = [](const Input& in) {
    std::ostringstream shown;
    shown << asText(attempt([&] { return network(in.address, in.mask); }));
    std::string out = shown.str();
    out += "|";
    const auto next = asText(attempt([&] { return nextNetwork(in.address, in.mask); }));
    out += next.ok() ? next.value() : next.failure().message;
    const auto all = attempt([&] { return allInSubnet(in.address, in.mask); });
    if (all.ok()) {
      std::ostringstream o;
      o << spanOf(all.value()) << spanOf(hosts(in.address, in.mask))
        << broadcast(in.address, in.mask);
      out += o.str();
    } else {
      out += all.failure().message;
    }
    std::ostringstream summary;
    summary << asText(attempt([&] {
      return summarize({in.address, network(in.address, in.mask)});
    }));
    out += "|" + summary.str();
    return out;
  };
  std::vector<std::string> expected;
  for (const Input& in : inputs) expected.push_back(describe(in));

  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
          const std::size_t k = (i + static_cast<std::size_t>(t) * 25) % inputs.size();
          if (describe(inputs[k]) != expected[k]) ++mismatches;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace quarvel
