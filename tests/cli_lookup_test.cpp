// Tests of the calculator's check and info commands: their --json is held
// equal to the library's explain() and registry lookups, and the text
// pinned on a few examples.

#include "support/run_cli.hpp"

#include <quarvel/quarvel.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quarvel {
namespace {

using nlohmann::json;
using test_support::Outcome;
using test_support::runCli;

// All texts go to a single run of the calculator, and its answers are matched by position with
// explain() called here on the same text, so the test needs no table of readings. The exit status
// is derived from the same readings, then pinned on small runs of its own.
TEST(CliCheck, ReadingsAreTheLibrarys) {
  std::vector<std::string> texts = {"1.2.3.4",      "010.1.1.1",  "0x7f.1",    "127.1",
                                    "1.2.3.4 junk", "1.2.3.4.",   "256.1.1.1", "",
                                    "0x",           "4294967295", "1.2.3.04"};
  // The seed is fixed, so each run of the test asks about the same forty texts, of 1 to 14
  // characters each.
  std::mt19937 random(31337);
  const std::string alphabet = "0123456789.x ";
  for (int i = 0; i < 40; ++i) {
    std::string text;
    for (auto n = 1 + random() % 14; n > 0; --n) text += alphabet[random() % alphabet.size()];
    texts.push_back(text);
  }
  // The size check below holds only if check takes each text after "--" as one operand, the empty
  // one and those with spaces included.
  std::vector<std::string> args = {"check", "--json", "--"};
  args.insert(args.end(), texts.begin(), texts.end());
  const Outcome run = runCli(args);
  const json document = json::parse(run.out);
  // This must stop the test: document is const, and the const operator[] of nlohmann::json does
  // not check an index past the end of an array.
  ASSERT_EQ(document["texts"].size(), texts.size());
  bool refused = false;
  bool unclear = false;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE('"' + texts[i] + '"');
    const Readings readings = explain(texts[i]);
    const json& got = document["texts"][i];
    EXPECT_EQ(got["text"], texts[i]);
    EXPECT_EQ(got["ambiguous"], readings.ambiguous());
    EXPECT_EQ(got["canonical"], readings.canonical());
    EXPECT_EQ(got["warning"],
              readings.ambiguous() ? json(describeAmbiguity(readings)) : json(nullptr));
    // Whole objects are compared, so a reading must hold exactly one key, the address or the
    // refusal; one that showed both would fail.
    for (const Spelling spelling : kSpellings) {
      const Reading& reading = readings[spelling];
      const json& shown = got["readings"][std::string(spellingName(spelling))];
      EXPECT_EQ(shown, reading.address ? json({{"address", toString(*reading.address)}})
                                       : json({{"refused", reading.refusal}}));
    }
    refused = refused || readings.refused();
    unclear = unclear || readings.ambiguous() || !readings.canonical();
  }
  // Exit 1 tells that some text is no address in any spelling; 3 that every
  // text is one, but some is ambiguous or not canonical.
  EXPECT_EQ(run.status, refused ? 1 : unclear ? 3 : 0);
  // One run has one status, so the batch above can show just one of the three values; these runs
  // pin each of them.
  const std::vector<std::pair<std::vector<std::string>, int>> statuses = {
      {{"1.2.3.4", "10.0.0.1"}, 0},
      {{"1.2.3.4", "010.0.0.1"}, 3},    // 10.0.0.1 here, 8.0.0.1 for inet_aton
      {{"1.2.3.04"}, 3},                // one address in every spelling, not canonical
      {{"0x7f.1"}, 3},                  // strict and lenient refuse, the others agree
      {{"300.1.1.1", "010.0.0.1"}, 1},  // no spelling takes the first
      {{"abc"}, 1},
  };
  for (const auto& [operands, status] : statuses) {
    std::vector<std::string> command = {"check"};
    command.insert(command.end(), operands.begin(), operands.end());
    EXPECT_EQ(runCli(command).status, status) << operands.front();
  }
}

TEST(CliCheck, TextShowsEverySpelling) {
  const Outcome run = runCli({"check", "010.1.1.1"});
  const Readings readings = explain("010.1.1.1");
  EXPECT_EQ(run.out,
            "\"010.1.1.1\"\n"
            "  strict:    refused: " +
                readings[Spelling::strict].refusal +
                "\n"
                "  lenient:   10.1.1.1\n"
                "  inet_aton: 8.1.1.1\n"
                "  URL:       8.1.1.1\n"
                "  ambiguous: " +
                describeAmbiguity(readings) + "\n");
}

