/*
 * Holds the IPv6 readers, the writers and the helpers for embedded IPv4 addresses to fixed tables
 * and to outside judges. Texts from support::Ipv6Texts go to the readers, whose answers are
 * compared with a model, with inet_pton and with one Go process; addresses from structuredAddress
 * go to the writers, whose texts are compared with the model and inet_ntop and are read back.
 * Known differences from glibc and Go are confined to narrow conditions, so that another mismatch
 * fails the test. Counters of the cases met keep a lopsided sample from passing unnoticed.
 */
#include <quarvel/ipv6.hpp>

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/alloc_failure.hpp"
#include "support/ipv6_model.hpp"
#include "support/netip_rules.hpp"
#include "support/print_kind.hpp"
#include "support/run_process.hpp"

namespace quarvel {
namespace {

using support::Groups;

struct ParseCase {
  std::string text;
  std::optional<Groups> want;  // nullopt: refused with message at position
  std::string message;
  // Byte offset into text; like message, it is read only for refused rows.
  std::size_t position = 0;
};

void expectParse(const ParseCase& c) {
  SCOPED_TRACE(c.text);
  const std::optional<Ipv6> tried = tryParseIpv6(c.text);
  const ParseResult<Ipv6> result = parseIpv6Result(c.text);
  if (c.want) {
    const Ipv6 want = Ipv6::fromGroups(*c.want);
    // A failed ASSERT leaves expectParse but not the calling test, so the loop goes on to the next
    // row.
    ASSERT_TRUE(tried.has_value());
    EXPECT_EQ(*tried, want);
    EXPECT_EQ(parseIpv6(c.text), want);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, want);
    return;
  }
  EXPECT_FALSE(tried.has_value());
  // From here on the row is a refusal. tryParseIpv6 can only show an empty result, while
  // parseIpv6Result and the exception must agree on kind and message; the position is taken from
  // the result alone.
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, Error::Kind::NotAnAddress);
  EXPECT_EQ(result.error().message, c.message);
  EXPECT_EQ(result.error().position, c.position);
  try {
    (void)parseIpv6(c.text);
    ADD_FAILURE() << "accepted";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), Error::Kind::NotAnAddress);
    EXPECT_EQ(e.message(), c.message);
  }
}

TEST(ParseIpv6, Accepts) {
  const std::vector<ParseCase> cases = {
      {"::", Groups{}, ""},
      {"::1", Groups{0, 0, 0, 0, 0, 0, 0, 1}, ""},
      {"1::", Groups{1, 0, 0, 0, 0, 0, 0, 0}, ""},
      {"2001:db8::1", Groups{0x2001, 0xdb8, 0, 0, 0, 0, 0, 1}, ""},
      {"2001:DB8:0:0:8:800:200C:417A", Groups{0x2001, 0xdb8, 0, 0, 8, 0x800, 0x200c, 0x417a}, ""},
      {"0000:0000:0000:0000:0000:0000:0000:0000", Groups{}, ""},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
       Groups{0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff}, ""},
      // "::" stands for one group as well as for seven.
      {"1:2:3:4:5:6:7::", Groups{1, 2, 3, 4, 5, 6, 7, 0}, ""},
      {"::2:3:4:5:6:7:8", Groups{0, 2, 3, 4, 5, 6, 7, 8}, ""},
      {"1:2:3::5:6:7:8", Groups{1, 2, 3, 0, 5, 6, 7, 8}, ""},
      {"::ffff:192.0.2.1", Groups{0, 0, 0, 0, 0, 0xffff, 0xc000, 0x0201}, ""},
      {"::1.2.3.4", Groups{0, 0, 0, 0, 0, 0, 0x0102, 0x0304}, ""},
      {"1:2:3:4:5:6:255.255.255.255", Groups{1, 2, 3, 4, 5, 6, 0xffff, 0xffff}, ""},
      {"1::5:6:0.0.0.0", Groups{1, 0, 0, 0, 5, 6, 0, 0}, ""},
      {"ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255",
       Groups{0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff}, ""},
  };
  for (const ParseCase& c : cases) expectParse(c);
}

