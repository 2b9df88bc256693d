// Tests of the calculator's newer jobs and of what a new user tripped over:
// a mistyped command, standard input named twice, a set given as a block,
// a range or a file, --field, --ranges, diff, grep with several sets.

#include "support/run_cli.hpp"

#include <quarvel/quarvel.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quarvel {
namespace {

using nlohmann::json;
using test_support::linesOf;
using test_support::Outcome;
using test_support::runCli;
using test_support::TempDir;

// Runs the command line through runCli and holds its exit status, standard output and standard
// error to fixed expectations or to a small model. Two tables of refused command lines come first,
// one for usage errors and one for bad operands or input. Then random set operations are compared
// with one flag per address: entryText writes intervals out as a file, and modelOf and
// modelOfLines turn intervals and printed lines back into flags. The remaining tests pin down
// particular answers of range, aggregate, --field, grep and the help text.
constexpr std::string_view kUsageHint = "quarvel: run 'quarvel --help' for usage\n";

// A usage error: its message, then the hint, status 2, nothing printed.
TEST(CliJobs, UsageErrorsNameTheFault) {
  const struct {
    std::vector<std::string> args;
    std::string input;
    // The message alone: the loop below adds the "quarvel: " in front and the usage hint after it.
    std::string wantErr;
  } table[] = {
      {{"agregate", "f"}, "", "no command \"agregate\"; did you mean \"aggregate\"?"},
      {{"host", "10.0.0.0/30"}, "", "no command \"host\"; did you mean \"hosts\"?"},
      {{"summarise", "-"}, "", "no command \"summarise\"; did you mean \"summarize\"?"},
      {{"xyzzyq"}, "", "no command \"xyzzyq\"; run 'quarvel help' for the list"},
      {{"exclude", "-", "-"},
       "10.0.0.0/8\n",
       "standard input (-) is named twice; it can be read only once"},
      {{"intersect", "-", "-"},
       "10.0.0.0/8\n",
       "standard input (-) is named twice; it can be read only once"},
      {{"aggregate", "-", "10.0.0.0/8", "-"},
       "1.1.1.1\n",
       "standard input (-) is named twice; it can be read only once"},
      {{"grep", "-", "-"},
       "10.0.0.1\n",
       "standard input (-) is named twice; it can be read only once"},
      {{"grep", "-f", "-"},
       "10.0.0.1\n",
       "standard input (-) is named twice; it can be read only once"},
      {{"diff", "-", "-"}, "", "standard input (-) is named twice; it can be read only once"},
      {{"--field", "bogus", "10.0.0.0/8"},
       "",
       "no field \"bogus\"; --field takes one of network, broadcast, netmask, prefix, first, last, "
       "next, hosts, addresses, wildcard, space, reverse"},
      {{"--field"}, "", "--field needs a value"},
      {{"grep", "-e"}, "", "-e needs a value"},
      {{"hosts", "--ranges", "10.0.0.0/30"}, "", "--ranges does not go with quarvel hosts"},
      {{"range", "10.0.0.1", "to", "10.0.0.6"},
       "",
       "quarvel range takes FIRST LAST, FIRST-LAST or FIRST - LAST"},
  };
  for (const auto& row : table) {
    // Puts the row's arguments into a failure's message; without it the rows of the table could
    // not be told apart.
    SCOPED_TRACE(::testing::PrintToString(row.args));
    const Outcome run = runCli(row.args, row.input);
    EXPECT_EQ(run.status, 2);
    // The whole of standard error is compared, so an extra line, or a missing hint, fails the row.
    EXPECT_EQ(run.err, "quarvel: " + row.wantErr + "\n" + std::string(kUsageHint));
    EXPECT_EQ(run.out, "");
  }
}

// A refusal names the text and the real fault.
TEST(CliJobs, RefusalsNameTheTextAndTheFault) {
  // Shared by three rows that place the mask differently: after a complete block, in the middle of
  // three operands, and first with a length after it.
  const std::string netmaskAsNetwork =
      "\"255.255.255.0\" is a netmask where a network is needed: write ADDRESS/255.255.255.0, "
      "ADDRESS/24 or ADDRESS 255.255.255.0";
  const struct {
    std::vector<std::string> args;
    std::string input;
    // The contains and grep rows expect 2 and the others 1, because those two commands keep 1 for
    // an answer: an address outside the set, or no line selected.
    int status;
    std::string wantErr;
  } table[] = {
      {{"aggregate"},
       "-1.2.3.4\n",
       1,
       "stdin:1: not a range: \"-1.2.3.4\" (no first address before the '-')"},
      {{"aggregate"},
       "10.0.0.0/8\n1.2.3.4 -\n",
       1,
       "stdin:2: not a range: \"1.2.3.4 -\" (no last address after the '-')"},
      {{"range", "--", "-10.0.0.1"},
       "",
       1,
       "not a range: \"-10.0.0.1\" (no first address before the '-')"},
      {{"contains", "missing.txt", "1.2.3.4"},
       "",
       2,
       "cannot open \"missing.txt\": No such file or directory"},
      {{"grep", "missing.txt", "/dev/null"},
       "",
       2,
       "cannot open \"missing.txt\": No such file or directory"},
      {{"intersect", "10.0.0.0/8", "nofile"},
       "",
       1,
       "cannot open \"nofile\": No such file or directory"},
      {{"contains", "10.0.0.0/8", "10.0.0.256"},
       "",
       2,
       "not an IPv4 address: \"10.0.0.256\" (part 4 is above 255)"},
      {{"hosts", "10.0.0.0/30", "255.255.255.0"}, "", 1, netmaskAsNetwork},
      {{"hosts", "10.0.0.0", "255.255.255.0", "10.0.1.0"}, "", 1, netmaskAsNetwork},
      {{"all", "255.255.255.0", "24"}, "", 1, netmaskAsNetwork},
      {{"1.2.3.4/024"}, "", 1, "not a prefix length: \"024\" (has a leading zero)"},
      {{"1.2.3.4", "024"}, "", 1, "not a prefix length: \"024\" (has a leading zero)"},
      {{"1.2.3.4/24 "}, "", 1, "not a prefix length: \"24 \" (has a trailing blank)"},
      {{"1.2.3.4/-1"}, "", 1, "not a prefix length: \"-1\" (has a sign)"},
      {{"1.2.3.4/33"}, "", 1, "not a prefix length: \"33\" (is above 32)"},
      {{"split", "10.0.0.0/24", "024"}, "", 1, "not a prefix length: \"024\" (has a leading zero)"},
      {{"aggregate"},
       "1.2.3.4\n\xEF\xBB\xBF"
       "1.2.3.5\n",
       1,
       "stdin:2: not an IPv4 address: \"\xEF\xBB\xBF"
       "1.2.3.5\" (part 1 is not a decimal number)"},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    const Outcome run = runCli(row.args, row.input);
    EXPECT_EQ(run.status, row.status);
    // No usage hint follows here, unlike in the test above: the command was understood and its
    // operand or input was refused.
    EXPECT_EQ(run.err, "quarvel: " + row.wantErr + "\n");
    EXPECT_EQ(run.out, "");
  }
  // A mask is still a mask where one is wanted, and all ones is an address.
  EXPECT_EQ(runCli({"hosts", "10.0.0.0", "255.255.255.252"}).out, "10.0.0.1\n10.0.0.2\n");
  // With no address before it, all ones is read as an address, and its block of one address lists
  // that address.
  EXPECT_EQ(runCli({"hosts", "255.255.255.255"}).out, "255.255.255.255\n");
  // A byte-order mark starts a file, not a line after it.
  TempDir dir;
  // The lines end in CR LF and come in descending order, so this also holds that the CR is dropped
  // and that the two addresses still merge into one /31.
  EXPECT_EQ(runCli({"aggregate", dir.file("bom",
                                          "\xEF\xBB\xBF"
                                          "10.0.0.1\r\n10.0.0.0\r\n")})
                .out,
            "10.0.0.0/31\n");
}

// Model is a set of addresses of 10.0.0.0/20, one flag each.
using Model = std::vector<bool>;
constexpr std::uint32_t kBase = 0x0A000000;
// A /20 has 12 free bits, so 4096 addresses, and the last one is 10.0.15.255.
constexpr std::uint32_t kSpan = 4096;

[[nodiscard]] Model modelOf(const std::vector<Interval>& entries) {
  Model model(kSpan, false);
  for (const Interval entry : entries) {
    // The counter has 64 bits, so it can step past any last address without wrapping to 0.
    for (std::uint64_t a = entry.first.value(); a <= entry.last.value(); ++a)
      model[a - kBase] = true;
  }
  return model;
}

// modelOfLines reads blocks or first-last lines back, as a model.
[[nodiscard]] Model modelOfLines(const std::vector<std::string>& lines) {
  // No lines leave every flag clear, which is the model an empty result must equal.
  std::vector<Interval> entries;
  for (const std::string& line : lines) entries.push_back(parseEntry(line, Spelling::strict, {}));
  return modelOf(entries);
}

// Form 0 writes only the first address, so it suits an interval of one address; form 1 writes the
// range without blanks, and any other form writes it with a blank on each side of the '-'.
[[nodiscard]] std::string entryText(Interval entry, int form) {
  if (form == 0) return toString(entry.first);
  if (form == 1) return toString(entry.first) + "-" + toString(entry.last);
  return toString(entry.first) + " - " + toString(entry.last);
}

// Set operands of every kind (a file, a block, a range, an address) against
// a model of flags: aggregate, intersect, exclude, diff, with and without
// --ranges and --count.
TEST(CliJobs, SetOperandsOfEveryKindMatchAModel) {
  // The seed is fixed, so a failing round comes back with the same sets on the next run.
  std::mt19937 random(2112);
  TempDir dir;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    std::vector<Interval> left;
    std::string file = "# left\n";
    for (int i = 0; i < 6; ++i) {
      const std::uint32_t first = kBase + static_cast<std::uint32_t>(random() % kSpan);
      const std::uint32_t last = std::min<std::uint32_t>(
          kBase + kSpan - 1, first + static_cast<std::uint32_t>(random() % 300));
      const int form = static_cast<int>(random() % 3);  // an address alone, or a range
      // Form 0 drops the last address from the text, so the interval shrinks to its first to stay
      // equal to what the file says.
      left.push_back({Ipv4(first), Ipv4(form == 0 ? first : last)});
      file += entryText(left.back(), form) + "\n";
    }
    const std::string leftFile = dir.file("left" + std::to_string(round), file);
    // The right side is one operand of another kind: a block, a range, an address.
    const int kind = round % 3;
    const std::uint32_t at = kBase + static_cast<std::uint32_t>(random() % kSpan);
    const int length = 22 + static_cast<int>(random() % 11);
    const Interval right = kind == 0 ? Prefix::containing(Ipv4(at), length).interval()
                           : kind == 1
                               ? Interval{Ipv4(at), Ipv4(std::min(at + 700, kBase + kSpan - 1))}
                               : Interval{Ipv4(at), Ipv4(at)};
    // The operand's text must name the same addresses as right, because the command sees the text
    // and the model sees the interval.
    const std::string rightText = kind == 0   ? toString(Prefix::containing(Ipv4(at), length))
                                  : kind == 1 ? entryText(right, 1)
                                              : toString(right.first);
    const Model a = modelOf(left);
    const Model b = modelOf({right});
    Model both(kSpan), onlyA(kSpan), onlyB(kSpan), any(kSpan);
    std::uint64_t differ = 0;
    for (std::uint32_t i = 0; i < kSpan; ++i) {
      both[i] = a[i] && b[i];
      onlyA[i] = a[i] && !b[i];
      onlyB[i] = b[i] && !a[i];
      any[i] = a[i] || b[i];
      // Counts addresses held by exactly one side, the number that diff --count and the JSON
      // "addresses" are held to below.
      differ += a[i] != b[i] ? 1U : 0U;
    }
    // The flags show that the right addresses are covered, not that the blocks are the fewest
    // possible.
    EXPECT_EQ(modelOfLines(linesOf(runCli({"aggregate", leftFile, rightText}).out)), any);
    // The operands are swapped here and for intersect, where order must not matter; exclude and
    // diff keep left first, as their answers depend on it.
    EXPECT_EQ(modelOfLines(linesOf(runCli({"aggregate", "--ranges", rightText, leftFile}).out)),
              any);
    EXPECT_EQ(modelOfLines(linesOf(runCli({"intersect", rightText, leftFile}).out)), both);
    EXPECT_EQ(modelOfLines(linesOf(runCli({"exclude", "--ranges", leftFile, rightText}).out)),
              onlyA);
    // diff: each side marked, in address order, both together the difference.
    const Outcome diff = runCli({"diff", leftFile, rightText});
    EXPECT_EQ(diff.status, differ == 0 ? 0 : 1) << diff.err;
    std::vector<std::string> mine, theirs;
    std::uint32_t previous = 0;
    for (const std::string& line : linesOf(diff.out)) {
      // A line is a mark, a blank and an entry, so the reads at 0 and from 2 on need at least
      // three characters.
      ASSERT_GE(line.size(), 3U);
      (line[0] == '<' ? mine : theirs).push_back(line.substr(2));
      const std::uint32_t start = parseEntry(line.substr(2), Spelling::strict, {}).first.value();
      // One running start is kept across both marks, so the two sides must come interleaved by
      // address and not one after the other.
      EXPECT_GE(start, previous);
      previous = start;
    }
    EXPECT_EQ(modelOfLines(mine), onlyA);
    EXPECT_EQ(modelOfLines(theirs), onlyB);
    EXPECT_EQ(runCli({"diff", "--count", leftFile, rightText}).out, std::to_string(differ) + "\n");
    const json document = json::parse(runCli({"diff", "--json", leftFile, rightText}).out);
    EXPECT_EQ(document["addresses"], differ);
    EXPECT_EQ(modelOfLines(document["onlyFirst"].get<std::vector<std::string>>()), onlyA);
  }
}

