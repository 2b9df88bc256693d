// The registry's predicates on blocks of both families: held to a literal
// model that asks every address of the block one by one, on every small
// block around each row's edges and on random small blocks, plus a table of
// named cases with the whole spaces.
#include <quarvel/registry.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {
namespace {

struct Predicate4 {
  std::string_view name;
  bool (*onAddress)(Ipv4);
  bool (*onBlock)(Prefix);
};

struct Predicate6 {
  std::string_view name;
  bool (*onAddress)(Ipv6);
  bool (*onBlock)(Prefix6);
};

// NOLINTBEGIN(cppcoreguidelines-macro-usage): one line per predicate names
// both overloads without a cast to pick each.
#define QUARVEL_PREDICATE(Type, Address, Block, name)                         \
  Type {                                                                      \
#name, [](Address a) { return name(a); }, [](Block b) { return name(b); } \
  }
// NOLINTEND(cppcoreguidelines-macro-usage)

const std::vector<Predicate4>& predicates4() {
  static const std::vector<Predicate4> all = {
      QUARVEL_PREDICATE(Predicate4, Ipv4, Prefix, isGloballyReachable),
      QUARVEL_PREDICATE(Predicate4, Ipv4, Prefix, isPrivateUse),
      QUARVEL_PREDICATE(Predicate4, Ipv4, Prefix, isSharedAddressSpace),
      QUARVEL_PREDICATE(Predicate4, Ipv4, Prefix, isLoopback),
      QUARVEL_PREDICATE(Predicate4, Ipv4, Prefix, isLinkLocal),
      QUARVEL_PREDICATE(Predicate4, Ipv4, Prefix, isDocumentation),
      QUARVEL_PREDICATE(Predicate4, Ipv4, Prefix, isBenchmarking),
      QUARVEL_PREDICATE(Predicate4, Ipv4, Prefix, isMulticast),
      QUARVEL_PREDICATE(Predicate4, Ipv4, Prefix, isReserved),
      QUARVEL_PREDICATE(Predicate4, Ipv4, Prefix, isUnspecified),
      QUARVEL_PREDICATE(Predicate4, Ipv4, Prefix, isLimitedBroadcast),
  };
  return all;
}

const std::vector<Predicate6>& predicates6() {
  static const std::vector<Predicate6> all = {
      QUARVEL_PREDICATE(Predicate6, Ipv6, Prefix6, isGloballyReachable),
      QUARVEL_PREDICATE(Predicate6, Ipv6, Prefix6, isLoopback),
      QUARVEL_PREDICATE(Predicate6, Ipv6, Prefix6, isUnspecified),
      QUARVEL_PREDICATE(Predicate6, Ipv6, Prefix6, isIpv4Mapped),
      QUARVEL_PREDICATE(Predicate6, Ipv6, Prefix6, isLinkLocal),
      QUARVEL_PREDICATE(Predicate6, Ipv6, Prefix6, isUniqueLocal),
      QUARVEL_PREDICATE(Predicate6, Ipv6, Prefix6, isMulticast),
      QUARVEL_PREDICATE(Predicate6, Ipv6, Prefix6, isDocumentation),
      QUARVEL_PREDICATE(Predicate6, Ipv6, Prefix6, isBenchmarking),
      QUARVEL_PREDICATE(Predicate6, Ipv6, Prefix6, isGlobalUnicast),
  };
  return all;
}
#undef QUARVEL_PREDICATE

// The literal model: the block holds when every one of its addresses does.
bool literalHolds(const Predicate4& p, Prefix block) {
  for (std::uint64_t a = block.network().value(); a <= block.last().value(); ++a) {
    if (!p.onAddress(Ipv4(static_cast<std::uint32_t>(a)))) return false;
  }
  return true;
}

// Blocks of 120 to 128 bits never cross the low word.
bool literalHolds(const Predicate6& p, Prefix6 block) {
  const std::uint64_t high = block.network().high();
  for (std::uint64_t low = block.network().low();; ++low) {
    if (!p.onAddress(Ipv6(high, low))) return false;
    if (low == block.last().low()) return true;
  }
}

// edges returns the first address of each row and typed block and the one
// just above its last: where a predicate may change.
template <class A, class Rows>
std::vector<A> edges(const Rows& rows, std::initializer_list<BasicPrefix<A>> typed) {
  std::vector<A> found;
  const auto add = [&](BasicPrefix<A> block) {
    found.push_back(block.network());
    if (const std::optional<A> above = nextAddress(block.last())) found.push_back(*above);
  };
  for (const auto& r : rows) add(r.block);
  for (const BasicPrefix<A> block : typed) add(block);
  return found;
}

// aroundEdges returns, for each edge, the blocks of every length from
// shortest to the full width holding it or the address below it.
template <class A>
std::vector<BasicPrefix<A>> aroundEdges(const std::vector<A>& at, int shortest) {
  std::vector<BasicPrefix<A>> blocks;
  for (const A edge : at) {
    for (int length = shortest; length <= BasicPrefix<A>::kMaxLength; ++length) {
      blocks.push_back(BasicPrefix<A>::containing(edge, length));
      if (const std::optional<A> below = previousAddress(edge)) {
        blocks.push_back(BasicPrefix<A>::containing(*below, length));
      }
    }
  }
  return blocks;
}

TEST(RegistryBlock, Ipv4EqualsEveryAddressAroundEveryEdge) {
  std::vector<Prefix> blocks =
      aroundEdges(edges<Ipv4>(specialPurposeRows(), {kMulticastBlock}), 24);
  std::mt19937 random(20);
  for (int i = 0; i < 2000; ++i) {
    blocks.push_back(Prefix::containing(Ipv4(static_cast<std::uint32_t>(random())),
                                        24 + static_cast<int>(random() % 9)));
  }
  int held = 0;
  for (const Predicate4& p : predicates4()) {
    for (const Prefix block : blocks) {
      const bool want = literalHolds(p, block);
      held += want ? 1 : 0;
      ASSERT_EQ(p.onBlock(block), want) << p.name << "(" << toString(block) << ")";
    }
  }
  // The blocks are not all of one answer: both sides were asked.
  EXPECT_GT(held, 0);
  EXPECT_LT(held, static_cast<int>(blocks.size() * predicates4().size()));
}

TEST(RegistryBlock, Ipv6EqualsEveryAddressAroundEveryEdge) {
  const std::vector<Prefix6> blocks = aroundEdges(
      edges<Ipv6>(specialPurposeRows6(), {parsePrefix6("ff00::/8"), parsePrefix6("2000::/3")}),
      120);
  int held = 0;
  for (const Predicate6& p : predicates6()) {
    for (const Prefix6 block : blocks) {
      const bool want = literalHolds(p, block);
      held += want ? 1 : 0;
      ASSERT_EQ(p.onBlock(block), want) << p.name << "(" << toString(block) << ")";
    }
  }
  EXPECT_GT(held, 0);
  EXPECT_LT(held, static_cast<int>(blocks.size() * predicates6().size()));
}

struct Case {
  std::string_view predicate;
  std::string_view block;
  bool want;
};

// expectCases asks each case's predicate on its block, and every predicate
// on the whole space, which holds addresses of every answer.
template <class Predicate, std::size_t N, class Parse>
void expectCases(const std::vector<Predicate>& predicates, const Case (&cases)[N],
                 std::string_view wholeSpace, Parse parse) {
  for (const Case& c : cases) {
    bool asked = false;
    for (const Predicate& p : predicates) {
      if (p.name != c.predicate) continue;
      asked = true;
      EXPECT_EQ(p.onBlock(parse(c.block)), c.want) << c.predicate << "(" << c.block << ")";
    }
    EXPECT_TRUE(asked) << c.predicate;
  }
  for (const Predicate& p : predicates) EXPECT_FALSE(p.onBlock(parse(wholeSpace))) << p.name;
}

TEST(RegistryBlock, NamedCases) {
  const Case cases4[] = {
      {"isPrivateUse", "10.0.0.0/7", false},
      {"isPrivateUse", "10.1.0.0/16", true},
      {"isPrivateUse", "10.0.0.0/8", true},
      {"isPrivateUse", "172.16.0.0/12", true},
      {"isPrivateUse", "172.0.0.0/11", false},
      {"isGloballyReachable", "8.0.0.0/6", false},
      {"isGloballyReachable", "8.0.0.0/7", true},
      {"isGloballyReachable", "192.0.0.9/32", true},
      {"isGloballyReachable", "192.0.0.8/31", false},
      {"isMulticast", "224.0.0.0/3", false},
      {"isMulticast", "224.0.0.0/4", true},
      {"isMulticast", "239.255.255.255/32", true},
      {"isReserved", "240.0.0.0/4", true},
      {"isReserved", "255.255.255.255/32", true},
      {"isLimitedBroadcast", "255.255.255.255/32", true},
      {"isLimitedBroadcast", "255.255.255.254/31", false},
      {"isUnspecified", "0.0.0.0/32", true},
      {"isUnspecified", "0.0.0.0/8", false},
      {"isLoopback", "127.0.0.0/8", true},
      {"isLoopback", "126.0.0.0/7", false},
      {"isSharedAddressSpace", "100.64.0.0/10", true},
      {"isLinkLocal", "169.254.0.0/16", true},
      {"isDocumentation", "198.51.100.0/24", true},
      {"isDocumentation", "198.51.100.0/23", false},
      {"isBenchmarking", "198.18.0.0/15", true},
      {"isBenchmarking", "198.16.0.0/14", false},
  };
  expectCases(predicates4(), cases4, "0.0.0.0/0",
              [](std::string_view t) { return parsePrefix(t); });

  const Case cases6[] = {
      {"isUniqueLocal", "fc00::/7", true},
      {"isUniqueLocal", "fc00::/6", false},
      {"isDocumentation", "2001:db8::/32", true},
      {"isDocumentation", "2001:db8::/31", false},
      {"isGlobalUnicast", "2001:db8::/32", true},
      {"isGlobalUnicast", "2000::/3", true},
      {"isGlobalUnicast", "::/2", false},
      {"isGloballyReachable", "2001:db8::/32", false},
      {"isGloballyReachable", "2001::/32", false},  // TEREDO: N/A is not reachable
      {"isGloballyReachable", "2001:4860::/32", true},
      {"isMulticast", "ff00::/8", true},
      {"isMulticast", "fe00::/7", false},
      {"isLoopback", "::1/128", true},
      {"isLoopback", "::/127", false},
      {"isUnspecified", "::/128", true},
      {"isUnspecified", "::/127", false},
      {"isIpv4Mapped", "::ffff:0:0/96", true},
      {"isIpv4Mapped", "::fffe:0:0/95", false},
      {"isLinkLocal", "fe80::/10", true},
      {"isLinkLocal", "fe80::/9", false},
      {"isBenchmarking", "2001:2::/48", true},
  };
  expectCases(predicates6(), cases6, "::/0", [](std::string_view t) { return parsePrefix6(t); });
}

// A block of one address answers as the address does.
TEST(RegistryBlock, OneAddressBlocksAnswerAsTheAddress) {
  std::mt19937_64 random(21);
  for (int i = 0; i < 20000; ++i) {
    const Ipv4 a(static_cast<std::uint32_t>(random()));
    for (const Predicate4& p : predicates4()) {
      const Prefix block = Prefix::containing(a, 32);
      ASSERT_EQ(p.onBlock(block), p.onAddress(a)) << p.name << " " << block;
    }
    const Ipv6 b(random(), random());
    for (const Predicate6& p : predicates6()) {
      const Prefix6 block = Prefix6::containing(b, 128);
      ASSERT_EQ(p.onBlock(block), p.onAddress(b)) << p.name << " " << block;
    }
  }
}

}  // namespace
}  // namespace quarvel
