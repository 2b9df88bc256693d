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
#include <quarvel/prefix.hpp>
#include <quarvel/registry.hpp>
#include <quarvel/set.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <type_traits>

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

using Interval4 = quarvel::Interval;
using quarvel::Ipv4;
using quarvel::Prefix;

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

[[noreturn]] void refuseIpv6(const char* function) {
  ereport(ERROR, (errcode(ERRCODE_FEATURE_NOT_SUPPORTED),
                  errmsg("%s: IPv6 is not supported yet by this build of quarvel", function)));
}

Ipv4 ipv4Of(const InetValue& value) {
  return Ipv4((std::uint32_t{value.bytes[0]} << 24U) | (std::uint32_t{value.bytes[1]} << 16U) |
              (std::uint32_t{value.bytes[2]} << 8U) | value.bytes[3]);
}

// blockOf4 returns the block an IPv4 inet stands for: its network, so that
// inet '10.1.2.3/24' is 10.1.2.0/24 and a host address is its /32.
Interval4 blockOf4(const InetValue& value) {
  return Prefix::containing(ipv4Of(value), value.bits).interval();
}

Datum makeCidr4(Prefix block) {
  auto* out = static_cast<inet*>(palloc0(sizeof(inet)));
  ip_family(out) = PGSQL_AF_INET;
  ip_bits(out) = static_cast<unsigned char>(block.length());
  const std::uint32_t v = block.network().value();
  unsigned char* addr = ip_addr(out);
  addr[0] = static_cast<unsigned char>(v >> 24U);
  addr[1] = static_cast<unsigned char>(v >> 16U);
  addr[2] = static_cast<unsigned char>(v >> 8U);
  addr[3] = static_cast<unsigned char>(v);
  SET_INET_VARSIZE(out);
  return InetPGetDatum(out);
}

// makeCidrArray returns the blocks as a cidr[].
Datum makeCidrArray(const Prefix* blocks, std::size_t n) {
  auto* datums = static_cast<Datum*>(
      palloc_extended(sizeof(Datum) * std::max<std::size_t>(n, 1), MCXT_ALLOC_HUGE));
  for (std::size_t i = 0; i < n; ++i) datums[i] = makeCidr4(blocks[i]);
  int16 typlen = 0;
  bool typbyval = false;
  char typalign = 0;
  get_typlenbyvalalign(CIDROID, &typlen, &typbyval, &typalign);
  return PointerGetDatum(
      construct_array(datums, static_cast<int>(n), CIDROID, typlen, typbyval, typalign));
}

// ---- the aggregate state ----

// UnionState is the transition state of every aggregate here: the intervals
// of the inputs so far, in a buffer that grows by appending and is
// collapsed into a set's canonical intervals when it fills (and before it
// is serialized or finished). Appending costs O(1); collapsing n entries
// O(n log n), and happens only when the buffer has doubled since the last
// collapse, so the whole aggregate is O(n log n).
struct UnionState {
  Interval4* v4 = nullptr;
  std::size_t n4 = 0;
  std::size_t cap4 = 0;
  std::size_t canonical4 = 0;  // the first canonical4 entries are canonical, and nothing follows
  bool sorted4 = true;         // every entry is canonical
};

// A group's buffer starts small (a GROUP BY may hold millions of states) and
// doubles; below kCollapseFloor entries it is never collapsed early.
constexpr std::size_t kFirstCapacity = 8;
constexpr std::size_t kCollapseFloor = 1024;

MemoryContext aggContext(FunctionCallInfo fcinfo, const char* function) {
  MemoryContext context = nullptr;
  if (AggCheckCallContext(fcinfo, &context) == 0) {
    ereport(ERROR, (errcode(ERRCODE_FEATURE_NOT_SUPPORTED),
                    errmsg("%s called outside an aggregate", function)));
  }
  return context;
}

