// The PostgreSQL extension: aggregates and helpers over inet and cidr, on
// the library's value API.
//
// PostgreSQL reports errors with longjmp, which must never cross a C++
// frame that owns an object with a destructor, and C++ exceptions must never
// reach PostgreSQL. So every function here has two halves: C++ work that
// catches everything into a Fault and touches PostgreSQL only through
// allocators that return NULL instead of raising (MCXT_ALLOC_NO_OOM), and
// PostgreSQL work (reading arguments, making datums, ereport) done while
// no C++ object is alive.
#include <quarvel/count.hpp>
#include <quarvel/prefix.hpp>
#include <quarvel/registry.hpp>
#include <quarvel/set.hpp>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "canonical_merge.hpp"
#include "state_format.hpp"

#include <sys/socket.h>  // AF_INET, which utils/inet.h uses

extern "C" {
// PostgreSQL's headers are C; a few inline functions use `register`.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wregister"
#include <postgres.h>
// postgres.h first
#include <catalog/pg_type.h>
#include <fmgr.h>
#include <funcapi.h>
#include <miscadmin.h>
#include <utils/array.h>
#include <utils/builtins.h>
#include <utils/inet.h>
#include <utils/lsyscache.h>
#include <utils/memutils.h>
#include <utils/numeric.h>
#pragma GCC diagnostic pop

PG_MODULE_MAGIC;
}

// PostgreSQL's Datum is an integer that carries pointers: its macros cast.
// NOLINTBEGIN(performance-no-int-to-ptr)

namespace {

using quarvel::BasicInterval;
using quarvel::BasicPrefix;
using quarvel::Ipv4;
using quarvel::Ipv6;
using quarvel::pg::above;
using quarvel::pg::blockCount;
using quarvel::pg::forEachBlock4;
using quarvel::pg::isOneBlock;
using quarvel::pg::mergeCanonical;
using Interval4 = quarvel::Interval;
using Interval6 = quarvel::Interval6;
using Prefix4 = quarvel::Prefix;
using Prefix6 = quarvel::Prefix6;

// Fault is a C++ failure carried out of a try block, to be raised with
// ereport once the C++ objects are gone.
struct Fault {
  bool raised = false;
  int sqlstate = ERRCODE_INTERNAL_ERROR;
  char message[512] = {};

