// ipv6_bench: parseIpv6 and formatTo(Ipv6) beside glibc's inet_pton and
// inet_ntop (AF_INET6) on the same 4,096 addresses (compressed, full and
// mapped texts), and Go's netip.ParseAddr and Addr.String when go is on
// PATH (bench/netip_bench.go, run in the same process's run). Before anything
// is timed every answer is checked against glibc's. The closing lines give
// the ratios, quarvel's time over each baseline's.
#include <benchmark/benchmark.h>

#include <quarvel/ipv6.hpp>

#include <arpa/inet.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Must stay a power of two: the timed loops wrap their index with & (kTexts - 1), so 4095 + 1
// becomes 0.
constexpr std::size_t kTexts = 4096;

// The two vectors run in parallel: addresses[i] is what parseIpv6 read from texts[i].
struct Data {
  std::vector<quarvel::Ipv6> addresses;
  std::vector<std::string> texts;
};

// data returns fixed-seed addresses and their texts: a third compressed
// (zero runs), a third in full (eight groups of four digits), a third mapped.
const Data& data() {
  // Built on the first call, which main makes through verify, so generating the texts falls
  // outside the timed loops.
  static const Data d = [] {
    std::mt19937_64 random(6);
    Data out;
    for (std::size_t i = 0; i < kTexts; ++i) {
      std::array<std::uint16_t, 8> g{};
      for (auto& group : g) group = static_cast<std::uint16_t>(random());
      std::string text;
      if (i % 3 == 0) {
        const std::size_t start = random() % 7;
        // Picks a run of at least two groups that ends within the eight: start 6 leaves only
        // length 2, while start 0 allows 2 to 8.
        const std::size_t length = 2 + random() % (7 - start);
        for (std::size_t j = start; j < start + length && j < 8; ++j) g[j] = 0;
        const quarvel::Ipv6 address = quarvel::Ipv6::fromGroups(g);
        text = quarvel::toString(address);
      } else if (i % 3 == 1) {
        text = quarvel::toExpanded(quarvel::Ipv6::fromGroups(g));
      } else {
        text = quarvel::toString(
            quarvel::mapToIpv6(quarvel::Ipv4(static_cast<std::uint32_t>(random()))));
      }
      out.texts.push_back(text);
      // The address is parsed back from the text rather than kept from the groups, so comparing it
      // with glibcPton in verify tests parseIpv6 itself.
      out.addresses.push_back(quarvel::parseIpv6(text));
    }
    return out;
  }();
  return d;
}

// A refusal is not reported as such but becomes one fixed address, which verify then finds unequal
// to the parsed one unless the text means that very address.
quarvel::Ipv6 glibcPton(const std::string& text) {
  std::array<std::uint8_t, 16> bytes{};
  if (inet_pton(AF_INET6, text.c_str(), bytes.data()) != 1) return quarvel::Ipv6(~0ULL, 0);
  return quarvel::Ipv6::fromBytes(bytes);
}

// Checks both directions for each text: glibc's reading against the parsed address, and glibc's
// rendering against toString. A mismatch aborts the process, so no times are printed for differing
// answers.
void verify() {
  const Data& d = data();
  for (std::size_t i = 0; i < kTexts; ++i) {
    std::array<char, INET6_ADDRSTRLEN> theirs{};
    const std::array<std::uint8_t, 16> bytes = d.addresses[i].bytes();
    inet_ntop(AF_INET6, bytes.data(), theirs.data(), theirs.size());
    // glibc writes ::/96 with a nonzero seventh group dotted, the one difference.
    const quarvel::Ipv6 a = d.addresses[i];
    const bool compatible = a.high() == 0 && (a.low() >> 32U) == 0 && (a.low() >> 16U) != 0;
    if (glibcPton(d.texts[i]) != a || (!compatible && quarvel::toString(a) != theirs.data())) {
      std::fprintf(stderr, "quarvel and glibc differ on %s\n", d.texts[i].c_str());
      std::abort();
    }
  }
}

