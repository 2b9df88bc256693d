/*
 * Tests the IPv4 block, interval and entry readers, the block arithmetic, subnet ranges, interval
 * covers and common prefixes, with a smaller table for the IPv6 entry and interval readers. Tables
 * pin exact values and exact error texts; checkTable runs each row through both the trying and the
 * throwing reader so the two cannot drift apart. The random tests compare the library with plain
 * 64-bit arithmetic, a search over lengths, or a second reader of the same text. Those on blocks
 * and intervals draw from randomBlock and randomInterval, which keep returning to the ends of the
 * address space. Each random test builds its own generator from a constant seed, so the tests do
 * not depend on the order they run in.
 */
#include <quarvel/prefix.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <ranges>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "prefix_internal.hpp"
#include "support/edge_blocks.hpp"
#include "support/outcome.hpp"
#include "support/print_kind.hpp"

namespace quarvel {
namespace {

using Kind = Error::Kind;

// Subnets are handed out as a range, so callers may index it, subtract iterators and ask for its
// size. Having begin and end of one type also lets it go to algorithms that take an iterator pair.
static_assert(std::ranges::random_access_range<PrefixRange>);
static_assert(std::ranges::sized_range<PrefixRange>);
static_assert(std::ranges::common_range<PrefixRange>);
static_assert(std::random_access_iterator<PrefixRange::iterator>);
static_assert(std::sized_sentinel_for<PrefixRange::iterator, PrefixRange::iterator>);
static_assert(std::same_as<std::ranges::range_value_t<PrefixRange>, Prefix>);
static_assert(std::same_as<std::ranges::range_size_t<PrefixRange>, std::uint64_t>);
static_assert(std::ranges::contiguous_range<PrefixList>);
// Both types stay as small as two 32-bit words. A new field that makes either one larger stops the
// build here.
static_assert(sizeof(Interval) == 8);
static_assert(sizeof(Prefix) == 8);

// The number of IPv4 addresses, which is also one past the highest address value. The shift is
// done on a 64-bit one because shifting a 32-bit integer by 32 is undefined.
constexpr std::uint64_t kSpace = std::uint64_t{1} << 32U;

Ipv4 ip(std::string_view text) { return parseIpv4(text); }
Prefix block(std::string_view text) { return parsePrefix(text); }
// Inside this namespace a plain span builds an interval from two address texts. The standard view
// therefore has to be written std::span, as the common prefix test does.
Interval span(std::string_view first, std::string_view last) { return {ip(first), ip(last)}; }

// expectError runs f and expects it to throw Error of the kind and message.
template <class F>
void expectError(F&& f, Kind kind, const std::string& message) {
  const support::Outcome<std::string> got = support::attempt([&] {
    std::invoke(f);
    // Reached only when f does not throw. The text then stands as the outcome and cannot equal the
    // expected Failure, so a call that wrongly succeeds fails the comparison below.
    return std::string("accepted");
  });
  // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
  // comma inside them would otherwise split the macro's arguments.
  EXPECT_EQ(got, (support::Failure{kind, message}));
}

// checkTable holds each case's trying reader to its want, and its throwing
// reader to the same value or to the exact kind and message.
template <class Case, class Try, class Parse>
void checkTable(const std::vector<Case>& cases, Try tryParse, Parse parse) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // An empty want expects the trying reader to return nullopt. That reader gives no reason for a
    // refusal, so kind and message are checked only through the throwing one below.
    EXPECT_EQ(tryParse(c), c.want);
    using Value = typename decltype(c.want)::value_type;
    // Folds a row into one expected outcome, either its value or its failure. Naming the Outcome
    // type on the first branch gives the conditional a type that the Failure on the other branch
    // can convert to.
    const support::Outcome<Value> want =
        c.want ? support::Outcome<Value>(*c.want) : support::Failure{c.kind, c.message};
    EXPECT_EQ(support::attempt([&] { return parse(c); }), want);
  }
}

struct PrefixCase {
  std::string text;
  Spelling spelling;
  std::optional<Prefix> want;  // nullopt: refused with kind and message
  // Read only when want is empty, so rows that are accepted leave the kind and message out.
  Kind kind = Kind::NotAPrefix;
  std::string message{};
};