  void set(int code, const char* text) noexcept {
    raised = true;
    sqlstate = code;
    strlcpy(message, text, sizeof message);
  }
};

// guarded runs work, which must not call anything that can raise a
// PostgreSQL error, and catches every exception into fault.
template <class Work>
void guarded(Fault& fault, Work&& work) noexcept {
  try {
    work();
  } catch (const quarvel::Error& e) {
    fault.set(ERRCODE_INVALID_PARAMETER_VALUE, e.what());
  } catch (const std::bad_alloc&) {
    fault.set(ERRCODE_OUT_OF_MEMORY, "out of memory");
  } catch (const std::exception& e) {
    fault.set(ERRCODE_INTERNAL_ERROR, e.what());
  } catch (...) {
    fault.set(ERRCODE_INTERNAL_ERROR, "an unknown C++ exception");
  }
}

// raiseIf ereports fault, if any. Call it where no C++ object is alive.
void raiseIf(const Fault& fault) {
  if (fault.raised) ereport(ERROR, (errcode(fault.sqlstate), errmsg("%s", fault.message)));
}

// allocIn returns bytes from context, or throws std::bad_alloc: it never
// raises a PostgreSQL error, so it may run inside guarded work.
void* allocIn(MemoryContext context, std::size_t bytes) {
  void* p = MemoryContextAllocExtended(context, bytes, MCXT_ALLOC_HUGE | MCXT_ALLOC_NO_OOM);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

// newIn constructs a T in memory from context, aligned for T: palloc aligns
// to 8 bytes only, and a 128-bit number needs 16.
template <class T>
T* newIn(MemoryContext context) {
  static_assert(std::is_trivially_destructible_v<T>);  // PostgreSQL never destroys it
  void* raw = MemoryContextAllocZero(context, sizeof(T) + alignof(T));
  const auto at = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (at + alignof(T) - 1) & ~std::uintptr_t{alignof(T) - 1};
  return new (reinterpret_cast<void*>(aligned)) T{};
}

// ---- inet and cidr values ----

// An address of either family as read from an inet: the family's bytes in
// network order and the prefix length.
struct InetValue {
  bool ipv6 = false;
  int bits = 0;
  std::uint8_t bytes[16] = {};
};

InetValue readInet(Datum datum) {
  inet* value = DatumGetInetPP(datum);
  InetValue out;
  out.ipv6 = ip_family(value) == PGSQL_AF_INET6;
  out.bits = ip_bits(value);
  std::memcpy(out.bytes, ip_addr(value), out.ipv6 ? 16 : 4);
  return out;
}

template <class A>
A addressOf(const InetValue& value) {
  if constexpr (std::is_same_v<A, Ipv4>) {
    return Ipv4((std::uint32_t{value.bytes[0]} << 24U) | (std::uint32_t{value.bytes[1]} << 16U) |
                (std::uint32_t{value.bytes[2]} << 8U) | value.bytes[3]);
  } else {
    return Ipv6::fromBytes(std::span<const std::uint8_t, 16>(value.bytes, 16));
  }
}

// blockOf returns the block an inet stands for: its network, so that inet
// '10.1.2.3/24' is 10.1.2.0/24 and a host address is its /32 (or /128).
template <class A>
BasicInterval<A> blockOf(const InetValue& value) {
  return BasicPrefix<A>::containing(addressOf<A>(value), value.bits).interval();
}

// writeCidr writes block as a cidr into out, zeroed memory of sizeof(inet).
template <class A>
void writeCidr(BasicPrefix<A> block, inet* out) {
  ip_bits(out) = static_cast<unsigned char>(block.length());
  unsigned char* addr = ip_addr(out);
  if constexpr (std::is_same_v<A, Ipv4>) {
    ip_family(out) = PGSQL_AF_INET;
    const std::uint32_t v = block.network().value();
    addr[0] = static_cast<unsigned char>(v >> 24U);
    addr[1] = static_cast<unsigned char>(v >> 16U);
    addr[2] = static_cast<unsigned char>(v >> 8U);
    addr[3] = static_cast<unsigned char>(v);
  } else {
    ip_family(out) = PGSQL_AF_INET6;
    const std::array<std::uint8_t, 16> bytes = block.network().bytes();
    std::memcpy(addr, bytes.data(), bytes.size());
  }
  SET_INET_VARSIZE(out);
}

template <class A>
Datum makeCidr(BasicPrefix<A> block) {
  auto* out = static_cast<inet*>(palloc0(sizeof(inet)));
  writeCidr(block, out);
  return InetPGetDatum(out);
}

// Intervals is a list of canonical intervals of both families, in memory
// from a PostgreSQL context, as the functions returning cidr[] read them.
struct Intervals {
  const Interval4* v4 = nullptr;
  std::size_t n4 = 0;
  const Interval6* v6 = nullptr;
  std::size_t n6 = 0;
};

// makeCidrArray returns the fewest blocks of the intervals as a cidr[], IPv4
// first. It counts the blocks, then lays the array out itself, as
// construct_array would, writing each block straight into its place: a
// collapse can return millions of blocks, and a datum or list per element
// would cost more than the rest of the final function. cidr is a varlena
// aligned to int (typalign 'i' in pg_type), so the elements of an array
// without NULLs are the values back to back, each padded to 4 bytes.
Datum makeCidrArray(const Intervals& intervals) {
  std::size_t n4 = 0;
  std::size_t n6 = 0;
  for (std::size_t i = 0; i < intervals.n4; ++i) {
    n4 += isOneBlock(intervals.v4[i]) ? 1 : blockCount(intervals.v4[i]);
  }
  for (std::size_t i = 0; i < intervals.n6; ++i) n6 += blockCount(intervals.v6[i]);
  if (n4 + n6 == 0) return PointerGetDatum(construct_empty_array(CIDROID));
  constexpr std::size_t size4 = INTALIGN(VARHDRSZ + offsetof(inet_struct, ipaddr) + 4);
  constexpr std::size_t size6 = INTALIGN(VARHDRSZ + offsetof(inet_struct, ipaddr) + 16);
  const std::size_t bytes = ARR_OVERHEAD_NONULLS(1) + n4 * size4 + n6 * size6;
  if (!AllocSizeIsValid(bytes)) {
    ereport(ERROR, (errcode(ERRCODE_PROGRAM_LIMIT_EXCEEDED),
                    errmsg("array size exceeds the maximum allowed (%d)",
                           static_cast<int>(MaxAllocSize))));
  }
  auto* array = static_cast<ArrayType*>(palloc0(bytes));
  SET_VARSIZE(array, bytes);
  array->ndim = 1;
  array->dataoffset = 0;
  array->elemtype = CIDROID;
  ARR_DIMS(array)[0] = static_cast<int>(n4 + n6);
  ARR_LBOUND(array)[0] = 1;
  char* at = ARR_DATA_PTR(array);
  for (std::size_t i = 0; i < intervals.n4; ++i) {
    // Most intervals of a collapse are one block: make it without a list.
    const Interval4 interval = intervals.v4[i];
    if (isOneBlock(interval)) {
      writeCidr(Prefix4::containing(interval.first, 32 - std::countr_zero(interval.size())),
                reinterpret_cast<inet*>(at));
      at += size4;
      continue;
    }
    forEachBlock4(interval, [&at](Prefix4 block) {
      writeCidr(block, reinterpret_cast<inet*>(at));
      at += size4;
    });
  }
  for (std::size_t i = 0; i < intervals.n6; ++i) {
    for (const Prefix6 block : quarvel::prefixesOf(intervals.v6[i])) {
      writeCidr(block, reinterpret_cast<inet*>(at));
      at += size6;
    }
  }
  return PointerGetDatum(array);
}

// ---- the aggregate state ----

// Buffer is one family's intervals of the inputs so far, in a buffer that
// grows by appending and is collapsed into a set's canonical intervals when
// it fills (and before it is serialized or finished). Appending costs O(1);
// a collapse sorts only the entries appended since the last one and merges
// them with the canonical ones before them, and happens only when the
// buffer has doubled since the last collapse, so the whole aggregate is
// O(n log n).
template <class A>
struct Buffer {
  BasicInterval<A>* v = nullptr;
  std::size_t n = 0;
  std::size_t cap = 0;
  std::size_t canonical = 0;  // v[0, canonical) are canonical: the last collapse's
  bool sorted = true;         // every entry is canonical
};

// UnionState is the transition state of every aggregate here: the union of
// the inputs so far, one buffer per family.
struct UnionState {
  Buffer<Ipv4> v4;
  Buffer<Ipv6> v6;
  // A deserialized state's IPv4 intervals, left in the bytes they were read
  // from (serialCount4 big-endian pairs at serial4, checked canonical): the
  // combine function merges them from there, so that the leader of a
  // parallel plan reads each worker's state once rather than decoding it
  // into fresh memory and reading it again. v4 is then empty.
  const std::uint8_t* serial4 = nullptr;
  std::size_t serialCount4 = 0;
};

// A group's buffer starts small (a GROUP BY may hold millions of states) and
// doubles; below kCollapseFloor bytes of entries it is never collapsed
// early. Every early collapse merges the whole canonical part again, so the
// floor keeps them few (a parallel worker's share of 400,000 rows takes two
// or three), while the tail it sorts stays small enough for the cache and
// for the allocator to reuse its memory.
constexpr std::size_t kFirstCapacity = 8;
constexpr std::size_t kCollapseFloor = std::size_t{1} << 20U;

MemoryContext aggContext(FunctionCallInfo fcinfo, const char* function) {
  MemoryContext context = nullptr;
  if (AggCheckCallContext(fcinfo, &context) == 0) {
    ereport(ERROR, (errcode(ERRCODE_FEATURE_NOT_SUPPORTED),
                    errmsg("%s called outside an aggregate", function)));
  }
  return context;
}

UnionState* newState(MemoryContext context) { return newIn<UnionState>(context); }

// collapse replaces the buffer's entries by the canonical intervals of
// their union, in place (there are never more). Only the entries appended
// since the last collapse are sorted; the canonical ones before them are
// moved up past room for the sorted tail and merged down with it.
template <class A>
void collapse(Buffer<A>& buffer) {
  if (buffer.sorted) return;
  typename quarvel::BasicAddressSet<A>::Builder builder;
  builder.reserve(buffer.n - buffer.canonical);
  for (std::size_t i = buffer.canonical; i < buffer.n; ++i) builder.add(buffer.v[i]);
  const quarvel::BasicAddressSet<A> tail = builder.build();
  const std::size_t gap = tail.intervals().size();  // at most n - canonical
  std::memmove(static_cast<void*>(buffer.v + gap), buffer.v,
               buffer.canonical * sizeof(BasicInterval<A>));
  buffer.n = buffer.canonical =
      mergeCanonical<A>({buffer.v + gap, buffer.canonical}, tail.intervals(), buffer.v);
  buffer.sorted = true;
}

void collapseOrRaise(UnionState& state) {
  Fault fault;
  guarded(fault, [&] {
    collapse(state.v4);
    collapse(state.v6);
  });
  raiseIf(fault);
}

// reserve makes room for more entries, collapsing first when that frees
// at least half the buffer.
template <class A>
void grow(Buffer<A>& buffer, MemoryContext context, std::size_t more) {
  if (!buffer.sorted &&
      buffer.n >= 2 * buffer.canonical + kCollapseFloor / sizeof(BasicInterval<A>)) {
    Fault fault;
    guarded(fault, [&] { collapse(buffer); });
    raiseIf(fault);
    if (buffer.n + more <= buffer.cap / 2) return;
  }
  std::size_t cap = std::max(buffer.cap * 2, kFirstCapacity);
  while (cap < buffer.n + more) cap *= 2;
  if (cap > MaxAllocHugeSize / sizeof(BasicInterval<A>)) {
    ereport(ERROR, (errcode(ERRCODE_PROGRAM_LIMIT_EXCEEDED),
                    errmsg("quarvel aggregate state is too large")));
  }
  const std::size_t bytes = cap * sizeof(BasicInterval<A>);
  buffer.v =
      static_cast<BasicInterval<A>*>(buffer.v == nullptr ? MemoryContextAllocHuge(context, bytes)
                                                         : repalloc_huge(buffer.v, bytes));
  buffer.cap = cap;
}

template <class A>
void reserve(Buffer<A>& buffer, MemoryContext context, std::size_t more) {
  if (buffer.n + more > buffer.cap) grow(buffer, context, more);
}

template <class A>
void append(Buffer<A>& buffer, MemoryContext context, BasicInterval<A> interval) {
  reserve(buffer, context, 1);
  if (buffer.sorted && buffer.n > 0 && !above(buffer.v[buffer.n - 1], interval)) {
    buffer.sorted = false;  // not above the last entry with a gap: collapse later
  }
  buffer.v[buffer.n++] = interval;
  if (buffer.sorted) buffer.canonical = buffer.n;
}

// unite adds from's entries to into, in into's context: by a linear merge
// in place when both are canonical (as deserialized partial states are),
// else by appending them to be collapsed later. The merge moves into's
// entries up past room for from's and merges down over them, so that a
// leader uniting many workers' states grows one buffer geometrically
// instead of writing each merge into fresh memory.
template <class A>
void unite(Buffer<A>& into, MemoryContext context, const Buffer<A>& from) {
  if (from.n == 0) return;
  if (into.n > 0 && into.sorted && from.sorted) {
    reserve(into, context, from.n);  // never collapses: into is canonical
    std::memmove(static_cast<void*>(into.v + from.n), into.v, into.n * sizeof(BasicInterval<A>));
    into.n = into.canonical =
        mergeCanonical<A>({into.v + from.n, into.n}, {from.v, from.n}, into.v);
    return;
  }
  reserve(into, context, from.n);
  const bool ordered = into.n == 0 || above(into.v[into.n - 1], from.v[0]);
  std::copy(from.v, from.v + from.n, into.v + into.n);
  into.n += from.n;
  into.sorted = into.sorted && from.sorted && ordered;
  if (into.sorted) into.canonical = into.n;
}

// uniteSerial4 adds n IPv4 intervals in their serialized form (canonical
// big-endian pairs at bytes) to into, as unite does: merged straight from
// the bytes when into is canonical, else decoded and appended.
void uniteSerial4(Buffer<Ipv4>& into, MemoryContext context, const std::uint8_t* bytes,
                  std::size_t n) {
  if (n == 0) return;
  reserve(into, context, n);  // collapses into first if that frees enough
  if (into.n > 0 && into.sorted) {
    std::memmove(static_cast<void*>(into.v + n), into.v, into.n * sizeof(Interval4));
    into.n = into.canonical =
        quarvel::pg::mergeCanonicalSerial4({into.v + n, into.n}, bytes, n, into.v);
    return;
  }
  const std::size_t start = into.n;
  into.n = start + quarvel::pg::mergeCanonicalSerial4({}, bytes, n, into.v + start);
  const bool ordered = start == 0 || above(into.v[start - 1], into.v[start]);
  into.sorted = into.sorted && ordered;
  if (into.sorted) into.canonical = into.n;
}

// ---- the state's bytea form ----

bytea* serializeState(const UnionState& state) {
  namespace format = quarvel::pg;
  const std::size_t size = format::stateSize(state.v4.n, state.v6.n);
  auto* out = static_cast<bytea*>(palloc_extended(VARHDRSZ + size, MCXT_ALLOC_HUGE));
  SET_VARSIZE(out, VARHDRSZ + size);
  auto* at = reinterpret_cast<std::uint8_t*>(VARDATA(out));
  at = format::writeHeader(at, static_cast<std::uint8_t>((state.v4.n > 0 ? format::kHasIpv4 : 0) |
                                                         (state.v6.n > 0 ? format::kHasIpv6 : 0)));
  if (state.v4.n > 0) {
    at = format::writeSection(at, format::kTagIpv4, static_cast<std::uint32_t>(state.v4.n));
    for (std::size_t i = 0; i < state.v4.n; ++i) {
      at = format::writeAddress4(at, state.v4.v[i].first.value());
      at = format::writeAddress4(at, state.v4.v[i].last.value());
    }
  }
  if (state.v6.n > 0) {
    at = format::writeSection(at, format::kTagIpv6, static_cast<std::uint32_t>(state.v6.n));
    for (std::size_t i = 0; i < state.v6.n; ++i) {
      const Interval6 interval = state.v6.v[i];
      at = format::writeAddress6(at, interval.first.high(), interval.first.low());
      at = format::writeAddress6(at, interval.last.high(), interval.last.low());
    }
  }
  return out;
}

// deserializeState reads a state in context; a state that does not decode
// is an SQL error naming the fault. With keepSerial4 the IPv4 intervals stay
// in bytes (serial4 and serialCount4), which must then outlive the state.
UnionState* deserializeState(bytea* bytes, MemoryContext context, bool keepSerial4 = false) {
  namespace format = quarvel::pg;
  const std::span<const std::uint8_t> data(
      reinterpret_cast<const std::uint8_t*>(VARDATA_ANY(bytes)), VARSIZE_ANY_EXHDR(bytes));
  format::StateView view;
  Fault fault;
  guarded(fault, [&] {
    const std::string why = format::decodeState(data, view);
    if (!why.empty()) {
      fault.set(ERRCODE_INVALID_BINARY_REPRESENTATION,
                ("not a quarvel aggregate state: " + why).c_str());
    }
  });
  raiseIf(fault);
  UnionState* state = newState(context);
  if (keepSerial4) {
    state->serial4 = view.ipv4;
    state->serialCount4 = view.n4;
    view.n4 = 0;
  }
  if (view.n4 > 0) {
    state->v4.v =
        static_cast<Interval4*>(MemoryContextAllocHuge(context, view.n4 * sizeof(Interval4)));
    for (std::size_t i = 0; i < view.n4; ++i) {
      state->v4.v[i] = {Ipv4(format::readAddress4(view.ipv4 + 8 * i)),
                        Ipv4(format::readAddress4(view.ipv4 + 8 * i + 4))};
    }
  }
  if (view.n6 > 0) {
    state->v6.v =
        static_cast<Interval6*>(MemoryContextAllocHuge(context, view.n6 * sizeof(Interval6)));
    for (std::size_t i = 0; i < view.n6; ++i) {
      const std::uint8_t* pair = view.ipv6 + 32 * i;
      state->v6.v[i] = {Ipv6(format::readHigh6(pair), format::readLow6(pair)),
                        Ipv6(format::readHigh6(pair + 16), format::readLow6(pair + 16))};
    }
  }
  state->v4.n = state->v4.cap = state->v4.canonical = view.n4;
  state->v6.n = state->v6.cap = state->v6.canonical = view.n6;
  return state;
}

// ---- the finished results ----

// collapsedBlocks returns the fewest blocks of a collapsed state's union.
Datum collapsedBlocks(const UnionState& state) {
  return makeCidrArray({state.v4.v, state.v4.n, state.v6.v, state.v6.n});
}

// copyIn returns a copy of a set's intervals in memory from the current
// context. It runs inside guarded work.
template <class A>
const BasicInterval<A>* copyIn(const quarvel::BasicAddressSet<A>& set) {
  auto* out = static_cast<BasicInterval<A>*>(
      allocIn(CurrentMemoryContext, sizeof(BasicInterval<A>) * (set.intervals().size() + 1)));
  std::copy(set.intervals().begin(), set.intervals().end(), out);
  return out;
}

// CidrList is the blocks of a cidr[] as intervals, in the current context.
struct CidrList {
  Buffer<Ipv4> v4;
  Buffer<Ipv6> v6;
};

// readCidrArray returns the blocks of a cidr[], skipping NULL elements.
CidrList readCidrArray(ArrayType* array) {
  Datum* elements = nullptr;
  bool* nulls = nullptr;
  int count = 0;
  int16 typlen = 0;
  bool typbyval = false;
  char typalign = 0;
  get_typlenbyvalalign(CIDROID, &typlen, &typbyval, &typalign);
  deconstruct_array(array, CIDROID, typlen, typbyval, typalign, &elements, &nulls, &count);
  CidrList list;
  const auto room = static_cast<std::size_t>(count) + 1;
  list.v4.v = static_cast<Interval4*>(palloc_extended(sizeof(Interval4) * room, MCXT_ALLOC_HUGE));
  list.v6.v = static_cast<Interval6*>(palloc_extended(sizeof(Interval6) * room, MCXT_ALLOC_HUGE));
  list.v4.cap = list.v6.cap = room;
  for (int i = 0; i < count; ++i) {
    if ((i & 0xffff) == 0) CHECK_FOR_INTERRUPTS();
    if (nulls[i]) continue;
    const InetValue value = readInet(elements[i]);
    if (value.ipv6) {
      list.v6.v[list.v6.n++] = blockOf<Ipv6>(value);
    } else {
      list.v4.v[list.v4.n++] = blockOf<Ipv4>(value);
    }
  }
  list.v4.sorted = list.v4.n == 0;
  list.v6.sorted = list.v6.n == 0;
  return list;
}

// setOf returns the union of the buffer's intervals.
template <class A>
quarvel::BasicAddressSet<A> setOf(const Buffer<A>& buffer) {
  typename quarvel::BasicAddressSet<A>::Builder builder;
  builder.reserve(buffer.n);
  for (std::size_t i = 0; i < buffer.n; ++i) builder.add(buffer.v[i]);
  return builder.build();
}

// SplitCall is what cidr_split keeps between the rows it returns. It and
// RangeCall live in PostgreSQL's memory, which never runs a destructor:
// both are trivially destructible.
struct SplitCall {
  bool ipv6 = false;
  quarvel::PrefixRange range4;
  quarvel::PrefixRange6 range6;
  std::uint64_t next = 0;
};

// RangeCall is what inet_range_to_cidrs keeps between the rows it returns.
struct RangeCall {
  bool ipv6 = false;
  quarvel::PrefixList blocks4;
  quarvel::PrefixList6 blocks6;
  std::size_t next = 0;
};
// The buffers of intervals are plain palloc'd arrays: palloc's alignment must do.
static_assert(alignof(Interval4) <= MAXIMUM_ALIGNOF && alignof(Interval6) <= MAXIMUM_ALIGNOF &&
              alignof(Prefix4) <= MAXIMUM_ALIGNOF && alignof(Prefix6) <= MAXIMUM_ALIGNOF);
static_assert(std::is_trivially_destructible_v<SplitCall> &&
              std::is_trivially_destructible_v<RangeCall> &&
              std::is_trivially_destructible_v<UnionState>);

// countNumeric returns the number of addresses of a collapsed state as numeric.
Datum countNumeric(const UnionState& state) {
  std::uint64_t count4 = 0;
  for (std::size_t i = 0; i < state.v4.n; ++i) count4 += state.v4.v[i].size();
  Datum total = NumericGetDatum(int64_to_numeric(static_cast<int64>(count4)));
  if (state.v6.n == 0) return total;
  char digits[64] = {};
  Fault fault;
  guarded(fault, [&] {
    quarvel::AddressCount count6;
    for (std::size_t i = 0; i < state.v6.n; ++i) count6 += state.v6.v[i].size();
    strlcpy(digits, quarvel::toString(count6).c_str(), sizeof digits);
  });
  raiseIf(fault);
  const Datum six = DirectFunctionCall3(numeric_in, CStringGetDatum(digits),
                                        ObjectIdGetDatum(InvalidOid), Int32GetDatum(-1));
  return DirectFunctionCall2(numeric_add, total, six);
}

}  // namespace

extern "C" {

PG_FUNCTION_INFO_V1(quarvel_agg_trans);
PG_FUNCTION_INFO_V1(quarvel_agg_combine);
PG_FUNCTION_INFO_V1(quarvel_agg_serialize);
PG_FUNCTION_INFO_V1(quarvel_agg_deserialize);
PG_FUNCTION_INFO_V1(quarvel_collapse_final);
PG_FUNCTION_INFO_V1(quarvel_summary_final);
PG_FUNCTION_INFO_V1(quarvel_count_final);
PG_FUNCTION_INFO_V1(quarvel_cidr_split);
PG_FUNCTION_INFO_V1(quarvel_range_to_cidrs);
PG_FUNCTION_INFO_V1(quarvel_cidr_array_except);
PG_FUNCTION_INFO_V1(quarvel_address_space);
PG_FUNCTION_INFO_V1(quarvel_is_global);
PG_FUNCTION_INFO_V1(quarvel_agg_state);
PG_FUNCTION_INFO_V1(quarvel_agg_state_blocks);

// quarvel_agg_trans(internal, inet) adds one input; NULLs are skipped.
Datum quarvel_agg_trans(PG_FUNCTION_ARGS) {
  MemoryContext context = aggContext(fcinfo, "quarvel_agg_trans");
  auto* state = PG_ARGISNULL(0) ? nullptr : reinterpret_cast<UnionState*>(PG_GETARG_POINTER(0));
  if (PG_ARGISNULL(1)) {
    if (state == nullptr) PG_RETURN_NULL();
    PG_RETURN_POINTER(state);
  }
  const InetValue value = readInet(PG_GETARG_DATUM(1));
  if (state == nullptr) state = newState(context);
  if (value.ipv6) {
    append(state->v6, context, blockOf<Ipv6>(value));
  } else {
    append(state->v4, context, blockOf<Ipv4>(value));
  }
  PG_RETURN_POINTER(state);
}

// quarvel_agg_combine(internal, internal) unites two partial states.
Datum quarvel_agg_combine(PG_FUNCTION_ARGS) {
  MemoryContext context = aggContext(fcinfo, "quarvel_agg_combine");
  auto* a = PG_ARGISNULL(0) ? nullptr : reinterpret_cast<UnionState*>(PG_GETARG_POINTER(0));
  auto* b = PG_ARGISNULL(1) ? nullptr : reinterpret_cast<UnionState*>(PG_GETARG_POINTER(1));
  if (b == nullptr || (b->v4.n == 0 && b->v6.n == 0 && b->serialCount4 == 0)) {
    if (a == nullptr) PG_RETURN_NULL();
    PG_RETURN_POINTER(a);
  }
  // b may live in a shorter-lived context (a deserialized state does), so a
  // state kept from it is always a copy in the aggregate's context.
  if (a == nullptr) a = newState(context);
  uniteSerial4(a->v4, context, b->serial4, b->serialCount4);
  unite(a->v4, context, b->v4);
  unite(a->v6, context, b->v6);
  PG_RETURN_POINTER(a);
}

// quarvel_agg_serialize(internal) returns the state as bytea.
Datum quarvel_agg_serialize(PG_FUNCTION_ARGS) {
  (void)aggContext(fcinfo, "quarvel_agg_serialize");
  auto* state = reinterpret_cast<UnionState*>(PG_GETARG_POINTER(0));
  collapseOrRaise(*state);
  PG_RETURN_BYTEA_P(serializeState(*state));
}

// quarvel_agg_deserialize(bytea, internal) reads a serialized state.
Datum quarvel_agg_deserialize(PG_FUNCTION_ARGS) {
  (void)aggContext(fcinfo, "quarvel_agg_deserialize");
  // PostgreSQL hands the state to the combine function while the bytes are
  // still the current input's: the IPv4 intervals are merged from them.
  PG_RETURN_POINTER(deserializeState(PG_GETARG_BYTEA_PP(0), CurrentMemoryContext, true));
}

// quarvel_collapse_final(internal) returns the fewest blocks of the union.
Datum quarvel_collapse_final(PG_FUNCTION_ARGS) {
  if (PG_ARGISNULL(0)) PG_RETURN_NULL();
  auto* state = reinterpret_cast<UnionState*>(PG_GETARG_POINTER(0));
  collapseOrRaise(*state);
  PG_RETURN_DATUM(collapsedBlocks(*state));
}

// quarvel_summary_final(internal) returns the smallest block covering the union.
Datum quarvel_summary_final(PG_FUNCTION_ARGS) {
  if (PG_ARGISNULL(0)) PG_RETURN_NULL();
  auto* state = reinterpret_cast<UnionState*>(PG_GETARG_POINTER(0));
  collapseOrRaise(*state);
  if (state->v4.n > 0 && state->v6.n > 0) {
    ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                    errmsg("cidr_summary_agg: the inputs mix IPv4 and IPv6; a summary route "
                           "covers one family")));
  }
  if (state->v4.n > 0) {
    PG_RETURN_DATUM(makeCidr(
        quarvel::commonPrefix(Prefix4::containing(state->v4.v[0].first, 32),
                              Prefix4::containing(state->v4.v[state->v4.n - 1].last, 32))));
  }
  if (state->v6.n > 0) {
    PG_RETURN_DATUM(makeCidr(
        quarvel::commonPrefix(Prefix6::containing(state->v6.v[0].first, 128),
                              Prefix6::containing(state->v6.v[state->v6.n - 1].last, 128))));
  }
  PG_RETURN_NULL();
}

