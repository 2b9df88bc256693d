// The special-purpose registry: the rows generated from
// data/ipv4-special-purpose.csv, and a classification table computed from
// them at compile time.
//
// Classifying an address is the hot path (a calculator or a log scanner
// asks it of every address), so the rows are cut at every block edge into
// disjoint segments of the address space, and each segment carries its
// answers precomputed: its most specific row and the bits of every
// predicate. A lookup reads, in an index by the address's top twelve bits,
// the segment where its /12 begins, then counts the segment starts past
// that one and at or below the address: a loop of fixed length without
// branches that the compiler turns into three vector compares. The rows
// themselves are the general path, walked by rowsHolding and
// rowsOverlapping; the tests hold the two equal.
#include "quarvel/registry.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <limits>
#include <optional>
#include <ostream>

#include "registry_internal.hpp"

namespace quarvel {
namespace {

// row builds a row from the generated table. It runs at compile time only,
// so a block with host bits set or a bad date stops the build.
consteval SpecialPurposeRow row(std::uint32_t network, int length, std::string_view name,
                                std::string_view rfc, int allocatedYear, int allocatedMonth,
                                int terminatedYear, int terminatedMonth, Flag source,
                                Flag destination, Flag forwardable, Flag globallyReachable,
                                Flag reservedByProtocol) {
  const Prefix block = Prefix::containing(Ipv4(network), length);
  if (block.network().value() != network) throw "host bits set in a registry block";
  if (allocatedMonth < 1 || allocatedMonth > 12) throw "bad allocation month";
  std::optional<RegistryDate> terminated;
  if (terminatedYear != 0) terminated = RegistryDate{terminatedYear, terminatedMonth};
  return {block,
          name,
          rfc,
          RegistryDate{allocatedYear, allocatedMonth},
          terminated,
          source,
          destination,
          forwardable,
          globallyReachable,
          reservedByProtocol};
}

constexpr std::array kRows = {
#include "quarvel_registry_table.inc"
};

// row6 builds a row of the IPv6 table; at compile time only, so host bits
// set or a bad date stop the build.
consteval SpecialPurposeRow6 row6(std::uint64_t high, std::uint64_t low, int length,
                                  std::string_view name, std::string_view rfc, int allocatedYear,
                                  int allocatedMonth, int terminatedYear, int terminatedMonth,
                                  Flag source, Flag destination, Flag forwardable,
                                  Flag globallyReachable, Flag reservedByProtocol) {
  const Prefix6 block = Prefix6::containing(Ipv6(high, low), length);
  if (block.network() != Ipv6(high, low)) throw "host bits set in a registry block";
  if (allocatedMonth < 1 || allocatedMonth > 12) throw "bad allocation month";
  std::optional<RegistryDate> terminated;
  if (terminatedYear != 0) terminated = RegistryDate{terminatedYear, terminatedMonth};
  return {block,
          name,
          rfc,
          RegistryDate{allocatedYear, allocatedMonth},
          terminated,
          source,
          destination,
          forwardable,
          globallyReachable,
          reservedByProtocol};
}

constexpr std::array kRows6 = {
#include "quarvel_registry_table6.inc"
};

// inRowNamed6 returns whether a row holding address bears the name: the IPv6 predicates are read
// from the rows' names, so an updated registry moves them with it.
[[nodiscard]] bool inRowNamed6(Ipv6 address, std::string_view name) noexcept {
  return std::any_of(kRows6.begin(), kRows6.end(), [&](const SpecialPurposeRow6& r) {
    return r.name == name && r.block.contains(address);
  });
}

using internal::Kind;

// kindsOf returns the predicate bits a row stands for, read from the name
// the registry gives it.
constexpr std::uint16_t kindsOf(const SpecialPurposeRow& r) noexcept {
  const std::string_view name = r.name;
  if (name == "Private-Use") return Kind::privateUse;
  if (name == "Shared Address Space") return Kind::sharedAddressSpace;
  if (name == "Loopback") return Kind::loopback;
  if (name == "Link Local") return Kind::linkLocal;
  if (name.starts_with("Documentation")) return Kind::documentation;
  if (name == "Benchmarking") return Kind::benchmarking;
  if (name == "Reserved") return Kind::reserved;
  if (name == "This host on this network") return Kind::unspecified;
  if (name == "Limited Broadcast") return Kind::limitedBroadcast;
  return 0;
}

// Each predicate stands on at least one row: a renamed row would otherwise
// turn its predicate silently false.
constexpr bool everyKindHasARow() {
  std::uint16_t seen = 0;
  for (const SpecialPurposeRow& r : kRows) seen |= kindsOf(r);
  return seen == Kind::fromRows;
}
static_assert(everyKindHasARow(), "a predicate's row is missing from the registry's CSV");

// The general path: walks the rows.

constexpr std::size_t kNoRow = std::numeric_limits<std::uint8_t>::max();
static_assert(kRows.size() < kNoRow);

constexpr std::size_t literalMostSpecific(std::uint32_t address) noexcept {
  std::size_t best = kNoRow;
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    if (!kRows[i].block.contains(Ipv4(address))) continue;
    if (best == kNoRow || kRows[i].block.length() > kRows[best].block.length()) best = i;
  }
  return best;
}

constexpr std::uint16_t literalKinds(std::uint32_t address) noexcept {
  std::uint16_t kinds = 0;
  int decidingLength = -1;
  bool reachable = true;
  for (const SpecialPurposeRow& r : kRows) {
    if (!r.block.contains(Ipv4(address))) continue;
    kinds |= kindsOf(r);
    if (r.globallyReachable != Flag::absent && r.block.length() > decidingLength) {
      decidingLength = r.block.length();
      reachable = r.globallyReachable == Flag::yes;
    }
  }
  if (reachable) kinds |= Kind::globallyReachable;
  if (kMulticastBlock.contains(Ipv4(address))) kinds |= Kind::multicast;
  return kinds;
}

// The segments: the address space cut at every block edge.

struct Cuts {
  std::array<std::uint32_t, 2 * kRows.size() + 3> starts{};
  std::size_t count = 0;
};

constexpr Cuts cuts() {
  Cuts c;
  const auto add = [&c](Prefix block) {
    c.starts[c.count++] = block.network().value();
    if (block.last().value() != std::numeric_limits<std::uint32_t>::max()) {
      c.starts[c.count++] = block.last().value() + 1;
    }
  };
  c.starts[c.count++] = 0;
  for (const SpecialPurposeRow& r : kRows) add(r.block);
  add(kMulticastBlock);
  std::sort(c.starts.begin(), c.starts.begin() + static_cast<std::ptrdiff_t>(c.count));
  c.count = static_cast<std::size_t>(
      std::unique(c.starts.begin(), c.starts.begin() + static_cast<std::ptrdiff_t>(c.count)) -
      c.starts.begin());
  return c;
}

constexpr std::size_t kSegments = cuts().count;

// biased maps unsigned order onto signed order: SSE2, the baseline of
// x86-64, compares only signed lanes.
constexpr std::int32_t biased(std::uint32_t value) noexcept {
  return static_cast<std::int32_t>(value ^ 0x8000'0000U);
}

// The lookup first reads which segment holds the start of the address's
// /12 (one byte in a 4 KiB index), then counts the segment starts inside
// that /12 at or below the address over a window of fixed width, wide
// enough for the /12 with the most starts.
constexpr unsigned kIndexBits = 12;
constexpr unsigned kIndexShift = 32 - kIndexBits;

// widestIndexEntry returns the most segment starts any /12 holds past its
// first address.
constexpr std::size_t widestIndexEntry() {
  const Cuts c = cuts();
  constexpr std::uint32_t kLowBits = (std::uint32_t{1} << kIndexShift) - 1;
  std::size_t widest = 0;
  std::size_t inner = 0;
  for (std::size_t i = 0; i < c.count; ++i) {
    if (i > 0 && c.starts[i] >> kIndexShift != c.starts[i - 1] >> kIndexShift) inner = 0;
    if ((c.starts[i] & kLowBits) != 0) ++inner;
    widest = std::max(widest, inner);
  }
  return widest;
}

// The window is a whole number of 4-lane vectors.
constexpr std::size_t kWindow = (widestIndexEntry() + 3) / 4 * 4;
static_assert(kSegments <= std::numeric_limits<std::uint8_t>::max());

struct Segments {
  std::array<std::uint32_t, kSegments> starts{};
  // The starts, biased, then kWindow more above every address but the last.
  std::array<std::int32_t, kSegments + kWindow> biasedStarts{};
  std::array<std::uint8_t, std::size_t{1} << kIndexBits> firstOfIndexEntry{};
  std::array<internal::Segment, kSegments> answers{};
};

constexpr Segments segments() {
  const Cuts c = cuts();
  Segments s;
  for (std::size_t i = 0; i < kSegments; ++i) {
    s.starts[i] = c.starts[i];
    s.biasedStarts[i] = biased(c.starts[i]);
    s.answers[i] = {static_cast<std::uint8_t>(literalMostSpecific(c.starts[i])),
                    literalKinds(c.starts[i])};
  }
  for (std::size_t i = kSegments; i < s.biasedStarts.size(); ++i) {
    s.biasedStarts[i] = std::numeric_limits<std::int32_t>::max();
  }
  std::size_t segment = 0;
  for (std::size_t entry = 0; entry < s.firstOfIndexEntry.size(); ++entry) {
    const auto first = static_cast<std::uint32_t>(entry << kIndexShift);
    while (segment + 1 < kSegments && c.starts[segment + 1] <= first) ++segment;
    s.firstOfIndexEntry[entry] = static_cast<std::uint8_t>(segment);
  }
  return s;
}

constexpr Segments kSegmentTable = segments();

constexpr bool sortedByBlock() {
  for (std::size_t i = 1; i < kRows.size(); ++i) {
    if (!(kRows[i - 1].block < kRows[i].block)) return false;
  }
  return true;
}
static_assert(sortedByBlock(), "the registry's CSV lists its rows by block");

[[nodiscard]] bool has(Ipv4 address, std::uint16_t kind) noexcept {
  return (internal::segmentOf(address).kinds & kind) != 0;
}

[[nodiscard]] bool moreSpecificFirst(const SpecialPurposeRow& a, const SpecialPurposeRow& b) {
  if (a.block.length() != b.block.length()) return a.block.length() > b.block.length();
  return a.block < b.block;
}

}  // namespace

namespace internal {

Segment segmentOf(Ipv4 address) noexcept {
  // The segments starting after the /12's first one and at or below the
  // address are the window's entries not above it. Entries past the /12
  // start above it, all but the padding for 255.255.255.255, which the
  // clamp puts back into the last segment.
  const std::size_t first = kSegmentTable.firstOfIndexEntry[address.value() >> kIndexShift];
  const std::int32_t value = biased(address.value());
  const std::int32_t* window = kSegmentTable.biasedStarts.data() + first + 1;
  std::uint32_t above = 0;
  for (std::size_t i = 0; i < kWindow; ++i) above += static_cast<std::uint32_t>(window[i] > value);
  const std::size_t index = first + kWindow - above;
  return kSegmentTable.answers[std::min(index, kSegments - 1)];
}

Segment literalSegmentOf(Ipv4 address) noexcept {
  return {static_cast<std::uint8_t>(literalMostSpecific(address.value())),
          literalKinds(address.value())};
}

std::span<const std::uint32_t> segmentStarts() noexcept { return kSegmentTable.starts; }

}  // namespace internal

std::string_view toString(Flag flag) noexcept {
  switch (flag) {
    case Flag::yes:
      return "True";
    case Flag::no:
      return "False";
    case Flag::notApplicable:
      return "N/A";
    case Flag::absent:
      break;
  }
  return "none";
}

std::string toString(RegistryDate date) {
  std::string text = std::to_string(date.year);
  text += date.month < 10 ? "-0" : "-";
  text += std::to_string(date.month);
  return text;
}

std::span<const SpecialPurposeRow> specialPurposeRows() noexcept { return kRows; }

std::vector<SpecialPurposeRow> rowsHolding(Ipv4 address) {
  return rowsOverlapping(Prefix::containing(address, 32));
}

std::vector<SpecialPurposeRow> rowsOverlapping(Prefix block) {
  std::vector<SpecialPurposeRow> found;
  for (const SpecialPurposeRow& r : kRows) {
    if (r.block.overlaps(block)) found.push_back(r);
  }
  std::stable_sort(found.begin(), found.end(), moreSpecificFirst);
  return found;
}

const SpecialPurposeRow* mostSpecificRow(Ipv4 address) noexcept {
  const std::size_t index = internal::segmentOf(address).row;
  return index == kNoRow ? nullptr : &kRows[index];
}

bool isGloballyReachable(Ipv4 address) noexcept { return has(address, Kind::globallyReachable); }
bool isPrivateUse(Ipv4 address) noexcept { return has(address, Kind::privateUse); }
bool isSharedAddressSpace(Ipv4 address) noexcept { return has(address, Kind::sharedAddressSpace); }
bool isLoopback(Ipv4 address) noexcept { return has(address, Kind::loopback); }
bool isLinkLocal(Ipv4 address) noexcept { return has(address, Kind::linkLocal); }
bool isDocumentation(Ipv4 address) noexcept { return has(address, Kind::documentation); }
bool isBenchmarking(Ipv4 address) noexcept { return has(address, Kind::benchmarking); }
bool isMulticast(Ipv4 address) noexcept { return kMulticastBlock.contains(address); }
bool isReserved(Ipv4 address) noexcept { return has(address, Kind::reserved); }
bool isUnspecified(Ipv4 address) noexcept { return has(address, Kind::unspecified); }
bool isLimitedBroadcast(Ipv4 address) noexcept { return has(address, Kind::limitedBroadcast); }

AddressSpace addressSpace(Ipv4 address) noexcept {
  if (const SpecialPurposeRow* r = mostSpecificRow(address)) return {r->name, r->rfc, r};
  if (isMulticast(address)) return {"Multicast", "RFC 5771", nullptr};
  return {"Global unicast", "", nullptr};
}

std::string toString(const AddressSpace& space) {
  std::string text(space.name);
  if (!space.rfc.empty()) {
    text += " (";
    text += space.rfc;
    text += ')';
  }
  return text;
}

std::ostream& operator<<(std::ostream& out, const AddressSpace& space) {
  return out << toString(space);
}

std::span<const SpecialPurposeRow6> specialPurposeRows6() noexcept { return kRows6; }

std::vector<SpecialPurposeRow6> rowsHolding(Ipv6 address) {
  return rowsOverlapping(Prefix6::containing(address, 128));
}

std::vector<SpecialPurposeRow6> rowsOverlapping(Prefix6 block) {
  std::vector<SpecialPurposeRow6> found;
  for (const SpecialPurposeRow6& r : kRows6) {
    if (r.block.overlaps(block)) found.push_back(r);
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const SpecialPurposeRow6& a, const SpecialPurposeRow6& b) {
                     return a.block.length() > b.block.length();
                   });
  return found;
}