UnionState* newState(MemoryContext context) {
  return static_cast<UnionState*>(MemoryContextAllocZero(context, sizeof(UnionState)));
}

// collapse4 replaces the buffer's entries by the canonical intervals of
// their union, in place (there are never more).
void collapse4(UnionState& state) {
  if (state.sorted4) return;
  quarvel::AddressSet::Builder builder;
  builder.reserve(state.n4);
  for (std::size_t i = 0; i < state.n4; ++i) builder.add(state.v4[i]);
  const quarvel::AddressSet set = builder.build();
  const std::span<const Interval4> canonical = set.intervals();
  std::copy(canonical.begin(), canonical.end(), state.v4);
  state.n4 = canonical.size();
  state.canonical4 = state.n4;
  state.sorted4 = true;
}

void collapseOrRaise(UnionState& state) {
  Fault fault;
  guarded(fault, [&] { collapse4(state); });
  raiseIf(fault);
}

// reserve4 makes room for more entries, collapsing first when that frees
// at least half the buffer.
void reserve4(UnionState& state, MemoryContext context, std::size_t more) {
  if (state.n4 + more <= state.cap4) return;
  if (!state.sorted4 && state.n4 >= 2 * state.canonical4 + kCollapseFloor) {
    collapseOrRaise(state);
    if (state.n4 + more <= state.cap4 / 2) return;
  }
  std::size_t cap = std::max(state.cap4 * 2, kFirstCapacity);
  while (cap < state.n4 + more) cap *= 2;
  if (cap > MaxAllocHugeSize / sizeof(Interval4)) {
    ereport(ERROR, (errcode(ERRCODE_PROGRAM_LIMIT_EXCEEDED),
                    errmsg("quarvel aggregate state is too large")));
  }
  state.v4 = static_cast<Interval4*>(state.v4 == nullptr
                                         ? MemoryContextAllocHuge(context, cap * sizeof(Interval4))
                                         : repalloc_huge(state.v4, cap * sizeof(Interval4)));
  state.cap4 = cap;
}

void append4(UnionState& state, MemoryContext context, Interval4 interval) {
  reserve4(state, context, 1);
  if (state.sorted4 && state.n4 > 0 &&
      std::uint64_t{state.v4[state.n4 - 1].last.value()} + 1 >= interval.first.value()) {
    state.sorted4 = false;  // not above the last entry with a gap: collapse later
  }
  state.v4[state.n4++] = interval;
  if (state.sorted4) state.canonical4 = state.n4;
}

// ---- the state's bytea form ----

bytea* serializeState(const UnionState& state) {
  const std::size_t size = quarvel::pg::stateSize(state.n4, 0);
  auto* out = static_cast<bytea*>(palloc_extended(VARHDRSZ + size, MCXT_ALLOC_HUGE));
  SET_VARSIZE(out, VARHDRSZ + size);
  auto* at = reinterpret_cast<std::uint8_t*>(VARDATA(out));
  at = quarvel::pg::writeHeader(at, state.n4 > 0 ? quarvel::pg::kHasIpv4 : 0);
  if (state.n4 > 0) {
    at = quarvel::pg::writeSection(at, quarvel::pg::kTagIpv4, static_cast<std::uint32_t>(state.n4));
    for (std::size_t i = 0; i < state.n4; ++i) {
      at = quarvel::pg::writeAddress4(at, state.v4[i].first.value());
      at = quarvel::pg::writeAddress4(at, state.v4[i].last.value());
    }
  }
  return out;
}