TEST(CliJobs, RangesAndFields) {
  // range as three words, and --ranges.
  EXPECT_EQ(runCli({"range", "10.0.0.1", "-", "10.0.0.6"}).out,
            "10.0.0.1/32\n10.0.0.2/31\n10.0.0.4/31\n10.0.0.6/32\n");
  EXPECT_EQ(runCli({"range", "--ranges", "10.0.0.1", "10.0.0.6"}).out, "10.0.0.1-10.0.0.6\n");
  // Parsed documents are compared, so spacing and the order of keys do not count. The inner braces
  // around one string make an array of one element.
  EXPECT_EQ(json::parse(runCli({"range", "--json", "--ranges", "10.0.0.1-10.0.0.6"}).out),
            json({{"first", "10.0.0.1"},
                  {"last", "10.0.0.6"},
                  {"addresses", 6},
                  {"ranges", {"10.0.0.1-10.0.0.6"}}}));
  EXPECT_EQ(json::parse(runCli({"aggregate", "--json", "--ranges"}, "10.0.0.1\n10.0.0.2\n").out),
            json({{"addresses", 2}, {"ranges", {"10.0.0.1-10.0.0.2"}}}));
  // --field: the report's values alone, one a line, in the order given;
  // each held to the full report's line.
  const struct {
    // The name given to --field; it differs from the report's key for next and space.
    std::string field;
    std::string jsonKey;
  } fields[] = {{"network", "network"},   {"broadcast", "broadcast"}, {"netmask", "netmask"},
                {"prefix", "prefix"},     {"next", "nextNetwork"},    {"addresses", "addresses"},
                {"wildcard", "wildcard"}, {"space", "addressSpace"}};
  // The targets cover a block, an address with a separate mask, the whole address space and a bare
  // address.
  for (const std::string target :
       {"10.1.2.3/20", "192.168.1.77 255.255.255.0", "255.255.255.255/0", "8.8.8.8"}) {
    SCOPED_TRACE(target);
    std::vector<std::string> args = {"--json"};
    for (std::size_t from = 0, to = 0; from != std::string::npos;
         from = to == std::string::npos ? to : to + 1) {
      to = target.find(' ', from);
      args.push_back(target.substr(from, to == std::string::npos ? std::string::npos : to - from));
    }
    const json report = json::parse(runCli(args).out);
    // Takes --json off, which leaves the target's words for the --field runs.
    args.erase(args.begin());
    for (const auto& [field, key] : fields) {
      std::vector<std::string> one = args;
      one.insert(one.begin(), {"--field", field});
      const json& want = report[key];
      // A null in the report is printed as none. Strings are taken by value because dump would put
      // quotes around them, while numbers are dumped as they are.
      EXPECT_EQ(runCli(one).out, (want.is_null()     ? std::string("none")
                                  : want.is_string() ? want.get<std::string>()
                                                     : want.dump()) +
                                     "\n")
          << field;
    }
    // These three sit under "hosts" in the report, so the table above cannot reach them by one
    // key; asking for them together also checks the order of the output.
    std::vector<std::string> hosts = args;
    hosts.insert(hosts.begin(), {"--field", "first", "--field", "last", "--field", "hosts"});
    EXPECT_EQ(runCli(hosts).out, report["hosts"]["first"].get<std::string>() + "\n" +
                                     report["hosts"]["last"].get<std::string>() + "\n" +
                                     report["hosts"]["count"].dump() + "\n");
  }
  EXPECT_EQ(
      json::parse(runCli({"--json", "--field", "prefix", "--field", "next", "255.0.0.0/8"}).out),
      json({{"prefix", 8}, {"next", "none"}}));
}