// quarvel_count_final(internal) returns the number of addresses of the union.
Datum quarvel_count_final(PG_FUNCTION_ARGS) {
  if (PG_ARGISNULL(0)) PG_RETURN_NULL();
  auto* state = reinterpret_cast<UnionState*>(PG_GETARG_POINTER(0));
  collapseOrRaise(*state);
  PG_RETURN_DATUM(countNumeric(*state));
}

// quarvel_cidr_split(cidr, integer) returns the blocks of the length
// inside the block, one row at a time, and answers a cancel between rows.
Datum quarvel_cidr_split(PG_FUNCTION_ARGS) {
  if (SRF_IS_FIRSTCALL()) {
    FuncCallContext* call = SRF_FIRSTCALL_INIT();
    const InetValue value = readInet(PG_GETARG_DATUM(0));
    const int length = PG_GETARG_INT32(1);
    auto* keep = newIn<SplitCall>(call->multi_call_memory_ctx);
    keep->ipv6 = value.ipv6;
    Fault fault;
    guarded(fault, [&] {
      if (value.ipv6) {
        keep->range6 =
            quarvel::subnets(Prefix6::containing(addressOf<Ipv6>(value), value.bits), length);
      } else {
        keep->range4 =
            quarvel::subnets(Prefix4::containing(addressOf<Ipv4>(value), value.bits), length);
      }
    });
    raiseIf(fault);
    call->user_fctx = keep;
  }
  FuncCallContext* call = SRF_PERCALL_SETUP();
  auto* keep = static_cast<SplitCall*>(call->user_fctx);
  CHECK_FOR_INTERRUPTS();
  if (keep->ipv6 && keep->next < keep->range6.size()) {
    SRF_RETURN_NEXT(call, makeCidr(keep->range6[keep->next++]));
  }
  if (!keep->ipv6 && keep->next < keep->range4.size()) {
    SRF_RETURN_NEXT(call, makeCidr(keep->range4[keep->next++]));
  }
  SRF_RETURN_DONE(call);
}

