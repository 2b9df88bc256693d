// Tests of grep on both families: which lines a set selects (the cases
// as grepcidr 2.0 answers them), the fast scans held equal to the literal
// byte scans and to themselves over a line read in parts, lines longer
// than the reader's block, and the whole command against grepcidr on a
// generated log that mixes both families.

#include "support/grep_model.hpp"
#include "support/run_cli.hpp"

#include "grep_scan.hpp"
#include "input.hpp"

#include <quarvel/quarvel.hpp>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace quarvel {
namespace {

using test_support::hasProgram;
using test_support::linesOf;
using test_support::Outcome;
using test_support::runCli;
using test_support::TempDir;

struct LineCase {
  std::string line;
  bool selected;
};

struct SetCase {
  std::vector<std::string> args;  // the set (and -v), before the log
  std::vector<LineCase> lines;
};

// Each answer is grepcidr 2.0's on the same line and set.
const std::vector<SetCase>& setCases() {
  static const std::vector<SetCase> cases = {
      {{"::/0"},
       {{"a 2001:db8::1 b", true},
        {"Error::Foo", false},  // "::F" is followed by a letter
        {"Error::F", true},
        {"a::b", true},
        {"dead:beef", false},  // two groups and no "::"
        {"dead::beef", true},
        {"[2001:db8::1]:443", true},
        {"00:11:22:33:44:55", false},
        {"00:11:22:33:44:55:66:77", true},
        {"fe80::1%eth0", true},
        {"::ffff:1.2.3.4", true},
        {"2001:db8::1x", false},
        {"2001:db8::1.", false},
        {"2001:db8::1:", false},
        {"x2001:db8::1", true},
        {"12345::1", true},  // read from "2345"
        {"0:a:b:c:d:e:f:0:1", false},
        {":::1", true},
        {"::", false},
        {"std::vector", false},
        {"::1.2.3.04", false},
        {"::ffff:1.2.3.4:80", false},
        {"1::2::3", false},
        {"::1:::2", false},
        {"1:::g::1", false},
        {"::x::1", true},
        {"::1.5::2", false},
        {"ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255", true},
        {"2001:DB8::1", true},
        {"10.0.0.1", false}}},
      {{"0.0.0.0/0"},
       {{"::ffff:1.2.3.4", true},  // the dotted quad, read as an IPv4 address
        {"2001:db8::1", false},
        {"1:2:3:4:5:6:7:1.2.3.4", true},
        {"1.2.3.4:80", true}}},
      {{"-e", "10.0.0.0/8", "-e", "2001:db8::/32"},
       {{"::ffff:10.5.243.182", false},  // with both families the quad is part of the IPv6 one
        {"10.1.2.3", true},
        {"[2001:db8::5]:443", true},
        {"2001:db9::1 10.0.0.1", true},
        {"2001:db9::1", false},
        {"1.2.3.4::1", false}}},
      {{"-v", "10.0.0.0/8"}, {{"2001:db8::1 x", false}, {"11.0.0.1", true}, {"10.0.0.1", false}}},
      {{"-v", "3000::/16"},
       {{"2001:db8::1 x", true}, {"::ffff:10.0.0.1", true}, {"10.0.0.1 y", false}}},
  };
  return cases;
}

TEST(Grep6, SelectsTheLinesGrepcidrSelects) {
  const TempDir dir;
  for (const SetCase& c : setCases()) {
    std::string log;
    std::vector<std::string> want;
    for (const LineCase& l : c.lines) {
      log += l.line + "\n";
      if (l.selected) want.push_back(l.line);
    }
    std::vector<std::string> args = {"grep"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(dir.file("log", log));
    const Outcome outcome = runCli(args);
    EXPECT_EQ(linesOf(outcome.out), want) << ::testing::PrintToString(c.args);
    EXPECT_EQ(outcome.status, want.empty() ? 1 : 0);
  }
}

TEST(Grep6, RefusesABadBlockOfEitherFamily) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"grep", "2001:db8::12345/32"},
       "quarvel: not an IPv6 address: \"2001:db8::12345\" (group 3 has 5 digits)\n"},
      {{"grep", "-e", "10.0.0.0/8", "-e", "1::2::3"},
       "quarvel: not an IPv6 address: \"1::2::3\" (two \"::\")\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = runCli(c.args, "10.0.0.1\n");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, c.message);
    EXPECT_EQ(outcome.out, "");
  }
}