// The text API's reading warns when other readers see another address.
TEST(CliCheck, TheTextApiWarnsOfAnAmbiguousAddress) {
  const std::string warning = "quarvel: warning: " + describeAmbiguity(explain("010.1.1.1")) + "\n";
  // The warning goes to standard error and leaves the status at 0, unlike check, which exits with
  // 3 for an ambiguous text.
  const Outcome report = runCli({"--text-api", "010.1.1.1/24"});
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(report.err, warning);
  EXPECT_EQ(runCli({"--text-api", "hosts", "010.1.1.1/30"}).err, warning);
  EXPECT_EQ(runCli({"--text-api", "10.1.1.1/24"}).err, "");
}

// addresses returns, for each registry row, its first and last address and
// one just outside it, with a few random addresses.
[[nodiscard]] std::vector<Ipv4> probes() {
  std::vector<Ipv4> addresses;
  for (const SpecialPurposeRow& row : specialPurposeRows()) {
    addresses.push_back(row.block.network());
    addresses.push_back(row.block.last());
    if (row.block.last().value() < 0xFFFFFFFFU)
      addresses.emplace_back(row.block.last().value() + 1);
  }
  std::mt19937 random(5);
  for (int i = 0; i < 10; ++i) addresses.emplace_back(static_cast<std::uint32_t>(random()));
  addresses.emplace_back(224, 0, 0, 1);
  return addresses;
}

// Builds the expected "rows" value from the library's own rows. The order of the rows counts,
// since JSON arrays compare element by element.
[[nodiscard]] json rowsJson(const std::vector<SpecialPurposeRow>& rows) {
  // A default json is null, so without this an empty list of rows would not equal the [] expected
  // of an address that no row holds.
  json list = json::array();
  for (const SpecialPurposeRow& row : rows) {
    list.push_back(
        {{"block", toString(row.block)},
         {"name", row.name},
         {"rfc", row.rfc},
         {"allocated", toString(row.allocated)},
         {"terminated", row.terminated ? json(toString(*row.terminated)) : json(nullptr)},
         {"source", toString(row.source)},
         {"destination", toString(row.destination)},
         {"forwardable", toString(row.forwardable)},
         {"globallyReachable", toString(row.globallyReachable)},
         {"reservedByProtocol", toString(row.reservedByProtocol)}});
  }
  return list;
}

TEST(CliInfo, AnswersAreTheRegistrys) {
  for (const Ipv4 address : probes()) {
    SCOPED_TRACE(toString(address));
    const Outcome run = runCli({"info", "--json", toString(address)});
    // Parsing the empty output of a failed run would throw and hide the message that this shows.
    ASSERT_EQ(run.status, 0) << run.err;
    const json got = json::parse(run.out);
    EXPECT_EQ(got["address"], toString(address));
    EXPECT_EQ(got["addressSpace"], toString(addressSpace(address)));
    EXPECT_EQ(got["globallyReachable"], isGloballyReachable(address));
    EXPECT_EQ(got["rows"], rowsJson(rowsHolding(address)));
    std::vector<std::string> kinds;
    // The kinds are compared as an array, so the order of this table is the order the calculator
    // must print them in. An address of no kind must give [], not null.
    const std::pair<const char*, bool> predicates[] = {
        {"private-use", isPrivateUse(address)},
        {"shared", isSharedAddressSpace(address)},
        {"loopback", isLoopback(address)},
        {"link-local", isLinkLocal(address)},
        {"documentation", isDocumentation(address)},
        {"benchmarking", isBenchmarking(address)},
        {"multicast", isMulticast(address)},
        {"reserved", isReserved(address)},
        {"unspecified", isUnspecified(address)},
        {"limited-broadcast", isLimitedBroadcast(address)}};
    for (const auto& [name, holds] : predicates) {
      if (holds) kinds.emplace_back(name);
    }
    EXPECT_EQ(got["kinds"], json(kinds));
  }
  for (const std::string block : {"192.0.0.0/29", "10.0.0.0/7", "0.0.0.0/0", "8.8.8.0/24"}) {
    SCOPED_TRACE(block);
    const json got = json::parse(runCli({"info", "--json", block}).out);
    EXPECT_EQ(got["block"], block);
    EXPECT_EQ(got["rows"], rowsJson(rowsOverlapping(parsePrefix(block))));
  }
}

// spacesByWalking is the slow model of a block's spaces: every address
// asked in turn, each new space kept in address order.
[[nodiscard]] std::vector<std::string> spacesByWalking(Prefix block) {
  std::vector<std::string> spaces;
  for (std::uint64_t a = block.network().value(); a <= block.last().value(); ++a) {
    std::string space = toString(addressSpace(Ipv4(static_cast<std::uint32_t>(a))));
    if (std::find(spaces.begin(), spaces.end(), space) == spaces.end()) spaces.push_back(space);
  }
  return spaces;
}