// quarvel_range_to_cidrs(inet, inet) returns the fewest blocks holding
// exactly the addresses from the first to the last.
Datum quarvel_range_to_cidrs(PG_FUNCTION_ARGS) {
  if (SRF_IS_FIRSTCALL()) {
    FuncCallContext* call = SRF_FIRSTCALL_INIT();
    const InetValue first = readInet(PG_GETARG_DATUM(0));
    const InetValue last = readInet(PG_GETARG_DATUM(1));
    if (first.ipv6 != last.ipv6) {
      ereport(ERROR, (errcode(ERRCODE_INVALID_PARAMETER_VALUE),
                      errmsg("inet_range_to_cidrs: the first and last addresses are of different "
                             "families (IPv4 and IPv6)")));
    }
    auto* keep = newIn<RangeCall>(call->multi_call_memory_ctx);
    keep->ipv6 = first.ipv6;
    Fault fault;
    guarded(fault, [&] {
      const auto fill = [&](auto from, auto to, auto& blocks) {
        if (to < from) {
          fault.set(ERRCODE_INVALID_PARAMETER_VALUE,
                    ("inet_range_to_cidrs: the first address " + quarvel::toString(from) +
                     " is above the last " + quarvel::toString(to))
                        .c_str());
          return;
        }
        blocks = quarvel::prefixesOf(BasicInterval<decltype(from)>{from, to});
      };
      if (first.ipv6) {
        fill(addressOf<Ipv6>(first), addressOf<Ipv6>(last), keep->blocks6);
      } else {
        fill(addressOf<Ipv4>(first), addressOf<Ipv4>(last), keep->blocks4);
      }
    });
    raiseIf(fault);
    call->user_fctx = keep;
  }
  FuncCallContext* call = SRF_PERCALL_SETUP();
  auto* keep = static_cast<RangeCall*>(call->user_fctx);
  if (keep->ipv6 && keep->next < keep->blocks6.size()) {
    SRF_RETURN_NEXT(call, makeCidr(keep->blocks6[keep->next++]));
  }
  if (!keep->ipv6 && keep->next < keep->blocks4.size()) {
    SRF_RETURN_NEXT(call, makeCidr(keep->blocks4[keep->next++]));
  }
  SRF_RETURN_DONE(call);
}