// RandomText makes texts dense in the shapes the scans decide on.
class RandomText {
 public:
  explicit RandomText(std::uint32_t seed) : random_(seed) {}

  [[nodiscard]] std::string text(std::size_t pieces) {
    static const char* const kPieces[] = {
        "1", "0", "ff", "ffff", "abcd", "12345", "::", ":", ":", ".", "1.2.3.4", "10.0.0.1", "255.",
        "01", "g", "x", " ", "%eth0", "[", "]", "/64", "-", "E", "0000",
        "fe80::", "::ffff:", "\xc3\xa9", "_", "2001:db8", "1:2:3:4:5:6:7:8", "\t", "dead:beef",
        // words longer than a part, which the scan in parts skips across
        "::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::::",
        "1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1.1"};
    std::string out;
    for (std::size_t i = 0; i < pieces; ++i) {
      out += kPieces[random_() % std::size(kPieces)];
    }
    return out;
  }
  [[nodiscard]] std::uint32_t below(std::uint32_t n) {
    return static_cast<std::uint32_t>(random_() % n);
  }

 private:
  std::mt19937 random_;
};

using test_support::byteByByte;
using test_support::Found;

// inParts scans text as grep scans a long line: parts of the given sizes,
// each starting with the bytes the scan of the one before kept.
[[nodiscard]] Found inParts(std::string_view text, bool v4, bool v6, RandomText& random) {
  Found found;
  const test_support::Appender add{found};
  cli::Cursor cursor;
  std::size_t from = 0;  // where the part starts in text
  while (true) {
    // Parts are at least kLookahead bytes past what was kept, as the
    // reader's are at least a block.
    const std::size_t end =
        std::min(text.size(), from + cursor.at + cli::scan::kLookahead + random.below(90));
    const std::string_view part = text.substr(from, end - from);
    const cli::Part which = end == text.size() ? cli::Part::last : cli::Part::more;
    if (v4 && v6) {
      (void)cli::forEachEitherAddressInPart(part, which, cursor, add, add);
    } else if (v4) {
      (void)cli::forEachAddressInPart(part, which, cursor, add);
    } else {
      (void)cli::forEachAddress6InPart(part, which, cursor, add);
    }
    if (which == cli::Part::last) return found;
    EXPECT_LT(part.size() - cursor.at, cli::scan::kLookahead);
    from += cursor.at;
    cursor.at = 0;
  }
}

TEST(Grep6, TheFastScansFindWhatTheByteScansFind) {
  RandomText random(20261221);
  for (int i = 0; i < 20000; ++i) {
    const std::string text = random.text(1 + random.below(40));
    for (const auto& [v4, v6] : {std::pair{true, false}, {false, true}, {true, true}}) {
      const Found want = byteByByte(text, v4, v6);
      Found whole;
      if (v4 && v6) {
        cli::Cursor cursor;
        (void)cli::forEachEitherAddressInPart(
            text, cli::Part::last, cursor,
            [&](Ipv4 a) {
              whole.emplace_back(4, toString(a));
              return false;
            },
            [&](Ipv6 a) {
              whole.emplace_back(6, toString(a));
              return false;
            });
      } else if (v4) {
        (void)cli::forEachAddress(text, [&](Ipv4 a) {
          whole.emplace_back(4, toString(a));
          return false;
        });
      } else {
        (void)cli::forEachAddress6(text, [&](Ipv6 a) {
          whole.emplace_back(6, toString(a));
          return false;
        });
      }
      ASSERT_EQ(whole, want) << text << " v4=" << v4 << " v6=" << v6;
      ASSERT_EQ(inParts(text, v4, v6, random), want) << text << " v4=" << v4 << " v6=" << v6;
    }
  }
}

