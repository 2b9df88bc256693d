// Tests of the calculator's commands on address lists and blocks:
// aggregate, intersect, exclude, range, split, plan, contains and grep. The
// answers are held equal to Python's ipaddress and to the peers (iprange,
// aggregate, prips, grepcidr) where they are installed, --json is parsed
// back, and the fast helpers are held equal to the library and to the
// literal scan.

#include "support/run_cli.hpp"

#include "grep_scan.hpp"

#include <quarvel/quarvel.hpp>
#include <quarvel/set.hpp>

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
using test_support::hasProgram;
using test_support::linesOf;
using test_support::Outcome;
using test_support::runCli;
using test_support::runShell;
using test_support::TempDir;

[[nodiscard]] std::string dotted(std::uint32_t v) { return toString(Ipv4(v)); }

// numbered returns name and a number, as a file name.
[[nodiscard]] std::string numbered(std::string name, int n) {
  // The argument is taken by value, so the number is appended to a copy: "a" and 3 give "a3". The
  // loops below use this to write a fresh file for each round in one directory.
  name += std::to_string(n);
  return name;
}

// EntryMaker writes random list entries in every form, packed into a few
// /16s so that they overlap and touch.
class EntryMaker {
 public:
  // The standard fixes what this engine draws for a given seed, so a failing test built the same
  // way meets the same lists when it runs again.
  explicit EntryMaker(std::uint32_t seed) : random_(seed) {}

  [[nodiscard]] std::uint32_t address() {
    static constexpr std::uint32_t kBases[] = {0x0A000000U, 0x0A010000U, 0xC0A80000U, 0xFFFF0000U};
    return kBases[random_() % 4] | (static_cast<std::uint32_t>(random_()) & 0x0000FFFFU);
  }
  // entry returns one entry: an address, a block (host bits set, as a length
  // or a mask), or a range with or without blanks.
  [[nodiscard]] std::string entry() {
    const std::uint32_t a = address();
    // The length runs from 16 to 32. The address keeps its random low bits, so a block drawn here
    // may have host bits set; the commands take such an entry as its whole block unless --strict
    // is given.
    const int length = 16 + static_cast<int>(random_() % 17);
    switch (random_() % 5) {
      case 0:
        return dotted(a);
      case 1:
        return dotted(a) + "/" + std::to_string(length);
      case 2:
        // The mask has its ones at the top: length 24 shifts by 8 and gives 255.255.255.0. Lengths
        // of 16 to 32 shift by 16 down to 0, where a 32-bit shift is well defined.
        return dotted(a) + "/" + dotted(length == 0 ? 0U : ~0U << (32 - length));
      case 3: {
        const auto b =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(0xFFFFFFFFU, a + random_() % 3000));
        return dotted(a) + "-" + dotted(static_cast<std::uint32_t>(b));
      }
      default: {
        const auto b =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(0xFFFFFFFFU, a + random_() % 70000));
        return dotted(a) + " - " + dotted(static_cast<std::uint32_t>(b));
      }
    }
  }
  // list returns n entries a line, with comments and blanks in between.
  [[nodiscard]] std::string list(int n) {
    // The count n is of entries, not of lines: the heading and the blank lines drawn below come on
    // top of it, so the reader has to step over them to find the same set.
    std::string text = "# a list\n";
    for (int i = 0; i < n; ++i) {
      text += (random_() % 7 == 0 ? "  " : "") + entry();
      text += random_() % 9 == 0 ? "  # note\n" : "\n";
      if (random_() % 11 == 0) text += "\n";
    }
    return text;
  }
  // This is the engine itself, by reference, so a test's own draws and the entries come from one
  // sequence. Adding or removing a draw anywhere changes everything a test draws after it.
  std::mt19937& random() { return random_; }

 private:
  std::mt19937 random_;
};