TEST(ParsePrefix, Table) {
  const Spelling strict = Spelling::strict;
  const Spelling lenient = Spelling::lenient;
  const std::vector<PrefixCase> cases = {
      {"10.0.0.0/8", strict, Prefix::containing(Ipv4(10, 0, 0, 0), 8)},
      {"0.0.0.0/0", strict, Prefix()},
      {"255.255.255.255/32", strict, Prefix::containing(Ipv4(0xFFFFFFFFU), 32)},
      {"192.168.0.0/255.255.0.0", strict, Prefix::containing(Ipv4(192, 168, 0, 0), 16)},
      {"0.0.0.0/0.0.0.0", strict, Prefix()},
      {"10.1.2.3/255.255.255.255", strict, Prefix::containing(Ipv4(10, 1, 2, 3), 32)},
      {"128.0.0.0/1", strict, Prefix::containing(Ipv4(128, 0, 0, 0), 1)},
      // The lenient spelling reads each number by the integer-text rule.
      {"010.0.0.0/08", lenient, Prefix::containing(Ipv4(10, 0, 0, 0), 8)},
      {"(10).0.0.0/255.0.0.0", lenient, Prefix::containing(Ipv4(10, 0, 0, 0), 8)},
      {"0x0A.0.0.0/8", lenient, Prefix::containing(Ipv4(10, 0, 0, 0), 8)},
      // Host bits set: the message names the block they belong to.
      {"10.1.2.3/8", strict, std::nullopt, Kind::NotAPrefix,
       R"(not a CIDR block: "10.1.2.3/8" (host bits set; the block is 10.0.0.0/8))"},
      {"255.255.255.255/0", strict, std::nullopt, Kind::NotAPrefix,
       R"(not a CIDR block: "255.255.255.255/0" (host bits set; the block is 0.0.0.0/0))"},
      {"10.0.0.1/255.0.0.0", strict, std::nullopt, Kind::NotAPrefix,
       R"(not a CIDR block: "10.0.0.1/255.0.0.0" (host bits set; the block is 10.0.0.0/8))"},
      // Lengths off 0..32, not decimal, or with a leading zero in strict.
      {"10.0.0.0/33", strict, std::nullopt, Kind::NotAPrefix,
       R"(not a prefix length: "/33" (0 to 32))"},
      {"10.0.0.0/", strict, std::nullopt, Kind::NotAPrefix,
       R"(not a prefix length: "/" (0 to 32))"},
      {"10.0.0.0/-1", strict, std::nullopt, Kind::NotAPrefix,
       R"(not a prefix length: "/-1" (0 to 32))"},
      {"10.0.0.0/ 8", strict, std::nullopt, Kind::NotAPrefix,
       R"(not a prefix length: "/ 8" (0 to 32))"},
      {"10.0.0.0/8/8", strict, std::nullopt, Kind::NotAPrefix,
       R"(not a prefix length: "/8/8" (0 to 32))"},
      {"10.0.0.0/08", strict, std::nullopt, Kind::NotAPrefix,
       R"(not a prefix length: "/08" (has a leading zero))"},
      {"10.0.0.0/4294967304", lenient, std::nullopt, Kind::NotAPrefix,
       R"(not a prefix length: "/4294967304" (0 to 32))"},
      // Masks must be ones then zeros, and be addresses at all.
      {"10.0.0.0/255.0.255.0", strict, std::nullopt, Kind::NotAPrefix,
       R"(not a prefix mask: "255.0.255.0" (its ones are not contiguous))"},
      {"0.0.0.0/0.0.0.255", strict, std::nullopt, Kind::NotAPrefix,
       R"(not a prefix mask: "0.0.0.255" (its ones are not contiguous))"},
      {"10.0.0.0/255.255.0.256", strict, std::nullopt, Kind::NotAPrefix,
       R"(not a prefix mask: "255.255.0.256" (part 4 is above 255))"},
      {"10.0.0.0/255.0.0", strict, std::nullopt, Kind::NotAPrefix,
       R"(not a prefix mask: "255.0.0" (3 parts, 4 needed))"},
      // A bad address is reported as parseIpv4 reports it, quoting the address.
      {"10.0.0/8", strict, std::nullopt, Kind::NotAnAddress,
       R"(not an IPv4 address: "10.0.0" (3 parts, 4 needed))"},
      {"/8", strict, std::nullopt, Kind::NotAnAddress,
       R"(not an IPv4 address: "" (the text is empty))"},
      {"010.0.0.0/8", strict, std::nullopt, Kind::NotAnAddress,
       R"(not an IPv4 address: "010.0.0.0" (part 1 has a leading zero))"},
      {" 10.0.0.0/8", strict, std::nullopt, Kind::NotAnAddress,
       R"(not an IPv4 address: " 10.0.0.0" (part 1 is not a decimal number))"},
      // No "/" at all: an address is not a block here (parseEntry takes it).
      {"10.0.0.0", strict, std::nullopt, Kind::NotAPrefix,
       R"(not a CIDR block: "10.0.0.0" (no "/" and length after the address))"},
      {"", strict, std::nullopt, Kind::NotAPrefix,
       R"(not a CIDR block: "" (no "/" and length after the address))"},
  };
  checkTable(
      cases, [](const PrefixCase& c) { return tryParsePrefix(c.text, c.spelling); },
      [](const PrefixCase& c) { return parsePrefix(c.text, c.spelling); });
}

struct IntervalCase {
  std::string text;
  Spelling spelling;
  std::optional<Interval> want;
  Kind kind = Kind::NotAnInterval;
  std::string message{};
};