TEST(ParseIpv6, RefusesWithTheFault) {
  // Quotes the text into the message as it is, which holds only for short texts without control
  // bytes; the NUL and the 1000-byte text below spell out their messages.
  const auto refused = [](std::string text, std::string fault, std::size_t position) {
    return ParseCase{text, std::nullopt, "not an IPv6 address: \"" + text + "\" (" + fault + ")",
                     position};
  };
  const std::vector<ParseCase> cases = {
      refused("", "the text is empty", 0),
      refused("2001:db8::12345", "group 3 has 5 digits", 14),
      refused("123456::", "group 1 has 6 digits", 4),
      refused("1::2::3", "two \"::\"", 4),
      refused("1:2:3:4:5:6:7:8:9", "9 groups", 16),
      refused("1:2:3:4:5:6:7:8:9:10", "10 groups", 16),
      refused("1:2:3:4:5:6:7:1.2.3.4", "9 groups", 14),
      refused("1:2:3:4:5:6:7::8", "8 groups and \"::\"", 16),
      refused("::1:2:3:4:5:6:7:8", "8 groups and \"::\"", 17),
      refused("1::3:4:5:6:7:1.2.3.4", "8 groups and \"::\"", 13),
      refused("1:2:3:4:5:6:7", "7 groups, 8 needed without \"::\"", 13),
      refused("1:2:3:4:5:1.2.3.4", "7 groups, 8 needed without \"::\"", 17),
      refused("fe80::1%eth0", "a zone \"%eth0\" is not allowed here", 7),
      refused("2001:db8::/32", "a prefix length \"/32\" is not allowed here", 10),
      refused(":1::", "starts with a single \":\"", 0),
      refused(":", "starts with a single \":\"", 0),
      refused("1::2:", "ends with a single \":\"", 4),
      refused("1:::2", "three \":\" in a row", 1),
      refused(":::", "three \":\" in a row", 0),
      refused("1::g", "group 2 is not hexadecimal", 3),
      refused("1:2x::", "group 2 is not hexadecimal", 3),
      refused(" ::1", "a blank is not allowed", 0),
      refused("::1 ", "a blank is not allowed", 3),
      refused("[::1]", "brackets are not allowed here", 0),
      refused("1.2.3.4", "a dotted quad alone, without IPv6 groups", 0),
      refused("1.2.3.256", "a dotted quad alone, without IPv6 groups", 0),
      refused("1.2.3.4::", "a dotted quad must be the last 32 bits", 0),
      refused("::1.2.3.4:5", "a dotted quad must be the last 32 bits", 2),
      refused("::1.2.3.256", "the dotted quad \"1.2.3.256\" has part 4 is above 255", 2),
      refused("::01.2.3.4", "the dotted quad \"01.2.3.4\" has part 1 has a leading zero", 2),
      refused("::1.2.3", "the dotted quad \"1.2.3\" has 3 parts, 4 needed", 2),
      refused("::a.2.3.4", "the dotted quad \"a.2.3.4\" has part 1 is not a decimal number", 2),
      // The longest address is 45 characters; one more is refused unread.
      refused("ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.2555", "46 bytes, longer than any address",
              45),
  };
  for (const ParseCase& c : cases) expectParse(c);
  // A NUL byte is a byte like any other, and a long text is quoted short.
  expectParse({std::string("::1\0", 4), std::nullopt,
               R"(not an IPv6 address: "::1\x00" (group 1 is not hexadecimal))", 3});
  // A thousand colons also break the rule on ":" in a row, but the length is refused first. The
  // size stands twice in the message: once from the cut quotation, once from the fault.
  const std::string longText(1000, ':');
  const ParseResult<Ipv6> result = parseIpv6Result(longText);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "not an IPv6 address: \"" + std::string(97, ':') +
                                        "...\" (1000 bytes) (1000 bytes, longer than any address)");
}