// A block names a space only when it lies wholly in it; otherwise it lists
// every space it spans. Held to the walk over blocks about every row's
// edges, of every length from the row's to 20 bits shorter.
TEST(CliInfo, ABlockNamesASpaceOnlyWhenItHoldsItAll) {
  const auto spaceOf = [](std::string_view address) {
    return toString(addressSpace(parseIpv4(address)));
  };
  // Too large to walk: the spaces of their parts, in order.
  const struct {
    std::string block;
    std::vector<std::string> spaces;
  } large[] = {
      {"10.0.0.0/7", {spaceOf("10.0.0.0"), spaceOf("11.0.0.0")}},
      {"8.0.0.0/6", {spaceOf("8.0.0.0"), spaceOf("10.0.0.0")}},
      {"192.168.0.0/15", {spaceOf("192.168.0.0"), spaceOf("192.169.0.0")}},
      {"224.0.0.0/3", {spaceOf("224.0.0.0"), spaceOf("240.0.0.0"), spaceOf("255.255.255.255")}},
      {"10.0.0.0/8", {spaceOf("10.0.0.0")}},
  };
  for (const auto& row : large) {
    SCOPED_TRACE(row.block);
    const json got = json::parse(runCli({"info", "--json", row.block}).out);
    EXPECT_EQ(got["spaces"], json(row.spaces));
    EXPECT_EQ(got["addressSpace"], row.spaces.size() == 1 ? json(row.spaces[0]) : json(nullptr));
  }
  std::vector<Prefix> blocks;
  for (const SpecialPurposeRow& row : specialPurposeRows()) {
    for (int length = row.block.length(); length >= std::max(12, row.block.length() - 20);
         length -= 3) {
      blocks.push_back(Prefix::containing(row.block.network(), length));
      blocks.push_back(Prefix::containing(row.block.last(), length));
    }
  }
  for (const Prefix block : blocks) {
    SCOPED_TRACE(toString(block));
    const json got = json::parse(runCli({"info", "--json", toString(block)}).out);
    const std::vector<std::string> want = spacesByWalking(block);
    EXPECT_EQ(got["spaces"], json(want));
    EXPECT_EQ(got["addressSpace"], want.size() == 1 ? json(want.front()) : json(nullptr));
  }
  EXPECT_EQ(runCli({"info", "10.0.0.0/7"}).out,
            "Block:              10.0.0.0/7\n"
            "Address space:      several: the block spans 2 spaces\n"
            "  Private-Use (RFC 1918)\n"
            "  Global unicast\n"
            "Registry rows:      1\n"
            "  10.0.0.0/8: Private-Use (RFC 1918), allocated 1996-02\n"
            "    source True, destination True, forwardable True, globally reachable False, "
            "reserved by protocol False\n");
  // The whole space is too large to walk, so only the number of its spaces and the two ends of the
  // list are checked.
  const json whole = json::parse(runCli({"info", "--json", "0.0.0.0/0"}).out);
  EXPECT_EQ(whole["addressSpace"], nullptr);
  EXPECT_GT(whole["spaces"].size(), 10U);
  EXPECT_EQ(whole["spaces"].front(), spaceOf("0.0.0.0"));
  EXPECT_EQ(whole["spaces"].back(), spaceOf("255.255.255.255"));
  // A block strictly inside a space, and not equal to a row, must still name that space.
  EXPECT_EQ(json::parse(runCli({"info", "--json", "10.128.0.0/9"}).out)["addressSpace"],
            "Private-Use (RFC 1918)");
}

TEST(CliInfo, TextAndRefusals) {
  EXPECT_EQ(runCli({"info", "10.1.2.3"}).out,
            "Address:            10.1.2.3\n"
            "Address space:      Private-Use (RFC 1918)\n"
            "Globally reachable: no\n"
            "Kinds:              private-use\n"
            "Registry rows:      1\n"
            "  10.0.0.0/8: Private-Use (RFC 1918), allocated 1996-02\n"
            "    source True, destination True, forwardable True, globally reachable False, "
            "reserved by protocol False\n");
  const Outcome hostBits = runCli({"info", "10.1.2.3/8"});
  EXPECT_EQ(hostBits.status, 1);
  EXPECT_EQ(hostBits.err,
            "quarvel: not a CIDR block: \"10.1.2.3/8\" (host bits set; the block is 10.0.0.0/8)\n");
  // Three parts are refused here, though inet_aton would read them as 10.1.0.2.
  EXPECT_EQ(runCli({"info", "10.1.2"}).status, 1);
}

}  // namespace
}  // namespace quarvel