const SpecialPurposeRow6* mostSpecificRow(Ipv6 address) noexcept {
  const SpecialPurposeRow6* best = nullptr;
  for (const SpecialPurposeRow6& r : kRows6) {
    if (r.block.contains(address) && (best == nullptr || r.block.length() > best->block.length())) {
      best = &r;
    }
  }
  return best;
}

Flag globalReachability(Ipv6 address) noexcept {
  int decidingLength = -1;
  Flag reachable = Flag::yes;
  for (const SpecialPurposeRow6& r : kRows6) {
    if (r.globallyReachable != Flag::absent && r.block.length() > decidingLength &&
        r.block.contains(address)) {
      decidingLength = r.block.length();
      reachable = r.globallyReachable;
    }
  }
  return reachable;
}

bool isGloballyReachable(Ipv6 address) noexcept { return globalReachability(address) == Flag::yes; }
bool isLoopback(Ipv6 address) noexcept { return inRowNamed6(address, "Loopback Address"); }
bool isUnspecified(Ipv6 address) noexcept { return inRowNamed6(address, "Unspecified Address"); }
bool isIpv4Mapped(Ipv6 address) noexcept { return inRowNamed6(address, "IPv4-mapped Address"); }
bool isLinkLocal(Ipv6 address) noexcept { return inRowNamed6(address, "Link-Local Unicast"); }
bool isUniqueLocal(Ipv6 address) noexcept { return inRowNamed6(address, "Unique-Local"); }
bool isDocumentation(Ipv6 address) noexcept { return inRowNamed6(address, "Documentation"); }
bool isBenchmarking(Ipv6 address) noexcept { return inRowNamed6(address, "Benchmarking"); }

