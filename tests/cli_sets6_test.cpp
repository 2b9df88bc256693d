// Tests of the calculator's set commands on both families: aggregate,
// intersect, exclude, diff, contains, range, split and plan on IPv4, IPv6
// and mixed lists. Each family is computed apart and printed IPv4 first;
// the answers are held equal to Python's ipaddress on random mixed lists,
// --json is parsed back, and refusals carry the library's own messages.

#include "support/run_cli.hpp"

#include <quarvel/quarvel.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quarvel {
namespace {

using nlohmann::json;
using test_support::hasProgram;
using test_support::linesOf;
using test_support::Outcome;
using test_support::runCli;
using test_support::runShell;
using test_support::TempDir;

// kMixed, kSmaller and kPlain are the lists the table's cases name as {a},
// {b} and {c}.
constexpr const char* kMixed =
    "# both families\n"
    "10.0.0.0/25\n"
    "2001:db8::/33\n"
    "  10.0.0.128 - 10.0.0.255  \n"
    "\n"
    "2001:DB8:8000::/33  # touches the one above\n"
    "::ffff:10.0.0.1\n"
    "192.168.1.1\n";
constexpr const char* kSmaller =
    "10.0.0.128/26\n"
    "2001:db8::/48\n"
    "fe80::1-fe80::3\n";
constexpr const char* kPlain =
    "10.0.0.0/24\n"
    "2001:db8::/32\n"
    "fe80::1\n";

// replaced returns text with {a}, {b} and {c} replaced by the paths.
[[nodiscard]] std::string replaced(std::string text, const std::array<std::string, 3>& paths) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string mark = std::string("{") + static_cast<char>('a' + i) + "}";
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
      text.replace(at, mark.size(), paths[i]);
    }
  }
  return text;
}

// message returns the message of the fault a reader of the library gives.
template <class T>
[[nodiscard]] std::string message(const ParseResult<T>& result) {
  EXPECT_FALSE(result.has_value());
  return result.has_value() ? std::string() : result.error().message;
}

[[nodiscard]] std::string prefix6Fault(std::string_view text, HostBits hostBits) {
  try {
    (void)parsePrefix6(text, hostBits);
  } catch (const Error& e) {
    return e.message();
  }
  ADD_FAILURE() << text << " was read";
  return {};
}

struct Case {
  Case(std::vector<std::string> args_, std::string input_, std::string out_, std::string err_ = {},
       int status_ = 0)
      : args(std::move(args_)),
        input(std::move(input_)),
        out(std::move(out_)),
        err(std::move(err_)),
        status(status_) {}
  std::vector<std::string> args;
  std::string input;  // standard input
  std::string out;
  std::string err;
  int status;
};