TEST(Grep6, AnIpv6ReadingIsTheLibrarysReaderOnTheRun) {
  // A text the reader takes whole is found whole (but "::" alone, which
  // grepcidr passes over too), with the reader's value.
  RandomText random(7);
  int whole = 0;
  for (int i = 0; i < 200000; ++i) {
    const std::string text = random.text(1 + random.below(6));
    if (tryParseIpv6(text) && text != "::") {
      ++whole;
      Found found = byteByByte(text, false, true);
      ASSERT_FALSE(found.empty()) << text;
      EXPECT_EQ(found.front().second, toString(*tryParseIpv6(text))) << text;
    }
  }
  EXPECT_GT(whole, 100);  // the texts reach the reader's good path
}

// The block the reader reads a file in; a line longer than it comes in parts.
constexpr std::size_t kBlock = cli::kMaxLine + 2 + (std::size_t{1} << 20U);

TEST(Grep6, ReadsLinesLongerThanTheBlock) {
  const TempDir dir;
  // Addresses at every place around the end of the first part, and one at
  // the end of a line of three blocks.
  std::string log;
  std::vector<std::string> want4;
  std::vector<std::string> want6;
  for (std::size_t back = 0; back < 48; back += 3) {
    const std::string v4 = std::string(" 10.0.0.").append(std::to_string(back)).append(" ");
    const std::string v6 = std::string(" 2001:db8::").append(std::to_string(back)).append(" ");
    for (const bool four : {true, false}) {
      const std::string& address = four ? v4 : v6;
      std::string line(kBlock - back, 'z');
      line.replace(line.size() - 20, address.size(), address);
      line += std::string(100, 'y');
      (four ? want4 : want6).push_back(line);
      log += line + "\n";
    }
  }
  const std::string tail = std::string(3 * kBlock, 'w') + " 2001:db8::1";
  want6.push_back(tail);
  log += tail + "\n" + std::string(kBlock + 7, 'q') + "\n";
  const std::string path = dir.file("long.log", log);

  const Outcome v4 = runCli({"grep", "10.0.0.0/8", path});
  EXPECT_EQ(v4.status, 0);
  EXPECT_TRUE(linesOf(v4.out) == want4) << "IPv4 lines differ";
  const Outcome v6 = runCli({"grep", "2001:db8::/32"}, log);  // standard input
  EXPECT_EQ(v6.status, 0);
  EXPECT_TRUE(linesOf(v6.out) == want6) << "IPv6 lines differ";
  const Outcome both = runCli({"grep", "-c", "-e", "10.0.0.0/8", "-e", "2001:db8::/32", path});
  EXPECT_EQ(both.out, std::to_string(want4.size() + want6.size()) + "\n");

  // The JSON document holds each long line whole, the escapes included.
  const std::string odd = std::string(kBlock, '"') + "\xc3\xa9\xff 10.9.9.9";
  const Outcome json = runCli({"grep", "--json", "10.0.0.0/8"}, odd + "\n");
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json document = nlohmann::json::parse(json.out);
  ASSERT_EQ(document["lines"].size(), 1U);
  EXPECT_TRUE(document["lines"][0] == std::string(kBlock, '"') + "\xc3\xa9\xef\xbf\xbd 10.9.9.9");
  EXPECT_EQ(document["count"], 1);
}