AddressSpace6 addressSpace(Ipv6 address) noexcept {
  if (const SpecialPurposeRow6* r = mostSpecificRow(address)) return {r->name, r->rfc, r};
  if (isMulticast(address)) return {"Multicast", "RFC 4291", nullptr};
  if (isGlobalUnicast(address)) return {"Global unicast", "RFC 4291", nullptr};
  return {"Reserved by IETF", "RFC 4291", nullptr};
}

std::string toString(const AddressSpace6& space) {
  return std::string(space.name) + " (" + std::string(space.rfc) + ")";
}

// The predicates of both families ask the family's own registry.
namespace {
template <class Ask>
[[nodiscard]] bool askFamily(IpAddress address, Ask ask) noexcept {
  return address.isIpv4() ? ask(address.ipv4()) : ask(address.ipv6());
}
}  // namespace

bool isGloballyReachable(IpAddress a) noexcept {
  return askFamily(a, [](auto x) { return isGloballyReachable(x); });
}
bool isLoopback(IpAddress a) noexcept {
  return askFamily(a, [](auto x) { return isLoopback(x); });
}
bool isUnspecified(IpAddress a) noexcept {
  return askFamily(a, [](auto x) { return isUnspecified(x); });
}
bool isLinkLocal(IpAddress a) noexcept {
  return askFamily(a, [](auto x) { return isLinkLocal(x); });
}
bool isMulticast(IpAddress a) noexcept {
  return askFamily(a, [](auto x) { return isMulticast(x); });
}
bool isDocumentation(IpAddress a) noexcept {
  return askFamily(a, [](auto x) { return isDocumentation(x); });
}
bool isBenchmarking(IpAddress a) noexcept {
  return askFamily(a, [](auto x) { return isBenchmarking(x); });
}

