/*
 * Pins how one address value that holds either IPv4 or IPv6 is read, compared, hashed, printed and
 * turned into a reverse DNS name. Fixed tables cover the readers and their exact error messages. A
 * seeded bulk test then writes random addresses as text, pipes them through a Python script and
 * compares its answers line by line.
 */
#include <quarvel/address.hpp>

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/print_kind.hpp"
#include "support/run_process.hpp"

namespace quarvel {
namespace {

TEST(ParseIpAddress, ReadsEitherFamily) {
  struct Case {
    std::string text;
    std::optional<IpAddress> want;
    std::string message;
    // Rows that leave this out expect offset 0. For "1::2::3" it is 4, the index where the second
    // "::" starts.
    std::size_t position = 0;
  };
  const std::vector<Case> cases = {
      {"10.0.0.1", IpAddress(Ipv4(10, 0, 0, 1)), ""},
      {"::1", IpAddress(Ipv6(0, 1)), ""},
      {"::ffff:1.2.3.4", IpAddress(mapToIpv6(Ipv4(1, 2, 3, 4))), ""},
      {"1.2.3", std::nullopt, R"(not an IPv4 address: "1.2.3" (3 parts, 4 needed))"},
      {"010.1.1.1", std::nullopt,
       R"(not an IPv4 address: "010.1.1.1" (part 1 has a leading zero))"},
      {"", std::nullopt, R"(not an IPv4 address: "" (the text is empty))"},
      {"1::2::3", std::nullopt, R"(not an IPv6 address: "1::2::3" (two "::"))", 4},
      {"1.2.3.4:80", std::nullopt,
       R"(not an IPv6 address: "1.2.3.4:80" (a dotted quad must be the last 32 bits))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ParseResult<IpAddress> result = parseIpAddressResult(c.text);
    EXPECT_EQ(tryParseIpAddress(c.text), c.want);
    if (c.want) {
      ASSERT_TRUE(result.has_value());
      EXPECT_EQ(*result, *c.want);
      EXPECT_EQ(parseIpAddress(c.text), *c.want);
      // Accepted rows must stop here, since the checks below read result.error(), which exists
      // only after a refusal.
      continue;
    }
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, Error::Kind::NotAnAddress);
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(result.error().position, c.position);
    try {
      (void)parseIpAddress(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), Error::Kind::NotAnAddress);
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

TEST(IpAddress, KeepsTheFamiliesApart) {
  const IpAddress v4 = parseIpAddress("1.2.3.4");
  const IpAddress mapped = parseIpAddress("::ffff:1.2.3.4");
  EXPECT_NE(v4, mapped);
  // The highest IPv4 address against the lowest IPv6 one, so family decides the order before the
  // number does.
  EXPECT_LT(parseIpAddress("255.255.255.255"), parseIpAddress("::"));
  EXPECT_NE(std::hash<IpAddress>{}(IpAddress(Ipv4(0U))), std::hash<IpAddress>{}(IpAddress(Ipv6())));
  EXPECT_EQ(mappedIpv4(mapped.ipv6()), v4.ipv4());
  EXPECT_EQ(toString(v4), "1.2.3.4");
  EXPECT_EQ(toString(mapped), "::ffff:1.2.3.4");
  std::ostringstream out;
  out << v4 << ' ' << parseIpAddress("2001:DB8::1");
  EXPECT_EQ(out.str(), "1.2.3.4 2001:db8::1");
}

TEST(ReverseName, BothFamilies) {
  EXPECT_EQ(reverseName(Ipv4(192, 0, 2, 1)), "1.2.0.192.in-addr.arpa");
  EXPECT_EQ(reverseName(parseIpAddress("10.20.30.40")), "40.30.20.10.in-addr.arpa");
  // An IPv6 name has one label per hex digit, 32 in all, lowest first, so the final 1 of "::1"
  // leads.
  EXPECT_EQ(reverseName(parseIpAddress("::1")),
            "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.ip6.arpa");
}

// Python's ipaddress reads every written text back to the same address and
// gives the same reverse name and expanded text, on 10^4 random addresses of
// both families.
TEST(IpAddress, EqualsPythonIpaddress) {
  if (test_support::runProcess({"python3", "-c", ""}).status != 0) GTEST_SKIP() << "no python3";
  std::mt19937_64 random(5952);
  std::vector<IpAddress> addresses;
  std::string input;
  for (int i = 0; i < 10'000; ++i) {
    // Both halves are drawn on every pass, even where a case uses only one, so the random sequence
    // does not depend on the case taken.
    const std::uint64_t high = random();
    const std::uint64_t low = random();
    IpAddress address;
    switch (i % 4) {
      case 0:
        address = Ipv4(static_cast<std::uint32_t>(low));
        break;
      case 1:
        address = mapToIpv6(Ipv4(static_cast<std::uint32_t>(low)));
        break;
      case 2:
        // The masks give the groups x:0:x:0:0:x:0:x, mixing single zero groups with a run of two.
        address = Ipv6(high & 0xFFFF0000FFFF0000U, low & 0x0000FFFF0000FFFFU);
        break;
      default:
        address = Ipv6(high, low);
    }
    addresses.push_back(address);
    input += toString(address) + "\n";
  }
  const test_support::Outcome run =
      test_support::runProcess({"python3", QUARVEL_ADDRESS_ORACLE}, input);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  // Answers are matched to addresses by order alone, one line each.
  for (const IpAddress address : addresses) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const std::string expanded = address.isIpv4() ? toString(address) : toExpanded(address.ipv6());
    ASSERT_EQ(line, (address.isIpv4() ? "4 " : "6 ") + reverseName(address) + " " + expanded)
        << toString(address);
  }
}

}  // namespace
}  // namespace quarvel
