// Tests of the report, hosts, all, summarize and --field on both families:
// the IPv6 report held to Python's ipaddress over random blocks, the IPv6
// listing writer held to a literal RFC 5952 model, the IPv4 report's value
// path held equal to its text-API path, and the texts pinned on tables.

#include "support/ipv6_model.hpp"
#include "support/run_cli.hpp"

#include "compute.hpp"
#include "json.hpp"
#include "operands.hpp"
#include "output.hpp"
#include "render.hpp"

#include <quarvel/quarvel.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace quarvel {
namespace {

using nlohmann::json;
using test_support::Outcome;
using test_support::runCli;

// Case is one run of the calculator: its arguments and standard input, and
// what it must print and exit with.
struct Case {
  Case(std::vector<std::string> args_, std::string out_, int status_ = 0, std::string err_ = {},
       std::string input_ = {})
      : args(std::move(args_)),
        out(std::move(out_)),
        status(status_),
        err(std::move(err_)),
        input(std::move(input_)) {}

  std::vector<std::string> args;
  std::string out;
  int status;
  std::string err;
  std::string input;
};

void expectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    const Outcome run = runCli(c.args, c.input);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
  }
}

constexpr std::string_view kUsageHint = "quarvel: run 'quarvel --help' for usage\n";

TEST(CliReport6, ShowsEveryItem) {
  expectCases({
      {{"2001:db8::1/64"},
       "Address:       2001:db8::1\n"
       "Expanded:      2001:0db8:0000:0000:0000:0000:0000:0001\n"
       "Address space: Documentation (RFC 3849)\n"
       "Prefix:        /64 (mask ffff:ffff:ffff:ffff::)\n"
       "Network:       2001:db8::\n"
       "Last address:  2001:db8::ffff:ffff:ffff:ffff\n"
       "Addresses:     18446744073709551616 (2^64)\n"
       "Next network:  2001:db8:0:1::\n"
       "Reverse name:  1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa\n"},
      // The exact count of a /32, and ADDRESS PREFIX as two operands.
      {{"2001:DB8::", "32"},
       "Address:       2001:db8::\n"
       "Expanded:      2001:0db8:0000:0000:0000:0000:0000:0000\n"
       "Address space: Documentation (RFC 3849)\n"
       "Prefix:        /32 (mask ffff:ffff::)\n"
       "Network:       2001:db8::\n"
       "Last address:  2001:db8:ffff:ffff:ffff:ffff:ffff:ffff\n"
       "Addresses:     79228162514264337593543950336 (2^96)\n"
       "Next network:  2001:db9::\n"
       "Reverse name:  0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa\n"},
      // A bare address is a /128; the last block of the space has no next.
      {{"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
       "Address:       ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\n"
       "Expanded:      ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\n"
       "Address space: Multicast (RFC 4291)\n"
       "Prefix:        /128 (mask ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff)\n"
       "Network:       ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\n"
       "Last address:  ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\n"
       "Addresses:     1\n"
       "Next network:  none: this is the last network\n"
       "Reverse name:  f.f.f.f.f.f.f.f.f.f.f.f.f.f.f.f.f.f.f.f.f.f.f.f.f.f.f.f.f.f.f.f.ip6.arpa\n"},
      {{"::/0"},
       "Address:       ::\n"
       "Expanded:      0000:0000:0000:0000:0000:0000:0000:0000\n"
       "Address space: Unspecified Address (RFC 4291)\n"
       "Prefix:        /0 (mask ::)\n"
       "Network:       ::\n"
       "Last address:  ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\n"
       "Addresses:     340282366920938463463374607431768211456 (2^128)\n"
       "Next network:  none: this is the last network\n"
       "Reverse name:  0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.ip6.arpa\n"},
  });
}

// The IPv4 address an IPv6 address carries, where there is one.
TEST(CliReport6, NamesTheEmbeddedIpv4Address) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"::ffff:192.0.2.1", "192.0.2.1 (IPv4-mapped)"},
      {"::FFFF:c000:201/96", "192.0.2.1 (IPv4-mapped)"},
      {"2002:c000:204::1/48", "192.0.2.4 (6to4)"},
      {"2001:0:4136:e378:8000:63bf:3fff:fdd2",
       "192.0.2.45 (Teredo client, port 40000, server 65.54.227.120)"},
      {"64:ff9b::192.0.2.33", "192.0.2.33 (NAT64)"},
      {"2001:db8::1", ""},
      {"::192.0.2.1", ""},  // IPv4-compatible addresses are long deprecated
      {"64:ff9b:1::c000:221", ""},
  };
  for (const auto& [address, embedded] : cases) {
    SCOPED_TRACE(address);
    const Outcome run = runCli({address});
    EXPECT_EQ(run.status, 0);
    const std::size_t at = run.out.find("Embedded IPv4: ");
    if (embedded.empty()) {
      EXPECT_EQ(at, std::string::npos) << run.out;
    } else {
      ASSERT_NE(at, std::string::npos) << run.out;
      EXPECT_EQ(run.out.substr(at + 15, run.out.find('\n', at) - at - 15), embedded);
    }
  }
  const json teredo =
      json::parse(runCli({"--json", "2001:0:4136:e378:8000:63bf:3fff:fdd2/32"}).out);
  EXPECT_EQ(teredo["embeddedIpv4"], json({{"kind", "Teredo"},
                                          {"address", "192.0.2.45"},
                                          {"port", 40000},
                                          {"server", "65.54.227.120"}}));
  EXPECT_EQ(json::parse(runCli({"--json", "2001:db8::/32"}).out)["embeddedIpv4"], json(nullptr));
}