// A good text costs no allocation in any reader, nor in the writer; a
// refused one allocates its message (which shows the count is live).
TEST(ParseIpv6, AllocatesNothingOnSuccess) {
  QUARVEL_SKIP_UNLESS_REPLACED();
  const std::vector<std::string> texts = {"::", "2001:db8::1", "::ffff:192.0.2.1",
                                          "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255"};
  std::array<char, kMaxIpv6Text> out{};
  std::size_t written = 0;
  // The texts and the buffer are built before arm, so their own allocations stay outside the
  // count.
  support::arm(0);
  for (const std::string& text : texts) {
    const ParseResult<Ipv6> result = parseIpv6Result(text);
    written += static_cast<std::size_t>(formatTo(*result, out.data()) - out.data());
    written += tryParseIpv6(text).has_value() ? 1U : 0U;
  }
  // The count is copied here and subtracted below, so good covers the loop alone and bad the
  // refused text alone.
  const std::size_t good = support::injector.count;
  { const ParseResult<Ipv6> refused = parseIpv6Result("1::2::3"); }
  const std::size_t bad = support::injector.count - good;
  support::injector.armed = false;
  EXPECT_EQ(good, 0U);
  EXPECT_GT(bad, 0U);
  EXPECT_GT(written, 0U);
}

TEST(ParseScopedIpv6, ReadsTheZone) {
  // 0xfe80 shifted by 48 lands in the first of the eight groups; the low half holds the 1. A text
  // without '%' gives an empty zone and is not refused.
  EXPECT_EQ(parseScopedIpv6("fe80::1%eth0"), (ScopedIpv6{Ipv6(0xfe80ULL << 48U, 1), "eth0"}));
  EXPECT_EQ(parseScopedIpv6("fe80::1"), (ScopedIpv6{Ipv6(0xfe80ULL << 48U, 1), ""}));
  // The zone is everything after the first '%'.
  EXPECT_EQ(parseScopedIpv6("::1%a%b").zone, "a%b");
  // The zone is not percent-decoded: "%25" stays the zone "25". The address is rewritten in lower
  // case.
  EXPECT_EQ(toString(parseScopedIpv6("FE80::1%25")), "fe80::1%25");
  std::ostringstream out;
  out << parseScopedIpv6("fe80::1%eth0");
  EXPECT_EQ(out.str(), "fe80::1%eth0");

  // Text, message and offset; the offset is a string because one std::array holds all three, and
  // std::stoul turns it back. The message quotes the whole text even when the fault lies before
  // the '%': in "%eth0" it is the address that is empty.
  const std::vector<std::array<std::string, 3>> refused = {
      {"fe80::1%", "not an IPv6 address: \"fe80::1%\" (the zone is empty)", "8"},
      {"%eth0", "not an IPv6 address: \"%eth0\" (the text is empty)", "0"},
      {"fe80::12345%eth0", "not an IPv6 address: \"fe80::12345%eth0\" (group 2 has 5 digits)",
       "10"},
  };
  for (const auto& [text, message, position] : refused) {
    SCOPED_TRACE(text);
    const ParseResult<ScopedIpv6> result = parseScopedIpv6Result(text);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message, message);
    EXPECT_EQ(result.error().position, std::stoul(position));
    try {
      (void)parseScopedIpv6(text);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), Error::Kind::NotAnAddress);
      EXPECT_EQ(e.message(), message);
    }
  }
}