// deserializeState reads a state in context; a state that does not decode
// is an SQL error naming the fault.
UnionState* deserializeState(bytea* bytes, MemoryContext context) {
  const std::span<const std::uint8_t> data(
      reinterpret_cast<const std::uint8_t*>(VARDATA_ANY(bytes)), VARSIZE_ANY_EXHDR(bytes));
  quarvel::pg::StateView view;
  Fault fault;
  guarded(fault, [&] {
    const std::string why = quarvel::pg::decodeState(data, view);
    if (!why.empty()) {
      fault.set(ERRCODE_INVALID_BINARY_REPRESENTATION,
                ("not a quarvel aggregate state: " + why).c_str());
    }
  });
  raiseIf(fault);
  if (view.n6 > 0) refuseIpv6("the quarvel aggregate state");
  UnionState* state = newState(context);
  if (view.n4 > 0) {
    state->v4 =
        static_cast<Interval4*>(MemoryContextAllocHuge(context, view.n4 * sizeof(Interval4)));
    for (std::size_t i = 0; i < view.n4; ++i) {
      state->v4[i] = {Ipv4(quarvel::pg::readAddress4(view.ipv4 + 8 * i)),
                      Ipv4(quarvel::pg::readAddress4(view.ipv4 + 8 * i + 4))};
    }
  }
  state->n4 = state->cap4 = state->canonical4 = view.n4;
  state->sorted4 = true;
  return state;
}

// ---- the finished results ----

// collapsedBlocks returns the fewest blocks of the state's union, in
// memory from the current context.
Datum collapsedBlocks(const UnionState& state) {
  Prefix* blocks = nullptr;
  std::size_t n = 0;
  Fault fault;
  guarded(fault, [&] {
    const std::span<const Interval4> intervals(state.v4, state.n4);
    for (const Interval4& interval : intervals) n += quarvel::prefixesOf(interval).size();
    blocks = static_cast<Prefix*>(allocIn(CurrentMemoryContext, sizeof(Prefix) * (n + 1)));
    std::size_t at = 0;
    for (const Interval4& interval : intervals) {
      for (const Prefix block : quarvel::prefixesOf(interval)) blocks[at++] = block;
    }
  });
  raiseIf(fault);
  return makeCidrArray(blocks, n);
}

// CidrList is the blocks of a cidr[] as intervals, in the current context.
struct CidrList {
  Interval4* intervals = nullptr;
  std::size_t n = 0;
};

// readCidrArray returns the blocks of a cidr[], skipping NULL elements.
CidrList readCidrArray(ArrayType* array, const char* function) {
  Datum* elements = nullptr;
  bool* nulls = nullptr;
  int count = 0;
  int16 typlen = 0;
  bool typbyval = false;
  char typalign = 0;
  get_typlenbyvalalign(CIDROID, &typlen, &typbyval, &typalign);
  deconstruct_array(array, CIDROID, typlen, typbyval, typalign, &elements, &nulls, &count);
  CidrList list;
  list.intervals = static_cast<Interval4*>(
      palloc_extended(sizeof(Interval4) * (static_cast<std::size_t>(count) + 1), MCXT_ALLOC_HUGE));
  for (int i = 0; i < count; ++i) {
    if ((i & 0xffff) == 0) CHECK_FOR_INTERRUPTS();
    if (nulls[i]) continue;
    const InetValue value = readInet(elements[i]);
    if (value.ipv6) refuseIpv6(function);
    list.intervals[list.n++] = blockOf4(value);
  }
  return list;
}

// setOf returns the union of the list's blocks.
quarvel::AddressSet setOf(const CidrList& list) {
  quarvel::AddressSet::Builder builder;
  builder.reserve(list.n);
  for (std::size_t i = 0; i < list.n; ++i) builder.add(list.intervals[i]);
  return builder.build();
}

// blocksOf writes the fewest blocks of the set to memory from the current
// context and returns them and their number.
std::pair<Prefix*, std::size_t> blocksOf(const quarvel::AddressSet& set) {
  std::size_t n = 0;
  for (const Prefix block : set.prefixes()) {
    (void)block;
    ++n;
  }
  auto* blocks = static_cast<Prefix*>(allocIn(CurrentMemoryContext, sizeof(Prefix) * (n + 1)));
  std::size_t at = 0;
  for (const Prefix block : set.prefixes()) blocks[at++] = block;
  return {blocks, n};
}