// A predicate is constant between the edges of the rows and of the blocks
// typed in code, so a block answers as every address of it does when the
// predicate holds at its first address and at every edge inside it.
namespace {
template <class A, class Rows, class Ask>
[[nodiscard]] bool holdsThroughout(BasicPrefix<A> block, const Rows& rows,
                                   std::initializer_list<BasicPrefix<A>> typed, Ask ask) noexcept {
  if (!ask(block.network())) return false;
  const auto holdsAtEdgesOf = [&](BasicPrefix<A> edges) {
    if (!edges.overlaps(block)) return true;
    if (block.contains(edges.network()) && !ask(edges.network())) return false;
    const std::optional<A> above = nextAddress(edges.last());
    return !above || !block.contains(*above) || ask(*above);
  };
  for (const auto& r : rows) {
    if (!holdsAtEdgesOf(r.block)) return false;
  }
  return std::all_of(typed.begin(), typed.end(), holdsAtEdgesOf);
}

[[nodiscard]] bool holds4(Prefix block, bool (*ask)(Ipv4) noexcept) noexcept {
  return holdsThroughout(block, kRows, {kMulticastBlock}, ask);
}

constexpr Prefix6 kMulticastBlock6 = Prefix6::containing(Ipv6(0xff00ULL << 48U, 0), 8);
constexpr Prefix6 kGlobalUnicastBlock6 = Prefix6::containing(Ipv6(0x2000ULL << 48U, 0), 3);

[[nodiscard]] bool holds6(Prefix6 block, bool (*ask)(Ipv6) noexcept) noexcept {
  return holdsThroughout(block, kRows6, {kMulticastBlock6, kGlobalUnicastBlock6}, ask);
}
}  // namespace

