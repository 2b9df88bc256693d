// IpSet, the set of both families: its text form on a table of edges, and
// its algebra, blocks, address count, contains and text held to Python's
// ipaddress on random mixed sets, in one batched process.
#include <quarvel/address.hpp>
#include <quarvel/count.hpp>
#include <quarvel/ipv6.hpp>
#include <quarvel/prefix.hpp>
#include <quarvel/set.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "support/run_process.hpp"

namespace quarvel {
namespace {

// One 64-bit half of an IPv6 address with each bit set. Used for both halves it gives the last
// address, and as a low half it is the limit that random intervals are cut off at.
constexpr std::uint64_t kOnes = ~std::uint64_t{0};
const Ipv6 kMapped(0, 0xFFFF'0000'0000ULL);  // ::ffff:0.0.0.0

// Compares the stream operator with toString on each call, so the table of cases covers both ways
// of writing a set. The check is an EXPECT because an ASSERT cannot be used in a function that
// returns a value.
std::string written(const IpSet& set) {
  std::ostringstream out;
  out << set;
  EXPECT_EQ(out.str(), toString(set));
  return out.str();
}

TEST(IpSet, TextFormOfTheEdges) {
  const IpSet v4All(AddressSet::all());
  const IpSet v6All(AddressSet6::all());
  const IpSet mapped(AddressSet6{Prefix6::containing(kMapped, 96)});
  const IpSet v4Mapped = IpSet::Builder{}.add(Ipv4(10, 0, 0, 1)).build();
  struct Case {
    const char* name;
    IpSet set;
    std::string want;
  };
  // A run is written first-last and a lone address by itself, with IPv4 before IPv6. The
  // complement of the mapped block shows the edges: its IPv6 part stops at ::fffe:ffff:ffff, one
  // below the block, and resumes at ::1:0:0:0, one above it. All of IPv4 appears there because the
  // mapped set holds no IPv4 address.
  const std::vector<Case> cases = {
      {"empty", IpSet(), "{}"},
      {"0.0.0.0/0", v4All, "{0.0.0.0-255.255.255.255}"},
      {"::/0", v6All, "{::-ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff}"},
      {"both wholes", IpSet::all(),
       "{0.0.0.0-255.255.255.255, ::-ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff}"},
      {"mapped /96", mapped, "{::ffff:0.0.0.0-::ffff:255.255.255.255}"},
      {"IPv4 first, whatever the order added",
       IpSet::Builder{}
           .add(Ipv6(0, 1))
           .add(Interval{Ipv4(10, 0, 0, 4), Ipv4(10, 0, 0, 9)})
           .add(Ipv4(10, 0, 0, 1))
           .add(Ipv6(kOnes, kOnes))
           .build(),
       "{10.0.0.1, 10.0.0.4-10.0.0.9, ::1, ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff}"},
      {"an IPv4 address and its mapped twin",
       v4Mapped | IpSet(AddressSet6{mapToIpv6(Ipv4(10, 0, 0, 1))}), "{10.0.0.1, ::ffff:10.0.0.1}"},
      {"the complement of the mapped /96", ~mapped,
       "{0.0.0.0-255.255.255.255, ::-::fffe:ffff:ffff, "
       "::1:0:0:0-ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff}"},
  };
  for (const Case& c : cases) EXPECT_EQ(written(c.set), c.want) << c.name;
}

TEST(IpSet, TheMappedBlockIsIpv6AndNeverEqualToIpv4) {
  const IpSet v4All(AddressSet::all());
  const IpSet mapped(AddressSet6{Prefix6::containing(kMapped, 96)});
  EXPECT_NE(mapped, v4All);
  // The families stay apart even where an IPv6 address embeds an IPv4 one. With nothing in common,
  // difference leaves the mapped set as it was, and symmetric difference equals union.
  EXPECT_TRUE((mapped & v4All).empty());
  EXPECT_EQ(mapped | v4All, IpSet(AddressSet::all(), mapped.ipv6()));
  EXPECT_EQ(mapped - v4All, mapped);
  EXPECT_EQ(mapped ^ v4All, mapped | v4All);
  // A /96 leaves 32 free bits, hence 2^32 addresses. The IPv4 family adds as many again, which
  // makes 2^33 for the union.
  EXPECT_EQ(mapped.size(), AddressCount(std::uint64_t{1} << 32U));
  EXPECT_EQ((mapped | v4All).size(), AddressCount(std::uint64_t{1} << 33U));
  EXPECT_FALSE(mapped.contains(IpAddress(Ipv4(10, 0, 0, 1))));
  EXPECT_TRUE(mapped.contains(IpAddress(mapToIpv6(Ipv4(10, 0, 0, 1)))));
  EXPECT_FALSE(v4All.contains(mapToIpv6(Ipv4(10, 0, 0, 1))));
  // Both wholes: every address of both families, more than 2^128.
  EXPECT_EQ(~IpSet(), IpSet::all());
  EXPECT_EQ(complement(IpSet::all()), IpSet());
  // The two families together hold 2^128 + 2^32 addresses, which is refused, while 2^128 alone can
  // still be counted, as the next check shows.
  EXPECT_THROW((void)IpSet::all().size(), std::overflow_error);
  EXPECT_EQ((IpSet::all() - v4All).size(), AddressCount::powerOfTwo(128));
}

// ---- Python's ipaddress ----------------------------------------------------

// Entries draw from a few regions of each family, so that sets overlap,
// touch and nest; now and then a whole family, the mapped block, or an
// address anywhere.
class Entries {
 public:
  explicit Entries(std::uint64_t seed) : random_(seed) {}