// SplitCall is what cidr_split keeps between the rows it returns. It and
// RangeCall live in PostgreSQL's memory, which never runs a destructor:
// both are trivially destructible.
struct SplitCall {
  quarvel::PrefixRange range;
  std::uint64_t next = 0;
};

// RangeCall is what inet_range_to_cidrs keeps between the rows it returns.
struct RangeCall {
  quarvel::PrefixList blocks;
  std::size_t next = 0;
};
static_assert(std::is_trivially_destructible_v<SplitCall> &&
              std::is_trivially_destructible_v<RangeCall> &&
              std::is_trivially_destructible_v<UnionState>);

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
  if (value.ipv6) refuseIpv6("quarvel aggregates");
  if (state == nullptr) state = newState(context);
  append4(*state, context, blockOf4(value));
  PG_RETURN_POINTER(state);
}

// quarvel_agg_combine(internal, internal) unites two partial states.
Datum quarvel_agg_combine(PG_FUNCTION_ARGS) {
  MemoryContext context = aggContext(fcinfo, "quarvel_agg_combine");
  auto* a = PG_ARGISNULL(0) ? nullptr : reinterpret_cast<UnionState*>(PG_GETARG_POINTER(0));
  auto* b = PG_ARGISNULL(1) ? nullptr : reinterpret_cast<UnionState*>(PG_GETARG_POINTER(1));
  if (b == nullptr || b->n4 == 0) {
    if (a == nullptr) PG_RETURN_NULL();
    PG_RETURN_POINTER(a);
  }
  // b may live in a shorter-lived context (a deserialized state does), so a
  // state kept from it is always a copy in the aggregate's context.
  if (a == nullptr) a = newState(context);
  reserve4(*a, context, b->n4);
  const bool above =
      a->n4 == 0 || std::uint64_t{a->v4[a->n4 - 1].last.value()} + 1 < b->v4[0].first.value();
  std::copy(b->v4, b->v4 + b->n4, a->v4 + a->n4);
  a->n4 += b->n4;
  a->sorted4 = a->sorted4 && b->sorted4 && above;
  if (a->sorted4) a->canonical4 = a->n4;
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
  PG_RETURN_POINTER(deserializeState(PG_GETARG_BYTEA_PP(0), CurrentMemoryContext));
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
  if (state->n4 == 0) PG_RETURN_NULL();
  const Prefix first = Prefix::containing(state->v4[0].first, 32);
  const Prefix last = Prefix::containing(state->v4[state->n4 - 1].last, 32);
  PG_RETURN_DATUM(makeCidr4(quarvel::commonPrefix(first, last)));
}

// quarvel_count_final(internal) returns the number of addresses of the union.
Datum quarvel_count_final(PG_FUNCTION_ARGS) {
  if (PG_ARGISNULL(0)) PG_RETURN_NULL();
  auto* state = reinterpret_cast<UnionState*>(PG_GETARG_POINTER(0));
  collapseOrRaise(*state);
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < state->n4; ++i) count += state->v4[i].size();
  PG_RETURN_NUMERIC(int64_to_numeric(static_cast<int64>(count)));
}

