// fuzz_sets: the input is a program of set operations on four registers,
// run against a model that keeps each set as a bitset over a universe of
// 4096 addresses plus one flag for everything outside it.
//
// The first byte places the universe at the bottom of the address space
// (0.0.0.0/20), at its top (255.255.240.0/20), astride 128.0.0.0 or at any
// base, so that the edges of the space and block boundaries are reached.
// Every set an operation makes is held to the model: its intervals are the
// model's runs (hence sorted, disjoint and never adjacent), its size, its
// membership queries and its prefixes(), which must be exactly the greedy
// decomposition of each run (the unique fewest blocks covering it). The
// block operations (subnets, supernet, nextPrefix, previousPrefix,
// commonPrefix, prefixesOf) are checked against 64-bit arithmetic.
#include <quarvel/quarvel.hpp>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.hpp"

namespace {

using quarvel::AddressSet;
using quarvel::Error;
using quarvel::Interval;
using quarvel::Ipv4;
using quarvel::Prefix;

// One past the highest address. It does not fit in 32 bits, which is why addresses are computed in
// 64 bits and narrowed only when an Ipv4 is made.
constexpr std::uint64_t kSpace = std::uint64_t{1} << 32U;
// 4096 is 2^12, the size of a /20, and also the number of bits in a model. Bit i stands for
// address base + i.
constexpr std::uint64_t kUniverse = 4096;
constexpr std::size_t kRegisters = 4;
constexpr std::size_t kMostEntries = 24;
// Together with the limit on entries this bounds the work of one input, however long it is.
constexpr std::size_t kMostSteps = 64;

using Bits = std::bitset<kUniverse>;

// Model is a set: the addresses base..base+4095 as bits, and whether it
// holds every address outside them (the operations keep the outside all or
// nothing).
struct Model {
  // A default Model is the empty set, which is what a fresh register must hold.
  Bits bits;
  bool outside = false;
};

// Run is an inclusive run of addresses in 64-bit arithmetic.
struct Run {
  // Both ends belong to the run, so a run is never empty. With 64 bits, last + 1 can reach 2^32
  // without wrapping to 0.
  std::uint64_t first;
  std::uint64_t last;
};

std::string describe(Run run) {
  return std::to_string(run.first) + ".." + std::to_string(run.last);
}

// Register r exists twice, as sets_[r] made by the library and as models_[r] made here. Any step
// that changes one must change the other before check(r) is called, or later steps compare
// unrelated sets.
class Program {
 public:
  // The base must be at most kSpace - kUniverse, so that the whole universe lies in the address
  // space. The provider is held by reference and must outlive the Program.
  Program(std::uint64_t base, FuzzedDataProvider& input) : base_(base), input_(input) {}

  void run() {
    checkWholeSpace();
    // Bytes may run out in the middle of a step. The provider then returns the lowest value of
    // each range, so the step still finishes, with register 0 for example.
    for (std::size_t step = 0; step < kMostSteps && input_.remaining_bytes() > 0; ++step) {
      switch (input_.ConsumeIntegralInRange<int>(0, 9)) {
        case 0:
          build();
          break;
        case 1:
          binary([](const AddressSet& a, const AddressSet& b) { return unite(a, b); },
                 [](const Model& a, const Model& b) {
                   return Model{a.bits | b.bits, a.outside || b.outside};
                 });
          break;
        case 2:
          binary([](const AddressSet& a, const AddressSet& b) { return intersect(a, b); },
                 [](const Model& a, const Model& b) {
                   return Model{a.bits & b.bits, a.outside && b.outside};
                 });
          break;
        case 3:
          binary([](const AddressSet& a, const AddressSet& b) { return subtract(a, b); },
                 [](const Model& a, const Model& b) {
                   // Flipping b.bits touches only the 4096 addresses of the universe. The rest
                   // follows from the flags: something outside remains only if a holds the outside
                   // and b does not.
                   return Model{a.bits & ~b.bits, a.outside && !b.outside};
                 });
          break;
        case 4: {
          const std::size_t from = pickRegister();
          const std::size_t to = pickRegister();
          sets_[to] = complement(sets_[from]);
          // Both halves of the new model are computed before the assignment, so from and to may be
          // the same register.
          models_[to] = {~models_[from].bits, !models_[from].outside};
          check(to, "complement");
          break;
        }
        case 5:
          query(pickRegister());
          break;
        case 6:
          compareSets(pickRegister(), pickRegister());
          break;
        case 7:
          blockOperations(pickBlock());
          break;
        case 8:
          checkPrefixesOf(pickRun());
          break;
        default:
          roundTrip(pickRegister());
          break;
      }
    }
    // Once per input: an index costs 2^16 steps, whatever the set.
    checkIndex(0);
  }