TEST(FormatIpv6, WritesRfc5952) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"::", "::"},
      {"::1", "::1"},
      {"1::", "1::"},
      {"2001:DB8:0:0:8:800:200C:417A", "2001:db8::8:800:200c:417a"},
      {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"},  // one zero group stays "0"
      {"2001:0:0:1:0:0:0:1", "2001:0:0:1::1"},           // the longest run
      {"2001:db8:0:0:1:0:0:1", "2001:db8::1:0:0:1"},     // the first on a tie
      {"0:0:1:0:0:1:0:0", "::1:0:0:1:0:0"},              //
      {"1:0:0:0:0:0:0:0", "1::"},                        //
      {"0:1:2:3:4:5:6:7", "0:1:2:3:4:5:6:7"},            //
      {"::ffff:1.2.3.4", "::ffff:1.2.3.4"},              // mapped: dotted
      {"::ffff:0:0", "::ffff:0.0.0.0"},                  //
      {"::1.2.3.4", "::102:304"},                        // compatible: hex
      {"::ffff:0:1.2.3.4", "::ffff:0:102:304"},          // translated: hex
      {"64:ff9b::1.2.3.4", "64:ff9b::102:304"},          //
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    const Ipv6 address = parseIpv6(text);
    EXPECT_EQ(toString(address), want);
    std::ostringstream out;
    out << address;
    EXPECT_EQ(out.str(), want);
  }
  EXPECT_EQ(toExpanded(parseIpv6("2001:db8::1")), "2001:0db8:0000:0000:0000:0000:0000:0001");
  // Eight groups of four digits and seven colons make 39; "::ffff:" and fifteen more characters
  // make 22. The reader takes texts of up to 45, but a dotted tail behind six full groups is
  // written back in hexadecimal.
  EXPECT_EQ(toString(parseIpv6("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff")).size(), 39U);
  EXPECT_EQ(toString(parseIpv6("::ffff:255.255.255.255")).size(), 22U);
}

// An address drawn from zero runs of every length and place, the mapped and
// compatible blocks, and random groups.
[[nodiscard]] Ipv6 structuredAddress(std::mt19937_64& random) {
  const std::uint64_t high = random();
  const std::uint64_t low = random();
  switch (random() % 4) {
    case 0: {
      Groups g = Ipv6(high, low).groups();
      // Eight random bits, one for each group: 0b00011100 clears groups 2 to 4, counted from zero.
      // As all 256 masks can come up, so can runs of any length and place.
      const unsigned zeros = static_cast<unsigned>(random() % 256);
      for (unsigned i = 0; i < 8; ++i) {
        if ((zeros >> i & 1U) != 0) g[i] = 0;
        if (random() % 8 == 0) g[i] = static_cast<std::uint16_t>(g[i] & 0xF);
      }
      return Ipv6::fromGroups(g);
    }
    case 1:
      return Ipv6(0, (std::uint64_t{0xffff} << 32U) | (low >> 32U));  // mapped
    case 2:
      return Ipv6(0, low >> (random() % 64));  // compatible and below
    default:
      return {high, low};
  }
}