bool isGloballyReachable(Prefix b) noexcept {
  return holds4(b, [](Ipv4 a) noexcept { return isGloballyReachable(a); });
}
bool isPrivateUse(Prefix b) noexcept {
  return holds4(b, [](Ipv4 a) noexcept { return isPrivateUse(a); });
}
bool isSharedAddressSpace(Prefix b) noexcept {
  return holds4(b, [](Ipv4 a) noexcept { return isSharedAddressSpace(a); });
}
bool isLoopback(Prefix b) noexcept {
  return holds4(b, [](Ipv4 a) noexcept { return isLoopback(a); });
}
bool isLinkLocal(Prefix b) noexcept {
  return holds4(b, [](Ipv4 a) noexcept { return isLinkLocal(a); });
}
bool isDocumentation(Prefix b) noexcept {
  return holds4(b, [](Ipv4 a) noexcept { return isDocumentation(a); });
}
bool isBenchmarking(Prefix b) noexcept {
  return holds4(b, [](Ipv4 a) noexcept { return isBenchmarking(a); });
}
bool isMulticast(Prefix b) noexcept { return kMulticastBlock.contains(b); }
bool isReserved(Prefix b) noexcept {
  return holds4(b, [](Ipv4 a) noexcept { return isReserved(a); });
}
bool isUnspecified(Prefix b) noexcept {
  return holds4(b, [](Ipv4 a) noexcept { return isUnspecified(a); });
}
bool isLimitedBroadcast(Prefix b) noexcept {
  return holds4(b, [](Ipv4 a) noexcept { return isLimitedBroadcast(a); });
}