TEST(CliReport6, RefusesBadOperands) {
  expectCases({
      {{"2001:db8::12345"},
       "",
       1,
       "quarvel: not an IPv6 address: \"2001:db8::12345\" (group 3 has 5 digits)\n"},
      {{"2001:db8::/129"}, "", 1, "quarvel: not a prefix length: \"129\" (is above 128)\n"},
      {{"2001:db8::/064"}, "", 1, "quarvel: not a prefix length: \"064\" (has a leading zero)\n"},
      {{"2001:db8::", "ffff:ffff::"},
       "",
       2,
       "quarvel: \"ffff:ffff::\" is no prefix length: an IPv6 network is ADDRESS/PREFIX or "
       "ADDRESS PREFIX, as 2001:db8::/32\n" +
           std::string(kUsageHint)},
      {{"2001:db8::/32", "48"},
       "",
       2,
       "quarvel: two prefixes given: use ADDRESS PREFIX or ADDRESS/PREFIX, not both\n" +
           std::string(kUsageHint)},
      {{"--text-api", "2001:db8::/32"},
       "",
       2,
       "quarvel: --text-api reads IPv4 only: \"2001:db8::/32\" is IPv6\n" +
           std::string(kUsageHint)},
      {{"hosts", "--text-api", "10.0.0.0/30", "::/127"},
       "",
       2,
       "quarvel: --text-api reads IPv4 only: \"::/127\" is IPv6\n" + std::string(kUsageHint)},
      {{"summarize", "--text-api", "::1"},
       "",
       2,
       "quarvel: --text-api reads IPv4 only: \"::1\" is IPv6\n" + std::string(kUsageHint)},
      {{"fe80::1%eth0/64"},
       "",
       1,
       "quarvel: not an IPv6 address: \"fe80::1%eth0\" (a zone \"%eth0\" is not allowed here)\n"},
  });
}