// The entry forms, blanks, comments and host bits.
TEST(CliLists, ReadsEveryEntryForm) {
  const std::string list =
      "# servers\n"
      "10.0.0.0/24\n"
      "   10.0.1.0/255.255.255.0   # blanks and a comment\n"
      "\n"
      "\t10.0.2.5-10.0.2.9\r\n"
      "10.0.3.1 - 10.0.3.2\n"
      "192.168.1.77/24\n"  // host bits set: the whole block
      "1.2.3.4";
  const Outcome run = runCli({"aggregate"}, list);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "1.2.3.4/32\n10.0.0.0/23\n10.0.2.5/32\n10.0.2.6/31\n10.0.2.8/31\n10.0.3.1/32\n"
            "10.0.3.2/32\n192.168.1.0/24\n");
  EXPECT_EQ(runCli({"aggregate", "--count"}, list).out,
            std::to_string(512 + 5 + 2 + 256 + 1) + "\n");

  const Outcome strict = runCli({"aggregate", "--strict"}, list);
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(
      strict.err, "quarvel: stdin:7: " + [] {
        try {
          (void)parsePrefix("192.168.1.77/24");
        } catch (const Error& e) {
          return e.message();
        }
        return std::string("(parsed)");
      }() + "\n");
}

// The wanted messages are asked of the library rather than written out, with host bits allowed as
// the commands allow them by default. A text that parses gives a string no command prints, so a
// wrong expectation shows up as a plain mismatch.
[[nodiscard]] std::string entryMessage(const std::string& text) {
  try {
    (void)parseEntry(text, Spelling::strict, {HostBits::allow});
  } catch (const Error& e) {
    return e.message();
  }
  return "(parsed " + text + ")";
}

// A bad entry stops the command with FILE:LINE and the reader's message;
// --skip-bad goes on and says how many it skipped, once.
TEST(CliLists, BadEntriesNameTheirLine) {
  TempDir dir;
  const std::string good = dir.file("good", "10.0.0.0/8\n");
  const std::string bad = dir.file(
      "bad", "10.0.0.0/8\n# fine\n10.0.0.256\n1.2.3.4/33\n10.0.0.9-10.0.0.1\n  garbage  # x\n");
  const struct {
    std::vector<std::string> args;
    std::string wantErr;
  } table[] = {
      {{"aggregate", bad}, bad + ":3: " + entryMessage("10.0.0.256")},
      {{"aggregate", good, bad}, bad + ":3: " + entryMessage("10.0.0.256")},
      {{"intersect", good, bad}, bad + ":3: " + entryMessage("10.0.0.256")},
      {{"exclude", bad, good}, bad + ":3: " + entryMessage("10.0.0.256")},
      {{"contains", bad, "10.0.0.1"}, bad + ":3: " + entryMessage("10.0.0.256")},
  };
  for (const auto& row : table) {
    const Outcome run = runCli(row.args);
    SCOPED_TRACE(row.args.front());
    EXPECT_EQ(run.status, row.args.front() == "contains" ? 2 : 1);  // contains keeps 1 for "not in"
    EXPECT_EQ(run.err, "quarvel: " + row.wantErr + "\n");
    // The bad file starts with a good entry, so an empty output shows that nothing is printed
    // before the whole input has been read.
    EXPECT_EQ(run.out, "");
  }
  const Outcome grep = runCli({"grep", bad}, "10.0.0.1\n");
  EXPECT_EQ(grep.status, 2);
  EXPECT_EQ(grep.err, "quarvel: " + bad + ":3: " + entryMessage("10.0.0.256") + "\n");

  for (const std::string& message :
       {entryMessage("1.2.3.4/33"), entryMessage("10.0.0.9-10.0.0.1"), entryMessage("garbage")}) {
    EXPECT_TRUE(message.starts_with("not a")) << message;  // each names its fault
  }
  const Outcome skipped = runCli({"aggregate", "--skip-bad", bad});
  EXPECT_EQ(skipped.status, 0);
  EXPECT_EQ(skipped.out, "10.0.0.0/8\n");
  EXPECT_EQ(skipped.err, "quarvel: warning: " + bad + ": skipped 4 bad lines, the first: " + bad +
                             ":3: " + entryMessage("10.0.0.256") + "\n");
}