bool isGloballyReachable(Prefix6 b) noexcept {
  return holds6(b, [](Ipv6 a) noexcept { return isGloballyReachable(a); });
}
bool isLoopback(Prefix6 b) noexcept {
  return holds6(b, [](Ipv6 a) noexcept { return isLoopback(a); });
}
bool isUnspecified(Prefix6 b) noexcept {
  return holds6(b, [](Ipv6 a) noexcept { return isUnspecified(a); });
}
bool isIpv4Mapped(Prefix6 b) noexcept {
  return holds6(b, [](Ipv6 a) noexcept { return isIpv4Mapped(a); });
}
bool isLinkLocal(Prefix6 b) noexcept {
  return holds6(b, [](Ipv6 a) noexcept { return isLinkLocal(a); });
}
bool isUniqueLocal(Prefix6 b) noexcept {
  return holds6(b, [](Ipv6 a) noexcept { return isUniqueLocal(a); });
}
bool isMulticast(Prefix6 b) noexcept { return kMulticastBlock6.contains(b); }
bool isDocumentation(Prefix6 b) noexcept {
  return holds6(b, [](Ipv6 a) noexcept { return isDocumentation(a); });
}
bool isBenchmarking(Prefix6 b) noexcept {
  return holds6(b, [](Ipv6 a) noexcept { return isBenchmarking(a); });
}
bool isGlobalUnicast(Prefix6 b) noexcept { return kGlobalUnicastBlock6.contains(b); }

}  // namespace quarvel