  // Each choice below draws from this one generator, so adding, dropping or moving a draw changes
  // the cases that follow.
  [[nodiscard]] std::uint64_t word() { return random_(); }

  [[nodiscard]] Ipv4 ipv4() {
    static constexpr std::uint32_t kRegions[] = {0, 0x0A000000U, 0xFFFFF000U};
    if (word() % 8 == 0) return Ipv4(static_cast<std::uint32_t>(word()));
    return Ipv4(kRegions[word() % 3] + static_cast<std::uint32_t>(word() % 4096));
  }
  [[nodiscard]] Ipv6 ipv6() {
    static const Ipv6 kRegions[] = {Ipv6(), Ipv6(0, 0xFFFF'0A00'0000ULL),
                                    Ipv6(0x20010DB8'0000'0000ULL, 0), Ipv6(kOnes, kOnes - 4095)};
    // Braces evaluate their items from left to right, so the high half is drawn first under any
    // compiler. Function-call arguments would not promise that order.
    if (word() % 8 == 0) return {word(), word()};
    const Ipv6 base = kRegions[word() % 4];
    return {base.high(), base.low() + word() % 4096};
  }
  // add adds one entry of either family to builder and its text to line.
  void add(IpSet::Builder& builder, std::string& line) {
    const bool v4 = word() % 2 == 0;
    // Out of ten values one picks a whole family or the mapped block, two pick a block and seven
    // an interval or single address.
    switch (word() % 10) {
      case 0: {  // a whole family or the mapped block
        if (v4) {
          addInterval(builder, line, Prefix().interval());
        } else {
          addInterval(builder, line,
                      (word() % 2 == 0 ? Prefix6() : Prefix6::containing(kMapped, 96)).interval());
        }
        return;
      }
      case 1:
      case 2: {  // a block
        if (v4) {
          // The lengths run from /20 to /32. A /20 covers 4,096 addresses, as many as a region, so
          // blocks often nest in or touch other entries.
          addInterval(builder, line,
                      Prefix::containing(ipv4(), 20 + static_cast<int>(word() % 13)).interval());
        } else {
          addInterval(builder, line,
                      Prefix6::containing(ipv6(), 116 + static_cast<int>(word() % 13)).interval());
        }
        return;
      }
      default: {  // an interval of up to 4,096 addresses, or one address
        const std::uint64_t length = word() % 3 == 0 ? 0 : word() % 4096;
        if (v4) {
          const Ipv4 a = ipv4();
          // The sum is formed in 64 bits and then capped. In 32 bits, an address near the top plus
          // the length would wrap to a small one and put last before first.
          const std::uint64_t last = std::min<std::uint64_t>(a.value() + length, 0xFFFFFFFFU);
          addInterval(builder, line, Interval{a, Ipv4(static_cast<std::uint32_t>(last))});
        } else {
          const Ipv6 a = ipv6();
          // The test is turned round so that it cannot overflow. With low at kOnes - 10 and length
          // 20, low exceeds kOnes - 20, so last is capped at kOnes in the low half; adding
          // directly would wrap to 9.
          const Ipv6 last(a.high(), a.low() > kOnes - length ? kOnes : a.low() + length);
          addInterval(builder, line, Interval6{a, last});
        }
      }
    }
  }
  // probe returns an address or a block of either family, as text.
  [[nodiscard]] std::string probe() {
    switch (word() % 4) {
      case 0:
        return toString(ipv4());
      case 1:
        return toString(ipv6());
      case 2:
        return toString(Prefix::containing(ipv4(), 22 + static_cast<int>(word() % 11)));
      default:
        return toString(Prefix6::containing(ipv6(), 118 + static_cast<int>(word() % 11)));
    }
  }