// Python's ipaddress is the slow model of aggregate, intersect, exclude,
// range and split, on random lists; one Python run answers every case.
TEST(CliLists, MatchPythonsIpaddress) {
  if (!hasProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  TempDir dir;
  EntryMaker maker(314159);
  json cases = json::array();
  // The entry at an index of cases puts to the model the same question as the command at that
  // index of commands. Each push to one needs its push to the other, in the same order, or the
  // answers below are compared with the wrong command.
  std::vector<std::vector<std::string>> commands;
  for (int i = 0; i < 8; ++i) {
    const std::string a = dir.file(numbered("a", i), maker.list(60 + i * 20));
    const std::string b = dir.file(numbered("b", i), maker.list(40 + i * 25));
    cases.push_back({{"op", "aggregate"}, {"files", {a, b}}});
    commands.push_back({"aggregate", a, b});
    cases.push_back({{"op", "intersect"}, {"files", {a, b}}});
    commands.push_back({"intersect", a, b});
    cases.push_back({{"op", "exclude"}, {"files", {a, b}}});
    commands.push_back({"exclude", a, b});
    const std::uint32_t first = maker.address();
    // Taking the larger of two draws keeps the range from running backwards, which the range
    // command refuses.
    const std::uint32_t last = std::max(first, maker.address());
    cases.push_back({{"op", "range"}, {"first", dotted(first)}, {"last", dotted(last)}});
    commands.push_back({"range", dotted(first), dotted(last)});
    const int length = 16 + static_cast<int>(maker.random()() % 10);
    // The block is cut to its network address first, because split refuses a block with host bits
    // set.
    const std::string block = toString(Prefix::containing(Ipv4(first), length));
    const int into = length + static_cast<int>(maker.random()() % 9);
    cases.push_back({{"op", "split"}, {"block", block}, {"length", into}});
    commands.push_back({"split", block, std::to_string(into)});
  }
  // A sorted list of touching and nested entries: the reader joins runs.
  std::string sorted;
  for (std::uint32_t a = 0x0A000000U; a < 0x0A000400U;
       a += static_cast<std::uint32_t>(1 + maker.random()() % 3)) {
    sorted += maker.random()() % 4 == 0 ? dotted(a) + "/30\n" : dotted(a) + "\n";
  }
  const std::string sortedPath = dir.file("sorted", sorted);
  cases.push_back({{"op", "aggregate"}, {"files", {sortedPath}}});
  commands.push_back({"aggregate", sortedPath});
  cases.push_back({{"op", "range"}, {"first", "0.0.0.0"}, {"last", "255.255.255.255"}});
  commands.push_back({"range", "0.0.0.0-255.255.255.255"});
  cases.push_back({{"op", "range"}, {"first", "0.0.0.1"}, {"last", "255.255.255.254"}});
  commands.push_back({"range", "0.0.0.1", "255.255.255.254"});

  const std::string casesPath = dir.file("cases.json", cases.dump());
  const json answers = json::parse(
      runShell("python3 '" QUARVEL_TEST_SUPPORT_DIR "/set_oracle.py' '" + casesPath + "'"));
  // This must stop the test, since the loop below indexes the answers by the commands.
  ASSERT_EQ(answers.size(), commands.size());
  for (std::size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE(cases[i].dump());
    const Outcome run = runCli(commands[i]);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(linesOf(run.out), answers[i].get<std::vector<std::string>>());
  }
}

// withSlash32 makes iprange's single addresses into /32 blocks.
[[nodiscard]] std::vector<std::string> withSlash32(const std::string& text) {
  std::vector<std::string> lines = linesOf(text);
  for (std::string& line : lines) {
    if (line.find('/') == std::string::npos) line += "/32";
  }
  return lines;
}

// One mixed list goes to both programs, so the readers are compared along with the set operations.
// iprange merges its files by default, --common intersects them, and --except takes away the files
// named after it. Its -C prints two numbers with a comma between, of which cut keeps the second,
// the count of addresses.
TEST(CliLists, MatchIprange) {
  if (!hasProgram("iprange")) GTEST_SKIP() << "iprange is not installed";
  TempDir dir;
  EntryMaker maker(2718);
  for (int i = 0; i < 6; ++i) {
    const std::string a = dir.file(numbered("a", i), maker.list(300));
    const std::string b = dir.file(numbered("b", i), maker.list(200));
    SCOPED_TRACE(i);
    EXPECT_EQ(linesOf(runCli({"aggregate", a, b}).out),
              withSlash32(runShell("iprange '" + a + "' '" + b + "'")));
    EXPECT_EQ(linesOf(runCli({"intersect", a, b}).out),
              withSlash32(runShell("iprange --common '" + a + "' '" + b + "'")));
    EXPECT_EQ(linesOf(runCli({"exclude", a, b}).out),
              withSlash32(runShell("iprange '" + a + "' --except '" + b + "'")));
    EXPECT_EQ(runCli({"aggregate", "--count", a}).out,
              runShell("iprange -C '" + a + "' | cut -d, -f2"));
  }
}

// The aggregate tool takes aligned blocks only.
TEST(CliLists, MatchTheAggregateTool) {
  if (!hasProgram("aggregate")) GTEST_SKIP() << "aggregate is not installed";
  TempDir dir;
  EntryMaker maker(1618);
  for (int i = 0; i < 4; ++i) {
    std::string list;
    for (int n = 0; n < 400; ++n) {
      // Lengths run from 18 to 32, and the prefix drops the host bits, so the blocks are aligned
      // as the tool needs them. Four hundred of them in four /16s overlap and touch often enough
      // to give it something to join.
      const int length = 18 + static_cast<int>(maker.random()() % 15);
      list += toString(Prefix::containing(Ipv4(maker.address()), length)) + "\n";
    }
    const std::string path = dir.file(numbered("list", i), list);
    EXPECT_EQ(linesOf(runCli({"aggregate", path}).out),
              linesOf(runShell("aggregate -q < '" + path + "' 2>/dev/null")));
  }
}

TEST(CliLists, AllMatchesPrips) {
  if (!hasProgram("prips")) GTEST_SKIP() << "prips is not installed";
  for (const std::string block :
       {"10.0.0.0/22", "192.168.7.72/29", "255.255.255.252/30", "1.2.3.4/32"}) {
    SCOPED_TRACE(block);
    EXPECT_EQ(runCli({"all", block}).out, runShell("prips " + block));
  }
}

// expectSameLines compares two outputs line by line, showing a few of the
// lines only one of them has.
void expectSameLines(const std::string& got, const std::string& want) {
  // The raw texts decide, so a difference that linesOf does not keep still fails, with no line
  // listed. Lines are compared by position and at most five differences are shown; after one
  // missing line the rest are shifted, so the first one shown is the one to look at.
  if (got == want) return;
  const std::vector<std::string> a = linesOf(got);
  const std::vector<std::string> b = linesOf(want);
  std::string shown;
  int n = 0;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()) && n < 5; ++i) {
    const std::string x = i < a.size() ? a[i] : "(none)";
    const std::string y = i < b.size() ? b[i] : "(none)";
    if (x != y) {
      shown += "line " + std::to_string(i + 1) + ": got \"" + x + "\", want \"" + y + "\"\n";
      ++n;
    }
  }
  ADD_FAILURE() << a.size() << " lines against " << b.size() << "\n" << shown;
}