// quarvel_cidr_array_except(cidr[], cidr[]) returns the fewest blocks
// holding the addresses of the first array that are not in the second.
Datum quarvel_cidr_array_except(PG_FUNCTION_ARGS) {
  const CidrList from = readCidrArray(PG_GETARG_ARRAYTYPE_P(0));
  const CidrList without = readCidrArray(PG_GETARG_ARRAYTYPE_P(1));
  Intervals left;
  Fault fault;
  guarded(fault, [&] {
    const quarvel::AddressSet left4 = quarvel::subtract(setOf(from.v4), setOf(without.v4));
    const quarvel::AddressSet6 left6 = quarvel::subtract(setOf(from.v6), setOf(without.v6));
    left = {copyIn(left4), left4.intervals().size(), copyIn(left6), left6.intervals().size()};
  });
  raiseIf(fault);
  PG_RETURN_DATUM(makeCidrArray(left));
}

// quarvel_address_space(inet) returns the registry's name for the address's space.
Datum quarvel_address_space(PG_FUNCTION_ARGS) {
  const InetValue value = readInet(PG_GETARG_DATUM(0));
  const std::string_view name = value.ipv6 ? quarvel::addressSpace(addressOf<Ipv6>(value)).name
                                           : quarvel::addressSpace(addressOf<Ipv4>(value)).name;
  PG_RETURN_TEXT_P(cstring_to_text_with_len(name.data(), static_cast<int>(name.size())));
}