TEST(ParseInterval, Table) {
  const Spelling strict = Spelling::strict;
  const std::vector<IntervalCase> cases = {
      {"10.0.0.1-10.0.0.9", strict, span("10.0.0.1", "10.0.0.9")},
      {"10.0.0.1 - 10.0.0.9", strict, span("10.0.0.1", "10.0.0.9")},
      {"10.0.0.1  -   10.0.0.9", strict, span("10.0.0.1", "10.0.0.9")},
      {"10.0.0.1-10.0.0.1", strict, span("10.0.0.1", "10.0.0.1")},
      {"0.0.0.0-255.255.255.255", strict, span("0.0.0.0", "255.255.255.255")},
      {"010.0.0.1 - 0x0A.0.0.9", Spelling::lenient, span("10.0.0.1", "10.0.0.9")},
      // The first address above the last.
      {"10.0.0.9-10.0.0.1", strict, std::nullopt, Kind::NotAnInterval,
       R"(not an address interval: "10.0.0.9-10.0.0.1" (10.0.0.9 is above 10.0.0.1))"},
      {"10.0.0.1", strict, std::nullopt, Kind::NotAnInterval,
       R"(not an address interval: "10.0.0.1" (no "-" between two addresses))"},
      // A side left blank names the range's missing end, as parseEntry
      // does; with both blank, the first.
      {"10.0.0.1-", strict, std::nullopt, Kind::NotAnInterval,
       R"(not a range: "10.0.0.1-" (no last address after the '-'))"},
      {" - 10.0.0.1", strict, std::nullopt, Kind::NotAnInterval,
       R"(not a range: " - 10.0.0.1" (no first address before the '-'))"},
      {"10.0.0.1 -\t ", strict, std::nullopt, Kind::NotAnInterval,
       R"(not a range: "10.0.0.1 -\t " (no last address after the '-'))"},
      {" - ", strict, std::nullopt, Kind::NotAnInterval,
       R"(not a range: " - " (no first address before the '-'))"},
      {"-0x0A.0.0.1", Spelling::lenient, std::nullopt, Kind::NotAnInterval,
       R"(not a range: "-0x0A.0.0.1" (no first address before the '-'))"},
      {"10.0.0.1-", Spelling::inetAton, std::nullopt, Kind::NotAnInterval,
       R"(not a range: "10.0.0.1-" (no last address after the '-'))"},
      // A side that is there but bad: reported as the address it should be.
      {"10.0.0.1-10.0.0.256", strict, std::nullopt, Kind::NotAnAddress,
       R"(not an IPv4 address: "10.0.0.256" (part 4 is above 255))"},
      {"10.0.0.1-10.0.0.2-10.0.0.3", strict, std::nullopt, Kind::NotAnAddress,
       R"(not an IPv4 address: "10.0.0.2-10.0.0.3" (7 parts, 4 needed))"},
      // Only spaces are dropped beside the dash; a tab is quoted escaped.
      {"10.0.0.1\t-10.0.0.9", strict, std::nullopt, Kind::NotAnAddress,
       R"(not an IPv4 address: "10.0.0.1\t" (part 4 is not a decimal number))"},
  };
  checkTable(
      cases, [](const IntervalCase& c) { return tryParseInterval(c.text, c.spelling); },
      [](const IntervalCase& c) { return parseInterval(c.text, c.spelling); });
}

// Has no spelling, unlike the other case types: the rows are all read as strict, and what varies
// is whether host bits are allowed.
struct EntryCase {
  std::string text;
  HostBits hostBits;
  std::optional<Interval> want;
  Kind kind = Kind::NotAnAddress;
  std::string message{};
};

TEST(ParseEntry, EveryFormAndItsMessages) {
  const HostBits refuse = HostBits::refuse;
  const HostBits allow = HostBits::allow;
  const std::vector<EntryCase> cases = {
      {"10.0.0.1", refuse, span("10.0.0.1", "10.0.0.1")},
      {"10.0.0.0/24", refuse, span("10.0.0.0", "10.0.0.255")},
      {"10.0.0.0/255.255.255.0", refuse, span("10.0.0.0", "10.0.0.255")},
      {"10.0.0.1-10.0.0.9", refuse, span("10.0.0.1", "10.0.0.9")},
      {"10.0.0.1 - 10.0.0.9", refuse, span("10.0.0.1", "10.0.0.9")},
      {"0.0.0.0/0", refuse, span("0.0.0.0", "255.255.255.255")},
      // With host bits allowed a block stands for its whole block.
      {"10.1.2.3/8", allow, span("10.0.0.0", "10.255.255.255")},
      {"10.1.2.3/255.255.0.0", allow, span("10.1.0.0", "10.1.255.255")},
      {"255.255.255.255/1", allow, span("128.0.0.0", "255.255.255.255")},
      {"10.1.2.3/8", refuse, std::nullopt, Kind::NotAPrefix,
       R"(not a CIDR block: "10.1.2.3/8" (host bits set; the block is 10.0.0.0/8))"},
      // Allowing host bits forgives nothing else.
      {"10.1.2.3/33", allow, std::nullopt, Kind::NotAPrefix,
       R"(not a prefix length: "/33" (0 to 32))"},
      {"10.1.2.3/255.0.0.1", allow, std::nullopt, Kind::NotAPrefix,
       R"(not a prefix mask: "255.0.0.1" (its ones are not contiguous))"},
      {"1.2.3.256", refuse, std::nullopt, Kind::NotAnAddress,
       R"(not an IPv4 address: "1.2.3.256" (part 4 is above 255))"},
      {"1.2.3", refuse, std::nullopt, Kind::NotAnAddress,
       R"(not an IPv4 address: "1.2.3" (3 parts, 4 needed))"},
      {"", refuse, std::nullopt, Kind::NotAnAddress,
       R"(not an IPv4 address: "" (the text is empty))"},
      {"10.0.0.9 - 10.0.0.1", refuse, std::nullopt, Kind::NotAnInterval,
       R"(not an address interval: "10.0.0.9 - 10.0.0.1" (10.0.0.9 is above 10.0.0.1))"},
      // A "/" makes a block even after a dash.
      {"10.0.0.1-10.0.0.9/8", refuse, std::nullopt, Kind::NotAnAddress,
       R"(not an IPv4 address: "10.0.0.1-10.0.0.9" (7 parts, 4 needed))"},
      // A range missing an end is named so, whatever its form; with both
      // missing, the first is named.
      {"-10.0.0.1", refuse, std::nullopt, Kind::NotAnInterval,
       R"(not a range: "-10.0.0.1" (no first address before the '-'))"},
      {" \t - 10.0.0.1", refuse, std::nullopt, Kind::NotAnInterval,
       R"(not a range: " \t - 10.0.0.1" (no first address before the '-'))"},
      {"10.0.0.1-", refuse, std::nullopt, Kind::NotAnInterval,
       R"(not a range: "10.0.0.1-" (no last address after the '-'))"},
      {"10.0.0.1 - \t", refuse, std::nullopt, Kind::NotAnInterval,
       R"(not a range: "10.0.0.1 - \t" (no last address after the '-'))"},
      {"-", refuse, std::nullopt, Kind::NotAnInterval,
       R"(not a range: "-" (no first address before the '-'))"},
      {"10.0.0.0/23-", allow, std::nullopt, Kind::NotAnInterval,
       R"(not a range: "10.0.0.0/23-" (no last address after the '-'))"},
      {"-10.0.0.1/8", allow, std::nullopt, Kind::NotAnInterval,
       R"(not a range: "-10.0.0.1/8" (no first address before the '-'))"},
      // Only the part after the first dash counts as the last address.
      {"10.0.0.1--", refuse, std::nullopt, Kind::NotAnAddress,
       R"(not an IPv4 address: "-" (1 part, 4 needed))"},
  };
  checkTable(
      cases,
      [](const EntryCase& c) { return tryParseEntry(c.text, Spelling::strict, {c.hostBits}); },
      [](const EntryCase& c) { return parseEntry(c.text, Spelling::strict, {c.hostBits}); });
}