TEST(FormatIpv6, EqualsTheModelAndInetNtopButForTheCompatibleForm) {
  std::mt19937_64 random(20261221);
  std::size_t compatible = 0;
  for (int i = 0; i < 1'000'000; ++i) {
    const Ipv6 address = structuredAddress(random);
    std::array<char, kMaxIpv6Text> ours{};
    const std::string text(ours.data(), formatTo(address, ours.data()));
    std::array<char, INET6_ADDRSTRLEN> theirs{};
    const std::array<std::uint8_t, 16> bytes = address.bytes();
    ASSERT_NE(inet_ntop(AF_INET6, bytes.data(), theirs.data(), theirs.size()), nullptr);
    ASSERT_EQ(text, support::modelFormatIpv6(address.groups()));
    // Reading the text back catches a form that the writer and the model agree on but that names
    // another address.
    ASSERT_EQ(parseIpv6(text), address) << text;
    // glibc writes ::/96 with a nonzero seventh group as "::a.b.c.d".
    const bool glibcDotted =
        address.high() == 0 && (address.low() >> 32U) == 0 && (address.low() >> 16U) != 0;
    if (glibcDotted) {
      ++compatible;
      Ipv4 inner(static_cast<std::uint32_t>(address.low()));
      ASSERT_EQ(std::string(theirs.data()), "::" + toString(inner));
    } else {
      ASSERT_EQ(text, theirs.data());
    }
  }
  // One address in four takes the shifted case, and about a quarter of those have six zero groups
  // and a nonzero seventh: some 62,500, so 50,000 leaves room.
  EXPECT_GT(compatible, 50'000U);  // the rule was exercised
}

// Where glibc's inet_pton(AF_INET6) and the reader may differ, and why the
// reader is right: glibc reads a C string, so it stops at the first NUL byte.
// No other difference is allowed.
[[nodiscard]] bool glibcSeesAnotherText(const std::string& text) {
  return text.find('\0') != std::string::npos;
}

TEST(ParseIpv6, EqualsTheModelAndInetPton) {
  support::Ipv6Texts texts(7);
  std::size_t accepted = 0;
  std::size_t refused = 0;
  std::size_t skipped = 0;
  for (int i = 0; i < 1'000'000; ++i) {
    const std::string text = texts.next();
    const std::optional<Groups> model = support::modelParseIpv6(text);
    const ParseResult<Ipv6> ours = parseIpv6Result(text);
    ASSERT_EQ(ours.has_value(), model.has_value()) << text;
    ASSERT_EQ(tryParseIpv6(text).has_value(), model.has_value()) << text;
    if (model) {
      ASSERT_EQ(*ours, Ipv6::fromGroups(*model)) << text;
    } else {
      ASSERT_LE(ours.error().position, text.size()) << text;
    }
    // Such a text has already been held to the model; only the comparison with inet_pton is left
    // out.
    if (glibcSeesAnotherText(text)) {
      ++skipped;
      continue;
    }
    std::array<std::uint8_t, 16> bytes{};
    const bool glibc = inet_pton(AF_INET6, text.c_str(), bytes.data()) == 1;
    ASSERT_EQ(glibc, ours.has_value()) << text;
    if (glibc) {
      ++accepted;
      // inet_pton writes the sixteen bytes in network order, first group first, and fromBytes
      // takes them in that order, so nothing is swapped.
      ASSERT_EQ(Ipv6::fromBytes(bytes), *ours) << text;
    } else {
      ++refused;
    }
  }
  // Both sides of the grammar were reached, many times.
  EXPECT_GT(accepted, 100'000U);
  EXPECT_GT(refused, 100'000U);
  RecordProperty("accepted", std::to_string(accepted));
  RecordProperty("refused", std::to_string(refused));
  RecordProperty("skipped", std::to_string(skipped));
}

TEST(ParseIpv6, RoundTripsEveryWrittenText) {
  std::mt19937_64 random(99);
  for (int i = 0; i < 200'000; ++i) {
    const Ipv6 address = structuredAddress(random);
    ASSERT_EQ(parseIpv6(toString(address)), address);
    ASSERT_EQ(parseIpv6(toExpanded(address)), address);
  }
}

// answerOf is the reader's answer in the oracle's form. Go reads a zone in
// ParseAddr, so a text with '%' is held to the scoped reader.
[[nodiscard]] std::string answerOf(const std::string& text) {
  if (text.find('%') != std::string::npos) {
    if (const ParseResult<ScopedIpv6> r = parseScopedIpv6Result(text)) return "ok " + toString(*r);
  } else if (const std::optional<Ipv6> r = tryParseIpv6(text)) {
    return "ok " + toString(*r);
  }
  return "err";
}

// The one difference from Go (1.19, Debian's): its ParseAddr takes a group of
// more than four digits (golang/go#57760). goReadsLongGroups tells whether
// Go's answer is that of the text with such groups cut to four digits.
[[nodiscard]] bool goReadsLongGroups(const std::string& text, const std::string& go) {
  // If cutLongGroups returns nothing, the answer is false and the difference stands as a failure.
  const std::optional<std::string> cut = test_support::cutLongGroups(text);
  return cut && answerOf(*cut) == go;
}

// Go's net/netip reads and writes the same texts: one batched Go process
// answers for 10^5 texts, hex-encoded a line each.
TEST(ParseIpv6, EqualsGoNetip) {
  if (test_support::runProcess({"go", "version"}).status != 0) GTEST_SKIP() << "no go on PATH";
  support::Ipv6Texts texts(2026);
  std::vector<std::string> inputs;
  std::string input;
  for (int i = 0; i < 100'000; ++i) {
    inputs.push_back(texts.next());
    static constexpr std::string_view kHex = "0123456789abcdef";
    for (const char c : inputs.back()) {
      // The cast comes first because a plain char may be negative, and a negative index would
      // leave the table. Two digits a byte keep newlines and NUL bytes from breaking the line: ':'
      // is sent as 3a.
      input += kHex[static_cast<unsigned char>(c) >> 4U];
      input += kHex[static_cast<unsigned char>(c) & 0xFU];
    }
    input += '\n';
  }
  std::string cache = "/tmp/quarvel-go-cache";
  if (const char* home = std::getenv("GOCACHE")) cache = home;
  // GO111MODULE=off lets go run take the source without a module. The cache directory is named
  // outright, so the build does not depend on a home directory being set; a GOCACHE in the
  // environment takes precedence.
  const test_support::Outcome run = test_support::runProcess(
      {"env", "GOCACHE=" + cache, "GO111MODULE=off", "go", "run", QUARVEL_NETIP_ORACLE}, input);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::size_t same = 0;
  std::size_t longGroups = 0;
  for (const std::string& text : inputs) {
    ASSERT_TRUE(std::getline(lines, line));
    const std::string ours = answerOf(text);
    // Go reads an IPv4 text as IPv4, which the IPv6 reader refuses.
    if (line == "v4") line = "err";
    // The exception is tried only on a mismatch, so a long group that Go refuses too counts as the
    // same answer.
    if (ours != line && goReadsLongGroups(text, line)) {
      ++longGroups;
      continue;
    }
    ASSERT_EQ(ours, line) << text;
    ++same;
  }
  EXPECT_EQ(same + longGroups, inputs.size());
  RecordProperty("same", std::to_string(same));
  RecordProperty("longGroups", std::to_string(longGroups));
}

TEST(ReverseName, NamesEveryNibble) {
  EXPECT_EQ(reverseName(parseIpv6("2001:db8::567:89ab")),
            "b.a.9.8.7.6.5.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa");
  EXPECT_EQ(reverseName(Ipv6()), [] {
    std::string name;
    for (int i = 0; i < 32; ++i) name += "0.";
    return name + "ip6.arpa";
  }());
}

TEST(EmbeddedIpv4, ReadsEachBlock) {
  EXPECT_EQ(mappedIpv4(parseIpv6("::ffff:10.0.0.1")), Ipv4(10, 0, 0, 1));
  // The mapped block needs 0xffff in the sixth group and zeros in the five before it; fffe and a
  // leading 1 each break one condition.
  EXPECT_EQ(mappedIpv4(parseIpv6("::fffe:10.0.0.1")), std::nullopt);
  EXPECT_EQ(mappedIpv4(parseIpv6("1::ffff:10.0.0.1")), std::nullopt);
  EXPECT_EQ(mapToIpv6(Ipv4(10, 0, 0, 1)), parseIpv6("::ffff:10.0.0.1"));
  EXPECT_EQ(sixToFourIpv4(parseIpv6("2002:c000:204::1")), Ipv4(192, 0, 2, 4));
  EXPECT_EQ(sixToFourIpv4(parseIpv6("2003:c000:204::1")), std::nullopt);
  // RFC 4380 section 4's example: server 65.54.227.120, client 192.0.2.45
  // port 40000, the cone flag set.
  const std::optional<Teredo> t = teredo(parseIpv6("2001:0000:4136:e378:8000:63bf:3fff:fdd2"));
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->server, Ipv4(65, 54, 227, 120));
  EXPECT_EQ(t->client, Ipv4(192, 0, 2, 45));
  EXPECT_EQ(t->port, 40000);
  EXPECT_EQ(t->flags, 0x8000);
  EXPECT_EQ(teredo(parseIpv6("2001:1::1")), std::nullopt);
  // RFC 6052 section 2.4's example with the well-known prefix.
  EXPECT_EQ(nat64Ipv4(parseIpv6("64:ff9b::c000:221")), Ipv4(192, 0, 2, 33));
  // The prefix is 96 bits long, so a 1 in the third group or in the sixth already puts the address
  // outside.
  EXPECT_EQ(nat64Ipv4(parseIpv6("64:ff9b:1::c000:221")), std::nullopt);
  EXPECT_EQ(nat64Ipv4(parseIpv6("64:ff9b::1:c000:221")), std::nullopt);
  EXPECT_EQ(toString(mapToNat64(Ipv4(192, 0, 2, 33))), "64:ff9b::c000:221");
}

}  // namespace
}  // namespace quarvel
