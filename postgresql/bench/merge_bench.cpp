// The leader's merge of a parallel plan, outside PostgreSQL: five states as
// four workers and the leader make them from 2 x 10^6 random IPv4 blocks
// /16 to /32 (400,000 rows each, collapsed by the library), united as the
// combine function unites them: the first decoded from its bytes, each
// other merged from its bytes into one buffer, the union so far moved up
// past room for it. The baseline, timed in the same run, is the library's
// own union of the same five sets in the same order. Prints the steps
// (the intervals each merge reads) and the best and median of the rounds.
//
//   postgresql_merge_bench [ROUNDS]     (default 21)
#include <quarvel/set.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "../canonical_merge.hpp"
#include "../state_format.hpp"

namespace {

using quarvel::AddressSet;
using Interval = quarvel::BasicInterval<quarvel::Ipv4>;

struct Timing {
  double best = 0;
  double median = 0;
};

template <class Run>
Timing timed(int rounds, Run&& run) {
  std::vector<double> ms;
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    run();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms.front(), ms[ms.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
  std::mt19937_64 random(5);
  std::vector<AddressSet> sets;
  std::vector<std::vector<std::uint8_t>> states;
  for (int s = 0; s < 5; ++s) {
    AddressSet::Builder builder;
    for (int i = 0; i < 400000; ++i) {
      // As the benchmark's table: 16 + round(random() * 16).
      const double r = std::uniform_real_distribution<double>(0, 1)(random);
      const int length = 16 + static_cast<int>(std::lround(r * 16));
      builder.add(
          quarvel::Prefix::containing(quarvel::Ipv4(static_cast<std::uint32_t>(random())), length));
    }
    sets.push_back(builder.build());
    std::vector<std::uint8_t> bytes(8 * sets.back().intervals().size());
    std::uint8_t* at = bytes.data();
    for (const Interval interval : sets.back().intervals()) {
      at = quarvel::pg::writeAddress4(at, interval.first.value());
      at = quarvel::pg::writeAddress4(at, interval.last.value());
    }
    states.push_back(std::move(bytes));
  }

  std::size_t total = 0;
  for (const auto& bytes : states) total += bytes.size() / 8;
  std::vector<Interval> buffer(2 * total);
  std::size_t steps = 0;
  std::size_t merged = 0;
  const Timing combine = timed(rounds, [&] {
    steps = 0;
    std::size_t n = quarvel::pg::mergeCanonicalSerial4({}, states[0].data(), states[0].size() / 8,
                                                       buffer.data());
    for (std::size_t s = 1; s < states.size(); ++s) {
      const std::size_t m = states[s].size() / 8;
      std::memmove(static_cast<void*>(buffer.data() + m), buffer.data(), n * sizeof(Interval));
      steps += n + m;
      n = quarvel::pg::mergeCanonicalSerial4({buffer.data() + m, n}, states[s].data(), m,
                                             buffer.data());
    }
    merged = n;
  });
  AddressSet united;
  const Timing library = timed(rounds, [&] {
    united = sets[0];
    for (std::size_t s = 1; s < sets.size(); ++s) united = quarvel::unite(united, sets[s]);
  });
  if (united.intervals().size() != merged ||
      !std::equal(united.intervals().begin(), united.intervals().end(), buffer.begin())) {
    std::fprintf(stderr, "postgresql_merge_bench: the merge and the library's union differ\n");
    return 1;
  }
  std::printf("five states of %zu intervals in all, %zu in the union, %zu merge steps\n", total,
              merged, steps);
  std::printf("combine's merge:  best %7.2f ms  median %7.2f ms\n", combine.best, combine.median);
  std::printf("library's unite:  best %7.2f ms  median %7.2f ms\n", library.best, library.median);
  std::printf("merge / unite: %.3f (best), %.3f (median)\n", combine.best / library.best,
              combine.median / library.median);
  return 0;
}