TEST(CliReport6, FieldsOfBothFamilies) {
  const std::string reverse6 =
      "1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa";
  expectCases({
      {{"--field", "network", "--field", "last", "--field", "reverse", "2001:db8::1/64"},
       "2001:db8::\n2001:db8::ffff:ffff:ffff:ffff\n" + reverse6 + "\n"},
      {{"2001:db8::1/64", "--field", "netmask", "--field", "wildcard", "--field", "prefix"},
       "ffff:ffff:ffff:ffff::\n::ffff:ffff:ffff:ffff\n64\n"},
      // Every address of an IPv6 block is a host.
      {{"--field", "first", "--field", "hosts", "--field", "addresses", "--field", "next",
        "2001:db8::/32"},
       "2001:db8::\n79228162514264337593543950336\n79228162514264337593543950336\n2001:db9::\n"},
      {{"--field", "next", "--field", "space", "ff00::/8"}, "none\nMulticast (RFC 4291)\n"},
      {{"--field", "reverse", "--field", "broadcast", "192.0.2.77/24"},
       "77.2.0.192.in-addr.arpa\n192.0.2.255\n"},
      {{"--field", "reverse", "--text-api", "192.0.2.77/24"}, "77.2.0.192.in-addr.arpa\n"},
      {{"--json", "--field", "prefix", "--field", "addresses", "--field", "reverse", "::1"},
       "{\n  \"prefix\": 128,\n  \"addresses\": \"1\",\n  \"reverse\": "
       "\"1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.ip6.arpa\"\n}\n"},
      {{"--field", "network", "--field", "broadcast", "2001:db8::/32"},
       "",
       2,
       "quarvel: --field broadcast: an IPv6 network has no broadcast address; --field last "
       "gives its last address\n" +
           std::string(kUsageHint)},
  });
}