// quarvel_cidr_split(cidr, integer) returns the blocks of the length
// inside the block, one row at a time, and answers a cancel between rows.
Datum quarvel_cidr_split(PG_FUNCTION_ARGS) {
  if (SRF_IS_FIRSTCALL()) {
    FuncCallContext* call = SRF_FIRSTCALL_INIT();
    const InetValue value = readInet(PG_GETARG_DATUM(0));
    if (value.ipv6) refuseIpv6("cidr_split");
    const int length = PG_GETARG_INT32(1);
    auto* keep =
        new (MemoryContextAllocZero(call->multi_call_memory_ctx, sizeof(SplitCall))) SplitCall{};
    Fault fault;
    guarded(fault, [&] {
      keep->range = quarvel::subnets(Prefix::containing(ipv4Of(value), value.bits), length);
    });
    raiseIf(fault);
    call->user_fctx = keep;
  }
  FuncCallContext* call = SRF_PERCALL_SETUP();
  auto* keep = static_cast<SplitCall*>(call->user_fctx);
  CHECK_FOR_INTERRUPTS();
  if (keep->next < keep->range.size()) {
    SRF_RETURN_NEXT(call, makeCidr4(keep->range[keep->next++]));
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
    if (first.ipv6) refuseIpv6("inet_range_to_cidrs");
    auto* keep =
        new (MemoryContextAllocZero(call->multi_call_memory_ctx, sizeof(RangeCall))) RangeCall{};
    Fault fault;
    guarded(fault, [&] {
      const Ipv4 from = ipv4Of(first);
      const Ipv4 to = ipv4Of(last);
      if (to < from) {
        fault.set(ERRCODE_INVALID_PARAMETER_VALUE,
                  ("inet_range_to_cidrs: the first address " + quarvel::toString(from) +
                   " is above the last " + quarvel::toString(to))
                      .c_str());
        return;
      }
      keep->blocks = quarvel::prefixesOf(Interval4{from, to});
    });
    raiseIf(fault);
    call->user_fctx = keep;
  }
  FuncCallContext* call = SRF_PERCALL_SETUP();
  auto* keep = static_cast<RangeCall*>(call->user_fctx);
  if (keep->next < keep->blocks.size()) {
    SRF_RETURN_NEXT(call, makeCidr4(keep->blocks[keep->next++]));
  }
  SRF_RETURN_DONE(call);
}

// quarvel_cidr_array_except(cidr[], cidr[]) returns the fewest blocks
// holding the addresses of the first array that are not in the second.
Datum quarvel_cidr_array_except(PG_FUNCTION_ARGS) {
  const CidrList from = readCidrArray(PG_GETARG_ARRAYTYPE_P(0), "cidr_array_except");
  const CidrList without = readCidrArray(PG_GETARG_ARRAYTYPE_P(1), "cidr_array_except");
  std::pair<Prefix*, std::size_t> blocks{nullptr, 0};
  Fault fault;
  guarded(fault, [&] { blocks = blocksOf(quarvel::subtract(setOf(from), setOf(without))); });
  raiseIf(fault);
  PG_RETURN_DATUM(makeCidrArray(blocks.first, blocks.second));
}

// quarvel_address_space(inet) returns the registry's name for the address's space.
Datum quarvel_address_space(PG_FUNCTION_ARGS) {
  const InetValue value = readInet(PG_GETARG_DATUM(0));
  if (value.ipv6) refuseIpv6("inet_address_space");
  const std::string_view name = quarvel::addressSpace(ipv4Of(value)).name;
  PG_RETURN_TEXT_P(cstring_to_text_with_len(name.data(), static_cast<int>(name.size())));
}

// quarvel_is_global(inet) returns whether the address is globally reachable.
Datum quarvel_is_global(PG_FUNCTION_ARGS) {
  const InetValue value = readInet(PG_GETARG_DATUM(0));
  if (value.ipv6) refuseIpv6("inet_is_global");
  PG_RETURN_BOOL(quarvel::isGloballyReachable(ipv4Of(value)));
}

// quarvel_agg_state(cidr[]) returns the serialized state of the aggregates
// over the blocks: what a node of a distributed engine would send.
Datum quarvel_agg_state(PG_FUNCTION_ARGS) {
  const CidrList list = readCidrArray(PG_GETARG_ARRAYTYPE_P(0), "cidr_agg_state");
  UnionState state;
  state.v4 = list.intervals;
  state.n4 = state.cap4 = list.n;
  state.sorted4 = list.n == 0;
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