// MixedLog writes a log in the shapes servers write: both families, ports,
// brackets, zones, mapped addresses and words with colons, between blanks
// and punctuation.
[[nodiscard]] std::string mixedLog(std::uint32_t seed, int lines) {
  std::mt19937_64 random(seed);
  const auto v4 = [&] {
    const auto bits = static_cast<std::uint32_t>(random());
    return toString(Ipv4(random() % 2 == 0 ? bits : (0x0A000000U | (bits & 0xFFFFFFU))));
  };
  const auto v6 = [&]() -> std::string {
    const Ipv6 a = random() % 3 == 0 ? Ipv6(random(), random())
                                     : Ipv6(0x20010DB800000000ULL | (random() & 0xFFFF), random());
    switch (random() % 6) {
      case 0:
        return toExpanded(a);
      case 1:
        return std::string("::ffff:").append(v4());
      case 2:
        return std::string("fe80::").append(std::to_string(random() % 9999)).append("%eth0");
      default:
        return toString(a);
    }
  };
  static const char* const kWords[] = {"Error::Foo",  "a::b",     "dead:beef", "00:11:22:33:44:55",
                                       "std::vector", "12:34:56", "port",      "GET /index.html",
                                       "sshd[123]:",  "-"};
  static const char* const kBetween[] = {" ", ", ", "\t", " | "};
  std::string log;
  for (int i = 0; i < lines; ++i) {
    const char* between = kBetween[random() % 4];
    const auto parts = 1 + random() % 6;
    for (std::uint64_t p = 0; p < parts; ++p) {
      if (p > 0) log += between;
      switch (random() % 5) {
        case 0:
          log += v4();
          if (random() % 3 == 0) {
            log += ':';
            log += std::to_string(random() % 65536);
          }
          break;
        case 1:
        case 2:
          if (random() % 5 == 0) {
            log += '[';
            log += v6();
            log += "]:443";
          } else {
            log += v6();
          }
          break;
        default:
          log += kWords[random() % std::size(kWords)];
      }
    }
    log += '\n';
  }
  return log;
}

TEST(Grep6, AgreesWithGrepcidrOnAMixedLog) {
  if (!hasProgram("grepcidr"))
    GTEST_SKIP() << "grepcidr is not installed (Debian package grepcidr)";
  const TempDir dir;
  const std::string log = dir.file("mixed.log", mixedLog(20261221, 20000));
  // grepcidr takes one -e, so the sets go in files, read by -f on both sides.
  const std::vector<std::vector<std::string>> sets = {
      {"10.0.0.0/8"},
      {"2001:db8::/32"},
      {"10.0.0.0/8", "2001:db8::/32"},
      {"0.0.0.0/1", "8000::/1"},
      {"::ffff:0:0/96", "192.0.0.0/2"},
      {"fe80::/10", "10.0.0.0/9"},
      {"a::/16", "10.0.0.0/8", "2001:db8:0:1::/64"},
  };
  int n = 0;
  for (const std::vector<std::string>& set : sets) {
    std::string text;
    for (const std::string& block : set) text += block + "\n";
    const std::string file = dir.file("set" + std::to_string(n++), text);
    for (const std::vector<std::string>& options :
         std::vector<std::vector<std::string>>{{}, {"-v"}, {"-c"}}) {
      std::string peer = "grepcidr";
      for (const std::string& o : options) peer += " " + o;
      peer += " -f '" + file + "' '" + log + "'";
      std::vector<std::string> args = {"grep"};
      args.insert(args.end(), options.begin(), options.end());
      args.insert(args.end(), {"-f", file, log});
      const Outcome ours = runCli(args);
      const std::string theirs = test_support::runShell(peer);
      EXPECT_EQ(ours.out, theirs) << peer;
      EXPECT_NE(ours.out, "") << peer;
    }
  }
}

TEST(Grep6, AgreesWithGrepcidrOnWildTextWithOneFamily) {
  if (!hasProgram("grepcidr"))
    GTEST_SKIP() << "grepcidr is not installed (Debian package grepcidr)";
  const TempDir dir;
  RandomText random(99);
  std::string text;
  for (int i = 0; i < 20000; ++i) text += random.text(1 + random.below(14)) + "\n";
  const std::string log = dir.file("wild.log", text);
  for (const char* block : {"::/0", "::/1", "8000::/1", "::ffff:0:0/96", "fe80::/10", "1::/16"}) {
    const Outcome ours = runCli({"grep", block, log});
    const std::string theirs =
        test_support::runShell(std::string("grepcidr ") + block + " '" + log + "'");
    EXPECT_EQ(ours.out, theirs) << block;
  }
}

}  // namespace
}  // namespace quarvel