// refusal returns the Error read throws, or nullopt when it reads.
template <class Read>
std::optional<support::Failure> refusal(Read read) {
  // Drops the value that was read, so readers with different result types can be held to the same
  // expectation. Only Error is caught; another exception type leaves the helper and fails the
  // test.
  try {
    (void)read();
    return std::nullopt;
  } catch (const Error& error) {
    return support::Failure{error.kind(), error.message()};
  }
}

// The IPv6 entry and interval readers name a range missing an end as the
// IPv4 ones do (a block form is the entry reader's alone).
TEST(ParseEntry6, RangeMissingAnEnd) {
  struct Case {
    std::string text;
    std::string message;   // empty: the text reads
    // False for the block form "::/64-". The interval reader must still refuse that text, but its
    // kind and message are not compared.
    bool interval = true;  // parseInterval6 refuses it alike
  };
  const std::vector<Case> cases = {
      {"-2001:db8::1", R"(not a range: "-2001:db8::1" (no first address before the '-'))"},
      {"2001:db8::1 -", R"(not a range: "2001:db8::1 -" (no last address after the '-'))"},
      {" \t-", R"(not a range: " \t-" (no first address before the '-'))"},
      {"::/64-", R"(not a range: "::/64-" (no last address after the '-'))", false},
      {"::-::1", ""},  // both ends there: an interval
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tryParseEntry6(c.text).has_value(), c.message.empty());
    EXPECT_EQ(tryParseInterval6(c.text).has_value(), c.message.empty());
    // One expectation serves both readers: nullopt for a text that reads, otherwise the range
    // error with the row's message.
    const std::optional<support::Failure> want =
        c.message.empty() ? std::nullopt
                          : std::optional(support::Failure{Kind::NotAnInterval, c.message});
    EXPECT_EQ(refusal([&] { return parseEntry6(c.text); }), want);
    if (c.interval) {
      EXPECT_EQ(refusal([&] { return parseInterval6(c.text); }), want);
    }
  }
}

// Any text with a blank side is refused by the interval reader as by the
// entry reader, in every spelling: the same kind and message.
TEST(ParseInterval, BlankSideAsParseEntry) {
  // Blank sides, good addresses, a hex part, too few parts, a leading dash and a trailing space.
  // Pairing each side with each, itself included, gives 81 texts, and each is tried in four
  // spellings.
  const std::vector<std::string> sides = {"",           " ",     "\t",       " \t ",     "10.0.0.1",
                                          "0x0A.0.0.1", "1.2.3", "-1.2.3.4", "10.0.0.9 "};
  for (const std::string& left : sides) {
    for (const std::string& right : sides) {
      const std::string text = left + "-" + right;
      // The sides are those of the first dash.
      const std::size_t dash = text.find('-');
      // A side is blank when it has no character other than a space or tab. The search returns
      // npos for an empty string too, so empty sides count.
      const bool blankSide = text.substr(0, dash).find_first_not_of(" \t") == std::string::npos ||
                             text.substr(dash + 1).find_first_not_of(" \t") == std::string::npos;
      for (const Spelling spelling :
           {Spelling::strict, Spelling::lenient, Spelling::inetAton, Spelling::url}) {
        SCOPED_TRACE(testing::Message()
                     << '"' << text << "\" spelling " << static_cast<int>(spelling));
        const std::optional<support::Failure> interval =
            refusal([&] { return parseInterval(text, spelling); });
        // Only refusals of texts with a blank side are compared; the other pairings have rules of
        // their own, pinned by the tables.
        if (!interval || !blankSide) continue;
        EXPECT_EQ(interval->kind, Kind::NotAnInterval);
        EXPECT_TRUE(interval->message.starts_with("not a range: ")) << interval->message;
        // inet_aton reads "10.0.0.9 -" as an address, the text after the
        // blank ignored: an entry then, never an interval.
        const std::optional<support::Failure> entry =
            refusal([&] { return parseEntry(text, spelling); });
        // Under inetAton an entry that reads is let through, but one that is refused must match
        // the interval reader's error. In the other spellings the entry reader has to refuse as
        // well, since its nullopt would not equal the interval's failure.
        if (entry || spelling != Spelling::inetAton) {
          EXPECT_EQ(interval, entry);
        }
      }
    }
  }
}

