// IPv6 blocks and sets held to two peers: Go's net/netip (ParsePrefix,
// Masked, Contains, Overlaps) and Python's ipaddress (subnets, supernet,
// collapse_addresses, address_exclude, summarize_address_range), each run
// as one batched process. Every difference is a named rule with its count.
#include <quarvel/error.hpp>
#include <quarvel/ipv6.hpp>
#include <quarvel/prefix.hpp>
#include <quarvel/set.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/ipv6_model.hpp"
#include "support/netip_rules.hpp"
#include "support/run_process.hpp"

namespace quarvel {
namespace {

[[nodiscard]] std::string hexOf(std::string_view text) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  std::string hex;
  for (const char c : text) {
    hex += kHex[static_cast<unsigned char>(c) >> 4U];
    hex += kHex[static_cast<unsigned char>(c) & 0xFU];
  }
  return hex;
}

// runGo answers the oracle's lines with one `go run`.
[[nodiscard]] test_support::Outcome runGo(const std::string& input) {
  std::string cache = "/tmp/quarvel-go-cache";
  if (const char* home = std::getenv("GOCACHE")) cache = home;
  return test_support::runProcess(
      {"env", "GOCACHE=" + cache, "GO111MODULE=off", "go", "run", QUARVEL_NETIP_ORACLE}, input);
}

[[nodiscard]] bool haveGo() { return test_support::runProcess({"go", "version"}).status == 0; }

// Addresses: anywhere, near the ends of the space, or with zero runs and the
// mapped form, so both writers' compressions are reached.
class Addresses {
 public:
  explicit Addresses(std::uint64_t seed) : random_(seed) {}

  [[nodiscard]] std::uint64_t word() { return random_(); }
  [[nodiscard]] int length() {
    static constexpr std::array<int, 8> kEdges = {0, 1, 63, 64, 65, 96, 127, 128};
    if (word() % 4 == 0) return kEdges[word() % kEdges.size()];
    return static_cast<int>(word() % 129);
  }
  [[nodiscard]] Ipv6 address() {
    const std::uint64_t high = word();
    const std::uint64_t low = word();
    switch (word() % 6) {
      case 0:
        return {~std::uint64_t{0}, ~std::uint64_t{0} - (low % 4)};
      case 1:
        return {0, low % 4};
      case 2:
        return {0, (std::uint64_t{0xffff} << 32U) | (low >> 32U)};
      case 3: {
        support::Groups g = Ipv6(high, low).groups();
        for (std::uint16_t& group : g) {
          if (word() % 2 == 0) group = 0;
        }
        return Ipv6::fromGroups(g);
      }
      default:
        return {high, low};
    }
  }
  // near returns an address that shares its first `bits` bits with a.
  [[nodiscard]] Ipv6 near(Ipv6 a, int bits) {
    const Ipv6 b = address();
    const auto keep = [](int n) {
      return n <= 0 ? 0 : n >= 64 ? ~std::uint64_t{0} : ~(~std::uint64_t{0} >> n);
    };
    const std::uint64_t highKeep = keep(bits);
    const std::uint64_t lowKeep = keep(bits - 64);
    return {(a.high() & highKeep) | (b.high() & ~highKeep),
            (a.low() & lowKeep) | (b.low() & ~lowKeep)};
  }
  [[nodiscard]] Prefix6 block() { return Prefix6::containing(address(), length()); }
  [[nodiscard]] Prefix6 blockNear(Prefix6 p) {
    const int length = this->length();
    return Prefix6::containing(near(p.network(), std::min(length, p.length() + 2)), length);
  }

