// fuzz_sets6: the input is a program of set operations on four IpSet
// registers, each holding an IPv4 and an IPv6 set, run against the literal
// model of tests/support/wide_set_model.hpp, which keeps each family as a
// list of 128-bit intervals and recomputes every operation by cutting the
// space at every boundary of its operands.
//
// The program first picks a base of each family (the bottom, the top, a
// block boundary or any address), then runs steps. A step builds a register
// from intervals near the base or at the ends of the space (:: and
// ffff:...:ffff included), or combines two registers by |, &, -, ^, ~ or
// their compound forms. Every set a step makes is held to the model: its
// intervals (hence canonical), its exact size, membership of points of the
// model's boundaries through the set and its index, its prefixes() (which
// must rebuild the set, IPv4 first) and, for IPv6, the text of each interval
// read back by parseEntry6; the registers left at the end also through an
// index of each family.
#include <quarvel/quarvel.hpp>

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fuzz_support.hpp"
#include "support/wide_set_model.hpp"

namespace {

using quarvel::AddressCount;
using quarvel::IpSet;
using quarvel::support::ModelInterval;
using quarvel::support::U128;
using quarvel::support::WideModel;
using Model4 = WideModel<quarvel::Ipv4>;
using Model6 = WideModel<quarvel::Ipv6>;

constexpr std::size_t kRegisters = 4;
constexpr int kMaxSteps = 24;

// Register is a set and its model, family by family.
struct Register {
  IpSet set;
  std::vector<ModelInterval> v4;
  std::vector<ModelInterval> v6;
};

U128 consume128(FuzzedDataProvider& input) {
  const auto high = input.ConsumeIntegral<std::uint64_t>();
  const auto low = input.ConsumeIntegral<std::uint64_t>();
  return (U128{high} << 64U) | low;
}

// point draws an address of a family: at an end of the space, near the base,
// at a block boundary of the base, or anywhere.
template <class Model>
U128 point(FuzzedDataProvider& input, U128 base) {
  switch (input.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
      return input.ConsumeIntegralInRange<std::uint64_t>(0, 3);
    case 1:
      return Model::kTop - input.ConsumeIntegralInRange<std::uint64_t>(0, 3);
    case 2: {
      const auto bit =
          static_cast<unsigned>(input.ConsumeIntegralInRange<int>(0, Model::kWidth - 1));
      const U128 aligned = (base >> bit) << bit;
      return input.ConsumeBool() ? aligned : (aligned | ((U128{1} << bit) - 1)) & Model::kTop;
    }
    case 3:
      return consume128(input) & Model::kTop;
    default:
      return (base + input.ConsumeIntegralInRange<std::uint64_t>(0, 255)) & Model::kTop;
  }
}

template <class Model>
std::vector<ModelInterval> intervals(FuzzedDataProvider& input, U128 base) {
  std::vector<ModelInterval> out(input.ConsumeIntegralInRange<std::size_t>(0, 6));
  for (ModelInterval& interval : out) {
    U128 a = point<Model>(input, base);
    U128 b = input.ConsumeBool() ? a : point<Model>(input, base);
    if (b < a) std::swap(a, b);
    interval = {a, b};
  }
  return out;
}

std::string text(const std::vector<ModelInterval>& model) {
  std::string out;
  for (const ModelInterval interval : model) {
    out += std::to_string(static_cast<std::uint64_t>(interval.first >> 64U)) + ":" +
           std::to_string(static_cast<std::uint64_t>(interval.first)) + "-" +
           std::to_string(static_cast<std::uint64_t>(interval.last >> 64U)) + ":" +
           std::to_string(static_cast<std::uint64_t>(interval.last)) + " ";
  }
  return out;
}

// check holds a register's set to its model.
template <class Model, class Set>
void checkFamily(const Set& set, const std::vector<ModelInterval>& model, const char* family,
                 bool withIndex) {
  FUZZ_REQUIRE(Model::of(set) == model, family,
               "set " + text(Model::of(set)) + "model " + text(model));
  FUZZ_REQUIRE(quarvel::support::canonical(set), "not canonical", family);
  const std::string size = [&] {
    if constexpr (Model::kWidth == 32) {
      return std::to_string(set.size());
    } else {
      return toString(set.size());
    }
  }();
  FUZZ_REQUIRE(size == Model::size(model), "size differs", std::string(family) + " " + size);
  // An index costs 2^16 steps to build: only the registers left at the end get one.
  std::optional<quarvel::BasicAddressSetIndex<typename Set::Address>> index;
  if (withIndex) index.emplace(set);
  for (const ModelInterval interval : model) {
    for (const U128 p : {interval.first - 1, interval.first, interval.last, interval.last + 1}) {
      const U128 at = p & Model::kTop;
      const bool want = Model::holds(model, at);
      FUZZ_REQUIRE(set.contains(Model::address(at)) == want, "contains differs", family);
      FUZZ_REQUIRE(!index || index->contains(Model::address(at)) == want, "the index differs",
                   family);
    }
    FUZZ_REQUIRE(set.contains(Model::interval(interval)), "a model interval is not contained",
                 family);
    if constexpr (Model::kWidth == 128) {
      const quarvel::Interval6 written = Model::interval(interval);
      FUZZ_REQUIRE(quarvel::parseEntry6(toString(written)) == written, "text does not read back",
                   toString(written));
    }
  }
}

void check(const Register& r, bool withIndex) {
  checkFamily<Model4>(r.set.ipv4(), r.v4, "IPv4", withIndex);
  checkFamily<Model6>(r.set.ipv6(), r.v6, "IPv6", withIndex);
  IpSet::Builder again;
  bool seenIpv6 = false;
  for (const quarvel::IpPrefix& block : r.set.prefixes()) {
    seenIpv6 = seenIpv6 || std::holds_alternative<quarvel::Prefix6>(block);
    FUZZ_REQUIRE(std::holds_alternative<quarvel::Prefix6>(block) == seenIpv6,
                 "an IPv4 block after an IPv6 one", "");
    again.add(block);
  }
  FUZZ_REQUIRE(again.build() == r.set, "the blocks do not rebuild the set", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const U128 base4 = point<Model4>(input, consume128(input) & Model4::kTop);
  const U128 base6 = point<Model6>(input, consume128(input));
  std::array<Register, kRegisters> registers{};
  const auto either = [](bool x, bool y) { return x || y; };
  const auto both = [](bool x, bool y) { return x && y; };
  const auto only = [](bool x, bool y) { return x && !y; };
  const auto one = [](bool x, bool y) { return x != y; };
  const auto none = [](bool x, bool) { return !x; };
  for (int step = 0; step < kMaxSteps && input.remaining_bytes() > 0; ++step) {
    Register& out = registers[input.ConsumeIntegralInRange<std::size_t>(0, kRegisters - 1)];
    const Register a = registers[input.ConsumeIntegralInRange<std::size_t>(0, kRegisters - 1)];
    const Register& b = registers[input.ConsumeIntegralInRange<std::size_t>(0, kRegisters - 1)];
    Register next;
    switch (input.ConsumeIntegralInRange<int>(0, 9)) {
      case 0: {  // build from entries of both families, mixed
        const auto v4 = intervals<Model4>(input, base4);
        const auto v6 = intervals<Model6>(input, base6);
        IpSet::Builder builder;
        for (std::size_t i = 0; i < std::max(v4.size(), v6.size()); ++i) {
          if (i < v6.size()) builder.add(Model6::interval(v6[i]));
          if (i < v4.size()) builder.add(Model4::interval(v4[i]));
        }
        next = {builder.build(), Model4::combine(v4, {}, either), Model6::combine(v6, {}, either)};
        break;
      }
      case 1:
        next = {a.set | b.set, Model4::combine(a.v4, b.v4, either),
                Model6::combine(a.v6, b.v6, either)};
        break;
      case 2:
        next = {a.set & b.set, Model4::combine(a.v4, b.v4, both),
                Model6::combine(a.v6, b.v6, both)};
        break;
      case 3:
        next = {a.set - b.set, Model4::combine(a.v4, b.v4, only),
                Model6::combine(a.v6, b.v6, only)};
        break;
      case 4:
        next = {a.set ^ b.set, Model4::combine(a.v4, b.v4, one), Model6::combine(a.v6, b.v6, one)};
        break;
      case 5:
        next = {~a.set, Model4::combine(a.v4, {}, none), Model6::combine(a.v6, {}, none)};
        break;
      case 6: {  // the compound forms, into a copy of a
        IpSet set = a.set;
        set |= b.set;
        set -= b.set;
        set ^= b.set;
        set &= a.set;
        // (a | b) - b is a - b; ^ b adds b back, giving a | b; & a leaves a.
        next = {set, Model4::combine(a.v4, {}, either), Model6::combine(a.v6, {}, either)};
        break;
      }
      case 7:
        next = {IpSet(unite(a.set.ipv4(), b.set.ipv4()), subtract(a.set.ipv6(), b.set.ipv6())),
                Model4::combine(a.v4, b.v4, either), Model6::combine(a.v6, b.v6, only)};
        break;
      case 8:
        FUZZ_REQUIRE(a.set.overlaps(b.set) == (!Model4::combine(a.v4, b.v4, both).empty() ||
                                               !Model6::combine(a.v6, b.v6, both).empty()),
                     "overlaps differs", "");
        next = a;
        break;
      default: {
        const auto every = [](bool, bool) { return true; };
        next = {IpSet::all(), Model4::combine({}, {}, every), Model6::combine({}, {}, every)};
        break;
      }
    }
    check(next, false);
    out = std::move(next);
  }
  for (const Register& r : registers) check(r, true);
  return 0;
}