// parsePrefix with host bits allowed is the block parseEntry reads with
// them allowed, and fails with its Error; with them refused it is parsePrefix.
TEST(ParsePrefix, HostBitsAllowedMaskTheAddress) {
  EXPECT_EQ(parsePrefix("10.1.2.3/8", Spelling::strict, HostBits::allow), block("10.0.0.0/8"));
  EXPECT_EQ(parsePrefix("255.255.255.255/0", Spelling::strict, HostBits::allow), Prefix());
  EXPECT_EQ(tryParsePrefix("10.1.2.3/8", Spelling::strict, HostBits::refuse), std::nullopt);
  std::mt19937 random(25);
  // Mixes parts that read in both spellings with 256, which is too large, and with 010 and 0x1,
  // whose reading depends on the spelling. Refusals and successes both come up, so both halves of
  // the loop are exercised.
  const std::vector<std::string> pieces = {"0", "1", "10", "255", "256", "010", "0x1"};
  for (int i = 0; i < 4000; ++i) {
    std::string text;
    for (int part = 0; part < 4; ++part) {
      if (part > 0) text += '.';
      text += pieces[random() % pieces.size()];
    }
    text += '/';
    // About one text in four gets a mask. The others get a length from 0 to 33, where 33 is just
    // out of range and has to be refused.
    text += random() % 4 == 0 ? std::string("255.255.0.0") : std::to_string(random() % 34);
    for (const Spelling spelling : {Spelling::strict, Spelling::lenient}) {
      for (const HostBits hostBits : {HostBits::allow, HostBits::refuse}) {
        const std::optional<Prefix> got = tryParsePrefix(text, spelling, hostBits);
        const std::optional<Interval> entry = tryParseEntry(text, spelling, {hostBits});
        // The two readers return different types, so the block is turned into its interval first.
        // Comparing optionals also checks that both refuse the same texts.
        ASSERT_EQ(got ? std::optional(got->interval()) : std::nullopt, entry) << text;
        if (hostBits == HostBits::refuse) {
          // Passing refuse explicitly must give the same result as leaving the argument out.
          ASSERT_EQ(got, tryParsePrefix(text, spelling)) << text;
        }
        // What follows compares errors, so it applies only to texts that were refused. Both
        // throwing readers have to throw, and with the same message and kind.
        if (got) continue;
        try {
          (void)parsePrefix(text, spelling, hostBits);
          FAIL() << "no error for " << text;
        } catch (const Error& prefixError) {
          try {
            (void)parseEntry(text, spelling, {hostBits});
            FAIL() << "no entry error for " << text;
          } catch (const Error& entryError) {
            ASSERT_EQ(prefixError.message(), entryError.message());
            ASSERT_EQ(prefixError.kind(), entryError.kind());
          }
        }
      }
    }
  }
}

// Every text that one form's reader takes, parseEntry takes with the same
// addresses, in both spellings.
TEST(ParseEntry, AgreesWithTheReaderOfEachForm) {
  std::mt19937 random(20261221);
  // No piece holds a slash or a dash, so each text built below has exactly one form. The dots
  // between the parts also keep a side from being blank, whatever pieces are drawn.
  const std::vector<std::string> pieces = {"0", "1", "10", "255", "256", "010", "0x1", " ", "(1)"};
  for (int i = 0; i < 4000; ++i) {
    std::string address[2];
    for (std::string& text : address) {
      for (int part = 0; part < 4; ++part) {
        if (part > 0) text += '.';
        text += pieces[random() % pieces.size()];
      }
    }
    const std::string length = std::to_string(random() % 34);
    for (const Spelling spelling : {Spelling::strict, Spelling::lenient}) {
      SCOPED_TRACE(address[0] + " " + address[1] + " /" + length);
      const std::optional<Ipv4> one = tryParseIpv4(address[0], spelling);
      // An address on its own is an entry of one address, so the expected interval has it at both
      // ends.
      EXPECT_EQ(tryParseEntry(address[0], spelling),
                one ? std::optional(Interval{*one, *one}) : std::nullopt);
      const std::string cidr = address[0] + "/" + length;
      const std::optional<Prefix> prefix = tryParsePrefix(cidr, spelling);
      EXPECT_EQ(tryParseEntry(cidr, spelling),
                prefix ? std::optional(prefix->interval()) : std::nullopt);
      const std::string range = address[0] + " - " + address[1];
      const std::optional<Interval> interval = tryParseInterval(range, spelling);
      EXPECT_EQ(tryParseEntry(range, spelling), interval);
      // The throwing readers throw exactly where the trying ones refuse.
      for (const std::string& text : {address[0], cidr, range}) {
        bool threw = false;
        try {
          (void)parseEntry(text, spelling);
        } catch (const Error&) {
          threw = true;
        }
        EXPECT_EQ(threw, !tryParseEntry(text, spelling).has_value()) << text;
      }
    }
  }
}

TEST(Prefix, ContainingClearsHostBitsAndChecksTheLength) {
  const Prefix p = Prefix::containing(Ipv4(10, 1, 2, 3), 8);
  EXPECT_EQ(p.network(), Ipv4(10, 0, 0, 0));
  EXPECT_EQ(p.length(), 8);
  EXPECT_EQ(p.mask(), Ipv4(255, 0, 0, 0));
  EXPECT_EQ(p.last(), Ipv4(10, 255, 255, 255));
  EXPECT_EQ(p.size(), std::uint64_t{1} << 24U);
  EXPECT_EQ(Prefix().size(), kSpace);
  EXPECT_EQ(Prefix().last(), Ipv4(0xFFFFFFFFU));
  EXPECT_EQ(Prefix::containing(Ipv4(0xFFFFFFFFU), 0), Prefix());
  expectError([] { (void)Prefix::containing(Ipv4(), 33); }, Kind::NotAPrefix,
              "not a prefix length: 33 (is above 32)");
  expectError([] { (void)Prefix::containing(Ipv4(), -1); }, Kind::NotAPrefix,
              "not a prefix length: -1 (is below 0)");
}

