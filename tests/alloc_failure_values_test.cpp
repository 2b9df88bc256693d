// Allocation failure in the value API: this executable replaces operator
// new with one that counts allocations and throws std::bad_alloc at the
// N-th, and sweeps N over every allocation an operation makes. Each run must
// end with the operation's right outcome (its value, or its own Error with
// the whole message) or with std::bad_alloc, never anything else or a cut
// message; a value being assigned or built keeps its old state; and the
// operation gives the right outcome afterwards. A leak on a failure path
// shows under LeakSanitizer (the debug preset). Under ThreadSanitizer nothing
// is replaced and the sweeps are skipped.
#include <quarvel/quarvel.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "support/alloc_failure.hpp"

namespace {

using quarvel::AddressSet;
using quarvel::Error;
using quarvel::Interval;
using quarvel::Ipv4;
using quarvel::Prefix;
using quarvel::Spelling;
using quarvel::support::arm;
using quarvel::support::FailingRun;
using quarvel::support::injector;
using quarvel::support::Injector;
using quarvel::support::runFailing;

// render runs an operation and writes its outcome as text: its value, or
// its Error's kind and whole message. std::bad_alloc passes through.
std::string render(const std::function<std::string()>& operation) {
  try {
    return operation();
  } catch (const Error& e) {
    return "error " + std::to_string(static_cast<int>(e.kind())) + ": " + e.message();
  }
}

// Sweep is the result of running an operation with the N-th allocation
// failing, for N = 1, 2, ... until a run allocates less than N times.
struct Sweep {
  std::size_t allocations = 0;  // in a run that does not fail
  std::vector<std::string> faults;
};

// sweep runs operation failing at each allocation in turn. A run must give
// want or end in the injected std::bad_alloc; after a failed run check()
// must hold and the operation must give want again.
Sweep sweep(
    const std::function<std::string()>& operation, const std::string& want,
    const std::function<void()>& check = [] {}) {
  Sweep result;
  for (std::size_t n = 1;; ++n) {
    const std::string at = "at allocation " + std::to_string(n);
    const FailingRun run = runFailing(n, [&] { return render(operation); });
    const std::string& got = run.result;
    const bool badAlloc = run.threwBadAlloc;
    const Injector& seen = run.seen;
    // A failure may be coped with inside (vector::shrink_to_fit swallows
    // one); then the run must still give want.
    if (badAlloc && !seen.threw) result.faults.push_back(at + ": a bad_alloc not the injector's");
    if (!badAlloc && got != want) result.faults.emplace_back(at).append(": gave ").append(got);
    if (seen.threw || seen.refused) {
      check();
      const std::string after = render(operation);
      if (after != want)
        result.faults.emplace_back(at).append(", then unarmed: gave ").append(after);
      continue;
    }
    result.allocations = seen.count;
    return result;
  }
}

struct Row {
  const char* name;
  std::function<std::string()> operation;
};

std::string text(const AddressSet& set) { return toString(set); }

AddressSet manyIntervals(std::uint32_t count, std::uint32_t base) {
  AddressSet::Builder builder;
  for (std::uint32_t i = 0; i < count; ++i) builder.add(Ipv4(base + 4 * i));
  return builder.build();
}

// The inputs of the rows, made before any run.
const AddressSet kEvens = manyIntervals(40, 0x0A000000);
const AddressSet kOdds = manyIntervals(40, 0x0A000002);
const AddressSet kBlocks{Prefix::containing(Ipv4(10, 0, 0, 0), 26),
                         Prefix::containing(Ipv4(192, 168, 0, 0), 16)};

TEST(AllocationFailure, ValueOperationsGiveTheirOutcomeOrBadAlloc) {
  QUARVEL_SKIP_UNLESS_REPLACED();
  const std::string longText(300, '7');
  const std::vector<Row> rows = {
      {"parseIpv4 refusing", [] { return toString(quarvel::parseIpv4("1.2.3.256")); }},
      {"parseIpv4 refusing a long text", [&] { return toString(quarvel::parseIpv4(longText)); }},
      {"parseIpv4 lenient refusing",
       [] { return toString(quarvel::parseIpv4("1.2.(3.-4", Spelling::lenient)); }},
      {"parsePrefix with host bits", [] { return toString(quarvel::parsePrefix("10.1.2.3/8")); }},
      {"parsePrefix with a bad length",
       [] { return toString(quarvel::parsePrefix("10.0.0.0/33")); }},
      {"parsePrefix with a bad mask",
       [] { return toString(quarvel::parsePrefix("10.0.0.0/255.0.255.0")); }},
      {"parseInterval reversed",
       [] { return toString(quarvel::parseInterval("10.0.0.9-10.0.0.1")); }},
      {"parseEntry refusing", [] { return toString(quarvel::parseEntry("10.0.0.1-10.0.0")); }},
      {"Prefix::containing off range",
       [] { return toString(Prefix::containing(Ipv4(10, 0, 0, 0), 40)); }},
      {"subnets off range", [] { return toString(quarvel::subnets(Prefix(), -1).front()); }},
      {"supernet off range", [] { return toString(quarvel::supernet(Prefix(), 3)); }},
      {"toString of values",
       [] {
         return toString(Ipv4(255, 255, 255, 255)) + toString(quarvel::parsePrefix("10.0.0.0/8")) +
                toString(Interval{Ipv4(1, 2, 3, 4), Ipv4(5, 6, 7, 8)});
       }},
      {"operator<< of values",
       [] {
         std::ostringstream out;
         out << Ipv4(1, 2, 3, 4) << ' ' << Prefix() << ' ' << kBlocks;
         // A stream reports a failed allocation by its state, as iostreams do.
         if (out.bad()) throw std::bad_alloc();
         return out.str();
       }},
      {"toLogIp and toSubnetMask",
       [] {
         // Long enough together to leave the small-string buffer of either
         // standard library, so that the row reaches an allocation.
         return quarvel::toLogIp(Ipv4(255, 255, 255, 255)).getLogIp() +
                quarvel::toSubnetMask(Ipv4(255, 255, 255, 0)).getSubnetMask();
       }},
      {"toIpv4 of a lenient text",
       [] { return toString(quarvel::toIpv4(quarvel::mkLogIp(" 010 . 001 . 0x1 . (1) "))); }},
      {"Builder::build",
       [] {
         AddressSet::Builder builder;
         for (std::uint32_t i = 0; i < 30; ++i) builder.add(Ipv4(0x0A000000 + (97 * i) % 64));
         builder.add(Prefix::containing(Ipv4(10, 0, 1, 0), 24));
         return text(builder.build());
       }},
      {"initializer lists",
       [] {
         return text(AddressSet{Ipv4(1, 1, 1, 1), Ipv4(1, 1, 1, 2)}) +
                text(AddressSet{Interval{Ipv4(2, 0, 0, 0), Ipv4(2, 0, 0, 9)}}) + text(kBlocks);
       }},
      {"range constructor",
       [] {
         return text(AddressSet(std::vector<Ipv4>{Ipv4(3, 0, 0, 1), Ipv4(3, 0, 0, 0)}));
       }},
      {"unite", [] { return text(unite(kEvens, kOdds)); }},
      {"intersect", [] { return text(intersect(kEvens, kBlocks)); }},
      {"subtract", [] { return text(subtract(kBlocks, kEvens)); }},
      {"complement", [] { return text(complement(kEvens)); }},
      {"AddressSetIndex",
       [] {
         const quarvel::AddressSetIndex index(kEvens);
         return std::to_string(index.contains(Ipv4(10, 0, 0, 4))) +
                std::to_string(index.contains(Ipv4(10, 0, 0, 5)));
       }},
      {"all and copies",
       [] {
         const AddressSet copy = kEvens;
         return text(AddressSet::all()) + text(copy);
       }},
      {"rowsHolding",
       [] {
         std::string out;
         for (const auto& row : quarvel::rowsHolding(Ipv4(192, 0, 0, 9)))
           out += toString(row.block);
         return out;
       }},
      {"rowsOverlapping",
       [] {
         std::string out;
         for (const auto& row : quarvel::rowsOverlapping(Prefix())) out += toString(row.block);
         return out;
       }},
      {"toString of an address space",
       [] {
         return toString(quarvel::addressSpace(Ipv4(10, 1, 2, 3))) +
                toString(quarvel::RegistryDate{1981, 9});
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string want = render(row.operation);
    const Sweep result = sweep(row.operation, want);
    EXPECT_GT(result.allocations, 0U) << "the row does not reach an allocation";
    EXPECT_TRUE(result.faults.empty()) << result.faults.front();
  }
}

TEST(AllocationFailure, TheGoodPathOfTheReadersAllocatesNothing) {
  QUARVEL_SKIP_UNLESS_REPLACED();
  // The try forms are noexcept: an allocation that failed there would end the program.
  struct Reader {
    const char* name;
    std::function<std::uint64_t()> read;
    std::uint64_t want;  // worked out by hand, so that a refusal cannot pass for the good path
  };
  // A try form's refusal reads as kRefused, never as a value.
  constexpr std::uint64_t kRefused = ~std::uint64_t{0};
  const std::vector<Reader> readers = {
      {"parseEntry block",
       [] {
         return quarvel::parseEntry("10.1.2.3/8", Spelling::strict, {quarvel::HostBits::allow})
             .size();
       },
       std::uint64_t{1} << 24U},
      {"parseEntry interval", [] { return quarvel::parseEntry("10.0.0.1 - 10.0.0.9").size(); }, 9},
      {"parsePrefix mask", [] { return quarvel::parsePrefix("192.168.0.0/255.255.0.0").size(); },
       65536},
      {"tryParseEntry refusing",
       [] { return std::uint64_t{quarvel::tryParseEntry("10.1.2.3/8").has_value()}; }, 0},
      {"tryParseInterval lenient",
       [] {
         // "-0" is 0 to the lenient reading: 0.1.2.3 to 1.2.3.4.
         const auto read = quarvel::tryParseInterval("-0.1.2.3 - 1.2.3.4", Spelling::lenient);
         return read ? read->size() : kRefused;
       },
       0x01020304U - 0x00010203U + 1},
      {"tryParseIpv4 lenient",
       [] {
         const auto read = quarvel::tryParseIpv4("0x0A.0.0.1", Spelling::lenient);
         return read ? std::uint64_t{read->value()} : kRefused;
       },
       0x0A000001U},
      {"prefixesOf",
       [] {
         return std::uint64_t{quarvel::prefixesOf(Interval{Ipv4(1U), Ipv4(~0U - 1)}).size()};
       },
       62},
  };
  for (const Reader& reader : readers) {
    arm(0);
    const std::uint64_t value = reader.read();
    injector.armed = false;
    EXPECT_EQ(injector.count, 0U) << reader.name << " gave " << value;
    EXPECT_EQ(value, reader.want) << reader.name;
  }
}

TEST(AllocationFailure, AssignedAndBuiltSetsKeepTheirStateOnFailure) {
  QUARVEL_SKIP_UNLESS_REPLACED();
  // An assignment from the algebra leaves the old value when it fails.
  const AddressSet both = unite(kEvens, kOdds);
  for (std::size_t n = 1;; ++n) {
    AddressSet target = kBlocks;
    arm(n);
    try {
      target = unite(kEvens, kOdds);
    } catch (const std::bad_alloc&) {
    }
    injector.armed = false;
    if (!injector.threw) {
      EXPECT_EQ(target, both);
      break;
    }
    EXPECT_EQ(target, kBlocks) << "at allocation " << n;
  }

  // A builder whose build fails keeps its entries: the next build gives the set.
  for (const std::uint32_t entries : {8U, 3000U}) {  // a comparison sort and a radix sort
    std::vector<Ipv4> addresses;
    for (std::uint32_t i = 0; i < entries; ++i) addresses.emplace_back((i * 2654435761U) | 1U);
    const AddressSet want(addresses);
    for (std::size_t n = 1;; ++n) {
      AddressSet::Builder builder;
      builder.addAll(addresses);
      AddressSet built;
      arm(n);
      try {
        built = builder.build();
      } catch (const std::bad_alloc&) {
      }
      injector.armed = false;
      if (!injector.threw) {
        EXPECT_EQ(built, want);
        break;
      }
      EXPECT_TRUE(built.empty());
      EXPECT_EQ(builder.size(), entries)
          << "a failed build of " << entries << " at allocation " << n;
      EXPECT_TRUE(builder.build() == want)
          << "a failed build of " << entries << " at allocation " << n;
    }
  }

  // A builder that fails to take an entry keeps the entries it took.
  for (std::size_t failAt = 1;; ++failAt) {
    AddressSet::Builder builder;
    std::vector<Ipv4> taken;
    taken.reserve(64);
    arm(failAt);
    try {
      for (std::uint32_t i = 0; i < 64; ++i) {
        builder.add(Ipv4(0x0A000000 + 2 * i));
        taken.emplace_back(0x0A000000 + 2 * i);  // reserved: it never allocates
      }
    } catch (const std::bad_alloc&) {
    }
    injector.armed = false;
    const bool threw = injector.threw;
    AddressSet::Builder model;
    for (const Ipv4 address : taken) model.add(address);
    const AddressSet built = builder.build();
    EXPECT_EQ(built, model.build()) << "failing at allocation " << failAt;
    if (!threw) {
      EXPECT_EQ(taken.size(), 64U);
      break;
    }
  }
}

}  // namespace