// The JSON report of an IPv6 block, whole.
TEST(CliReport6, JsonHoldsTheSameValues) {
  const Outcome run = runCli({"2001:db8:0:1::5/64", "--json"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(json::parse(run.out),
            json({{"address", "2001:db8:0:1::5"},
                  {"expanded", "2001:0db8:0000:0001:0000:0000:0000:0005"},
                  {"addressSpace", "Documentation (RFC 3849)"},
                  {"prefix", 64},
                  {"netmask", "ffff:ffff:ffff:ffff::"},
                  {"network", "2001:db8:0:1::"},
                  {"lastAddress", "2001:db8:0:1:ffff:ffff:ffff:ffff"},
                  {"addresses", "18446744073709551616"},
                  {"nextNetwork", "2001:db8:0:2::"},
                  {"embeddedIpv4", nullptr},
                  {"reverseName",
                   "5.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.1.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa"}}));
  const json four = json::parse(runCli({"--json", "10.1.2.3/8"}).out);
  EXPECT_EQ(four["reverseName"], "3.2.1.10.in-addr.arpa");
}

// randomIpv6 draws an address; one in four draws a block whose groups are
// mostly zero, or one inside a block that carries an IPv4 address.
[[nodiscard]] Ipv6 randomIpv6(std::mt19937_64& random) {
  const std::uint64_t high = random();
  const std::uint64_t low = random();
  switch (random() % 8) {
    case 0: {
      std::array<std::uint16_t, 8> groups{};
      for (std::uint16_t& group : groups) {
        group = random() % 3 == 0 ? static_cast<std::uint16_t>(random()) : std::uint16_t{0};
      }
      return Ipv6::fromGroups(groups);
    }
    case 1:
      return Ipv6(0, (std::uint64_t{0xffff} << 32U) | (low & 0xFFFFFFFFU));
    case 2:
      return Ipv6((std::uint64_t{0x2002} << 48U) | (high & 0xFFFFFFFFFFFFU), low);
    case 3:
      return Ipv6((std::uint64_t{0x20010000} << 32U) | (high & 0xFFFFFFFFU), low);
    case 4:
      return Ipv6(0x0064ff9b00000000U, low & 0xFFFFFFFFU);
    default:
      return Ipv6(high, low);
  }
}

// Python's ipaddress gives, for each "address/length" line, the network and
// the last address (expanded: Python writes IPv4-mapped addresses in hex), the count, the next
// network (or "none"), the reverse name of the address and what it carries, tab-separated.
constexpr const char* kPythonOracle = R"(
import ipaddress, sys
for line in sys.stdin:
    text = line.strip()
    address = ipaddress.IPv6Address(text.split('/')[0])
    block = ipaddress.IPv6Network(text, strict=False)
    end = int(block.broadcast_address) + 1
    following = 'none' if end >= 2 ** 128 else ipaddress.IPv6Address(end).exploded
    carried = ''
    if address.ipv4_mapped is not None:
        carried = 'IPv4-mapped ' + str(address.ipv4_mapped)
    elif address.sixtofour is not None:
        carried = '6to4 ' + str(address.sixtofour)
    elif address.teredo is not None:
        carried = 'Teredo ' + str(address.teredo[1]) + ' ' + str(address.teredo[0])
    print('\t'.join([block.network_address.exploded, block.broadcast_address.exploded,
                     str(block.num_addresses), following, address.reverse_pointer, carried]))
)";

TEST(CliReport6, AgreesWithPythonsIpaddress) {
  if (!test_support::hasProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  std::mt19937_64 random(20261221);
  std::vector<std::string> operands;
  for (int i = 0; i < 300; ++i) {
    const int length = i < 129 ? i : static_cast<int>(random() % 129);
    operands.push_back(toString(randomIpv6(random)) + "/" + std::to_string(length));
  }
  std::string input;
  for (const std::string& operand : operands) input += operand + "\n";
  const Outcome python = test_support::runProcess({"python3", "-c", kPythonOracle}, input);
  ASSERT_EQ(python.status, 0) << python.err;
  std::istringstream want(python.out);
  for (const std::string& operand : operands) {
    SCOPED_TRACE(operand);
    std::string line;
    ASSERT_TRUE(std::getline(want, line));
    const Outcome run = runCli({"--json", operand});
    ASSERT_EQ(run.status, 0) << run.err;
    const json got = json::parse(run.out);
    std::string carried;
    if (!got["embeddedIpv4"].is_null()) {
      const json& e = got["embeddedIpv4"];
      for (const char* key : {"kind", "address", "server"}) {
        if (!e.contains(key)) continue;
        if (!carried.empty()) carried += ' ';
        carried += e[key].get<std::string>();
      }
      // Python knows no NAT64 prefix.
      if (e["kind"] == "NAT64") carried.clear();
    }
    const auto expanded = [](const json& text) {
      return toExpanded(parseIpv6(text.get<std::string>()));
    };
    const std::string next = got["nextNetwork"].is_null() ? "none" : expanded(got["nextNetwork"]);
    EXPECT_EQ(expanded(got["network"]) + "\t" + expanded(got["lastAddress"]) + "\t" +
                  got["addresses"].get<std::string>() + "\t" + next + "\t" +
                  got["reverseName"].get<std::string>() + "\t" + carried,
              line);
  }
}

// ipcalc-ng agrees on what it shows of an IPv6 block: the expanded address,
// the network, the mask, the ends and the count. (Its reverse name is the
// network's zone, and it prints no count for ::/0: not compared.)
TEST(CliReport6, AgreesWithIpcalcNg) {
  if (!test_support::hasProgram("ipcalc-ng")) GTEST_SKIP() << "ipcalc-ng is not installed";
  std::mt19937_64 random(4291);
  for (int i = 0; i < 80; ++i) {
    const std::string operand =
        toString(randomIpv6(random)) + "/" + std::to_string(1 + random() % 128);
    SCOPED_TRACE(operand);
    const Outcome peer = test_support::runProcess({"ipcalc-ng", "-j", "--all-info", operand});
    ASSERT_EQ(peer.status, 0) << peer.err;
    const json theirs = json::parse(peer.out);
    const json ours = json::parse(runCli({"--json", operand}).out);
    const auto same = [](const json& a, const json& b) {
      return toExpanded(parseIpv6(a.get<std::string>())) ==
             toExpanded(parseIpv6(b.get<std::string>()));
    };
    // ipcalc-ng leaves out the address where it is the network's, and the
    // network of a /128.
    if (theirs.contains("FULLADDRESS")) {
      EXPECT_EQ(theirs["FULLADDRESS"], ours["expanded"]);
    }
    EXPECT_EQ(theirs["PREFIX"], std::to_string(ours["prefix"].get<int>()));
    if (!theirs.contains("NETWORK")) continue;
    EXPECT_TRUE(same(theirs["NETWORK"], ours["network"]));
    EXPECT_TRUE(same(theirs["NETMASK"], ours["netmask"]));
    EXPECT_TRUE(same(theirs["MINADDR"], ours["network"]));
    EXPECT_TRUE(same(theirs["MAXADDR"], ours["lastAddress"]));
    EXPECT_EQ(theirs["ADDRESSES"], ours["addresses"]);
  }
}

// linesOf returns the model's text of every address first to last, one a line.
[[nodiscard]] std::string modelLines(Ipv6 first, Ipv6 last) {
  std::string text;
  for (Ipv6 at = first;; at = *nextAddress(at)) {
    text += support::modelFormatIpv6(at.groups()) + "\n";
    if (at == last) return text;
  }
}

// The listing writer formats only the last group anew: held to the model
// where the "::" moves (a zero last group, runs of zero groups of equal
// length), in the mapped block (dotted), at both ends of the space and
// across the carry of the low half.
TEST(CliListing6, EveryAddressIsTheModelsText) {
  std::vector<std::string> blocks = {
      "::/112",
      "::ffff:0:0/112",
      "::fffe:ffff:ff00/120",
      "1:0:0:1:0:0:1:0/112",
      "1:0:0:1::/112",
      "0:0:1:0:0:1::/113",
      "ffff:ffff:ffff:ffff:ffff:ffff:ffff:0/112",
      "1::1:0/120",
      "::ffff:0:0/120",
      "::ffff:ffff:ff00/120",
      "1:2:3:4:ffff:ffff:ffff:ff00/120",
  };
  std::mt19937_64 random(112);
  for (int i = 0; i < 12; ++i) {
    const int length = 112 + static_cast<int>(random() % 17);
    blocks.push_back(toString(Prefix6::containing(randomIpv6(random), length)));
  }
  for (const char* command : {"all", "hosts"}) {
    std::vector<std::string> args = {command};
    args.insert(args.end(), blocks.begin(), blocks.end());
    const Outcome run = runCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string want;
    for (const std::string& block : blocks) {
      const Prefix6 p = parsePrefix6(block);
      want += modelLines(p.network(), p.last());
    }
    EXPECT_TRUE(run.out == want) << command << ": the listing differs from the model";
  }
  // A bare address, and ADDRESS PREFIX as two operands.
  EXPECT_EQ(runCli({"all", "2001:db8::7", "127"}).out, "2001:db8::6\n2001:db8::7\n");
  EXPECT_EQ(runCli({"hosts", "::ffff:10.0.0.1"}).out, "::ffff:10.0.0.1\n");
}

// The writer takes any run of addresses: across the carry into the high
// half, into and out of the mapped block, up to the top of the space.
TEST(CliListing6, RunsAcrossEveryBoundaryAreTheModelsText) {
  const std::uint64_t top = ~std::uint64_t{0};
  const std::vector<Interval6> runs = {
      {Ipv6(1, top - 300), Ipv6(2, 300)},
      {Ipv6(0, 0xfffeffffffffff00U), Ipv6(0, 0xffff000000000105U)},
      {Ipv6(0, 0xfffffffffffffef0U), Ipv6(1, 0x10)},
      {Ipv6(top, top - 600), Ipv6(top, top)},
      {Ipv6(0, 0), Ipv6(0, 0x1ff)},
  };
  for (const Interval6& run : runs) {
    SCOPED_TRACE(toString(run));
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
      cli::Output out(fileno(file));
      cli::writeAddresses(run, out);
    }
    std::rewind(file);
    EXPECT_TRUE(test_support::contentsOf(file) == modelLines(run.first, run.last));
    std::fclose(file);
  }
}

TEST(CliListing6, EachFamilyApartIpv4First) {
  expectCases({
      {{"hosts", "2001:db8::/127", "10.0.0.0/30", "::/127", "10.0.0.8/31"},
       "10.0.0.1\n10.0.0.2\n10.0.0.8\n10.0.0.9\n2001:db8::\n2001:db8::1\n::\n::1\n"},
      {{"all", "2001:db8::1", "10.0.0.1"}, "10.0.0.1\n2001:db8::1\n"},
      {{"all", "--json", "2001:db8::/64", "10.0.0.0/24"},
       "[\n  {\n    \"count\": 256,\n    \"first\": \"10.0.0.0\",\n    \"last\": \"10.0.0.255\"\n  "
       "},\n  {\n    \"count\": \"18446744073709551616\",\n    \"first\": \"2001:db8::\",\n    "
       "\"last\": \"2001:db8::ffff:ffff:ffff:ffff\"\n  }\n]\n"},
      {{"hosts", "--json", "::/0"},
       "{\n  \"count\": \"340282366920938463463374607431768211456\",\n  \"first\": \"::\",\n  "
       "\"last\": \"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\"\n}\n"},
      {{"hosts", "2001:db8::/32", "10.0.0.0/33"},
       "",
       1,
       "quarvel: not a prefix length: \"33\" (is above 32)\n"},
      // An IPv4 block after an IPv6 address is no prefix length of it.
      {{"all", "2001:db8::", "10.0.0.1/30"},
       "10.0.0.0\n10.0.0.1\n10.0.0.2\n10.0.0.3\n2001:db8::\n"},
      {{"all", "2001:db8::", "64x"},
       "",
       1,
       "quarvel: not a prefix length: \"64x\" (has \"x\", which is not a decimal digit)\n"},
  });
}

// all of a /64 goes on until its reader stops; a closed pipe ends it
// quietly with status 0. (timeout is a guard against a listing that never
// stops, not a measurement.)
TEST(CliListing6, AClosedPipeEndsAnEndlessListingQuietly) {
  const std::string command = "timeout 60 '" QUARVEL_CLI_PATH
                              "' all 2001:db8::/64 2>&1 | head -n 3; echo \"status "
                              "${PIPESTATUS[0]}\"";
  EXPECT_EQ(test_support::runShell("bash -c '" + std::string(command) + "'"),
            "2001:db8::\n2001:db8::1\n2001:db8::2\nstatus 0\n");
}

TEST(CliSummarize6, TheSmallestBlockOfOneFamily) {
  expectCases({
      {{"summarize", "2001:db8::1", "2001:db8::ff"},
       "Netmask:       ffff:ffff:ffff:ffff:ffff:ffff:ffff:ff00 = /120\n"
       "Network:       2001:db8::/120\n"},
      {{"summarize", "::", "8000::"}, "Netmask:       :: = /0\nNetwork:       ::/0\n"},
      {{"summarize", "--json", "2001:db8::1"},
       "{\n  \"netmask\": \"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff\",\n  \"prefix\": 128,\n  "
       "\"network\": \"2001:db8::1\",\n  \"summary\": \"2001:db8::1/128\"\n}\n"},
      {{"summarize", "-"},
       "Netmask:       ffff:ffff:: = /32\nNetwork:       2001:db8::/32\n",
       0,
       "",
       "# two sites\n  2001:db8:1::1  \n\n2001:db8:ffff::\n"},
      {{"summarize", "10.0.0.1", "10.0.0.2", "2001:db8::1"},
       "",
       1,
       "quarvel: summarize takes addresses of one family: \"10.0.0.1\" is IPv4, \"2001:db8::1\" is "
       "IPv6\n"},
      {{"summarize", "-"},
       "",
       1,
       "quarvel: summarize takes addresses of one family: stdin:3: \"10.0.0.1\" is IPv4, "
       "stdin:1: \"::1\" is IPv6\n",
       "::1\n# x\n10.0.0.1\n"},
      {{"summarize", "-"},
       "",
       1,
       "quarvel: stdin:2: not an IPv6 address: \"1::2::3\" (two \"::\")\n",
       "::1\n1::2::3\n"},
      {{"summarize", "2001:db8::/32"},
       "",
       1,
       "quarvel: not an IPv6 address: \"2001:db8::/32\" (a prefix length \"/32\" is not allowed "
       "here)\n"},
  });
}

// network6Of reads what parsePrefix6 reads (host bits allowed), and the
// block it gives is the same; a fault is the same Error.
TEST(Network6Of, ReadsAsTheLibrarysBlockReader) {
  std::mt19937_64 random(6);
  const std::string alphabet = "0123456789abcdef:/.%";
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    if (i % 2 == 0) {
      text = toString(randomIpv6(random)) + "/" + std::to_string(random() % 140);
    } else {
      for (auto n = 1 + random() % 12; n > 0; --n) text += alphabet[random() % alphabet.size()];
    }
    if (text.find('/') == std::string::npos) text += "/64";
    SCOPED_TRACE(text);
    const std::optional<Prefix6> block = tryParsePrefix6(text, HostBits::allow);
    try {
      const cli::Network6 network = cli::network6Of(text);
      ASSERT_TRUE(block.has_value());
      EXPECT_EQ(cli::blockOf(network), *block);
      EXPECT_TRUE(block->contains(network.address));
    } catch (const Error&) {
      EXPECT_FALSE(block.has_value());
    }
  }
}