TEST(CliJobs, GrepTakesSeveralSets) {
  TempDir dir;
  const std::string first = dir.file("first", "# two\n192.168.1.0/24\n");
  const std::string second = dir.file("second", "172.16.0.1 - 172.16.0.9\n");
  const std::string log = "a 10.1.2.3\nb 192.168.1.7\nc 172.16.0.5\nd 172.16.0.10\ne 8.8.8.8\n";
  const std::string logFile = dir.file("log", log);
  EXPECT_EQ(runCli({"grep", "-e", "10.0.0.0/8", "-f", first, "-f", second}, log).out,
            "a 10.1.2.3\nb 192.168.1.7\nc 172.16.0.5\n");
  EXPECT_EQ(runCli({"grep", "-e", "10.0.0.0/8", "-e", "8.8.8.8", logFile}).out,
            "a 10.1.2.3\ne 8.8.8.8\n");
  // Four of the five lines have no address in first; the log is named twice and the counts are
  // summed into one, 4 + 4 = 8.
  EXPECT_EQ(runCli({"grep", "-c", "-v", "-f", first, logFile, logFile}).out, "8\n");
  const Outcome none = runCli({"grep", "-e", "1.1.1.1", logFile});
  // Selecting nothing is an answer, not an error, hence 1 and not 2.
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  const Outcome badBlock = runCli({"grep", "-e", "10.0.0.0/33"}, log);
  EXPECT_EQ(badBlock.status, 2);
  EXPECT_EQ(runCli({"grep", "-e", first}, log).status, 2);  // -e is a block, never a file
}