void parseQuarvel(benchmark::State& state) {
  const Data& d = data();
  std::size_t i = 0;
  for (auto _ : state) {
    // DoNotOptimize keeps the compiler from dropping a call whose result nothing else uses.
    benchmark::DoNotOptimize(quarvel::tryParseIpv6(d.texts[i]));
    i = (i + 1) & (kTexts - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void parseGlibc(benchmark::State& state) {
  const Data& d = data();
  std::size_t i = 0;
  for (auto _ : state) {
    std::array<std::uint8_t, 16> bytes{};
    benchmark::DoNotOptimize(inet_pton(AF_INET6, d.texts[i].c_str(), bytes.data()));
    // The parsed address lies in the buffer, while the return value only tells whether the text
    // was accepted, so both are kept alive.
    benchmark::DoNotOptimize(bytes);
    i = (i + 1) & (kTexts - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void formatQuarvel(benchmark::State& state) {
  const Data& d = data();
  std::array<char, quarvel::kMaxIpv6Text> out{};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quarvel::formatTo(d.addresses[i], out.data()));
    // The text goes into a buffer that is not read here; ClobberMemory makes the compiler assume
    // it may be, so the writes are kept.
    benchmark::ClobberMemory();
    i = (i + 1) & (kTexts - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

void formatGlibc(benchmark::State& state) {
  const Data& d = data();
  std::vector<std::array<std::uint8_t, 16>> bytes;
  // The byte arrays are made before the loop so that only inet_ntop is timed, not the conversion
  // from Ipv6.
  for (const quarvel::Ipv6 address : d.addresses) bytes.push_back(address.bytes());
  std::array<char, INET6_ADDRSTRLEN> out{};
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(inet_ntop(AF_INET6, bytes[i].data(), out.data(), out.size()));
    benchmark::ClobberMemory();
    i = (i + 1) & (kTexts - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

// Reporter keeps each run's time per iteration beside printing it.
class Reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // Skips aggregates such as mean and median. When a benchmark is repeated, the last
      // repetition's time replaces the earlier ones under its name.
      if (run.run_type == Run::RT_Iteration) {
        nanoseconds[run.benchmark_name()] =
            run.GetAdjustedRealTime() * (run.time_unit == benchmark::kNanosecond ? 1 : 1e3);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> nanoseconds;
};

// goTimes runs bench/netip_bench.go on the same texts: ParseAddr's and
// String's nanoseconds per text, or nothing without go.
bool goTimes(double& parse, double& format) {
  const std::string input = "/tmp/quarvel-ipv6-bench-texts.txt";
  {
    // The inner block closes the stream, which flushes the texts to disk before the Go program
    // reads them.
    std::ofstream out(input);
    for (const std::string& text : data().texts) out << text << '\n';
  }
  const std::string command = "GOCACHE=${GOCACHE:-/tmp/quarvel-go-cache} GO111MODULE=off go run " +
                              std::string(QUARVEL_NETIP_BENCH) + " < " + input + " 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  const int read = std::fscanf(pipe, "%lf %lf", &parse, &format);
  // pclose comes first in the condition so the child is waited for even when fewer than two
  // numbers were read. A shell that cannot find go exits with a nonzero status, which gives false
  // here.
  return pclose(pipe) == 0 && read == 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before anything is registered, and also builds the shared data.
  verify();
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("parseIpv6/quarvel", parseQuarvel);
  benchmark::RegisterBenchmark("parseIpv6/glibc_inet_pton", parseGlibc);
  benchmark::RegisterBenchmark("formatIpv6/quarvel", formatQuarvel);
  benchmark::RegisterBenchmark("formatIpv6/glibc_inet_ntop", formatGlibc);
  Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto& ns = reporter.nanoseconds;
  // A filter that leaves out either quarvel benchmark also skips the ratios and the Go run.
  if (ns.count("parseIpv6/quarvel") != 0 && ns.count("formatIpv6/quarvel") != 0) {
    // A ratio below 1 means quarvel is faster; 0.5 is half the baseline's time. The goals are only
    // printed: missing one does not change the exit status.
    std::printf("parse:  quarvel / inet_pton = %.3f (goal <= 0.5)\n",
                ns["parseIpv6/quarvel"] / ns["parseIpv6/glibc_inet_pton"]);
    std::printf("format: quarvel / inet_ntop = %.3f (goal <= 0.2)\n",
                ns["formatIpv6/quarvel"] / ns["formatIpv6/glibc_inet_ntop"]);
    double goParse = 0;
    double goFormat = 0;
    // Go runs after the last benchmark has finished, so its compiling and running do not disturb
    // the timings above.
    if (goTimes(goParse, goFormat)) {
      std::printf("parse:  quarvel / Go netip.ParseAddr = %.3f (goal <= 0.5; Go %.1f ns)\n",
                  ns["parseIpv6/quarvel"] / goParse, goParse);
      std::printf("format: quarvel / Go Addr.String = %.3f (Go %.1f ns)\n",
                  ns["formatIpv6/quarvel"] / goFormat, goFormat);
    } else {
      std::printf("Go baseline skipped: go is not on PATH or failed\n");
    }
  }
  return 0;
}