// logOf writes lines that hold addresses where grepcidr looks for them, and
// where it does not: inside longer runs, beside letters, dots and digits.
[[nodiscard]] std::string logOf(EntryMaker& maker, int lines) {
  static const std::string kJoins[] = {" ", "x", ":", "/",  "-",  ".",  "..", "a",
                                       "_", "=", "1", "0.", "\t", "00", "9.", "\xc3\xa9"};
  std::string log;
  for (int i = 0; i < lines; ++i) {
    std::string line = "host" + std::to_string(i);
    // A line gets 0 to 3 addresses. Those with none matter for -v, which must not select them.
    for (std::uint32_t n = maker.random()() % 4; n > 0; --n) {
      line += kJoins[maker.random()() % 16];
      const std::uint32_t a = maker.address();
      if (maker.random()() % 13 == 0) line += '0';  // a leading zero
      line += dotted(a);
      line += kJoins[maker.random()() % 16];
    }
    log += line + (i % 17 == 0 ? "\r\n" : "\n");
  }
  return log;
}

TEST(CliGrep, MatchesGrepcidr) {
  if (!hasProgram("grepcidr")) GTEST_SKIP() << "grepcidr is not installed";
  TempDir dir;
  EntryMaker maker(4242);
  const std::string set = dir.file("set", maker.list(400));
  // grepcidr reads ranges as "a-b" only.
  std::string plain = runCli({"aggregate", set}).out;
  const std::string cidrs = dir.file("cidrs", plain);
  const std::string log = dir.file("log", logOf(maker, 4000));
  for (const std::string flags : {"", "-v", "-c", "-v -c"}) {
    SCOPED_TRACE(flags);
    std::vector<std::string> args = {"grep"};
    // runCli takes its arguments as a vector, without a shell to split them, so the pair of flags
    // is broken at a newline into two arguments. grepcidr gets the same flags through the shell,
    // which splits them at the blank.
    for (const std::string& flag : linesOf(flags == "-v -c" ? "-v\n-c" : flags))
      args.push_back(flag);
    args.push_back(set);
    args.push_back(log);
    const Outcome run = runCli(args);
    expectSameLines(run.out, runShell("grepcidr " + flags + " -f '" + cidrs + "' '" + log + "'"));
    // Status 0 means that some line was selected and 1 that none was; both are fine here, and 2
    // would be an error.
    EXPECT_LE(run.status, 1) << run.err;
  }
}

