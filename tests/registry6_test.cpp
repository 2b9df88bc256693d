// The IPv6 registry: the generated table against the CSV itself (read here
// by a reader of its own), the predicates on a table of cases, and Python's
// ipaddress on every row's edges and on 10^4 random addresses, with every
// difference named by its rule.
#include <quarvel/registry.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/ipv6_model.hpp"
#include "support/run_process.hpp"

namespace quarvel {
namespace {

[[nodiscard]] Flag flagOf(const std::string& cell) {
  if (cell == "True") return Flag::yes;
  if (cell == "False") return Flag::no;
  if (cell == "N/A") return Flag::notApplicable;
  EXPECT_EQ(cell, "") << "a flag cell";
  return Flag::absent;
}

TEST(Registry6, TheTableIsTheCsv) {
  std::ifstream file(QUARVEL_REGISTRY6_CSV);
  std::string line;
  ASSERT_TRUE(std::getline(file, line));  // the header
  std::size_t index = 0;
  const auto rows = specialPurposeRows6();
  while (std::getline(file, line)) {
    if (line.empty()) continue;
    SCOPED_TRACE(line);
    // The IPv6 file quotes no cell, so its cells are the text between commas.
    const std::vector<std::string> cells = support::splitAt(line, ',');
    ASSERT_EQ(cells.size(), 10U);
    ASSERT_LT(index, rows.size());
    const SpecialPurposeRow6& row = rows[index++];
    const std::size_t slash = cells[0].find('/');
    const auto groups = support::modelParseIpv6(cells[0].substr(0, slash));
    ASSERT_TRUE(groups.has_value());
    EXPECT_EQ(row.block.network(), Ipv6::fromGroups(*groups));
    EXPECT_EQ(row.block.length(), std::stoi(cells[0].substr(slash + 1)));
    EXPECT_EQ(row.name, cells[1]);
    EXPECT_EQ(row.rfc, cells[2]);
    EXPECT_EQ(toString(row.allocated), cells[3]);
    EXPECT_EQ(row.terminated ? toString(*row.terminated) : "N/A", cells[4]);
    EXPECT_EQ(row.source, flagOf(cells[5]));
    EXPECT_EQ(row.destination, flagOf(cells[6]));
    EXPECT_EQ(row.forwardable, flagOf(cells[7]));
    EXPECT_EQ(row.globallyReachable, flagOf(cells[8]));
    EXPECT_EQ(row.reservedByProtocol, flagOf(cells[9]));
  }
  EXPECT_EQ(index, rows.size());
  EXPECT_EQ(rows.size(), 25U);
  EXPECT_EQ(toString(Flag::notApplicable), "N/A");
}

TEST(Registry6, Predicates) {
  struct Case {
    std::string text;
    Flag reachable;
    std::string space;
  };
  const std::vector<Case> cases = {
      {"::1", Flag::no, "Loopback Address (RFC 4291)"},
      {"::", Flag::no, "Unspecified Address (RFC 4291)"},
      {"::ffff:8.8.8.8", Flag::no, "IPv4-mapped Address (RFC 4291)"},
      {"64:ff9b::8.8.8.8", Flag::yes, "IPv4-IPv6 Translat. (RFC 6052)"},
      {"2001::1", Flag::notApplicable, "TEREDO (RFC 4380; RFC 8190)"},
      {"2002:808:808::1", Flag::notApplicable, "6to4 (RFC 3056)"},
      // The most specific row decides: an anycast row inside 2001::/23.
      {"2001:1::1", Flag::yes, "Port Control Protocol Anycast (RFC 7723)"},
      {"2001:1::4", Flag::no, "IETF Protocol Assignments (RFC 2928)"},
      // ORCHID's flags are empty: 2001::/23 below it decides.
      {"2001:10::1", Flag::no, "Deprecated (previously ORCHID) (RFC 4843)"},
      {"2001:db8::1", Flag::no, "Documentation (RFC 3849)"},
      {"3fff::1", Flag::no, "Documentation (RFC 9637)"},
      {"fd12:3456::1", Flag::no, "Unique-Local (RFC 4193; RFC 8190)"},
      {"fe80::1", Flag::no, "Link-Local Unicast (RFC 4291)"},
      {"ff02::1", Flag::yes, "Multicast (RFC 4291)"},
      {"2606:4700::1111", Flag::yes, "Global unicast (RFC 4291)"},
      {"4000::1", Flag::yes, "Reserved by IETF (RFC 4291)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Ipv6 address = parseIpv6(c.text);
    EXPECT_EQ(globalReachability(address), c.reachable);
    EXPECT_EQ(isGloballyReachable(address), c.reachable == Flag::yes);
    EXPECT_EQ(toString(addressSpace(address)), c.space);
    EXPECT_EQ(isGloballyReachable(IpAddress(address)), c.reachable == Flag::yes);
  }
  EXPECT_TRUE(isLoopback(parseIpv6("::1")));
  EXPECT_FALSE(isLoopback(parseIpv6("::2")));
  EXPECT_TRUE(isUnspecified(parseIpv6("::")));
  EXPECT_TRUE(isIpv4Mapped(parseIpv6("::ffff:0.0.0.0")));
  EXPECT_FALSE(isIpv4Mapped(parseIpv6("::fffe:0.0.0.0")));
  EXPECT_TRUE(isLinkLocal(parseIpv6("febf:ffff::")));
  EXPECT_FALSE(isLinkLocal(parseIpv6("fec0::")));
  EXPECT_TRUE(isUniqueLocal(parseIpv6("fc00::")));
  EXPECT_FALSE(isUniqueLocal(parseIpv6("fe00::")));
  EXPECT_TRUE(isDocumentation(parseIpv6("3fff:fff:ffff::")));
  EXPECT_FALSE(isDocumentation(parseIpv6("3fff:1000::")));
  EXPECT_TRUE(isBenchmarking(parseIpv6("2001:2:0:ffff::")));
  EXPECT_FALSE(isBenchmarking(parseIpv6("2001:2:1::")));
  EXPECT_TRUE(isGlobalUnicast(parseIpv6("2000::")));
  EXPECT_TRUE(isGlobalUnicast(parseIpv6("3fff:ffff::")));
  EXPECT_FALSE(isGlobalUnicast(parseIpv6("4000::")));
  EXPECT_EQ(multicastScope(parseIpv6("ff02::1")), MulticastScope::linkLocal);
  EXPECT_EQ(multicastScope(parseIpv6("ff0e::1")), MulticastScope::global);
  EXPECT_EQ(multicastScope(parseIpv6("ff15::1")), MulticastScope::siteLocal);
  EXPECT_EQ(multicastScope(parseIpv6("ff07::1")), static_cast<MulticastScope>(7));
  EXPECT_EQ(multicastScope(parseIpv6("fe02::1")), std::nullopt);
  // Both families, each its own registry; a mapped address is IPv6.
  EXPECT_TRUE(isLoopback(parseIpAddress("127.0.0.1")));
  EXPECT_FALSE(isLoopback(parseIpAddress("::ffff:127.0.0.1")));
  EXPECT_TRUE(isMulticast(parseIpAddress("224.0.0.1")));
  EXPECT_TRUE(isMulticast(parseIpAddress("ff02::1")));
  EXPECT_TRUE(isDocumentation(parseIpAddress("192.0.2.1")));
  EXPECT_TRUE(isBenchmarking(parseIpAddress("2001:2::1")));
  EXPECT_TRUE(isLinkLocal(parseIpAddress("169.254.0.1")));
  EXPECT_TRUE(isUnspecified(parseIpAddress("0.0.0.0")));
  EXPECT_FALSE(isGloballyReachable(parseIpAddress("10.0.0.1")));
  ASSERT_EQ(rowsHolding(parseIpv6("2001:1::1")).size(), 2U);
  EXPECT_EQ(rowsHolding(parseIpv6("2001:1::1"))[0].block.length(), 128);
  EXPECT_EQ(mostSpecificRow(parseIpv6("2606:4700::1")), nullptr);
}

// Where Python 3.11's is_global and the registry differ, by rule; every rule
// says which answer Python gives. Python's table is older than the
// registry's revision and reads 2001::/23 whole.
enum class Rule { none, newerRow, insideIetfBlock, sixToFourNotApplicable, mappedAsIpv4 };

[[nodiscard]] Rule ruleFor(Ipv6 address) {
  const auto in = [&](const char* block) {
    const std::string text(block);
    const std::size_t slash = text.find('/');
    return Prefix6::containing(parseIpv6(text.substr(0, slash)), std::stoi(text.substr(slash + 1)))
        .contains(address);
  };
  // Rows Python 3.11 does not have: RFC 8215 (2017), RFC 9780 (2025),
  // RFC 9637 (2024), RFC 9602 (2024). Python says global, the registry not.
  if (in("64:ff9b:1::/48") || in("100:0:0:1::/64") || in("3fff::/20") || in("5f00::/16")) {
    return Rule::newerRow;
  }
  // Rows inside 2001::/23 that the registry makes globally reachable and
  // Python 3.11 reads as the private /23 (CVE-2024-4032).
  if (in("2001:1::1/128") || in("2001:1::2/128") || in("2001:1::3/128") || in("2001:3::/32") ||
      in("2001:4:112::/48") || in("2001:20::/28") || in("2001:30::/28")) {
    return Rule::insideIetfBlock;
  }
  // 6to4's reachability is N/A in the registry; Python says global.
  if (in("2002::/16")) return Rule::sixToFourNotApplicable;
  // Python 3.11 asks the IPv4 address inside a mapped one; the registry's
  // ::ffff:0:0/96 row is not globally reachable whatever it holds.
  if (in("::ffff:0:0/96")) return Rule::mappedAsIpv4;
  return Rule::none;
}

[[nodiscard]] std::string text(const std::optional<Ipv4>& address) {
  return address ? toString(*address) : "-";
}

TEST(Registry6, EqualsPythonIpaddressButForTheNamedRules) {
  if (test_support::runProcess({"python3", "-c", ""}).status != 0) GTEST_SKIP() << "no python3";
  std::vector<Ipv6> addresses;
  // Each row's edges and their neighbours.
  for (const SpecialPurposeRow6& row : specialPurposeRows6()) {
    const Ipv6 first = row.block.network();
    const Ipv6 last = row.block.last();
    addresses.push_back(first);
    addresses.push_back(last);
    addresses.emplace_back(first.low() == 0 ? first.high() - 1 : first.high(), first.low() - 1);
    addresses.emplace_back(last.low() == ~std::uint64_t{0} ? last.high() + 1 : last.high(),
                           last.low() + 1);
  }
  // Random addresses, half of them inside a random row.
  std::mt19937_64 random(8190);
  const auto rows = specialPurposeRows6();
  for (int i = 0; i < 10'000; ++i) {
    Ipv6 address(random(), random());
    if (i % 2 == 0) {
      const SpecialPurposeRow6& row = rows[random() % rows.size()];
      // The row's network with random host bits.
      const Ipv6 first = row.block.network();
      const Ipv6 last = row.block.last();
      address = Ipv6(first.high() | (address.high() & (first.high() ^ last.high())),
                     first.low() | (address.low() & (first.low() ^ last.low())));
    }
    addresses.push_back(address);
  }
  std::string input;
  for (const Ipv6 address : addresses) input += toString(address) + "\n";
  const test_support::Outcome run =
      test_support::runProcess({"python3", QUARVEL_REGISTRY6_ORACLE}, input);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::map<Rule, std::size_t> differences;
  for (const Ipv6 address : addresses) {
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream fields(line);
    int global = 0;
    int loopback = 0;
    int linkLocal = 0;
    int multicast = 0;
    int unspecified = 0;
    std::string mapped;
    std::string sixToFour;
    std::string server;
    std::string client;
    fields >> global >> loopback >> linkLocal >> multicast >> unspecified >> mapped >> sixToFour >>
        server >> client;
    SCOPED_TRACE(toString(address));
    EXPECT_EQ(loopback != 0, isLoopback(address));
    EXPECT_EQ(linkLocal != 0, isLinkLocal(address));
    EXPECT_EQ(multicast != 0, isMulticast(address));
    EXPECT_EQ(unspecified != 0, isUnspecified(address));
    EXPECT_EQ(mapped, text(mappedIpv4(address)));
    EXPECT_EQ(sixToFour, text(sixToFourIpv4(address)));
    const std::optional<Teredo> t = teredo(address);
    EXPECT_EQ(server, t ? toString(t->server) : "-");
    EXPECT_EQ(client, t ? toString(t->client) : "-");
    const bool ours = isGloballyReachable(address);
    const Rule rule = ruleFor(address);
    switch (rule) {
      case Rule::none:
        EXPECT_EQ(global != 0, ours);
        break;
      case Rule::newerRow:
      case Rule::sixToFourNotApplicable:
        EXPECT_TRUE(global != 0 && !ours);
        ++differences[rule];
        break;
      case Rule::insideIetfBlock:
        EXPECT_TRUE(global == 0 && ours);
        ++differences[rule];
        break;
      case Rule::mappedAsIpv4:
        EXPECT_FALSE(ours);
        if (global != 0) ++differences[rule];
        break;
    }
  }
  // Every rule was met, so none of them is dead.
  EXPECT_EQ(differences.size(), 4U);
  for (const auto& [rule, count] : differences) {
    RecordProperty("rule" + std::to_string(static_cast<int>(rule)), std::to_string(count));
  }
}

}  // namespace
}  // namespace quarvel