 private:
  [[nodiscard]] std::size_t pickRegister() {
    return input_.ConsumeIntegralInRange<std::size_t>(0, kRegisters - 1);
  }

  // pickAddress returns an address in or just around the universe, or now
  // and then one of the ends of the space.
  [[nodiscard]] std::uint64_t pickAddress() {
    const auto pick = input_.ConsumeIntegral<std::uint16_t>();
    // The 16 highest of the 65536 picks give an end of the space: odd ones the top address, even
    // ones 0.0.0.0.
    if (pick >= 0xFFF0) return (pick & 1U) != 0 ? kSpace - 1 : 0;
    // The remainder runs from 0 to 4223, so the offset runs from -64 to 4159: up to 64 addresses
    // below the universe, the universe itself, and 64 above it.
    const std::int64_t offset = static_cast<std::int64_t>(pick % (kUniverse + 128)) - 64;
    const std::int64_t address = static_cast<std::int64_t>(base_) + offset;
    // With the universe at an end of the space the offset can leave it, for instance base 0 and
    // offset -64, so the address is held to the nearest end.
    return static_cast<std::uint64_t>(std::clamp<std::int64_t>(address, 0, kSpace - 1));
  }
  // Entries for a builder take their addresses from here, because the model has no bit for a
  // single address outside the universe.
  [[nodiscard]] std::uint64_t pickInside() {
    return base_ + input_.ConsumeIntegralInRange<std::uint64_t>(0, kUniverse - 1);
  }
  [[nodiscard]] Run pickRun() {
    std::uint64_t a = pickAddress();
    std::uint64_t b = pickAddress();
    // The two picks come in any order, and equal picks give a run of one address.
    if (b < a) std::swap(a, b);
    return {a, b};
  }
  [[nodiscard]] Prefix pickBlock() {
    const int length = input_.ConsumeIntegralInRange<int>(0, 32);
    // The picked address need not be the first of its block. Short lengths give blocks far larger
    // than the universe, down to /0, which is fine for queries but not for entries of a build.
    return Prefix::containing(Ipv4(static_cast<std::uint32_t>(pickAddress())), length);
  }
  [[nodiscard]] static Interval toInterval(Run run) {
    return {Ipv4(static_cast<std::uint32_t>(run.first)),
            Ipv4(static_cast<std::uint32_t>(run.last))};
  }

  // Entry is one thing handed to a builder, with what it adds to the model.
  struct Entry {
    // The kind decides which fields count: first and last for addresses, blocks and intervals,
    // length for blocks only, set for registers only.
    enum class Kind { address, block, interval, reversed, everything, set } kind;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    int length = 32;
    std::size_t set = 0;
  };