// grep's own behaviour: statuses, several inputs, -v,
// --json parsed back.
TEST(CliGrep, SelectsCountsAndInverts) {
  TempDir dir;
  const std::string first = dir.file("first", "a 10.1.2.3 b\nnothing\n192.168.0.1\r\n");
  const std::string second = dir.file("second", "x=10.9.9.9\n10.1.2.3.4\n");
  const Outcome both = runCli({"grep", "10.0.0.0/8", first, second});
  EXPECT_EQ(both.status, 0);
  // Lines from both files come out in the order given, without a file name in front, and
  // "10.1.2.3.4" is not taken for the address 10.1.2.3.
  EXPECT_EQ(both.out, "a 10.1.2.3 b\nx=10.9.9.9\n");
  // -v: the lines with addresses, none in the set (as grepcidr: a line
  // without an address is not selected either way; "10.1.2.3.4" is none).
  const Outcome others = runCli({"grep", "-v", "10.0.0.0/8", first, second});
  EXPECT_EQ(others.out, "192.168.0.1\r\n");  // the line kept as it was
  // The count is one total over both files, not one for each.
  EXPECT_EQ(runCli({"grep", "-c", "10.0.0.0/8", first, second}).out, "2\n");
  const Outcome none = runCli({"grep", "11.0.0.0/8"}, "10.0.0.1\n");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(runCli({"grep", "-c", "11.0.0.0/8"}, "10.0.0.1\n").out, "0\n");

  const json document = json::parse(runCli({"grep", "--json", "10.0.0.0/8", first, second}).out);
  EXPECT_EQ(document, json({{"lines", {"a 10.1.2.3 b", "x=10.9.9.9"}}, {"count", 2}}));
  EXPECT_EQ(json::parse(runCli({"grep", "--json", "-c", "10.0.0.0/8", first}).out),
            json({{"count", 1}}));
  // With no match, "lines" must still be an empty array and not null or absent, so that a program
  // reading it can loop over it without a special case.
  EXPECT_EQ(json::parse(runCli({"grep", "--json", "12.0.0.0/8", first}).out),
            json({{"lines", json::array()}, {"count", 0}}));
}