// quarvel_is_global(inet) returns whether the address is globally reachable.
Datum quarvel_is_global(PG_FUNCTION_ARGS) {
  const InetValue value = readInet(PG_GETARG_DATUM(0));
  PG_RETURN_BOOL(value.ipv6 ? quarvel::isGloballyReachable(addressOf<Ipv6>(value))
                            : quarvel::isGloballyReachable(addressOf<Ipv4>(value)));
}

// quarvel_agg_state(cidr[]) returns the serialized state of the aggregates
// over the blocks: what a node of a distributed engine would send.
Datum quarvel_agg_state(PG_FUNCTION_ARGS) {
  CidrList list = readCidrArray(PG_GETARG_ARRAYTYPE_P(0));
  UnionState state;
  state.v4 = list.v4;
  state.v6 = list.v6;
  collapseOrRaise(state);
  PG_RETURN_BYTEA_P(serializeState(state));
}

// quarvel_agg_state_blocks(bytea) returns the fewest blocks of a
// serialized state, as cidr_collapse_agg would finish it.
Datum quarvel_agg_state_blocks(PG_FUNCTION_ARGS) {
  const UnionState* state = deserializeState(PG_GETARG_BYTEA_PP(0), CurrentMemoryContext);
  PG_RETURN_DATUM(collapsedBlocks(*state));
}

}  // extern "C"

// NOLINTEND(performance-no-int-to-ptr)