  // pickEntry returns an address, a block or an interval inside the
  // universe, an interval written backwards (which adds nothing), the whole
  // space, or a register's set.
  [[nodiscard]] Entry pickEntry() {
    Entry entry{};
    switch (input_.ConsumeIntegralInRange<int>(0, 7)) {
      case 0:
      case 1:
        entry.kind = Entry::Kind::address;
        entry.first = entry.last = pickInside();
        break;
      case 2:
      case 3: {
        entry.kind = Entry::Kind::block;
        // Length 20 is the shortest whose blocks, of 4096 addresses, can fit in the universe.
        entry.length = input_.ConsumeIntegralInRange<int>(20, 32);
        const std::uint64_t size = std::uint64_t{1} << static_cast<unsigned>(32 - entry.length);
        // Blocks inside the universe only: the base may sit off a /20 boundary.
        const std::uint64_t lowest = (base_ + size - 1) / size * size;
        // Rounding the base up gives the first aligned block, and count is how many fit from
        // there. With base 100 and size 1024, lowest is 1024 and (100 + 4096 - 1024) / 1024 gives
        // 3 blocks. The subtraction cannot wrap, since lowest is less than base + size.
        const std::uint64_t count = (base_ + kUniverse - lowest) / size;
        // With base 100 and size 4096 no aligned block fits, and count - 1 below would wrap. A
        // single address is used instead.
        if (count == 0) {
          entry.kind = Entry::Kind::address;
          entry.first = entry.last = pickInside();
          break;
        }
        entry.first = lowest + size * input_.ConsumeIntegralInRange<std::uint64_t>(0, count - 1);
        entry.last = entry.first + size - 1;
        break;
      }
      case 4:
      case 5: {
        entry.kind = Entry::Kind::interval;
        entry.first = pickInside();
        entry.last = pickInside();
        if (entry.last < entry.first) std::swap(entry.first, entry.last);
        break;
      }
      case 6:
        entry.kind = input_.ConsumeBool() ? Entry::Kind::everything : Entry::Kind::reversed;
        entry.first = pickInside();
        entry.last = pickInside();
        // Two equal picks make a valid interval of one address, not a reversed one, so they are
        // turned into the whole space.
        if (entry.last == entry.first) entry.kind = Entry::Kind::everything;
        // This leaves first above last, as a reversed entry needs. For the whole space the two
        // values are not used.
        if (entry.first < entry.last) std::swap(entry.first, entry.last);
        break;
      default:
        entry.kind = Entry::Kind::set;
        entry.set = pickRegister();
        break;
    }
    return entry;
  }

  void add(AddressSet::Builder& builder, const Entry& entry) const {
    const Ipv4 first(static_cast<std::uint32_t>(entry.first));
    const Ipv4 last(static_cast<std::uint32_t>(entry.last));
    switch (entry.kind) {
      case Entry::Kind::address:
        builder.add(first);
        break;
      case Entry::Kind::block:
        builder.add(Prefix::containing(first, entry.length));
        break;
      case Entry::Kind::interval:
      case Entry::Kind::reversed:
        builder.add(Interval{first, last});
        break;
      case Entry::Kind::everything:
        builder.add(Prefix());
        break;
      case Entry::Kind::set:
        builder.add(sets_[entry.set]);
        break;
    }
  }

  // This must mirror the builder overload case by case. An address outside the universe would give
  // an index past the bitset, and std::bitset::set throws on that, so the entries have to stay
  // inside.
  void add(Model& model, const Entry& entry) const {
    switch (entry.kind) {
      case Entry::Kind::address:
      case Entry::Kind::block:
      case Entry::Kind::interval:
        for (std::uint64_t a = entry.first; a <= entry.last; ++a) model.bits.set(a - base_);
        break;
      case Entry::Kind::reversed:
        break;
      case Entry::Kind::everything:
        model.bits.set();
        model.outside = true;
        break;
      case Entry::Kind::set:
        // The register is read as it stood before the build, in the model as in the builder,
        // because build stores its result only at the end.
        model.bits |= models_[entry.set].bits;
        model.outside = model.outside || models_[entry.set].outside;
        break;
    }
  }

  // build fills a register from entries handed over in the input's order,
  // and again in the reverse order through one reused builder: both must
  // give the model's set.
  void build() {
    const std::size_t target = pickRegister();
    // A count of 0 is allowed and must give the empty set.
    const auto count = input_.ConsumeIntegralInRange<std::size_t>(0, kMostEntries);
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < count; ++i) entries.push_back(pickEntry());