// --json holds what the text holds.
TEST(CliLists, JsonIsTheTextAsADocument) {
  TempDir dir;
  EntryMaker maker(99);
  const std::string a = dir.file("a", maker.list(120));
  const std::string b = dir.file("b", maker.list(120));
  for (const std::string command : {"aggregate", "intersect", "exclude"}) {
    SCOPED_TRACE(command);
    const Outcome text = runCli({command, a, b});
    const json document = json::parse(runCli({command, "--json", a, b}).out);
    // The JSON is held to the text output of the same command, whose blocks other tests hold to
    // the peers. The number of addresses must be the one --count prints, and --count with --json
    // leaves out the blocks.
    EXPECT_EQ(document["blocks"].get<std::vector<std::string>>(), linesOf(text.out));
    EXPECT_EQ(document["addresses"].dump() + "\n", runCli({command, "--count", a, b}).out);
    EXPECT_EQ(json::parse(runCli({command, "--count", "--json", a, b}).out),
              json({{"addresses", document["addresses"]}}));
  }
  // The range holds 1 + 2 + 2 + 1 = 6 addresses: a block of two can start at .2 and .4, but not at
  // .1.
  const json range = json::parse(runCli({"range", "--json", "10.0.0.1-10.0.0.6"}).out);
  EXPECT_EQ(range,
            json({{"first", "10.0.0.1"},
                  {"last", "10.0.0.6"},
                  {"addresses", 6},
                  {"blocks", {"10.0.0.1/32", "10.0.0.2/31", "10.0.0.4/31", "10.0.0.6/32"}}}));
  // Here --json stands before the command, which must work as it does after it. A /30 cut to /32
  // gives 2^(32-30) = 4 subnets.
  const json split = json::parse(runCli({"--json", "split", "10.0.0.0/30", "32"}).out);
  EXPECT_EQ(split,
            json({{"block", "10.0.0.0/30"},
                  {"length", 32},
                  {"count", 4},
                  {"subnets", {"10.0.0.0/32", "10.0.0.1/32", "10.0.0.2/32", "10.0.0.3/32"}}}));
  const json empty = json::parse(runCli({"intersect", "--json", a, "/dev/null"}).out);
  EXPECT_EQ(empty, json({{"addresses", 0}, {"blocks", json::array()}}));
}

TEST(CliLists, RangeAndSplitRefuseWhatTheyCannotDo) {
  // An empty wantErr asks only for the opening "not a" of the message; the other rows pin the
  // whole text.
  const struct {
    std::vector<std::string> args;
    std::string wantErr;
  } table[] = {
      {{"range", "10.0.0.9", "10.0.0.1"},
       "not a range: the first address 10.0.0.9 is above the last 10.0.0.1"},
      {{"range", "10.0.0.9", "10.0.0.256"}, ""},  // a bad address
      {{"range", "10.0.0.9"}, ""},                // one address and no dash
      {{"split", "10.0.0.0/24", "23"}, ""},       // longer than the block
      {{"split", "10.0.0.1/24", "26"}, ""},       // host bits set
      {{"split", "10.0.0.0/24", "x"},
       "not a prefix length: \"x\" (has \"x\", which is not a decimal digit)"},
  };
  for (const auto& row : table) {
    const Outcome run = runCli(row.args);
    SCOPED_TRACE(row.args[1]);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("quarvel: not a")) << run.err;
    if (!row.wantErr.empty()) {
      EXPECT_EQ(run.err, "quarvel: " + row.wantErr + "\n");
    }
  }
  // split streams: the first lines of four billion come at once.
  EXPECT_EQ(runShell("'" QUARVEL_CLI_PATH "' split 0.0.0.0/0 32 | head -n 2"),
            "0.0.0.0/32\n0.0.0.1/32\n");
}