TEST(Prefix, UsableHostsFollowRfc3021) {
  struct Case {
    std::string block;
    Interval want;
  };
  const std::vector<Case> cases = {
      {"10.0.0.0/30", span("10.0.0.1", "10.0.0.2")},
      {"10.0.0.0/31", span("10.0.0.0", "10.0.0.1")},  // point-to-point: both
      {"10.0.0.7/32", span("10.0.0.7", "10.0.0.7")},  // the one address
      {"10.0.0.0/24", span("10.0.0.1", "10.0.0.254")},
      {"0.0.0.0/0", span("0.0.0.1", "255.255.255.254")},
      {"255.255.255.254/31", span("255.255.255.254", "255.255.255.255")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(block(c.block).usableHosts(), c.want) << c.block;
  }
}

TEST(Prefix, TextOrderAndHash) {
  // Keep this list strictly ascending and free of duplicates. Each text is compared with the one
  // before it, and the set at the end must hold as many blocks as there are texts.
  const std::vector<std::string> texts = {"0.0.0.0/0",  "0.0.0.0/32",  "10.0.0.0/8",
                                          "10.0.0.0/9", "128.0.0.0/1", "255.255.255.255/32"};
  std::unordered_set<Prefix> seen;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const Prefix p = block(texts[i]);
    EXPECT_EQ(toString(p), texts[i]);
    std::ostringstream out;
    out << p;
    EXPECT_EQ(out.str(), texts[i]);
    if (i > 0) {
      EXPECT_LT(block(texts[i - 1]), p) << "network first, then length";
    }
    seen.insert(p);
  }
  EXPECT_EQ(seen.size(), texts.size());
  // An interval prints as both ends joined by a dash, but as a single address when the ends are
  // equal.
  EXPECT_EQ(toString(span("10.0.0.1", "10.0.0.9")), "10.0.0.1-10.0.0.9");
  EXPECT_EQ(toString(span("255.255.255.255", "255.255.255.255")), "255.255.255.255");
}

// ---- The literal model: blocks and intervals by counting addresses ------

// A window of one /20 placed at the bottom, in the middle and at the top of
// the space; with the whole-space blocks these are the edges where
// merging and stepping go wrong.
const std::vector<std::uint32_t> kWindows = {0x00000000U, 0x0A141000U, 0xFFFFF000U};
// The 2^12 addresses of a /20. Each window start has its low 12 bits clear, so adding an offset
// below this size stays in the window; at the top, 0xFFFFF000 + 0xFFF is exactly 0xFFFFFFFF and
// does not wrap.
constexpr std::uint32_t kWindowSize = 4096;

// randomBlock returns a block inside the window, or now and then one of
// the whole space's edges.
Prefix randomBlock(std::mt19937& random, std::uint32_t window) {
  // An edge block may be shorter than /20 and reach outside the window, so callers must not rely
  // on the window's bounds. Walking the addresses of such a block could take up to 2^32 steps.
  if (const std::optional<Prefix> edge = test_support::sometimesEdge(random, 20)) return *edge;
  // The length runs from 20 to 32. With the window aligned to a /20, clearing the host bits cannot
  // move the block out of it.
  return Prefix::containing(Ipv4(window + random() % kWindowSize),
                            20 + static_cast<int>(random() % 13));
}

Interval randomInterval(std::mt19937& random, std::uint32_t window) {
  // Each end is the lowest address one time in eight, the highest one time in eight, and otherwise
  // a point in the window. The unsigned suffixes and the cast matter, because all the returns of
  // the lambda must have the same type.
  const auto point = [&] {
    switch (random() % 8) {
      case 0:
        return 0U;
      case 1:
        return 0xFFFFFFFFU;
      default:
        return window + static_cast<std::uint32_t>(random() % kWindowSize);
    }
  };
  std::uint32_t a = point();
  std::uint32_t b = point();
  // The ends are drawn independently, so they are put in order to keep first at or below last.
  // Equal ends are left as they are and give an interval of one address.
  if (a > b) std::swap(a, b);
  return {Ipv4(a), Ipv4(b)};
}

// Blocks hold exactly the addresses from network to last, with the network
// a multiple of the size.
TEST(PrefixModel, ContainmentAndOverlapAgreeWithArithmetic) {
  std::mt19937 random(7);
  for (const std::uint32_t window : kWindows) {
    for (int i = 0; i < 20000; ++i) {
      const Prefix a = randomBlock(random, window);
      const Prefix b = randomBlock(random, window);
      // Held in 64 bits because for a /0 the sum first + size reaches 2^32 before the one is taken
      // off.
      const std::uint64_t first = a.network().value();
      SCOPED_TRACE(toString(a) + " " + toString(b));
      ASSERT_EQ(first % a.size(), 0U);
      ASSERT_EQ(std::uint64_t{a.last().value()}, first + a.size() - 1);
      const bool holds = b.network() >= a.network() && b.last() <= a.last();
      EXPECT_EQ(a.contains(b), holds);
      EXPECT_EQ(a.overlaps(b), b.network() <= a.last() && a.network() <= b.last());
      const Ipv4 x(window + random() % kWindowSize);
      EXPECT_EQ(a.contains(x), a.network() <= x && x <= a.last());
    }
  }
}