    Model model;
    AddressSet::Builder forward;
    for (const Entry& entry : entries) {
      add(forward, entry);
      add(model, entry);
    }
    AddressSet::Builder backward;
    // This first filling is thrown away. It is there so that the second one runs on a builder that
    // has already been used, and leftovers from it would show up as a difference from the forward
    // set.
    std::for_each(entries.rbegin(), entries.rend(), [&](const Entry& e) { add(backward, e); });
    (void)backward.build();  // a builder is empty and reusable after build
    FUZZ_REQUIRE(backward.size() == 0, "a builder is not empty after build", "");
    std::for_each(entries.rbegin(), entries.rend(), [&](const Entry& e) { add(backward, e); });
    AddressSet built = forward.build();
    AddressSet reversed = backward.build();
    FUZZ_REQUIRE(built == reversed, "the order of the entries changed the set",
                 toString(built) + " against " + toString(reversed));
    // The target may itself be among the entries, so it is replaced only after both builders have
    // finished reading the registers.
    sets_[target] = std::move(built);
    models_[target] = model;
    check(target, "build");
  }

  template <class Op, class ModelOp>
  void binary(Op op, ModelOp modelOp) {
    // The three picks are independent, so a set may be combined with itself and the result may
    // land on either operand.
    const std::size_t a = pickRegister();
    const std::size_t b = pickRegister();
    const std::size_t to = pickRegister();
    // The result may replace an operand: the operation must not read it then.
    sets_[to] = op(sets_[a], sets_[b]);
    // The set has been replaced by now, but the model operation reads only models, and these still
    // hold the old operands. It returns a new Model, so to may equal a or b.
    models_[to] = modelOp(models_[a], models_[b]);
    check(to, "a set operation");
  }

  // runsOf returns the model's maximal runs over the whole address space.
  [[nodiscard]] std::vector<Run> runsOf(const Model& model) const {
    std::vector<Run> runs;
    // Runs arrive in ascending order, so looking at the last one is enough to merge neighbours.
    // This matters at the edges of the universe: a full universe with the outside held must come
    // out as the single run 0 to 2^32 - 1.
    const auto extend = [&](std::uint64_t first, std::uint64_t last) {
      if (!runs.empty() && runs.back().last + 1 == first) {
        runs.back().last = last;
      } else {
        runs.push_back({first, last});
      }
    };
    // With base 0 nothing lies below the universe, and base_ - 1 would wrap. The test after the
    // loop does the same for a universe that ends at the top.
    if (model.outside && base_ > 0) extend(0, base_ - 1);
    for (std::uint64_t i = 0; i < kUniverse; ++i) {
      if (model.bits.test(i)) extend(base_ + i, base_ + i);
    }
    if (model.outside && base_ + kUniverse < kSpace) extend(base_ + kUniverse, kSpace - 1);
    return runs;
  }

  // greedy returns the blocks of a run, each the largest that starts where
  // the last ended and stays in the run.
  [[nodiscard]] static std::vector<Prefix> greedy(Run run) {
    std::vector<Prefix> blocks;
    for (std::uint64_t start = run.first; start <= run.last;) {
      // The search starts with the largest block and halves it until it is aligned and fits. It
      // stops at /32 at the latest, where the size is 1. The run 1 to 6 gives 1 as /32, 2 to 3 as
      // /31, 4 to 5 as /31 and 6 as /32.
      int length = 0;
      while (start % (std::uint64_t{1} << static_cast<unsigned>(32 - length)) != 0 ||
             start + (std::uint64_t{1} << static_cast<unsigned>(32 - length)) - 1 > run.last) {
        ++length;
      }
      blocks.push_back(Prefix::containing(Ipv4(static_cast<std::uint32_t>(start)), length));
      // After a block that ends at the top, start becomes 2^32 in 64 bits, which is above run.last
      // and ends the loop. In 32 bits it would return to 0.
      start += std::uint64_t{1} << static_cast<unsigned>(32 - length);
    }
    return blocks;
  }