 private:
  // Feeds the same entry to the builder and to the text for Python, which keeps the two sides
  // describing one set. The text is first-last even for a single address or a block, so the other
  // side has one form to read. The choice to add a lone address as IpAddress is drawn only when
  // the interval has one address.
  template <class I>
  void addInterval(IpSet::Builder& builder, std::string& line, I interval) {
    // Entries of every kind the builder takes: an address, a block, an interval.
    if (interval.first == interval.last && word() % 2 == 0) {
      builder.add(IpAddress(interval.first));
    } else {
      builder.add(interval);
    }
    if (!line.empty()) line += ' ';
    line += toString(interval.first) + "-" + toString(interval.last);
  }

  std::mt19937_64 random_;
};

// line is the text sent to Python for the same a, b and probes. They must be made together, as a
// mismatch would look like a fault in IpSet.
struct OracleCase {
  IpSet a;
  IpSet b;
  std::vector<std::string> probes;
  std::string line;
};

OracleCase oracleCase(Entries& entries) {
  OracleCase c;
  std::string a;
  std::string b;
  IpSet::Builder builderA;
  IpSet::Builder builderB;
  // Zero to six entries are drawn. With none the set is empty and its field in the line is blank,
  // so the separators must still be written.
  for (std::uint64_t n = entries.word() % 7; n > 0; --n) entries.add(builderA, a);
  for (std::uint64_t n = entries.word() % 7; n > 0; --n) entries.add(builderB, b);
  c.a = builderA.build();
  c.b = builderB.build();
  std::string probes;
  for (int i = 0; i < 4; ++i) {
    c.probes.push_back(entries.probe());
    probes += (i > 0 ? " " : "") + c.probes.back();
  }
  c.line = a + " ; " + b + " ; " + probes;
  return c;
}

bool holds(const IpSet& set, const std::string& probe) {
  const bool block = probe.find('/') != std::string::npos;
  if (probe.find(':') != std::string::npos) {
    return block ? set.contains(parsePrefix6(probe)) : set.contains(parseIpv6(probe));
  }
  return block ? set.contains(parsePrefix(probe)) : set.contains(parseIpv4(probe));
}

// The Python side answers a JSON object a line; these pick its fields.
std::string field(const std::string& json, const std::string& key) {
  // The pattern expects one space after the colon. If the key is not found, the marker returned
  // below makes the comparison fail with the missing key's name in it.
  const std::string head = "\"" + key + "\": ";
  const std::size_t at = json.find(head);
  if (at == std::string::npos) return "<missing " + key + ">";
  const std::size_t from = at + head.size();
  // A string ends at the next quote, with no handling of escapes. Any other value is taken as a
  // flat list, up to and including the first closing bracket. A bare number would therefore be
  // read wrongly, so the count has to arrive quoted.
  if (json[from] == '"') return json.substr(from + 1, json.find('"', from + 1) - from - 1);
  const std::size_t end = json.find(']', from);
  return json.substr(from, end + 1 - from);
}

// Writes a list the way the answers do, with a comma and a space between items, so that whole
// lists can be compared as text. Blocks are quoted; true and false are not.
std::string listOf(const std::vector<std::string>& items, bool quoted) {
  std::string out = "[";
  for (const std::string& item : items) {
    if (out.size() > 1) out += ", ";
    out += quoted ? "\"" + item + "\"" : item;
  }
  return out + "]";
}

TEST(IpSetOracle, MatchesPythonIpaddress) {
  // A trial run of an empty program finds out whether python3 works here, so a machine without it
  // skips this test and does not fail it.
  if (test_support::runProcess({"python3", "-c", ""}).status != 0) GTEST_SKIP() << "no python3";
  Entries entries(20);
  std::vector<OracleCase> cases;
  std::string input;
  for (int i = 0; i < 300; ++i) {
    cases.push_back(oracleCase(entries));
    input += cases.back().line + "\n";
  }
  const test_support::Outcome run =
      test_support::runProcess({"python3", QUARVEL_IPSET_ORACLE}, input);
  // Without a clean exit the answers mean nothing, so the test stops here and shows what the
  // process wrote as its error text.
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::size_t overflows = 0;
  for (const OracleCase& c : cases) {
    // Answers are matched to cases by position alone, so a missing line ends the test before later
    // answers could be compared with the wrong case.
    ASSERT_TRUE(std::getline(lines, line)) << c.line;
    ASSERT_EQ(toString(c.a | c.b), field(line, "|")) << c.line;
    ASSERT_EQ(toString(c.a & c.b), field(line, "&")) << c.line;
    ASSERT_EQ(toString(c.a - c.b), field(line, "-")) << c.line;
    ASSERT_EQ(toString(c.a ^ c.b), field(line, "^")) << c.line;
    ASSERT_EQ(toString(~c.a), field(line, "~")) << c.line;
    std::vector<std::string> blocks;
    for (const IpPrefix& block : c.a.prefixes()) {
      blocks.push_back(std::visit([](auto b) { return toString(b); }, block));
    }
    ASSERT_EQ(listOf(blocks, true), field(line, "prefixes")) << c.line;
    // The count is compared as decimal text because it can exceed any built-in integer. 2^128 has
    // 39 digits, so a longer text is larger, and at equal length text order is numeric order.
    // Exactly 2^128 is not above the limit and takes the branch that compares size().
    const std::string count = field(line, "count");
    // Above 2^128 (both families whole, or nearly) the count throws.
    if (count.size() > 39 ||
        (count.size() == 39 && count > "340282366920938463463374607431768211456")) {
      EXPECT_THROW((void)c.a.size(), std::overflow_error) << c.line;
      ++overflows;
    } else {
      ASSERT_EQ(toString(c.a.size()), count) << c.line;
    }
    std::vector<std::string> contains;
    for (const std::string& probe : c.probes)
      contains.push_back(holds(c.a, probe) ? "true" : "false");
    ASSERT_EQ(listOf(contains, false), field(line, "contains")) << c.line;
  }
  // A surplus line would mean that the Python side split the input differently, even if each
  // answer read so far had matched.
  EXPECT_FALSE(std::getline(lines, line)) << "more answers than cases";
  // The second number shows whether the overflow branch was reached in this run, which a passing
  // result alone would not tell.
  std::printf("IpSet against ipaddress: %zu cases, %zu counts above 2^128\n", cases.size(),
              overflows);
}

}  // namespace
}  // namespace quarvel
