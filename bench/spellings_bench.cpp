// spellings_bench: parseIpv4 in every spelling beside strict, glibc's
// inet_aton and inet_pton on the same texts. An ordinary quad must cost the
// same in every spelling; an odd text may cost more, but in proportion to
// its length (the Long cases). Before anything is timed, every spelling's
// answer is checked against glibc's, so a fast wrong answer fails the run.
#include <benchmark/benchmark.h>

#include <quarvel/ipv4.hpp>

#include <arpa/inet.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using quarvel::Spelling;

constexpr std::size_t kTexts = 4096;

// ordinaryQuads returns fixed-seed canonical texts of random addresses.
const std::vector<std::string>& ordinaryQuads() {
  static const std::vector<std::string> texts = [] {
    std::mt19937 random(12);
    std::vector<std::string> out;
    for (std::size_t i = 0; i < kTexts; ++i)
      out.push_back(quarvel::toString(quarvel::Ipv4(static_cast<std::uint32_t>(random()))));
    return out;
  }();
  return texts;
}

std::uint32_t glibcAton(const std::string& text) {
  in_addr address{};
  if (inet_aton(text.c_str(), &address) == 0) return 0xDEADBEEF;
  return ntohl(address.s_addr);
}

std::uint32_t glibcPton(const std::string& text) {
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return 0xDEADBEEF;
  return ntohl(address.s_addr);
}

std::uint32_t quarvelParse(const std::string& text, Spelling spelling) {
  const std::optional<quarvel::Ipv4> address = quarvel::tryParseIpv4(text, spelling);
  return address ? address->value() : 0xDEADBEEF;
}

// verify aborts unless every spelling that should read a text as inet_aton
// does agrees with it.
void verify(const std::string& text, std::initializer_list<Spelling> spellings) {
  for (const Spelling spelling : spellings) {
    if (quarvelParse(text, spelling) != glibcAton(text)) {
      std::fprintf(stderr, "%s reads \"%s\" unlike inet_aton\n",
                   std::string(quarvel::spellingName(spelling)).c_str(), text.c_str());
      std::abort();
    }
  }
}

void parseOne(benchmark::State& state, const std::string& text, Spelling spelling) {
  for (auto _ : state) benchmark::DoNotOptimize(quarvelParse(text, spelling));
  state.SetItemsProcessed(state.iterations());
}

void parseMany(benchmark::State& state, Spelling spelling) {
  const std::vector<std::string>& texts = ordinaryQuads();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(quarvelParse(texts[i], spelling));
    i = (i + 1) & (kTexts - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

template <std::uint32_t (*Glibc)(const std::string&)>
void glibcOne(benchmark::State& state, const std::string& text) {
  for (auto _ : state) benchmark::DoNotOptimize(Glibc(text));
  state.SetItemsProcessed(state.iterations());
}

template <std::uint32_t (*Glibc)(const std::string&)>
void glibcMany(benchmark::State& state) {
  const std::vector<std::string>& texts = ordinaryQuads();
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Glibc(texts[i]));
    i = (i + 1) & (kTexts - 1);
  }
  state.SetItemsProcessed(state.iterations());
}

// longText returns "1.2.3." and a last part of `length` zeros and a 4: octal
// to inet_aton and URLs, read to its end.
std::string longText(std::int64_t length) {
  return "1.2.3." + std::string(static_cast<std::size_t>(length), '0') + "4";
}

void parseLong(benchmark::State& state, Spelling spelling) {
  const std::string text = longText(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(quarvelParse(text, spelling));
  state.SetComplexityN(state.range(0));
}

const std::string kOrdinary = "192.168.1.1";
const std::string kShortHex = "0x7f.1";
const std::string kOctal = "010.1.1.1";

void registerAll() {
  verify(kOrdinary, {Spelling::strict, Spelling::lenient, Spelling::inetAton, Spelling::url});
  verify(kShortHex, {Spelling::inetAton, Spelling::url});
  verify(kOctal, {Spelling::inetAton, Spelling::url});
  verify(longText(4096), {Spelling::inetAton, Spelling::url});
  for (const std::string& text : ordinaryQuads()) {
    verify(text, {Spelling::strict, Spelling::lenient, Spelling::inetAton, Spelling::url});
  }

  for (const Spelling spelling : quarvel::kSpellings) {
    const std::string name(quarvel::spellingName(spelling));
    benchmark::RegisterBenchmark(("ordinary/" + name).c_str(), parseOne, kOrdinary, spelling);
    benchmark::RegisterBenchmark(("ordinaryMany/" + name).c_str(), parseMany, spelling);
  }
  benchmark::RegisterBenchmark("ordinary/glibc_inet_aton", glibcOne<glibcAton>, kOrdinary);
  benchmark::RegisterBenchmark("ordinary/glibc_inet_pton", glibcOne<glibcPton>, kOrdinary);
  benchmark::RegisterBenchmark("ordinaryMany/glibc_inet_aton", glibcMany<glibcAton>);
  benchmark::RegisterBenchmark("ordinaryMany/glibc_inet_pton", glibcMany<glibcPton>);
  for (const Spelling spelling : {Spelling::inetAton, Spelling::url}) {
    const std::string name(quarvel::spellingName(spelling));
    benchmark::RegisterBenchmark(("shortHex/" + name).c_str(), parseOne, kShortHex, spelling);
    benchmark::RegisterBenchmark(("octal/" + name).c_str(), parseOne, kOctal, spelling);
    benchmark::RegisterBenchmark(("long/" + name).c_str(), parseLong, spelling)
        ->RangeMultiplier(8)
        ->Range(64, 32768)
        ->Complexity(benchmark::oN);
  }
  benchmark::RegisterBenchmark("shortHex/glibc_inet_aton", glibcOne<glibcAton>, kShortHex);
  benchmark::RegisterBenchmark("octal/glibc_inet_aton", glibcOne<glibcAton>, kOctal);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  registerAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
