// Tests of grep's fast paths against their literal models: the dotted-quad
// reading against the byte-by-byte one, the scan of a block of many lines
// against the scan of each line, the IPv6 run's early refusal against the
// library's reader, and the whole command (batched lookups, lines found
// from their addresses, blocks cut anywhere) against a model that decides
// each line with the literal scan and the set's own contains.

#include "support/grep_model.hpp"
#include "support/run_cli.hpp"

#include "grep_scan.hpp"
#include "input.hpp"

#include <quarvel/quarvel.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvel {
namespace {

using test_support::linesOf;
using test_support::Outcome;
using test_support::runCli;
using test_support::TempDir;

// Pieces dense in the shapes the scans decide on: parts of every length,
// leading zeros, values over 255, both families, newlines.
[[nodiscard]] std::string randomText(std::mt19937& random, std::size_t pieces) {
  static const char* const kPieces[] = {"1",        "0",
                                        "9",        "25",
                                        "255",      "256",
                                        "099",      "00",
                                        "1234",     ".",
                                        ".",        ".",
                                        "a",        "Z",
                                        " ",        ":",
                                        "::",       "ff",
                                        "\n",       "\n",
                                        "%",        "10.0.0.1",
                                        "1.",       "2001:db8::",
                                        "::ffff:",  "1:2:3:4:5:6:7:8",
                                        "01:02:03", "\xc3\xa9",
                                        "-",        "_"};
  std::string out;
  for (std::size_t i = 0; i < pieces; ++i) out += kPieces[random() % std::size(kPieces)];
  return out;
}

[[nodiscard]] bool operator==(const cli::scan::Attempt& a, const cli::scan::Attempt& b) {
  return a.ok == b.ok && a.end == b.end && a.value == b.value && a.pastDot == b.pastDot &&
         a.stop == b.stop;
}

TEST(GrepScan, TheFastQuadReadingIsTheLiteralOne) {
  // Four parts of 1 to 3 digits, now and then 0 or 4 (a leading zero now and then), each
  // followed by a dot or another byte, then a byte that may be a word's;
  // the text cut at every length around the fast reading's room.
  std::mt19937 random(20261221);
  const std::string after = ".a Z:\n-9/";
  int good = 0;
  for (int i = 0; i < 40000; ++i) {
    std::string text;
    for (int part = 0; part < 4; ++part) {
      const int digits = random() % 10 == 0 ? 4 * static_cast<int>(random() % 2)
                                            : 1 + static_cast<int>(random() % 3);
      for (int d = 0; d < digits; ++d) {
        text += static_cast<char>('0' + (d == 0 && random() % 4 == 0 ? 0 : random() % 10));
      }
      if (part < 3) text += random() % 12 == 0 ? after[random() % after.size()] : '.';
    }
    text += after[random() % after.size()];
    text += randomText(random, 4);
    const std::size_t at = random() % 3;
    text.insert(0, at, '7');
    for (std::size_t cut = at + 1; cut <= std::min(text.size(), at + cli::scan::kQuadRoom + 2);
         ++cut) {
      const std::string_view line(text.data(), cut);
      const cli::scan::Attempt fast = cli::scan::attemptAt(line, at);
      const cli::scan::Attempt literal = cli::scan::attemptAtLiteral(line, at);
      ASSERT_TRUE(fast == literal) << line << " at " << at;
      if (fast.ok && cut - at >= cli::scan::kQuadRoom) ++good;
    }
  }
  EXPECT_GT(good, 1000);  // the fast reading's own path is taken
}

TEST(GrepScan, TheFastQuadReadingOnTheRunsItHandsOn) {
  // The fast reading hands the run of digits and dots at the start to the
  // library's quad reader: the runs that are longer than an address, or
  // one that is not, or one followed by a letter.
  struct Case {
    const char* text;
    bool ok;
    std::size_t end;
  };
  const Case cases[] = {
      {"1.2.3.4", true, 7},    {"0.0.0.0", true, 7},    {"255.255.255.255", true, 15},
      {"1.2.3.4:80", true, 7}, {"1.2.3.4/24", true, 7}, {"1.2.3.4-9", true, 7},
      {"1.2.3.4.5", false, 0}, {"1.2.3.4.", false, 0},  {"255.255.255.255.1", false, 0},
      {"1.2.3.256", false, 0}, {"1.2.03.4", false, 0},  {"1.2.3.4567", false, 0},
      {"1.2.3.4a", false, 0},  {"1..2.3.4", false, 0},  {"1.2.3", false, 0},
  };
  for (const Case& c : cases) {
    const std::string text = std::string(c.text) + " and the rest of a line";
    const cli::scan::Attempt fast = cli::scan::attemptAt(text, 0);
    EXPECT_TRUE(fast == cli::scan::attemptAtLiteral(text, 0)) << c.text;
    EXPECT_EQ(fast.ok, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(fast.end, c.end) << c.text;
    }
  }
}

TEST(GrepScan, TheByteClassesAreTheirDefinitions) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const bool digit = c >= '0' && c <= '9';
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool hex = digit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    EXPECT_EQ(cli::scan::isHexDigit(c), hex) << b;
    EXPECT_EQ(cli::scan::isRunByte(c), hex || c == ':' || c == '.') << b;
    EXPECT_EQ(cli::scan::isWordByte(c), digit || letter || c == '.') << b;
    EXPECT_EQ(cli::scan::isWordByte6(c), digit || letter || c == '.' || c == ':') << b;
  }
}