TEST(CliSets6, Table) {
  TempDir dir;
  const std::array<std::string, 3> paths = {dir.file("a", kMixed), dir.file("b", kSmaller),
                                            dir.file("c", kPlain)};
  const std::string badGroup = message(parseIpv6Result("2001:db8::zz"));
  const std::vector<Case> cases = {
      // The families apart, IPv4 first, in every form of output.
      {{"aggregate", "{a}"},
       "",
       "10.0.0.0/24\n192.168.1.1/32\n::ffff:10.0.0.1/128\n2001:db8::/32\n"},
      {{"aggregate", "--ranges", "{a}"},
       "",
       "10.0.0.0-10.0.0.255\n192.168.1.1-192.168.1.1\n::ffff:10.0.0.1-::ffff:10.0.0.1\n"
       "2001:db8::-2001:db8:ffff:ffff:ffff:ffff:ffff:ffff\n"},
      // 256 + 1 + 1 + 2^96
      {{"aggregate", "--count", "{a}"}, "", "79228162514264337593543950594\n"},
      {{"aggregate", "--count", "--json", "{a}"},
       "",
       "{\n  \"addresses\": \"79228162514264337593543950594\"\n}\n"},
      {{"aggregate"}, "2001:db8::1\n10.0.0.1\n::1\n", "10.0.0.1/32\n::1/128\n2001:db8::1/128\n"},
      {{"aggregate", "{b}", "{c}"}, "", "10.0.0.0/24\n2001:db8::/32\nfe80::1/128\nfe80::2/127\n"},
      {{"intersect", "{a}", "{b}"}, "", "10.0.0.128/26\n2001:db8::/48\n"},
      {{"intersect", "2001:db8::/32", "{a}"}, "", "2001:db8::/32\n"},
      {{"exclude", "{a}", "2001:db8::/33"},
       "",
       "10.0.0.0/24\n192.168.1.1/32\n::ffff:10.0.0.1/128\n2001:db8:8000::/33\n"},
      {{"exclude", "--count", "::/0", "::1"}, "", "340282366920938463463374607431768211455\n"},
      // 2^128 + 2, 2^128 + 2^32 and 2^128 + 256: past what one 128-bit count holds.
      {{"aggregate", "--count", "::/0", "10.0.0.0/31"},
       "",
       "340282366920938463463374607431768211458\n"},
      {{"aggregate", "--count", "--json", "::/0", "0.0.0.0/0"},
       "",
       "{\n  \"addresses\": \"340282366920938463463374607436063178752\"\n}\n"},
      {{"diff", "--count", "::/0", "10.0.0.0/24"},
       "",
       "340282366920938463463374607431768211712\n",
       "",
       1},
      {{"diff", "{a}", "{c}"},
       "",
       "< 192.168.1.1/32\n< ::ffff:10.0.0.1/128\n> fe80::1/128\n",
       "",
       1},
      {{"diff", "--count", "{a}", "{c}"}, "", "3\n", "", 1},
      {{"diff", "{c}", "{c}"}, "", "", "", 0},
      {{"contains", "{a}", "2001:db8::5", "fe80::1", "10.0.0.7"},
       "",
       "2001:db8::5 is in {a}\nfe80::1 is not in {a}\n10.0.0.7 is in {a}\n",
       "",
       1},
      {{"contains", "{a}", "2001:db8:1::/48", "::ffff:10.0.0.1", "2001:db8::1 - 2001:db8::9"},
       "",
       "2001:db8:1::/48 is in {a}\n::ffff:10.0.0.1 is in {a}\n"
       "2001:db8::1 - 2001:db8::9 is in {a}\n"},
      // The families never mix: 10.0.0.1 is not ::ffff:10.0.0.1.
      {{"contains", "::ffff:10.0.0.0/120", "10.0.0.1"},
       "",
       "10.0.0.1 is not in ::ffff:10.0.0.0/120\n",
       "",
       1},
      {{"contains", "{a}", "2001:db8::zz"}, "", "", "quarvel: " + badGroup + "\n", 2},
      {{"contains", "{a}", "2001:db8::1 -"},
       "",
       "",
       "quarvel: not a range: \"2001:db8::1 -\" (no last address after the '-')\n",
       2},
      {{"contains", "missing-list.txt", "::1"},
       "",
       "",
       "quarvel: cannot open \"missing-list.txt\": No such file or directory\n",
       2},
      // A bad IPv6 line is named by its place and the IPv6 reader's message.
      {{"aggregate"}, "10.0.0.1\n2001:db8::zz\n", "", "quarvel: stdin:2: " + badGroup + "\n", 1},
      {{"aggregate", "--strict"},
       "2001:db8::1/32\n",
       "",
       "quarvel: stdin:1: " + prefix6Fault("2001:db8::1/32", HostBits::refuse) + "\n",
       1},
      {{"aggregate"}, "2001:db8::1/32\n", "2001:db8::/32\n"},
      {{"aggregate", "--skip-bad"},
       "::1\n::1/129\n10.0.0.1\n",
       "10.0.0.1/32\n::1/128\n",
       "quarvel: warning: stdin: skipped 1 bad line, the first: stdin:2: " +
           prefix6Fault("::1/129", HostBits::allow) + "\n"},
      // range: FIRST LAST, FIRST-LAST and FIRST - LAST.
      {{"range", "2001:db8::1", "2001:db8::ff"},
       "",
       "2001:db8::1/128\n2001:db8::2/127\n2001:db8::4/126\n2001:db8::8/125\n2001:db8::10/124\n"
       "2001:db8::20/123\n2001:db8::40/122\n2001:db8::80/121\n"},
      {{"range", "2001:db8::1", "-", "2001:db8::3"}, "", "2001:db8::1/128\n2001:db8::2/127\n"},
      {{"range", "::-::ffff"}, "", "::/112\n"},
      {{"range", "--ranges", "2001:db8::1 - 2001:db8::3"}, "", "2001:db8::1-2001:db8::3\n"},
      {{"range", "::1", "10.0.0.1"},
       "",
       "",
       "quarvel: not a range: \"::1\" and \"10.0.0.1\" are of different families\n",
       1},
      {{"range", "::5", "::1"},
       "",
       "",
       "quarvel: not a range: the first address ::5 is above the last ::1\n",
       1},
      // split and plan on IPv6 blocks.
      {{"split", "2001:db8::/32", "34"},
       "",
       "2001:db8::/34\n2001:db8:4000::/34\n2001:db8:8000::/34\n2001:db8:c000::/34\n"},
      {{"split", "2001:db8::/32", "/33"}, "", "2001:db8::/33\n2001:db8:8000::/33\n"},
      {{"split", "2001:db8::/32", "129"},
       "",
       "",
       "quarvel: " + message(parsePrefixLengthResult("129", kIpv6Bits)) + "\n",
       1},
      {{"plan", "2001:db8::/120", "100", "1"},
       "",
       "2001:db8::/121      100 hosts (128 usable)\n"
       "2001:db8::80/128    1 host (1 usable)\n"
       "2001:db8::81/128    free\n"
       "2001:db8::82/127    free\n"
       "2001:db8::84/126    free\n"
       "2001:db8::88/125    free\n"
       "2001:db8::90/124    free\n"
       "2001:db8::a0/123    free\n"
       "2001:db8::c0/122    free\n"},
      {{"plan", "2001:db8::/126", "4"}, "", "2001:db8::/126      4 hosts (4 usable)\n"},
      {{"plan", "2001:db8::/126", "5"},
       "",
       "",
       "quarvel: the blocks take 8 addresses; 2001:db8::/126 has 4\n",
       1},
      {{"plan", "::/0", "18446744073709551616"},
       "",
       "",
       "quarvel: not a host count: \"18446744073709551616\" (1 to 18446744073709551615)\n",
       1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    for (const std::string& arg : c.args) args.push_back(replaced(arg, paths));
    SCOPED_TRACE(testing::PrintToString(args));
    const Outcome run = runCli(args, c.input);
    EXPECT_EQ(run.out, replaced(c.out, paths));
    EXPECT_EQ(run.err, replaced(c.err, paths));
    EXPECT_EQ(run.status, c.status);
  }
}

// split streams every /48 of a /32, each as the plain model of its number
// writes it.
TEST(CliSets6, SplitsAThirtyTwoIntoItsSixtyFiveThousandFortyEights) {
  const Outcome run = runCli({"split", "2001:db8::/32", "48"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = linesOf(run.out);
  ASSERT_EQ(lines.size(), 65536U);
  EXPECT_EQ(lines.front(), "2001:db8::/48");
  for (unsigned i = 1; i < lines.size(); ++i) {
    std::array<char, 32> want{};
    (void)std::snprintf(want.data(), want.size(), "2001:db8:%x::/48", i);
    ASSERT_EQ(lines[i], want.data());
  }
}

// split writes its lines by splicing a group's digits into the library's
// text of one line of each run: every line is held equal to the library's
// own text of the block, on blocks where the compressed zeros, the mapped
// IPv4 form and the group that changes move about.
TEST(CliSets6, SplitWritesEveryBlockAsTheLibraryDoes) {
  std::vector<std::pair<std::string, int>> splits = {
      {"::/80", 96},        {"::fffe:0:0/95", 112}, {"::ffff:0:0/96", 108}, {"::/64", 72},
      {"::/0", 12},         {"::/112", 124},        {"1::/16", 28},         {"0:0:1::/48", 60},
      {"ffff::/16", 29},    {"2001:db8::/32", 44},  {"::ffc0:0:0/90", 101}, {"fe80::/10", 23},
      {"0:0:0:1::/64", 78}, {"0:1::/32", 46},       {"a::/112", 128},       {"2001:db8::/120", 128},
  };
  std::mt19937 random(161803);
  for (int i = 0; i < 24; ++i) {
    const int parent = static_cast<int>(random() % 121);
    const int length = parent + static_cast<int>(random() % 8) + 1;
    const Ipv6 address((std::uint64_t{random()} << 32U) | random(),
                       random() % 2 == 0 ? 0 : (std::uint64_t{random()} << 32U) | random());
    splits.emplace_back(toString(Prefix6::containing(address, parent)), std::min(length, 128));
  }
  for (const auto& [parent, length] : splits) {
    SCOPED_TRACE(parent + " into /" + std::to_string(length));
    const Outcome run = runCli({"split", parent, std::to_string(length)});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = linesOf(run.out);
    const PrefixRange6 blocks = subnets(parsePrefix6(parent), length);
    ASSERT_EQ(lines.size(), blocks.size());
    for (std::size_t b = 0; b < lines.size(); ++b) ASSERT_EQ(lines[b], toString(blocks[b]));
  }
}

// --json holds what the text form holds: the same blocks, and the count
// --count prints.
TEST(CliSets6, JsonHoldsTheTextsBlocks) {
  TempDir dir;
  const std::string a = dir.file("a", kMixed);
  const std::string c = dir.file("c", kPlain);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"aggregate", a, c},
                                               {"exclude", a, "2001:db8::/34"},
                                               {"intersect", a, "::/0"},
                                               {"aggregate", "--ranges", a},
                                               {"range", "::1", "::ffff"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    const Outcome text = runCli(args);
    std::vector<std::string> jsonArgs = args;
    jsonArgs.insert(jsonArgs.begin() + 1, "--json");
    const Outcome document = runCli(jsonArgs);
    ASSERT_EQ(text.status, 0) << text.err;
    ASSERT_EQ(document.status, 0) << document.err;
    const json parsed = json::parse(document.out);
    const std::string key = args[1] == "--ranges" ? "ranges" : "blocks";
    EXPECT_EQ(parsed[key].get<std::vector<std::string>>(), linesOf(text.out));
    if (args[0] != "range") {
      std::vector<std::string> countArgs = args;
      countArgs.insert(countArgs.begin() + 1, "--count");
      const std::string count = runCli(countArgs).out;
      EXPECT_EQ(parsed["addresses"].get<std::string>() + "\n", count);
    }
  }
  const Outcome diff = runCli({"diff", "--json", a, c});
  EXPECT_EQ(diff.status, 1);
  const json parsed = json::parse(diff.out);
  EXPECT_EQ(parsed["addresses"], "3");
  EXPECT_EQ(parsed["onlyFirst"], json({"192.168.1.1/32", "::ffff:10.0.0.1/128"}));
  EXPECT_EQ(parsed["onlySecond"], json({"fe80::1/128"}));
  const json plan = json::parse(runCli({"plan", "--json", "2001:db8::/64", "3"}).out);
  EXPECT_EQ(plan["blocks"][0]["block"], "2001:db8::/126");
  EXPECT_EQ(plan["blocks"][0]["hosts"], 3);
  EXPECT_EQ(plan["blocks"][0]["usable"], "4");
  EXPECT_EQ(plan["free"].size(), 62U);  // the blocks /126 down to /65 once each
}

// MixedMaker writes random list entries of both families in every form,
// packed into a few blocks so that they overlap and touch.
class MixedMaker {
 public:
  explicit MixedMaker(std::uint32_t seed) : random_(seed) {}

  [[nodiscard]] std::mt19937& random() noexcept { return random_; }

  [[nodiscard]] std::string address4() {
    static constexpr std::array<std::uint32_t, 3> kBases = {0x0A000000U, 0xC0A80000U, 0xFFFF0000U};
    return toString(Ipv4(kBases[random_() % kBases.size()] | (random_() & 0xFFFFU)));
  }
  [[nodiscard]] Ipv6 address6() {
    static constexpr std::array<Ipv6, 4> kBases = {
        Ipv6(0x20010db800000000U, 0), Ipv6(0x20010db800000001U, 0), Ipv6(0xfe80000000000000U, 0),
        Ipv6(0, 0xffff00000000U)};
    const Ipv6 base = kBases[random_() % kBases.size()];
    return {base.high(), base.low() | (random_() & 0xFFFFU)};
  }
  // spelled returns the address in one of the forms the reader takes: the
  // compressed one, or all eight groups with leading zeros, upper case.
  [[nodiscard]] std::string spelled(Ipv6 address) {
    if (random_() % 3 != 0) return toString(address);
    std::string text;
    for (const std::uint16_t group : address.groups()) {
      std::array<char, 8> digits{};
      (void)std::snprintf(digits.data(), digits.size(), "%04X", unsigned{group});
      if (!text.empty()) text += ':';
      text += digits.data();
    }
    return text;
  }
  // entry returns an address, a block with host bits set or a range.
  [[nodiscard]] std::string entry() {
    const bool ipv6 = random_() % 2 == 0;
    const std::string first = ipv6 ? spelled(address6()) : address4();
    switch (random_() % 4) {
      case 0:
        return first;
      case 1:
        return first + "/" + std::to_string(ipv6 ? 108 + random_() % 21 : 20 + random_() % 13);
      default: {
        // A range up to a few thousand addresses above the first.
        if (ipv6) {
          const Ipv6 a = parseIpv6(first);
          const Ipv6 b(a.high(), a.low() + random_() % 5000);
          return first + (random_() % 2 == 0 ? "-" : " - ") + spelled(b);
        }
        const Ipv4 a = parseIpv4(first);
        const std::uint64_t last =
            std::min<std::uint64_t>(0xFFFFFFFFU, a.value() + random_() % 5000);
        return first + " - " + toString(Ipv4(static_cast<std::uint32_t>(last)));
      }
    }
  }
  [[nodiscard]] std::string list(int entries) {
    std::string text = "# random\n";
    for (int i = 0; i < entries; ++i) {
      const bool noted = random_() % 8 == 0;
      if (noted) text += "  ";
      text += entry();
      text += noted ? "  # note\n" : "\n";
    }
    return text;
  }

 private:
  std::mt19937 random_;
};

// Python's ipaddress is the slow model of every set command on random
// mixed lists (collapse_addresses, address_exclude and overlaps, each
// family apart); one Python run answers every case.
TEST(CliSets6, MatchPythonsIpaddressOnMixedLists) {
  if (!hasProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  MixedMaker maker(271828);
  json cases = json::array();
  std::vector<std::vector<std::string>> commands;
  std::vector<int> statuses;
  const auto add = [&](json c, std::vector<std::string> command, int status = 0) {
    cases.push_back(std::move(c));
    commands.push_back(std::move(command));
    statuses.push_back(status);
  };
  for (int i = 0; i < 6; ++i) {
    const std::string n = std::to_string(i);
    const std::string a = dir.file(std::string("a").append(n), maker.list(150 + i * 40));
    const std::string b = dir.file(std::string("b").append(n), maker.list(100 + i * 50));
    add({{"op", "aggregate"}, {"files", {a, b}}}, {"aggregate", a, b});
    add({{"op", "intersect"}, {"files", {a, b}}}, {"intersect", a, b});
    add({{"op", "exclude"}, {"files", {a, b}}}, {"exclude", a, b});
    add({{"op", "diff"}, {"files", {a, b}}}, {"diff", a, b}, 1);
    std::vector<std::string> entries;
    for (int e = 0; e < 8; ++e) entries.push_back(maker.entry());
    std::vector<std::string> command = {"contains", a};
    command.insert(command.end(), entries.begin(), entries.end());
    add({{"op", "contains"}, {"files", {a}}, {"entries", entries}}, command, -1);
    const Ipv6 first = maker.address6();
    const Ipv6 last(first.high(), first.low() + maker.random()() % 100000);
    add({{"op", "range"}, {"first", toString(first)}, {"last", toString(last)}},
        {"range", toString(first), toString(last)});
    const int length = 96 + static_cast<int>(maker.random()() % 20);
    const std::string block = toString(Prefix6::containing(first, length));
    const int into = length + static_cast<int>(maker.random()() % 10);
    add({{"op", "split"}, {"block", block}, {"length", into}},
        {"split", block, std::to_string(into)});
  }
  const std::string casesPath = dir.file("cases.json", cases.dump());
  const json answers = json::parse(
      runShell("python3 '" QUARVEL_TEST_SUPPORT_DIR "/set_oracle.py' '" + casesPath + "'"));
  ASSERT_EQ(answers.size(), commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(cases[i].dump());
    const Outcome run = runCli(commands[i]);
    const std::vector<std::string> want = answers[i].get<std::vector<std::string>>();
    EXPECT_EQ(linesOf(run.out), want);
    EXPECT_EQ(run.err, "");
    int status = statuses[i];
    if (status == -1) {  // contains: 0 when every entry is in the set
      status = std::any_of(want.begin(), want.end(),
                           [](const std::string& line) {
                             return line.find(" is not in ") != std::string::npos;
                           })
                   ? 1
                   : 0;
    }
    if (cases[i]["op"] == "diff") status = want.empty() ? 0 : 1;
    EXPECT_EQ(run.status, status);
  }
}

}  // namespace
}  // namespace quarvel