// A plan gives each count the smallest block that holds it, aligned, inside
// the parent, largest first; the free blocks fill the rest exactly.
TEST(CliPlan, BlocksAreAlignedDisjointAndFitTheirHosts) {
  std::mt19937 random(8080);
  for (int trial = 0; trial < 20; ++trial) {
    const bool p2p31 = trial % 3 == 0;
    const int parentLength = 16 + static_cast<int>(random() % 9);
    const Prefix parent =
        Prefix::containing(Ipv4(static_cast<std::uint32_t>(random())), parentLength);
    std::vector<std::string> args = {"plan", "--json"};
    if (p2p31) args.emplace_back("--p2p31");
    args.push_back(toString(parent));
    std::vector<std::uint64_t> counts;
    for (auto n = 1 + random() % 6; n > 0; --n) {
      // The bound is an eighth of the parent: for a /24 it is 1 << 5, so counts run from 1 to 32.
      // A count of 30 fits a /27 of 32 addresses, and 31 needs a /26. Six blocks of an eighth
      // still fit in the parent, which leaves room for the plan to succeed.
      counts.push_back(1 + random() % (std::uint64_t{1} << (32 - parentLength - 3)));
      args.push_back(std::to_string(counts.back()));
    }
    SCOPED_TRACE(test_support::linesOf(json(args).dump()).front());
    const Outcome run = runCli(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const json plan = json::parse(run.out);
    // A block gives up its network and broadcast addresses, so a /30 has 2 usable. A /31 or /32
    // has none, unless --p2p31 is given, when both addresses of a /31, or the one of a /32, count.
    const auto usable = [&](const Prefix& block) -> std::uint64_t {
      if (block.length() >= 31) return p2p31 ? block.size() : 0;
      return block.size() - 2;
    };
    AddressSet::Builder everything;
    std::uint64_t total = 0;
    std::vector<std::uint64_t> planned;
    int previousLength = 0;
    for (const json& row : plan["blocks"]) {
      const Prefix block = parsePrefix(row["block"].get<std::string>());  // aligned, or it throws
      const std::uint64_t hosts = row["hosts"];
      EXPECT_TRUE(parent.contains(block));
      EXPECT_GE(usable(block), hosts);
      EXPECT_EQ(row["usable"], usable(block));
      // The next longer block must be too small for the count: 50 hosts get a /26 with 62 usable,
      // since a /27 has 30. A /32 has no longer block to try.
      if (block.length() < 32) {
        EXPECT_LT(usable(Prefix::containing(block.network(), block.length() + 1)), hosts)
            << "a smaller block would do";
      }
      EXPECT_GE(block.length(), previousLength) << "largest first";
      previousLength = block.length();
      everything.add(block);
      total += block.size();
      planned.push_back(hosts);
    }
    for (const json& free : plan["free"]) {
      const Prefix block = parsePrefix(free.get<std::string>());
      everything.add(block);
      total += block.size();
    }
    // Both checks are needed. The sum alone could hide an overlap as large as a gap, and the union
    // alone would not see an overlap at all.
    EXPECT_EQ(total, parent.size()) << "no overlap, nothing left out";
    EXPECT_EQ(everything.build(), AddressSet{parent});
    // The plan lists blocks by size and not in the order of the arguments, so both lists are
    // sorted first. Equal counts must each keep a block of their own.
    std::sort(planned.begin(), planned.end());
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(planned, counts);
  }
}

TEST(CliPlan, TextAndRefusals) {
  // The counts are given out of order and planned as 100, 50, 2. That uses 128 + 64 + 4 = 196
  // addresses, and the free blocks of 4, 8, 16 and 32 bring it to 256, each starting at a multiple
  // of its size.
  EXPECT_EQ(runCli({"plan", "192.168.0.0/24", "50", "100", "2"}).out,
            "192.168.0.0/25      100 hosts (126 usable)\n"
            "192.168.0.128/26    50 hosts (62 usable)\n"
            "192.168.0.192/30    2 hosts (2 usable)\n"
            "192.168.0.196/30    free\n"
            "192.168.0.200/29    free\n"
            "192.168.0.208/28    free\n"
            "192.168.0.224/27    free\n");
  EXPECT_EQ(runCli({"plan", "--p2p31", "10.0.0.0/30", "2", "1"}).out,
            "10.0.0.0/31         2 hosts (2 usable)\n"
            "10.0.0.2/32         1 host (1 usable)\n"
            "10.0.0.3/32         free\n");
  // 200 hosts need a /24 and 100 need a /25, so 256 + 128 = 384: the message counts whole blocks
  // and not hosts.
  const Outcome tooMany = runCli({"plan", "10.0.0.0/24", "200", "100"});
  EXPECT_EQ(tooMany.status, 1);
  EXPECT_EQ(tooMany.err, "quarvel: the blocks take 384 addresses; 10.0.0.0/24 has 256\n");
  EXPECT_EQ(runCli({"plan", "10.0.0.0/24", "0"}).err,
            "quarvel: not a host count: \"0\" (1 to 4294967296)\n");
}

TEST(CliContains, ExitsZeroOnlyWhenEveryAddressIsIn) {
  TempDir dir;
  const std::string list = dir.file("list", "10.0.0.0/8\n192.168.1.0 - 192.168.1.9\n");
  const struct {
    std::vector<std::string> args;
    int status;
  } table[] = {
      {{"contains", "10.0.0.0/8", "10.1.2.3"}, 0},
      {{"contains", "10.0.0.0/8", "10.1.2.3", "11.0.0.0"}, 1},
      {{"10.0.0.0/8", "contains", "10.255.255.255"}, 0},  // the command after its block
      {{"contains", list, "192.168.1.9", "10.0.0.0/9"}, 0},
      {{"contains", list, "192.168.1.10"}, 1},
      {{"contains", list, "192.168.1.0-192.168.1.10"}, 1},  // a range only partly in
      {{"contains", "10.0.0.0/8", "10.0.0.256"}, 2},        // not an address at all: an error
      {{"contains", "/nonexistent/list", "10.0.0.1"}, 2},
      {{"contains", "10.0.0.0/8"}, 2},  // a usage error
  };
  for (const auto& row : table) {
    const Outcome run = runCli(row.args);
    SCOPED_TRACE(row.args.back());
    EXPECT_EQ(run.status, row.status) << run.err;
  }
  EXPECT_EQ(runCli({"contains", "10.0.0.0/8", "10.1.2.3", "11.0.0.0"}).out,
            "10.1.2.3 is in 10.0.0.0/8\n11.0.0.0 is not in 10.0.0.0/8\n");
  EXPECT_EQ(json::parse(runCli({"contains", "--json", "10.0.0.0/8", "11.0.0.0"}).out),
            json({{"set", "10.0.0.0/8"},
                  {"all", false},
                  {"entries", {{{"entry", "11.0.0.0"}, {"contained", false}}}}}));
}

// The dot-driven scan finds the addresses the byte-by-byte scan finds.
TEST(CliHelpers, DotScanMatchesTheByteScan) {
  EntryMaker maker(777);
  std::vector<std::string> lines = test_support::linesOf(logOf(maker, 20'000));
  // Four of the 17 characters are dots and ten are digits, so lines of up to 39 characters often
  // come close to an address, with empty numbers, long numbers or too many parts. The log lines
  // add whole addresses, which random characters seldom form.
  const std::string alphabet = "0123456789....ab ";
  for (int i = 0; i < 50'000; ++i) {
    std::string line;
    for (auto n = maker.random()() % 40; n > 0; --n) {
      line += alphabet[maker.random()() % alphabet.size()];
    }
    lines.push_back(line);
  }
  for (const std::string& line : lines) {
    std::vector<std::uint32_t> fast;
    std::vector<std::uint32_t> literal;
    (void)cli::forEachAddress(line, [&](Ipv4 a) {
      fast.push_back(a.value());
      return false;
    });
    (void)cli::forEachAddressByteByByte(line, [&](Ipv4 a) {
      literal.push_back(a.value());
      return false;
    });
    // The order and repeats of the addresses count, not just the set of them. The first mismatch
    // stops the test and shows its line, rather than reporting up to 70,000 of them.
    ASSERT_EQ(fast, literal) << '"' << line << '"';
  }
}

}  // namespace
}  // namespace quarvel
