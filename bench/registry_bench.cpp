// registry_bench: classifying one address against the special-purpose
// registry. Names are "<operation>/<addresses>/<implementation>":
//   segments  the library's lookup in its segment table (the fast path)
//   rows      the walk over every row that the lookup shortcuts (baseline)
//   masks     three masked compares written by hand for the RFC 1918
//             blocks, what a caller types without a registry (baseline)
// The addresses are uniform random ones ("random") or random ones inside
// the registry's blocks ("special"). "latency" chains each lookup's answer
// into the next address, so it measures one lookup's latency, not the
// throughput of many in flight. Before anything is timed, the fast path is
// checked against the walk on every address used, so a fast wrong answer
// fails the run.
#include <benchmark/benchmark.h>

#include <quarvel/registry.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "registry_internal.hpp"

namespace quarvel::bench {
namespace {

constexpr std::size_t kAddresses = 4096;  // a power of two, well inside L1 with the table

std::vector<Ipv4> randomAddresses() {
  std::mt19937 random(1);
  std::vector<Ipv4> addresses;
  for (std::size_t i = 0; i < kAddresses; ++i) {
    addresses.emplace_back(static_cast<std::uint32_t>(random()));
  }
  return addresses;
}

std::vector<Ipv4> specialAddresses() {
  std::mt19937 random(2);
  const auto rows = specialPurposeRows();
  std::vector<Ipv4> addresses;
  for (std::size_t i = 0; i < kAddresses; ++i) {
    const Prefix block = rows[random() % rows.size()].block;
    const auto offset = static_cast<std::uint32_t>(random() % block.size());
    addresses.emplace_back(block.network().value() + offset);
  }
  return addresses;
}

const std::vector<Ipv4>& addressesOf(bool special) {
  static const std::vector<Ipv4> random = randomAddresses();
  static const std::vector<Ipv4> inBlocks = specialAddresses();
  return special ? inBlocks : random;
}

std::size_t next(std::size_t i) noexcept { return (i + 1) & (kAddresses - 1); }

bool handWrittenPrivateUse(Ipv4 address) noexcept {
  const std::uint32_t a = address.value();
  return (a >> 24U) == 10U || (a >> 20U) == 0xAC1U || (a >> 16U) == 0xC0A8U;
}

template <class Op>
void throughput(benchmark::State& state, bool special, Op op) {
  const std::vector<Ipv4>& addresses = addressesOf(special);
  std::size_t i = 0;
  for (auto _ : state) {
    auto result = op(addresses[i]);
    benchmark::DoNotOptimize(result);
    i = next(i);
  }
  state.SetItemsProcessed(state.iterations());
}

// latency feeds a bit of each answer into the next address, so no lookup
// can start before the previous one is done.
template <class Op>
void latency(benchmark::State& state, Op op) {
  const std::vector<Ipv4>& addresses = addressesOf(false);
  std::size_t i = 0;
  std::uint32_t carry = 0;
  for (auto _ : state) {
    const internal::Segment s = op(Ipv4(addresses[i].value() ^ carry));
    carry = s.kinds & 1U;
    i = next(i);
  }
  benchmark::DoNotOptimize(carry);
  state.SetItemsProcessed(state.iterations());
}

// The IPv4 overloads: the predicates also take an Ipv6 and an IpAddress.
constexpr bool (*kIsGloballyReachable)(Ipv4) noexcept = isGloballyReachable;
constexpr AddressSpace (*kAddressSpace)(Ipv4) noexcept = addressSpace;
constexpr bool (*kIsPrivateUse)(Ipv4) noexcept = isPrivateUse;

void registerAll() {
  for (const bool special : {false, true}) {
    const std::string set = special ? "special" : "random";
    benchmark::RegisterBenchmark(
        ("classify/" + set + "/segments").c_str(),
        [special](benchmark::State& s) { throughput(s, special, internal::segmentOf); });
    benchmark::RegisterBenchmark(
        ("classify/" + set + "/rows").c_str(),
        [special](benchmark::State& s) { throughput(s, special, internal::literalSegmentOf); });
    benchmark::RegisterBenchmark(
        ("isGloballyReachable/" + set + "/segments").c_str(),
        [special](benchmark::State& s) { throughput(s, special, kIsGloballyReachable); });
    benchmark::RegisterBenchmark(
        ("isPrivateUse/" + set + "/segments").c_str(),
        [special](benchmark::State& s) { throughput(s, special, kIsPrivateUse); });
    benchmark::RegisterBenchmark(
        ("isPrivateUse/" + set + "/masks").c_str(),
        [special](benchmark::State& s) { throughput(s, special, handWrittenPrivateUse); });
    benchmark::RegisterBenchmark(
        ("addressSpace/" + set + "/segments").c_str(),
        [special](benchmark::State& s) { throughput(s, special, kAddressSpace); });
  }
  benchmark::RegisterBenchmark("classify/latency/segments",
                               [](benchmark::State& s) { latency(s, internal::segmentOf); });
  benchmark::RegisterBenchmark("classify/latency/rows",
                               [](benchmark::State& s) { latency(s, internal::literalSegmentOf); });
}

// verify holds the fast path equal to the walk, and the hand-written
// baseline equal to isPrivateUse, on every address timed.
bool verify() {
  for (const bool special : {false, true}) {
    for (const Ipv4 address : addressesOf(special)) {
      if (internal::segmentOf(address) != internal::literalSegmentOf(address) ||
          handWrittenPrivateUse(address) != isPrivateUse(address)) {
        std::fprintf(stderr, "registry_bench: wrong answer for %s\n", toString(address).c_str());
        return false;
      }
    }
  }
  return true;
}

}  // namespace
}  // namespace quarvel::bench

int main(int argc, char** argv) {
  if (!quarvel::bench::verify()) return 1;
  quarvel::bench::registerAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