// supernet, nextPrefix and previousPrefix by division and stepping.
TEST(PrefixModel, SupernetAndNeighbours) {
  std::mt19937 random(11);
  for (const std::uint32_t window : kWindows) {
    for (int i = 0; i < 20000; ++i) {
      const Prefix p = randomBlock(random, window);
      SCOPED_TRACE(toString(p));
      // Picks a length from 0 to the block's own. The added one lets the block be its own supernet
      // and keeps the modulus from being zero for a /0.
      const int length = static_cast<int>(random() % static_cast<unsigned>(p.length() + 1));
      const Prefix up = supernet(p, length);
      const std::uint64_t size = std::uint64_t{1} << static_cast<unsigned>(32 - length);
      EXPECT_EQ(up.length(), length);
      EXPECT_EQ(up.network().value(), p.network().value() / size * size);
      EXPECT_TRUE(up.contains(p));

      // The first address past the block. At the top of the space it equals 2^32, which is no
      // address, so there is no next block; in 32 bits it would wrap to 0 and look like a
      // neighbour.
      const std::uint64_t after = std::uint64_t{p.network().value()} + p.size();
      const std::optional<Prefix> next = nextPrefix(p);
      ASSERT_EQ(next.has_value(), after < kSpace);
      if (next) {
        EXPECT_EQ(std::uint64_t{next->network().value()}, after);
        EXPECT_EQ(next->length(), p.length());
        // Stepping forward and back must return to the same block, with the length kept.
        EXPECT_EQ(previousPrefix(*next), p);
      }
      const std::optional<Prefix> previous = previousPrefix(p);
      ASSERT_EQ(previous.has_value(), p.network().value() != 0);
      if (previous) {
        EXPECT_EQ(std::uint64_t{previous->network().value()} + p.size(),
                  std::uint64_t{p.network().value()});
        EXPECT_EQ(nextPrefix(*previous), p);
      }
    }
  }
  // A supernet may be no longer than the block itself, and the message names the range allowed for
  // that block.
  expectError([] { (void)supernet(block("10.0.0.0/8"), 9); }, Kind::NotAPrefix,
              "not a supernet length: 9 (10.0.0.0/8 has them from /0 to /8)");
  expectError([] { (void)supernet(block("10.0.0.0/8"), -1); }, Kind::NotAPrefix,
              "not a supernet length: -1 (10.0.0.0/8 has them from /0 to /8)");
}

// subnets tile the block in order, each of the asked length.
TEST(PrefixModel, SubnetsTileTheBlock) {
  std::mt19937 random(13);
  for (const std::uint32_t window : kWindows) {
    for (int i = 0; i < 3000; ++i) {
      Prefix p = randomBlock(random, window);
      // The loop below visits each subnet, so short edge blocks are replaced. From a /20 down to
      // /32 there are at most 4096 subnets, against 2^32 for the whole space.
      if (p.length() < 20)
        p = Prefix::containing(Ipv4(window), 20 + static_cast<int>(random() % 13));
      // Picks a length from the block's own up to 32. For a /32 the modulus is 1, so the block is
      // split into itself.
      const int length =
          p.length() + static_cast<int>(random() % static_cast<unsigned>(33 - p.length()));
      SCOPED_TRACE(toString(p) + " /" + std::to_string(length));
      const PrefixRange range = subnets(p, length);
      // Shifting by 32 - length divides by the size of one subnet: a /20 cut into /24 blocks gives
      // 4096 >> 8 = 16.
      ASSERT_EQ(range.size(), p.size() >> static_cast<unsigned>(32 - length));
      // The address at which the next subnet must start. It is 64 bits wide because in the top
      // window it ends at 2^32, one past the last address.
      std::uint64_t expected = p.network().value();
      std::uint64_t index = 0;
      for (const Prefix s : range) {
        ASSERT_EQ(std::uint64_t{s.network().value()}, expected);
        ASSERT_EQ(s.length(), length);
        ASSERT_EQ(range[index], s);
        expected += s.size();
        ++index;
      }
      EXPECT_EQ(index, range.size());
      EXPECT_EQ(expected, std::uint64_t{p.last().value()} + 1);
      EXPECT_EQ(range.front().network(), p.network());
      EXPECT_EQ(range.back().last(), p.last());
    }
  }
}

TEST(Subnets, OfTheWholeSpaceCostNothing) {
  const PrefixRange all = subnets(Prefix(), 32);
  EXPECT_EQ(all.size(), kSpace);
  EXPECT_EQ(all.front(), block("0.0.0.0/32"));
  EXPECT_EQ(all[kSpace / 2], block("128.0.0.0/32"));
  EXPECT_EQ(all.back(), block("255.255.255.255/32"));
  EXPECT_EQ(all.end() - all.begin(), static_cast<std::int64_t>(kSpace));
  EXPECT_EQ(*(all.end() - 1), block("255.255.255.255/32"));
  EXPECT_EQ(subnets(Prefix(), 0).size(), 1U);
  EXPECT_EQ(subnets(Prefix(), 1)[1], block("128.0.0.0/1"));
  expectError([] { (void)subnets(block("10.0.0.0/24"), 23); }, Kind::NotAPrefix,
              "not a subnet length: 23 (10.0.0.0/24 has them from /24 to /32)");
  expectError([] { (void)subnets(block("10.0.0.0/24"), 33); }, Kind::NotAPrefix,
              "not a subnet length: 33 (10.0.0.0/24 has them from /24 to /32)");
}

// isFewestCover checks that blocks are ascending and tile exactly the
// interval, and that each is maximal: its parent block leaves the
// interval. Maximal aligned blocks are the unique fewest tiling.
void expectFewestCover(const PrefixList& blocks, Interval interval) {
  // A failed ASSERT returns from this helper only, and the calling test goes on to its next
  // interval.
  ASSERT_FALSE(blocks.empty());
  ASSERT_LE(blocks.size(), kMaxPrefixesOfInterval);
  std::uint64_t next = interval.first.value();
  for (const Prefix p : blocks) {
    // Each block must start exactly where the one before it ended, which rules out gaps, overlaps
    // and wrong order in one comparison.
    ASSERT_EQ(std::uint64_t{p.network().value()}, next) << p;
    next += p.size();
    // A /0 has no parent, and asking supernet for length -1 would throw.
    if (p.length() > 0) {
      const Prefix parent = supernet(p, p.length() - 1);
      EXPECT_FALSE(interval.contains(parent.interval())) << p << " could be " << parent;
    }
  }
  EXPECT_EQ(next, std::uint64_t{interval.last.value()} + 1);
}