  // check holds a register's set to its model.
  void check(std::size_t r, std::string_view what) const {
    const AddressSet& set = sets_[r];
    const std::vector<Run> runs = runsOf(models_[r]);
    const auto intervals = set.intervals();
    const std::string context =
        std::string(what) + " gave " + quarvel::fuzz::printable(toString(set));
    // The strict comparison asks for a gap of at least one address: 1 to 3 followed by 4 to 6 has
    // to be one interval. Widening to 64 bits keeps the + 1 from wrapping at 255.255.255.255.
    for (std::size_t i = 0; i < intervals.size(); ++i) {
      FUZZ_REQUIRE(intervals[i].first <= intervals[i].last, "an interval runs backwards", context);
      FUZZ_REQUIRE(
          i == 0 || std::uint64_t{intervals[i - 1].last.value()} + 1 < intervals[i].first.value(),
          "intervals out of order, overlapping or adjacent", context);
    }
    // The loop below uses one index for both lists, so their lengths must agree first.
    FUZZ_REQUIRE(intervals.size() == runs.size(), "the intervals are not the model's runs",
                 context + ": " + std::to_string(runs.size()) + " runs");
    std::uint64_t size = 0;
    std::vector<Prefix> wanted;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      FUZZ_REQUIRE(
          intervals[i].first.value() == runs[i].first && intervals[i].last.value() == runs[i].last,
          "an interval is not the model's run", context + ", want " + describe(runs[i]));
      size += runs[i].last - runs[i].first + 1;
      const std::vector<Prefix> blocks = greedy(runs[i]);
      wanted.insert(wanted.end(), blocks.begin(), blocks.end());
    }
    FUZZ_REQUIRE(set.size() == size, "size is not the model's", context);
    FUZZ_REQUIRE(set.empty() == runs.empty(), "empty is not the model's", context);
    std::vector<Prefix> got;
    for (const Prefix block : set.prefixes()) got.push_back(block);
    // Comparing the vectors checks the order of the blocks as well as the blocks themselves.
    FUZZ_REQUIRE(got == wanted, "prefixes() is not the fewest blocks of the set", context);
    FUZZ_REQUIRE(set.prefixes().empty() == set.empty(), "prefixes().empty() is not empty()",
                 context);
    FUZZ_REQUIRE(AddressSet(got) == set, "prefixes() does not cover the set exactly", context);
  }

  // modelCovers counts the model's addresses in a run, split into the part
  // inside the universe and the part outside it.
  struct Coverage {
    std::uint64_t held = 0;  // addresses of the run in the set
    std::uint64_t size = 0;  // addresses of the run
  };
  // The callers use the two counts together: held equal to size means the set contains the run,
  // and held above 0 means it overlaps it.
  [[nodiscard]] Coverage coverage(const Model& model, Run run) const {
    Coverage c;
    c.size = run.last - run.first + 1;
    // Clipping the run to the universe limits the loop to 4096 steps even for the whole space. A
    // run that misses the universe leaves low above high, and nothing is counted inside.
    const std::uint64_t low = std::max(run.first, base_);
    const std::uint64_t high = std::min(run.last, base_ + kUniverse - 1);
    std::uint64_t inside = 0;
    for (std::uint64_t a = low; a <= high && low <= high; ++a) {
      inside += 1;
      c.held += model.bits.test(a - base_) ? 1U : 0U;
    }
    // The outside is held entirely or not at all, so its share is found by subtraction. For the
    // whole space that is 2^32 - 4096 addresses.
    if (model.outside) c.held += c.size - inside;
    return c;
  }

  void query(std::size_t r) {
    const AddressSet& set = sets_[r];
    const Model& model = models_[r];
    const std::uint64_t address = pickAddress();
    // A run of one address makes held either 0 or 1, which is the membership answer.
    const Coverage one = coverage(model, {address, address});
    FUZZ_REQUIRE(set.contains(Ipv4(static_cast<std::uint32_t>(address))) == (one.held == 1),
                 "contains(address) is not the model's", std::to_string(address));

    const Prefix block = pickBlock();
    const Coverage inBlock = coverage(model, {block.network().value(), block.last().value()});
    FUZZ_REQUIRE(set.contains(block) == (inBlock.held == inBlock.size),
                 "contains(block) is not the model's", toString(block) + " in " + toString(set));

    const Run run = pickRun();
    const Coverage inRun = coverage(model, run);
    FUZZ_REQUIRE(set.contains(toInterval(run)) == (inRun.held == inRun.size),
                 "contains(interval) is not the model's", describe(run) + " in " + toString(set));
    FUZZ_REQUIRE(set.overlaps(toInterval(run)) == (inRun.held > 0),
                 "overlaps(interval) is not the model's", describe(run) + " in " + toString(set));
  }

  void compareSets(std::size_t a, std::size_t b) const {
    const Model& x = models_[a];
    const Model& y = models_[b];
    // The space is larger than the universe, so some address lies outside it. Two sets that both
    // hold the outside therefore share an address even when their bits do not meet.
    const bool share = (x.bits & y.bits).any() || (x.outside && y.outside);
    FUZZ_REQUIRE(sets_[a].overlaps(sets_[b]) == share, "overlaps(set) is not the model's",
                 toString(sets_[a]) + " and " + toString(sets_[b]));
    FUZZ_REQUIRE(sets_[b].overlaps(sets_[a]) == share, "overlaps(set) is not symmetric", "");
    const bool equal = x.bits == y.bits && x.outside == y.outside;
    FUZZ_REQUIRE((sets_[a] == sets_[b]) == equal, "== is not the model's equality",
                 toString(sets_[a]) + " and " + toString(sets_[b]));
  }

  // roundTrip reads the set's text back entry by entry.
  void roundTrip(std::size_t r) const {
    const std::string text = toString(sets_[r]);
    FUZZ_REQUIRE(text.size() >= 2 && text.front() == '{' && text.back() == '}',
                 "a set's text is not braced", text);
    AddressSet::Builder builder;
    std::string_view rest = std::string_view(text).substr(1, text.size() - 2);
    // The empty set is written as "{}", which leaves nothing between the braces. The loop is then
    // skipped and the empty builder must equal the set.
    while (!rest.empty()) {
      const std::size_t comma = rest.find(", ");
      builder.add(quarvel::parseEntry(rest.substr(0, comma)));
      // The step of 2 passes over the comma and the space. On the last entry comma is npos, so the
      // substr above has already taken the whole rest.
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 2);
    }
    FUZZ_REQUIRE(builder.build() == sets_[r], "a set's text does not read back as the set", text);
  }

  // checkIndex holds the index of a set to the model at the ends of the
  // set's first intervals and the addresses just outside them.
  void checkIndex(std::size_t r) const {
    const quarvel::AddressSetIndex index(sets_[r]);
    const auto intervals = sets_[r].intervals();
    for (std::size_t i = 0; i < intervals.size() && i < 16; ++i) {
      const std::uint64_t first = intervals[i].first.value();
      const std::uint64_t last = intervals[i].last.value();
      // For an interval that starts at 0, first - 1 wraps to 2^64 - 1, and for one that ends at
      // the top, last + 1 is 2^32. The single comparison with kSpace skips both.
      for (const std::uint64_t address : {first - 1, first, last, last + 1}) {
        if (address >= kSpace) continue;  // below 0.0.0.0 or above the top
        const Coverage one = coverage(models_[r], {address, address});
        FUZZ_REQUIRE(index.contains(Ipv4(static_cast<std::uint32_t>(address))) == (one.held == 1),
                     "the index's contains is not the model's",
                     std::to_string(address) + " in " + toString(sets_[r]));
      }
    }
  }

  void checkPrefixesOf(Run run) const {
    const quarvel::PrefixList list = quarvel::prefixesOf(toInterval(run));
    const std::vector<Prefix> got(list.begin(), list.end());
    FUZZ_REQUIRE(got == greedy(run), "prefixesOf is not the fewest blocks", describe(run));
    // An inclusive run holds at least one address, so an empty list is wrong for any input here.
    FUZZ_REQUIRE(list.size() <= quarvel::kMaxPrefixesOfInterval && !list.empty(),
                 "prefixesOf has too many blocks", describe(run));
  }

  // The call must throw an Error of the right kind. Only the start of the message is compared, and
  // any other exception type passes through uncaught.
  template <class F>
  static void requireLengthError(F&& f, std::string_view what, const std::string& context) {
    try {
      (void)f();
    } catch (const Error& e) {
      FUZZ_REQUIRE(e.kind() == Error::Kind::NotAPrefix && e.message().starts_with(what),
                   "a bad length fails with the wrong error", context + ": " + e.message());
      return;
    }
    fail("a bad length was taken", context);
  }
  [[noreturn]] static void fail(std::string_view what, const std::string& context) {
    quarvel::fuzz::fail(what, context);
  }

  void blockOperations(Prefix block) {
    const std::uint64_t network = block.network().value();
    const std::uint64_t size = std::uint64_t{1} << static_cast<unsigned>(32 - block.length());
    const std::string context = toString(block);
    FUZZ_REQUIRE(
        network % size == 0 && block.size() == size && block.last().value() == network + size - 1,
        "a block is not aligned", context);

    // The range goes two beyond each end of the valid lengths 0 to 32, so negative and too long
    // ones are drawn as well.
    const int length = input_.ConsumeIntegralInRange<int>(-2, 34);
    if (length < block.length() || length > 32) {
      requireLengthError([&] { return quarvel::subnets(block, length); },
                         "not a subnet length: ", context + " to /" + std::to_string(length));
    } else {
      const quarvel::PrefixRange range = quarvel::subnets(block, length);
      // Cutting a /24 into /26 gives a step of 64 and 256 / 64 = 4 subnets, at offsets 0, 64, 128
      // and 192. A length equal to the block's own is valid and gives one subnet.
      const std::uint64_t step = std::uint64_t{1} << static_cast<unsigned>(32 - length);
      FUZZ_REQUIRE(range.size() == size / step && !range.empty(), "subnets has the wrong size",
                   context);
      const auto i = input_.ConsumeIntegralInRange<std::uint64_t>(0, range.size() - 1);
      // A /0 cut into /32 has 2^32 subnets, so only the first, the last and one drawn index are
      // tested here. The full walk further down is kept to ranges of at most 64.
      for (const std::uint64_t k : {std::uint64_t{0}, i, range.size() - 1}) {
        const Prefix sub = range[k];
        FUZZ_REQUIRE(sub.network().value() == network + k * step && sub.length() == length &&
                         *(range.begin() + static_cast<std::int64_t>(k)) == sub,
                     "a subnet is not the model's", context + " /" + std::to_string(length));
      }
      FUZZ_REQUIRE(range.front() == range[0] && range.back() == range[range.size() - 1] &&
                       static_cast<std::uint64_t>(range.end() - range.begin()) == range.size(),
                   "subnets' ends disagree", context);
      if (range.size() <= 64) {
        std::uint64_t k = 0;
        for (const Prefix sub : range) {
          FUZZ_REQUIRE(sub.network().value() == network + k * step, "a subnet is out of step",
                       context);
          ++k;
        }
        FUZZ_REQUIRE(k == range.size(), "iterating subnets gives the wrong count", context);
      }
    }

    const int up = input_.ConsumeIntegralInRange<int>(-2, 34);
    if (up < 0 || up > block.length()) {
      requireLengthError([&] { return quarvel::supernet(block, up); },
                         "not a supernet length: ", context + " to /" + std::to_string(up));
    } else {
      const Prefix super = quarvel::supernet(block, up);
      const std::uint64_t superSize = std::uint64_t{1} << static_cast<unsigned>(32 - up);
      // Dividing and multiplying rounds the network down to a multiple of the larger size: a /24
      // at 768 widened to /22 has superSize 1024 and starts at 0. Widening to the block's own
      // length is allowed and returns the block.
      FUZZ_REQUIRE(super.length() == up &&
                       super.network().value() == network / superSize * superSize &&
                       super.contains(block),
                   "supernet is not the model's", context);
    }

    const std::optional<Prefix> next = quarvel::nextPrefix(block);
    // There is no next block when this one ends at the top of the space. A /0 has neither a next
    // nor a previous one.
    FUZZ_REQUIRE(next.has_value() == (network + size < kSpace) &&
                     (!next || (next->network().value() == network + size &&
                                next->length() == block.length())),
                 "nextPrefix is not the model's", context);
    const std::optional<Prefix> previous = quarvel::previousPrefix(block);
    // An aligned block that does not start at 0 starts at its own size or later, so network - size
    // cannot wrap.
    FUZZ_REQUIRE(previous.has_value() == (network > 0) &&
                     (!previous || (previous->network().value() == network - size &&
                                    previous->length() == block.length())),
                 "previousPrefix is not the model's", context);

    const Prefix other = pickBlock();
    const Prefix common = quarvel::commonPrefix(block, other);
    // The common block cannot be longer than the shorter of the two lengths. The loop ends at 0 at
    // the latest, since every address lies in the same /0. For the /32 blocks at 0 and 3, lengths
    // 32 and 31 differ and 30 agrees.
    int want = std::min(block.length(), other.length());
    while (Prefix::containing(block.network(), want) != Prefix::containing(other.network(), want)) {
      --want;
    }
    FUZZ_REQUIRE(common == Prefix::containing(block.network(), want),
                 "commonPrefix is not the longest block holding both",
                 context + " and " + toString(other) + " gave " + toString(common));
    FUZZ_REQUIRE(quarvel::commonPrefix(other, block) == common, "commonPrefix is not symmetric",
                 context);
    const std::vector<Prefix> pair{block, other};
    FUZZ_REQUIRE(quarvel::commonPrefix(pair) == common, "commonPrefix of a range differs", context);
    FUZZ_REQUIRE(!quarvel::commonPrefix(std::vector<Ipv4>{}), "commonPrefix of nothing is a block",
                 "");
  }

  // checkWholeSpace holds the edges of the space that need no input.
  static void checkWholeSpace() {
    const AddressSet all = AddressSet::all();
    FUZZ_REQUIRE(complement(AddressSet()) == all && complement(all).empty() && all.size() == kSpace,
                 "the whole space and the empty set are not complements", toString(all));
    const std::vector<Prefix> blocks(all.prefixes().begin(), all.prefixes().end());
    FUZZ_REQUIRE(blocks == std::vector<Prefix>{Prefix()}, "the whole space is not 0.0.0.0/0",
                 toString(all));
    FUZZ_REQUIRE(AddressSet{Prefix()} == all, "0.0.0.0/0 is not the whole space", "");
  }

  // First address of the universe. It stays the same for the whole run, since every model bit is
  // an offset from it.
  std::uint64_t base_;
  FuzzedDataProvider& input_;
  // Sets and models both start empty, so the registers agree before the first build and
  // checkIndex(0) is valid even if no step ran.
  std::array<AddressSet, kRegisters> sets_{};
  std::array<Model, kRegisters> models_{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::uint64_t base = 0;
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      base = 0;
      break;
    case 1:
      base = kSpace - kUniverse;
      break;
    case 2:
      // The universe runs from 2^31 - 2048 to 2^31 + 2047. Its base is not a multiple of 4096, so
      // no /20 fits in it and pickEntry falls back to an address for that length.
      base = (kSpace / 2) - (kUniverse / 2);  // astride 128.0.0.0
      break;
    default:
      // The upper bound is included and is the base of the topmost universe, so the 4096 addresses
      // stay within the space.
      base = input.ConsumeIntegralInRange<std::uint64_t>(0, kSpace - kUniverse);
      break;
  }
  Program(base, input).run();
  return 0;
}