// randomMask draws a contiguous mask, a wildcard-like one, or any 32 bits.
[[nodiscard]] Ipv4 randomMask(std::mt19937& random) {
  switch (random() % 4) {
    case 0:
      return maskOf(static_cast<int>(random() % 33));
    case 1:
      return Ipv4(~maskOf(static_cast<int>(random() % 33)).value());
    case 2:
      return Ipv4(maskOf(static_cast<int>(random() % 33)).value() ^
                  (std::uint32_t{1} << (random() % 32)));
    default:
      return Ipv4(static_cast<std::uint32_t>(random()));
  }
}

[[nodiscard]] std::string renderedOf(const cli::Report& report) {
  std::string document;
  cli::Json writer(document);
  cli::reportJson(report, writer);
  return cli::reportText(report) + document;
}

// The default report is computed from values; --text-api goes through the
// text API. The two are equal on every network both read, contiguous mask
// or not, at the ends of the space too.
TEST(CliReportPaths, ValuesAndTheTextApiAgree) {
  std::mt19937 random(19);
  std::vector<cli::Network> networks = {
      {Ipv4(0xFFFFFFFFU), Ipv4(0)},
      {Ipv4(0xFFFFFFFFU), Ipv4(0xFFFFFFFFU)},
      {Ipv4(0), Ipv4(0)},
      {Ipv4(0xFFFFFF00U), maskOf(24)},
      {Ipv4(10, 1, 2, 3), Ipv4(255, 0, 255, 0)},
      {Ipv4(0xFFFFFFFEU), Ipv4(0x80000001U)},
  };
  for (int i = 0; i < 20000; ++i) {
    const auto address = static_cast<std::uint32_t>(random());
    networks.push_back({Ipv4(i % 5 == 0 ? address | 0xFFFFFF00U : address), randomMask(random)});
  }
  for (const cli::Network& network : networks) {
    SCOPED_TRACE(toString(network.address) + " " + toString(network.mask));
    const cli::Report values = cli::reportOf(network);
    const cli::Report texts =
        cli::reportOf(cli::Target{toString(network.address), toString(network.mask)});
    ASSERT_EQ(renderedOf(values), renderedOf(texts));
  }
  // And the calculator's two paths, end to end.
  for (std::size_t i = 0; i < 40; ++i) {
    const cli::Network& network = networks[i * 97 % networks.size()];
    const std::string address = toString(network.address);
    const std::string mask = toString(network.mask);
    SCOPED_TRACE(address + " " + mask);
    const Outcome byValues = runCli({"--json", address, mask});
    EXPECT_EQ(byValues.status, 0);
    EXPECT_EQ(byValues.out, runCli({"--json", "--text-api", address, mask}).out);
    EXPECT_EQ(runCli({address + "/" + mask}).out, runCli({"--text-api", address, mask}).out);
  }
}

}  // namespace
}  // namespace quarvel