TEST(PrefixesOf, FewestBlocksOfRandomIntervals) {
  std::mt19937 random(17);
  for (const std::uint32_t window : kWindows) {
    for (int i = 0; i < 20000; ++i) {
      // The interval often starts at 0 or ends at the highest address, which is where the step to
      // the next block could run past 32 bits.
      const Interval interval = randomInterval(random, window);
      SCOPED_TRACE(toString(interval));
      expectFewestCover(prefixesOf(interval), interval);
    }
  }
}

TEST(PrefixesOf, Edges) {
  struct Case {
    Interval interval;
    std::vector<std::string> want;
  };
  // In the last row, .1 is odd and stands alone, .2/31 takes .2 and .3, and .4 can only be a /31
  // because a /30 there would reach .7. That leaves .6 by itself.
  const std::vector<Case> cases = {
      {span("0.0.0.0", "255.255.255.255"), {"0.0.0.0/0"}},
      {span("128.0.0.0", "255.255.255.255"), {"128.0.0.0/1"}},
      {span("255.255.255.255", "255.255.255.255"), {"255.255.255.255/32"}},
      {span("0.0.0.0", "0.0.0.0"), {"0.0.0.0/32"}},
      {span("10.0.0.1", "10.0.0.6"), {"10.0.0.1/32", "10.0.0.2/31", "10.0.0.4/31", "10.0.0.6/32"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const Prefix p : prefixesOf(c.interval)) got.push_back(toString(p));
    EXPECT_EQ(got, c.want) << c.interval;
  }
  // The worst interval of all takes 62 blocks.
  const Interval worst = span("0.0.0.1", "255.255.255.254");
  EXPECT_EQ(prefixesOf(worst).size(), 62U);
  expectFewestCover(prefixesOf(worst), worst);
}

// largestBlockAt is held against trying every length from the largest.
TEST(PrefixesOf, LargestBlockAgreesWithSearch) {
  std::mt19937 random(19);
  for (int i = 0; i < 100000; ++i) {
    const std::uint32_t window = kWindows[random() % kWindows.size()];
    const Interval interval = randomInterval(random, window);
    const std::uint64_t start = interval.first.value();
    const std::uint64_t last = interval.last.value();
    // A /32 fits at any start inside the interval, so the search always ends with a valid length.
    int want = 32;
    for (int length = 0; length <= 32; ++length) {
      const std::uint64_t size = std::uint64_t{1} << static_cast<unsigned>(32 - length);
      if (start % size == 0 && start + size - 1 <= last) {
        want = length;
        break;
      }
    }
    ASSERT_EQ(internal::largestBlockAt<Ipv4>(static_cast<std::uint32_t>(start),
                                             static_cast<std::uint32_t>(last)),
              want)
        << interval;
  }
}

// commonPrefix is the longest length at which every entry shares the
// first's block; it is associative, so partial results combine.
TEST(CommonPrefix, AgreesWithSearchAndCombines) {
  std::mt19937 random(23);
  for (const std::uint32_t window : kWindows) {
    for (int i = 0; i < 3000; ++i) {
      // One to six blocks and never none, which is why a result can be demanded below.
      std::vector<Prefix> blocks(1 + random() % 6);
      for (Prefix& p : blocks) p = randomBlock(random, window);
      int want = 0;
      // Tries the longest length first, so the first candidate holding all the blocks is the
      // narrowest. Length 0 holds everything, so the search cannot come up empty.
      for (int length = 32; length >= 0; --length) {
        const Prefix candidate = Prefix::containing(blocks[0].network(), length);
        if (std::all_of(blocks.begin(), blocks.end(),
                        [&](Prefix p) { return candidate.contains(p); })) {
          want = length;
          break;
        }
      }
      const std::optional<Prefix> got = commonPrefix(blocks);
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, Prefix::containing(blocks[0].network(), want));
      // The cut may fall at either end and leave one part empty, whose common prefix is nullopt.
      // The joined result is then the other part's; both cannot be empty, since there is at least
      // one block.
      const std::size_t cut = random() % (blocks.size() + 1);
      const std::optional<Prefix> left = commonPrefix(std::span(blocks).first(cut));
      const std::optional<Prefix> right = commonPrefix(std::span(blocks).subspan(cut));
      const Prefix joined = left && right ? commonPrefix(*left, *right) : left ? *left : *right;
      EXPECT_EQ(joined, *got);
    }
  }
  EXPECT_EQ(commonPrefix(std::vector<Ipv4>{}), std::nullopt);
  // The last octets are 00000001 and 00000110, which first differ in the third bit from the right.
  // The 29 bits before it are shared. In the next line the very first bit differs, so only /0 is
  // left.
  EXPECT_EQ(commonPrefix(std::vector{ip("10.0.0.1"), ip("10.0.0.6")}), block("10.0.0.0/29"));
  EXPECT_EQ(commonPrefix(std::vector{ip("0.0.0.0"), ip("255.255.255.255")}), Prefix());
  EXPECT_EQ(commonPrefix(std::vector{ip("10.0.0.1")}), block("10.0.0.1/32"));
}

}  // namespace
}  // namespace quarvel
