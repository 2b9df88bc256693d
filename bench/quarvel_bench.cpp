// quarvel_bench: every timed operation of the library beside what a caller
// would write with glibc or with Boost.Asio, on the same inputs. Names are
// "<operation>[/<case>]/<implementation>"; bench/compare.py pairs them up.
// Before anything is timed, every result is checked against the baselines,
// so a fast wrong answer fails the run instead of winning it.
#include <benchmark/benchmark.h>

#include <quarvel/quarvel.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "baseline.hpp"
#include "dataset.hpp"
#include "verify.hpp"
#if QUARVEL_BENCH_ASIO
#include "baseline_asio.hpp"
#endif

namespace quarvel::bench {
namespace {

std::size_t nextIndex(std::size_t i) noexcept { return (i + 1) & (kPairs - 1); }

// eachIndex times op(i) for the indices of the kPairs inputs in turn, one
// call per item.
template <class Op>
void eachIndex(benchmark::State& state, Op op) {
  std::size_t i = 0;
  for (auto _ : state) {
    auto result = op(i);
    benchmark::DoNotOptimize(result);
    i = nextIndex(i);
  }
  state.SetItemsProcessed(state.iterations());
}

// eachInput times op on each of the kPairs inputs in turn.
template <class Input, class Op>
void eachInput(benchmark::State& state, const std::vector<Input>& inputs, Op op) {
  eachIndex(state, [&](std::size_t i) { return op(inputs[i]); });
}

// ---- address and mask pairs ----------------------------------------------

using QuarvelPairOp = LogIp (*)(const LogIp&, const SubnetMask&);
using TextPairOp = std::string (*)(const std::string&, const std::string&);

void quarvelPairs(benchmark::State& state, QuarvelPairOp op, const std::vector<LogIp>& addresses,
                  const std::vector<SubnetMask>& masks) {
  eachIndex(state, [&](std::size_t i) { return op(addresses[i], masks[i]); });
}

// The same operation handed the pairs as std::string texts: the values are
// made with mkLogIp and mkSubnetMask inside the timed loop.
void quarvelTextPairs(benchmark::State& state, QuarvelPairOp op) {
  const Dataset& d = dataset();
  eachIndex(state, [&](std::size_t i) {
    return op(mkLogIp(d.addressTexts[i]), mkSubnetMask(d.maskTexts[i]));
  });
}

// A baseline of a pair operation: texts in, text out.
void baselinePairs(benchmark::State& state, TextPairOp op) {
  const Dataset& d = dataset();
  eachIndex(state, [&](std::size_t i) { return op(d.addressTexts[i], d.maskTexts[i]); });
}

// Every address of belowTop under one fixed mask.
void quarvelFixedMask(benchmark::State& state, QuarvelPairOp op, const char* maskText) {
  const std::vector<LogIp>& addresses = dataset().belowTop;
  const SubnetMask mask = mkSubnetMask(maskText);
  std::size_t i = 0;
  for (auto _ : state) {
    LogIp result = op(addresses[i], mask);
    benchmark::DoNotOptimize(result);
    if (++i == addresses.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// ---- summarize -------------------------------------------------------------

void summarizeQuarvel(benchmark::State& state) {
  const Dataset& d = dataset();
  std::size_t b = 0;
  for (auto _ : state) {
    SubnetMask result = summarize(d.batches[b]);
    benchmark::DoNotOptimize(result);
    b = (b + 1) % kBatches;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBatchSize));
}

void summarizeGlibc(benchmark::State& state) {
  const Dataset& d = dataset();
  std::size_t b = 0;
  for (auto _ : state) {
    std::string result = glibc::summarize(d.batches[b]);
    benchmark::DoNotOptimize(result);
    b = (b + 1) % kBatches;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kBatchSize));
}

// One batch of kSummarizeSizes, checked once against the glibc-based summary
// before either side is timed on it.
template <std::size_t Size>
bool summariesAgree() {
  static const bool agree = [] {
    const std::vector<LogIp>& batch = summarizeBatch(Size);
    return summarize(batch).getSubnetMask() == glibc::summarize(batch);
  }();
  return agree;
}

template <std::size_t Size>
void summarizeSized(benchmark::State& state, bool glibcSide) {
  const std::vector<LogIp>& batch = summarizeBatch(Size);
  if (!summariesAgree<Size>()) state.SkipWithError("summarize differs from the glibc summary");
  for (auto _ : state) {
    if (glibcSide) {
      std::string result = glibc::summarize(batch);
      benchmark::DoNotOptimize(result);
    } else {
      SubnetMask result = summarize(batch);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Size));
}

// ---- iterating a network ---------------------------------------------------

void iterateQuarvel(benchmark::State& state, Walk walk) {
  const LogIp address = mkLogIp(walk.address);
  const SubnetMask mask = mkSubnetMask(walk.mask);
  std::int64_t items = 0;
  for (auto _ : state) {
    const AddressRange range = allInSubnet(address, mask);
    for (const LogIp& element : range) benchmark::DoNotOptimize(element.getLogIp());
    items += static_cast<std::int64_t>(range.size());
  }
  state.SetItemsProcessed(items);
}

void iterateGlibc(benchmark::State& state, Walk walk) {
  const std::string address = walk.address;
  const std::string maskText = walk.mask;
  std::int64_t items = 0;
  for (auto _ : state) {
    const std::uint32_t mask = glibc::parse(maskText);
    const std::uint32_t first = glibc::parse(address) & mask;
    const std::uint64_t end = std::uint64_t{first | ~mask} + 1;
    for (std::uint64_t value = first; value < end; ++value) {
      std::string element = glibc::render(static_cast<std::uint32_t>(value));
      benchmark::DoNotOptimize(element);
    }
    items += static_cast<std::int64_t>(end - first);
  }
  state.SetItemsProcessed(items);
}

#if QUARVEL_BENCH_ASIO
// Asio's hosts() leaves out the network and broadcast addresses; the items
// are the addresses it yields.
void iterateAsio(benchmark::State& state, Walk walk) {
  const std::string address = walk.address;
  const std::string maskText = walk.mask;
  std::int64_t items = 0;
  for (auto _ : state) {
    for (const boost::asio::ip::address_v4& host : asio::networkOf(address, maskText).hosts()) {
      std::string element = host.to_string();
      benchmark::DoNotOptimize(element);
      ++items;
    }
  }
  state.SetItemsProcessed(items);
}
#endif

// ---- nextNetwork: constant time against stepping ---------------------------

void walkQuarvel(benchmark::State& state, Walk walk) {
  const LogIp address = mkLogIp(walk.address);
  const SubnetMask mask = mkSubnetMask(walk.mask);
  for (auto _ : state) {
    LogIp result = nextNetwork(address, mask);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations());
}

void walkStepping(benchmark::State& state, Walk walk) {
  const LogIp address = mkLogIp(walk.address);
  const SubnetMask mask = mkSubnetMask(walk.mask);
  for (auto _ : state) {
    LogIp result = stepping::nextNetwork(address, mask);
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations());
}

// ---- addresses one at a time -----------------------------------------------

void readLogIpQuarvel(benchmark::State& state, const std::vector<LogIp>& addresses) {
  eachInput(state, addresses, [](const LogIp& a) { return readLogIp(a); });
}

void showLogIpQuarvel(benchmark::State& state) {
  eachInput(state, dataset().addressBits, [](const Binary& b) { return showLogIp(b); });
}

void addOneLogIpQuarvel(benchmark::State& state) {
  eachInput(state, dataset().addresses, [](const LogIp& a) { return addOneLogIp(a); });
}

// The argument is a copy of a std::string, as a caller holding texts makes it.
void mkLogIpQuarvel(benchmark::State& state) {
  eachInput(state, dataset().addressTexts, [](const std::string& t) { return mkLogIp(t); });
}

void mkSubnetMaskQuarvel(benchmark::State& state) {
  eachInput(state, dataset().maskTexts, [](const std::string& t) { return mkSubnetMask(t); });
}

// The value API: the strict reading of each address text, and the two
// renderings of each address value.
void parseIpv4Quarvel(benchmark::State& state) {
  eachInput(state, dataset().addressTexts,
            [](const std::string& t) { return parseIpv4(t).value(); });
}

void formatToQuarvel(benchmark::State& state) {
  std::array<char, kMaxIpv4Text> text{};
  eachInput(state, dataset().addressValues,
            [&](std::uint32_t v) { return formatTo(Ipv4(v), text.data()); });
}

void formatToGlibc(benchmark::State& state) {
  std::array<char, 16> text{};
  eachInput(state, dataset().addressValues,
            [&](std::uint32_t v) { return glibc::renderTo(v, text.data()); });
}

void toStringQuarvel(benchmark::State& state) {
  eachInput(state, dataset().addressValues, [](std::uint32_t v) { return toString(Ipv4(v)); });
}

void toStringGlibc(benchmark::State& state) {
  eachInput(state, dataset().addressValues, [](std::uint32_t v) { return glibc::render(v); });
}

// A baseline's reading of one address text into its 32-bit value, or an
// operation on one address text.
template <class Result>
void baselineAddresses(benchmark::State& state, Result (*op)(const std::string&)) {
  eachInput(state, dataset().addressTexts, op);
}

void showLogIpGlibc(benchmark::State& state) {
  eachInput(state, dataset().addressBits,
            [](const Binary& b) { return glibc::fromBits(b.getBinary()); });
}

// ---- bad input at scale ----------------------------------------------------

enum class Target { ReadOctets, MkLogIp, ReadLogIp };

// run applies target to text once. The timer is paused around work that
// belongs to the caller: copying the text into mkLogIp's argument, and
// freeing a result of megabytes.
void run(benchmark::State& state, Target target, const std::string& text,
         const std::optional<LogIp>& address) {
  switch (target) {
    case Target::ReadOctets:
    case Target::ReadLogIp: {
      std::optional<Binary> bits;
      bits.emplace(target == Target::ReadOctets ? readOctets(text) : readLogIp(*address));
      benchmark::DoNotOptimize(*bits);
      state.PauseTiming();
      bits.reset();
      state.ResumeTiming();
      break;
    }
    case Target::MkLogIp: {
      state.PauseTiming();
      std::string copy = text;
      state.ResumeTiming();
      std::optional<LogIp> made;
      made.emplace(mkLogIp(std::move(copy)));
      benchmark::DoNotOptimize(*made);
      state.PauseTiming();
      made.reset();
      state.ResumeTiming();
      break;
    }
  }
}

// badInput times target on an oversized text and checks that every call
// ends as expected: with a value, or with the error of the given kind.
void badInput(benchmark::State& state, const std::string& (*text)(), Target target,
              std::optional<Error::Kind> expected) {
  const std::string& input = text();
  std::optional<LogIp> address;
  if (target == Target::ReadLogIp) address.emplace(mkLogIp(input));
  for (auto _ : state) {
    std::optional<Error::Kind> failure;
    try {
      run(state, target, input, address);
    } catch (const Error& error) {
      failure = error.kind();
    }
    if (failure != expected) {
      state.SkipWithError("the operation did not end as expected");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

// ---- registration ----------------------------------------------------------

template <class... Args>
benchmark::internal::Benchmark* add(const std::string& name, Args&&... args) {
  return benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...);
}

template <std::size_t... Index>
void registerSummarizeSizes(std::index_sequence<Index...>) {
  const auto both = [](auto run, std::size_t size) {
    const std::string name = "summarize/" + std::to_string(size);
    add(name + "/quarvel", run, false);
    add(name + "/glibc", run, true);
  };
  (both(&summarizeSized<kSummarizeSizes[Index]>, kSummarizeSizes[Index]), ...);
}

void registerAll() {
  const Dataset& d = dataset();

  struct PairCase {
    const char* name;
    QuarvelPairOp quarvel;
    TextPairOp glibc;
  };
  const PairCase pairCases[] = {
      {"network", &network, &glibc::network},
      {"broadcast", &broadcast, &glibc::broadcast},
      {"nextNetwork", &nextNetwork, &glibc::nextNetwork},
  };
  for (const PairCase& pair : pairCases) {
    const std::string name = pair.name;
    add(name + "/quarvel", quarvelPairs, pair.quarvel, std::cref(d.addresses), std::cref(d.masks));
    add(name + "/texts/quarvel", quarvelTextPairs, pair.quarvel);
    add(name + "/glibc", baselinePairs, pair.glibc);
  }
#if QUARVEL_BENCH_ASIO
  add("network/asio", baselinePairs, &asio::network);
  add("broadcast/asio", baselinePairs, &asio::broadcast);
  add("nextNetwork/asio", baselinePairs, &asio::nextNetwork);
#endif
  add("summarize/quarvel", summarizeQuarvel);
  add("summarize/glibc", summarizeGlibc);
  registerSummarizeSizes(std::make_index_sequence<kSummarizeSizes.size()>());

  for (const Walk& walk : {kIterate16, kIterate8}) {
    add(std::string("allInSubnet/") + walk.name + "/quarvel", iterateQuarvel, walk);
    add(std::string("allInSubnet/") + walk.name + "/glibc", iterateGlibc, walk);
#if QUARVEL_BENCH_ASIO
    add(std::string("allInSubnet/") + walk.name + "/asio", iterateAsio, walk);
#endif
  }

  add("readLogIp/quarvel", readLogIpQuarvel, std::cref(d.addresses));
  add("readLogIp/glibc", baselineAddresses<std::string>, &glibc::bits);
  add("showLogIp/quarvel", showLogIpQuarvel);
  add("showLogIp/glibc", showLogIpGlibc);
  add("addOneLogIp/quarvel", addOneLogIpQuarvel);
  add("addOneLogIp/glibc", baselineAddresses<std::string>, &glibc::addOne);
  add("mkLogIp/quarvel", mkLogIpQuarvel);
  add("mkLogIp/glibc", baselineAddresses<std::uint32_t>, &glibc::parse);
#if QUARVEL_BENCH_ASIO
  add("mkLogIp/asio", baselineAddresses<std::uint32_t>, &asio::parse);
#endif
  add("mkSubnetMask/quarvel", mkSubnetMaskQuarvel);
  add("parseIpv4/quarvel", parseIpv4Quarvel);
  add("parseIpv4/glibc", baselineAddresses<std::uint32_t>, &glibc::parse);
  add("formatTo/quarvel", formatToQuarvel);
  add("formatTo/glibc", formatToGlibc);
  add("toString/quarvel", toStringQuarvel);
  add("toString/glibc", toStringGlibc);

  // The same pairs in odd spellings, which the general path reads.
  for (const PairCase& pair : pairCases) {
    const std::string name = pair.name;
    add(name + "/zeros/quarvel", quarvelPairs, pair.quarvel, std::cref(d.zerosAddresses),
        std::cref(d.zerosMasks));
    add(name + "/blanks/quarvel", quarvelPairs, pair.quarvel, std::cref(d.blanksAddresses),
        std::cref(d.blanksMasks));
    add(name + "/hex/quarvel", quarvelPairs, pair.quarvel, std::cref(d.hexAddresses),
        std::cref(d.hexMasks));
  }
  add("readLogIp/zeros/quarvel", readLogIpQuarvel, std::cref(d.zerosAddresses));
  add("readLogIp/blanks/quarvel", readLogIpQuarvel, std::cref(d.blanksAddresses));
  add("readLogIp/hex/quarvel", readLogIpQuarvel, std::cref(d.hexAddresses));

  // The cost must not depend on the size of the network.
  add("nextNetwork/mask8/quarvel", quarvelFixedMask, &nextNetwork, "255.0.0.0");
  add("nextNetwork/mask30/quarvel", quarvelFixedMask, &nextNetwork, "255.255.255.252");
  add("broadcast/mask8/quarvel", quarvelFixedMask, &broadcast, "255.0.0.0");
  add("broadcast/mask30/quarvel", quarvelFixedMask, &broadcast, "255.255.255.252");

  for (const Walk& walk : {kStep24, kStep16}) {
    add(std::string("nextNetwork/") + walk.name + "/quarvel", walkQuarvel, walk);
    add(std::string("nextNetwork/") + walk.name + "/stepping", walkStepping, walk);
  }
  add(std::string("nextNetwork/") + kStep8.name + "/quarvel", walkQuarvel, kStep8);
  // 2^24 steps of three operations each: seconds per call, so one call per repetition.
  add(std::string("nextNetwork/") + kStep8.name + "/stepping", walkStepping, kStep8)
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);

  // Oversized texts: each must end as noted, with a value or with its error.
  struct BadCase {
    const char* name;
    const std::string& (*text)();
    Target target;
    std::optional<Error::Kind> expected;
  };
  using Kind = Error::Kind;
  const BadCase badCases[] = {
      {"millionParts/readOctets", &millionParts, Target::ReadOctets, std::nullopt},
      {"millionParts/mkLogIp", &millionParts, Target::MkLogIp, Kind::NotAnAddress},
      {"tenMegabyteDigits/readOctets", &tenMegabyteDigits, Target::ReadOctets, Kind::OutOfRange},
      {"tenMegabyteDigits/mkLogIp", &tenMegabyteDigits, Target::MkLogIp, std::nullopt},
      {"tenMegabyteDigits/readLogIp", &tenMegabyteDigits, Target::ReadLogIp, Kind::OutOfRange},
      {"millionParentheses/readOctets", &millionParentheses, Target::ReadOctets, std::nullopt},
      {"millionParentheses/mkLogIp", &millionParentheses, Target::MkLogIp, std::nullopt},
      {"millionParentheses/readLogIp", &millionParentheses, Target::ReadLogIp, std::nullopt},
      {"millionDots/readOctets", &millionDots, Target::ReadOctets, Kind::NotAnInteger},
      {"millionDots/mkLogIp", &millionDots, Target::MkLogIp, Kind::NotAnAddress},
  };
  for (const BadCase& bad : badCases) {
    add(std::string("badInput/") + bad.name, badInput, bad.text, bad.target, bad.expected);
  }
}

// FailureWatch passes every report on to the reporter --benchmark_format
// chose, and remembers whether a benchmark stopped with an error, so that a
// failed run ends with a failing exit code.
class FailureWatch : public benchmark::BenchmarkReporter {
 public:
  explicit FailureWatch(benchmark::BenchmarkReporter* display) : display_(display) {}

  bool ReportContext(const Context& context) override { return display_->ReportContext(context); }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) failed_ = failed_ || stoppedWithError(run);
    display_->ReportRuns(runs);
  }
  void Finalize() override { display_->Finalize(); }

  [[nodiscard]] bool failed() const noexcept { return failed_; }

 private:
  template <class R>
  static bool stoppedWithError(const R& run) {
    if constexpr (requires { run.error_occurred; }) {
      return run.error_occurred;
    } else {
      return run.skipped != decltype(run.skipped){};  // newer releases: no benchmark here skips
    }
  }

  std::unique_ptr<benchmark::BenchmarkReporter> display_;
  bool failed_ = false;
};

}  // namespace
}  // namespace quarvel::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!quarvel::bench::verify()) return 1;
  quarvel::bench::registerAll();
  quarvel::bench::FailureWatch watch(benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&watch);
  benchmark::Shutdown();
  return watch.failed() ? 1 : 0;
}