 private:
  std::mt19937_64 random_;
};

// prefixText writes a block text, near and far from the grammar: an address
// with host bits set or a messy address text, then a length spelled well or
// badly, or no length.
[[nodiscard]] std::string prefixText(Addresses& a, support::Ipv6Texts& texts) {
  std::string address;
  switch (a.word() % 5) {
    case 0:
      address = texts.next();
      break;
    case 1:
      address = a.word() % 8 == 0 ? "192.0.2." + std::to_string(a.word() % 300) : texts.next();
      break;
    case 2:
      address = toExpanded(a.address());
      break;
    default:
      address = toString(a.address());
  }
  if (a.word() % 20 == 0) address += "%eth0";
  static constexpr std::array<std::string_view, 16> kBadLengths = {"",
                                                                   "129",
                                                                   "200",
                                                                   "-1",
                                                                   "+64",
                                                                   "064",
                                                                   "-0",
                                                                   "00",
                                                                   " 64",
                                                                   "64 ",
                                                                   "0x40",
                                                                   "1e2",
                                                                   "99999999999999999999",
                                                                   "64/64",
                                                                   "６４",
                                                                   "+0"};
  switch (a.word() % 10) {
    case 0:
      return address;
    case 1:
      return address + "/" + std::string(kBadLengths[a.word() % kBadLengths.size()]);
    default:
      return address + "/" + std::to_string(a.length());
  }
}

// prefixAnswer is the reader's answer in the oracle's form: "ok", the block
// as written with its host bits, then the block masked.
[[nodiscard]] std::string prefixAnswer(const std::string& text) {
  const std::optional<Prefix6> masked = tryParsePrefix6(text, HostBits::allow);
  if (!masked) return "err";
  const Ipv6 address = parseIpv6(std::string_view(text).substr(0, text.find('/')));
  const std::string written = toString(address) + "/" + std::to_string(masked->length());
  return "ok " + written + " " + toString(*masked);
}

// ParsePrefix and Masked agree with Go's on 10^5 texts; where host bits are
// set, the refusing reader refuses exactly those Go's Masked changes.
TEST(Prefix6Oracle, ParsesAsGoNetipDoes) {
  if (!haveGo()) GTEST_SKIP() << "no go on PATH";
  Addresses a(2026'12'21);
  support::Ipv6Texts texts(621);
  std::vector<std::string> inputs;
  std::string input;
  for (int i = 0; i < 100'000; ++i) {
    inputs.push_back(prefixText(a, texts));
    input += "p " + hexOf(inputs.back()) + "\n";
  }
  const test_support::Outcome run = runGo(input);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::size_t same = 0;
  std::size_t accepted = 0;
  std::size_t ipv4 = 0;
  std::size_t longGroups = 0;
  std::size_t signedLengths = 0;
  std::size_t bothRules = 0;
  for (const std::string& text : inputs) {
    ASSERT_TRUE(std::getline(lines, line));
    const std::string ours = prefixAnswer(text);
    // Rule: Go's ParsePrefix reads IPv4 blocks too; the IPv6 reader refuses them.
    if (line.starts_with("ok ") && line.find(':') == std::string::npos) {
      ASSERT_EQ(ours, "err") << text;
      ++ipv4;
      continue;
    }
    if (ours != line) {
      // Rule: Go takes a group of more than four digits (golang/go#57760).
      const std::optional<std::string> cut = test_support::cutLongGroups(text);
      // Rule: Go 1.19 reads the length with strconv.Atoi (sign, leading zeros).
      const std::optional<std::string> normal = test_support::normalLength(cut.value_or(text));
      if ((cut || normal) && prefixAnswer(normal.value_or(cut.value_or(text))) == line) {
        ++(cut && normal ? bothRules : cut ? longGroups : signedLengths);
        continue;
      }
    }
    ASSERT_EQ(ours, line) << text;
    ++same;
    if (ours != "err") {
      ++accepted;
      const std::size_t space = ours.find(' ', 3);
      const bool hostBits = ours.substr(3, space - 3) != ours.substr(space + 1);
      ASSERT_EQ(tryParsePrefix6(text).has_value(), !hostBits) << text;
    } else {
      ASSERT_FALSE(tryParsePrefix6(text).has_value()) << text;
    }
  }
  EXPECT_FALSE(std::getline(lines, line));
  EXPECT_EQ(same + ipv4 + longGroups + signedLengths + bothRules, inputs.size());
  // Both sides of the grammar were reached, many times.
  EXPECT_GT(accepted, 30'000U);
  EXPECT_GT(same - accepted, 10'000U);
  RecordProperty("same", std::to_string(same));
  RecordProperty("accepted", std::to_string(accepted));
  RecordProperty("ipv4", std::to_string(ipv4));
  EXPECT_GT(ipv4, 100U);
  RecordProperty("longGroups", std::to_string(longGroups));
  RecordProperty("signedLengths", std::to_string(signedLengths));
  RecordProperty("bothRules", std::to_string(bothRules));
}

// Contains and Overlaps agree with Go's on 10^5 pairs each, the blocks
// written with host bits set, the second of a pair sharing a random number
// of leading bits with the first so that both answers come often.
TEST(Prefix6Oracle, ContainsAndOverlapsAsGoNetipDoes) {
  if (!haveGo()) GTEST_SKIP() << "no go on PATH";
  Addresses a(57760);
  std::vector<bool> ours;
  std::string input;
  const auto written = [](Ipv6 address, int length) {
    return toString(address) + "/" + std::to_string(length);
  };
  for (int i = 0; i < 100'000; ++i) {
    const Ipv6 address = a.address();
    const int length = a.length();
    const Prefix6 block = Prefix6::containing(address, length);
    const Ipv6 other = a.near(address, a.length());
    input += "c " + hexOf(written(address, length)) + " " + hexOf(toString(other)) + "\n";
    ours.push_back(block.contains(other));
    const Ipv6 second = a.near(address, a.length());
    const int secondLength = a.length();
    input +=
        "o " + hexOf(written(address, length)) + " " + hexOf(written(second, secondLength)) + "\n";
    const Prefix6 secondBlock = parsePrefix6(written(second, secondLength), HostBits::allow);
    ASSERT_EQ(secondBlock, Prefix6::containing(second, secondLength));
    ours.push_back(block.overlaps(secondBlock));
    ASSERT_EQ(block.overlaps(secondBlock), secondBlock.overlaps(block));
  }
  const test_support::Outcome run = runGo(input);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::array<std::size_t, 4> answers{};  // contains no, yes; overlaps no, yes
  for (std::size_t i = 0; i < ours.size(); ++i) {
    ASSERT_TRUE(std::getline(lines, line));
    ASSERT_EQ(line, ours[i] ? "1" : "0") << "pair " << i / 2;
    ++answers[(i % 2) * 2 + (ours[i] ? 1 : 0)];
  }
  EXPECT_FALSE(std::getline(lines, line));
  for (const std::size_t n : answers) EXPECT_GT(n, 10'000U);
  RecordProperty("pairs", std::to_string(ours.size()));
}

// A Python case: the line the oracle reads and the blocks our side gives,
// or nullopt where it throws Error (NotAPrefix).
struct PythonCase {
  std::string line;
  std::optional<std::vector<Prefix6>> ours;
  Prefix6 a;  // the first block, for the exclude rule
  Prefix6 b;
};

template <class R>
[[nodiscard]] std::vector<Prefix6> listOf(const R& blocks) {
  return {blocks.begin(), blocks.end()};
}

// oursOr returns op's blocks, or nullopt where it throws NotAPrefix.
template <class F>
[[nodiscard]] std::optional<std::vector<Prefix6>> oursOr(F op) {
  try {
    return op();
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), Error::Kind::NotAPrefix) << e.message();
    return std::nullopt;
  }
}

// someBlocks returns up to ten blocks nested in, beside and around base,
// written after line and added to builder.
[[nodiscard]] AddressSet6 someBlocks(Addresses& a, Prefix6 base, std::string& line) {
  AddressSet6::Builder builder;
  const int count = static_cast<int>(a.word() % 11);
  for (int k = 0; k < count; ++k) {
    Prefix6 p = a.word() % 3 == 0 ? a.block() : a.blockNear(base);
    if (a.word() % 4 == 0) {
      if (const std::optional<Prefix6> next = nextPrefix(p)) p = *next;
    }
    line += ' ';
    line += toString(p);
    builder.add(p);
  }
  return builder.build();
}

// algebraCase is a set operation on two sets of blocks near one base; the
// operator forms must give what the named functions give.
[[nodiscard]] PythonCase algebraCase(Addresses& a, Prefix6 base, int op) {
  static constexpr std::array<char, 4> kOps = {'U', 'I', 'D', 'N'};
  std::string line(1, kOps[static_cast<std::size_t>(op)]);
  const AddressSet6 first = someBlocks(a, base, line);
  line += " |";
  const AddressSet6 second = op == 3 ? AddressSet6{} : someBlocks(a, base, line);
  AddressSet6 result;
  switch (op) {
    case 0:
      result = unite(first, second);
      EXPECT_EQ(first | second, result);
      break;
    case 1:
      result = intersect(first, second);
      EXPECT_EQ(first & second, result);
      break;
    case 2:
      result = subtract(first, second);
      EXPECT_EQ(first - second, result);
      break;
    default:
      result = complement(first);
      EXPECT_EQ(~first, result);
  }
  return {line, listOf(result.prefixes()), base, base};
}

[[nodiscard]] PythonCase pythonCase(Addresses& a, int i) {
  const Prefix6 block = a.block();
  if (i % 9 >= 5) return algebraCase(a, block, i % 9 - 5);
  switch (i % 9) {
    case 0: {  // subnets, now and then of a length shorter than the block's or above 128
      const int wrong = a.word() % 2 == 0 ? block.length() - 1 - static_cast<int>(a.word() % 4)
                                          : 129 + static_cast<int>(a.word() % 4);
      const int length = a.word() % 16 == 0
                             ? wrong
                             : std::min(block.length() + static_cast<int>(a.word() % 9), 128);
      return {"s " + toString(block) + " " + std::to_string(length),
              oursOr([&] { return listOf(subnets(block, length)); }), block, block};
    }
    case 1: {  // supernet
      const int length = static_cast<int>(
          a.word() % static_cast<std::uint64_t>(block.length() + (a.word() % 8 == 0 ? 8 : 1)));
      return {"u " + toString(block) + " " + std::to_string(length),
              oursOr([&] { return std::vector{supernet(block, length)}; }), block, block};
    }
    case 2: {  // collapse: blocks nested in, beside and around a base
      std::string line = "c";
      const AddressSet6 set = someBlocks(a, block, line);
      return {line, listOf(set.prefixes()), block, block};
    }
    case 3: {  // exclude: mostly a block inside the first
      const int innerLength =
          block.length() +
          static_cast<int>(a.word() % static_cast<std::uint64_t>(129 - block.length()));
      const Prefix6 inner =
          a.word() % 10 == 0
              ? a.blockNear(block)
              : Prefix6::containing(a.near(block.network(), block.length()), innerLength);
      const AddressSet6 left = subtract(AddressSet6{block}, AddressSet6{inner});
      return {"x " + toString(block) + " " + toString(inner), listOf(left.prefixes()), block,
              inner};
    }
    default: {  // summarize a range
      Ipv6 first = a.address();
      Ipv6 last = a.near(first, a.length());
      if (last < first) std::swap(first, last);
      return {"r " + toString(first) + " " + toString(last),
              listOf(prefixesOf(Interval6{first, last})), block, block};
    }
  }
}

// Python's ipaddress gives the same blocks on 10^4 cases across its five
// block operations, and on 8,000 of set algebra built from them, anywhere
// in the space.
TEST(Prefix6Oracle, MatchesPythonIpaddress) {
  Addresses a(3'11);
  std::vector<PythonCase> cases;
  std::string input;
  for (int i = 0; i < 18'000; ++i) {
    cases.push_back(pythonCase(a, i));
    input += cases.back().line + "\n";
  }
  const test_support::Outcome run =
      test_support::runProcess({"python3", QUARVEL_PREFIX6_ORACLE}, input);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::size_t same = 0;
  std::size_t refused = 0;
  std::size_t blocks = 0;
  std::size_t mappedTexts = 0;
  std::size_t excludeOutside = 0;
  std::size_t wholeSpaceEnds = 0;
  for (const PythonCase& c : cases) {
    ASSERT_TRUE(std::getline(lines, line));
    if (line == "err" && c.line.starts_with("x ")) {
      // Rule: address_exclude refuses a block not inside the first; the
      // set difference leaves the first whole, or nothing when the second
      // holds it.
      ASSERT_FALSE(c.a.contains(c.b)) << c.line;
      ASSERT_EQ(*c.ours, c.b.contains(c.a) ? std::vector<Prefix6>{} : std::vector{c.a}) << c.line;
      ++excludeOutside;
      continue;
    }
    if (line == "err") {
      ASSERT_FALSE(c.ours.has_value()) << c.line;
      ++refused;
      continue;
    }
    // Rule: ipaddress answers subnets of a /128, and supernet of ::/0, with
    // the block itself before it looks at the length asked for; subnets and
    // supernet refuse a length out of reach whatever the block.
    if (!c.ours && tryParsePrefix6(line) == c.a &&
        ((c.line.starts_with("s ") && c.a.length() == 128) ||
         (c.line.starts_with("u ") && c.a.length() == 0))) {
      ++wholeSpaceEnds;
      continue;
    }
    ASSERT_TRUE(c.ours.has_value()) << c.line << " gives " << line;
    std::vector<std::string> theirs;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      if (word != "-") theirs.push_back(word);
    }
    ASSERT_EQ(theirs.size(), c.ours->size()) << c.line;
    bool mapped = false;
    for (std::size_t k = 0; k < theirs.size(); ++k) {
      const Prefix6 ours = (*c.ours)[k];
      ASSERT_EQ(parsePrefix6(theirs[k]), ours) << c.line;
      if (toString(ours) == theirs[k]) continue;
      // Rule: Python 3.11 writes an address of ::ffff:0:0/96 in hex groups
      // ("::ffff:102:304"); RFC 5952 section 5 and the IPv6 writer use the
      // dotted tail ("::ffff:1.2.3.4"), as Go and CPython 3.13 do.
      ASSERT_TRUE(mappedIpv4(ours.network()).has_value()) << c.line << ": " << theirs[k];
      ASSERT_NE(toString(ours).find('.'), std::string::npos) << c.line;
      mapped = true;
    }
    blocks += theirs.size();
    ++(mapped ? mappedTexts : same);
  }
  EXPECT_FALSE(std::getline(lines, line));
  EXPECT_EQ(same + refused + mappedTexts + excludeOutside + wholeSpaceEnds, cases.size());
  EXPECT_GT(blocks, 50'000U);
  EXPECT_GT(refused, 100U);
  RecordProperty("same", std::to_string(same));
  RecordProperty("refusedByBoth", std::to_string(refused));
  RecordProperty("blocks", std::to_string(blocks));
  RecordProperty("mappedTexts", std::to_string(mappedTexts));
  RecordProperty("excludeOutside", std::to_string(excludeOutside));
  RecordProperty("wholeSpaceEnds", std::to_string(wholeSpaceEnds));
}

}  // namespace
}  // namespace quarvel