// A failure after a JSON document began to go out ends the document, with
// the failure in it; one that has not gone out is not written at all.
TEST(CliJobs, GrepNeverLeavesHalfADocument) {
  // About a megabyte of matching lines, enough for the document to begin going out before the
  // second input fails to open.
  std::string log;
  for (int i = 0; i < 40'000; ++i)
    log += "a line with 10.0.0." + std::to_string(i % 256) + " in it\n";
  const Outcome cut = runCli({"grep", "--json", "10.0.0.0/8", "-", "/nonexistent"}, log);
  EXPECT_EQ(cut.status, 2);
  EXPECT_EQ(cut.err, "quarvel: cannot open \"/nonexistent\": No such file or directory\n");
  // The parser throws on a document that is cut short, so parsing it is itself the check that it
  // was ended properly.
  const json document = json::parse(cut.out);
  // The lines selected before the failure are all kept and counted.
  EXPECT_EQ(document["count"], 40'000);
  EXPECT_EQ(document["lines"].size(), 40'000U);
  EXPECT_EQ(document["error"], "cannot open \"/nonexistent\": No such file or directory");
  // With a single short line nothing has gone out when the open fails, so standard output stays
  // empty.
  const Outcome early = runCli({"grep", "--json", "10.0.0.0/8", "-", "/nonexistent"}, "10.0.0.1\n");
  EXPECT_EQ(early.status, 2);
  EXPECT_EQ(early.out, "");
}

TEST(CliJobs, HelpTellsEveryStatus) {
  // The searches below include the line breaks, so wrapping these sentences differently also fails
  // the test.
  const std::string help = runCli({"--help"}).out;
  EXPECT_NE(help.find("check: 0 when every text is canonical and unambiguous, 1 when\n"
                      "no spelling takes one, 3 when one is ambiguous or not canonical."),
            std::string::npos)
      << help;
  EXPECT_NE(
      help.find("contains: 0 when every address is in the set, 1 when one is not,\n2 on any error"),
      std::string::npos);
  EXPECT_NE(help.find("quarvel diff [--json] [--count] SET SET"), std::string::npos);
}

}  // namespace
}  // namespace quarvel