using test_support::Found;

// perLine is the literal model: each line scanned apart, byte by byte.
[[nodiscard]] Found perLine(std::string_view text, const cli::GrepSet& set) {
  Found found;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    const Found line = test_support::byteByByte(text.substr(from, end - from), set.v4 != nullptr,
                                                set.v6 != nullptr);
    found.insert(found.end(), line.begin(), line.end());
    from = end + 1;
  }
  return found;
}

TEST(GrepScan, ABlockOfLinesGivesEachLinesAddresses) {
  const AddressSet none4;
  const AddressSet6 none6;
  const AddressSetIndex v4(none4);
  const AddressSetIndex6 v6(none6);
  const cli::GrepSet sets[] = {{&v4, nullptr}, {nullptr, &v6}, {&v4, &v6}};
  std::mt19937 random(6);
  for (int i = 0; i < 4000; ++i) {
    const std::string text = randomText(random, 1 + random() % 60);
    for (const cli::GrepSet& set : sets) {
      Found whole;
      // Each address's start is in its own line: the newlines before it
      // count the lines the model has found addresses in before.
      std::vector<std::size_t> lineOf;
      const auto lineAt = [&](std::size_t start) {
        EXPECT_LT(start, text.size());
        EXPECT_NE(text[start], '\n');
        return static_cast<std::size_t>(
            std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
      };
      cli::forEachAddressOf(
          text, set,
          [&](Ipv4 a, std::size_t start) {
            whole.emplace_back(4, toString(a));
            lineOf.push_back(lineAt(start));
            return false;
          },
          [&](Ipv6 a, std::size_t start) {
            whole.emplace_back(6, toString(a));
            lineOf.push_back(lineAt(start));
            return false;
          });
      ASSERT_EQ(whole, perLine(text, set)) << text;
      // The same addresses, line by line, at the lines the starts name.
      std::size_t at = 0;
      std::size_t line = 0;
      std::size_t from = 0;
      while (from <= text.size()) {
        const std::size_t end = std::min(text.find('\n', from), text.size());
        const std::size_t count = perLine(text.substr(from, end - from), set).size();
        for (std::size_t k = 0; k < count; ++k, ++at) {
          ASSERT_LT(at, lineOf.size()) << text;
          ASSERT_EQ(lineOf[at], line) << text;
        }
        from = end + 1;
        ++line;
      }
    }
  }
}

TEST(GrepScan, AnIpv6RunIsRefusedUnreadOnlyWhereTheReaderRefusesIt) {
  // A run that starts past its first colon, with or without "::", of up
  // to eight groups and a dotted tail: attempt6At finds it whole exactly
  // when the library's reader takes it.
  std::mt19937 random(64);
  static const char* const kGroups[] = {"0", "1", "ff", "abcd", "FFFF", "12", ""};
  int taken = 0;
  for (int i = 0; i < 40000; ++i) {
    std::string run = "a:";
    const int groups = static_cast<int>(random() % 9);
    for (int g = 0; g < groups; ++g) {
      run += kGroups[random() % std::size(kGroups)];
      if (g + 1 < groups) run += ':';
    }
    if (random() % 4 == 0) run += ":1.2.3.4";
    if (random() % 3 == 0) {
      const std::size_t at = 2 + random() % (run.size() - 1);
      run = run.substr(0, at) + ':' + run.substr(at);
    }
    const std::string line = run + " x";
    if (!cli::scan::startsPastColon(line, 0)) continue;
    const cli::scan::Attempt6 attempt = cli::scan::attempt6At(line, 0);
    const std::optional<Ipv6> want = tryParseIpv6(run);
    ASSERT_EQ(attempt.ok, want.has_value()) << run;
    if (!want) continue;
    ++taken;
    EXPECT_EQ(attempt.value, *want) << run;
    EXPECT_EQ(attempt.end, run.size()) << run;
  }
  EXPECT_GT(taken, 1000);
}

// The block the reader reads a file in: a log of a few blocks has lines
// cut at its ends.
constexpr std::size_t kBlock = cli::kMaxLine + 2 + (std::size_t{1} << 20U);

TEST(GrepScan, TheCommandSelectsWhatTheLiteralModelSelects) {
  std::mt19937 random(2026);
  // A set of both families: random blocks, some around the log's addresses.
  std::vector<std::string> blocks;
  AddressSet::Builder set4;
  AddressSet6::Builder set6;
  for (int i = 0; i < 300; ++i) {
    const int length = 8 + static_cast<int>(random() % 25);
    const std::uint32_t mask = ~std::uint32_t{0} << static_cast<unsigned>(32 - length);
    const Ipv4 network(static_cast<std::uint32_t>(random()) & 0x0AFFFFFFU & mask);
    blocks.push_back(toString(network) + "/" + std::to_string(length));
    set4.add(parsePrefix(blocks.back()));
  }
  blocks.emplace_back("10.0.0.0/24");
  set4.add(parsePrefix(blocks.back()));
  blocks.emplace_back("2001:db8::/33");
  set6.add(parsePrefix6(blocks.back()));
  const AddressSet inside4 = set4.build();
  const AddressSet6 inside6 = set6.build();

  // Lines of random text with addresses of both families spread through
  // them, a little over two blocks in all.
  std::string log;
  const auto v4 = [&] {
    const std::uint32_t a = static_cast<std::uint32_t>(random()) & 0x0AFFFFFFU;
    return toString(Ipv4(a));
  };
  while (log.size() < 2 * kBlock + kBlock / 4) {
    const int kind = static_cast<int>(random() % 8);
    if (kind < 3) log += "from " + v4() + " port 22";
    if (kind == 3) log += "to [2001:db8:" + std::to_string(random() % 2 ? 1 : 9000) + "::1]:443";
    if (kind == 4) log += "at 01:02:03 " + v4() + " and " + v4();
    log += randomText(random, random() % 12);
    if (random() % 2000 == 0) {
      // Dense lines: a batch is cut inside such a line and left for the
      // next one whole.
      for (int k = 0; k < 500; ++k) log += ' ' + v4();
    }
    log += '\n';
  }
  // Lines of more addresses than a batch holds, decided alone: one with an
  // address of the set at its end, one with none.
  for (const bool last : {true, false}) {
    for (std::size_t k = 0; k <= cli::kBatchAddresses; ++k) log += "99.0.0.1 ";
    log += last ? "10.0.0.1\n" : "\n";
  }
  log += "last " + v4();  // the last line has no newline

  std::vector<std::string> in;
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= log.size()) {
    const std::size_t end = std::min(log.find('\n', from), log.size());
    const std::string line = log.substr(from, end - from);
    from = end + 1;
    bool any = false;
    bool inside = false;
    const auto add4 = [&](Ipv4 a) {
      any = true;
      inside = inside || inside4.contains(a);
      return false;
    };
    const auto add6 = [&](Ipv6 a) {
      any = true;
      inside = inside || inside6.contains(a);
      return false;
    };
    (void)cli::forEachEitherAddressByteByByte(line, add4, add6);
    if (inside) in.push_back(line);
    if (any && !inside) out.push_back(line);
  }
  ASSERT_GT(in.size(), 100U);
  ASSERT_GT(out.size(), 100U);

  const TempDir dir;
  std::string setText;
  for (const std::string& b : blocks) setText += b + "\n";
  const std::string setFile = dir.file("set", setText);
  const std::string logFile = dir.file("log", log);
  const Outcome selected = runCli({"grep", "-f", setFile, logFile});
  EXPECT_EQ(selected.status, 0) << selected.err;
  EXPECT_TRUE(linesOf(selected.out) == in) << "the selected lines differ";
  const Outcome inverted = runCli({"grep", "-v", "-f", setFile}, log);  // standard input
  EXPECT_TRUE(linesOf(inverted.out) == out) << "the lines -v selects differ";
  const Outcome counted = runCli({"grep", "-c", "-f", setFile, logFile});
  EXPECT_EQ(counted.out, std::to_string(in.size()) + "\n");
}

}  // namespace
}  // namespace quarvel
