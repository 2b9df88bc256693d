// interval_growth: the entry reader on hostile texts of 10^6 and 2*10^6
// bytes in every spelling. It prints each time as a multiple of one pass
// that counts the text's dashes (the baseline, timed in the same run) and
// the growth from n to 2n; it fails (status 1) when doubling a text more
// than triples the reader's time and the reader takes more than 100 such
// passes. A reader that fits in one cache level at n and not at 2n can
// triple its time while staying linear, and a busy machine can do the same
// to one run; a quadratic reader at these sizes costs a million passes.
#include <quarvel/prefix.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

using quarvel::Spelling;

std::string repeat(std::string_view head, std::string_view unit, std::size_t n) {
  std::string text(head);
  while (text.size() < n) text += unit;
  text.resize(n);
  return text;
}

// bestOf returns the least time of five runs of job, in seconds.
template <class Job>
double bestOf(Job job) {
  double best = 1e300;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    job();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

int main() {
  constexpr std::size_t kN = 1'000'000;
  struct Shape {
    std::string_view head;
    std::string_view unit;
  };
  constexpr std::array<Shape, 5> kShapes{
      {{"", "-"}, {"", "- "}, {"1.2.3.4 ", "-"}, {"", "-0.-0.-0.-0-"}, {"", "1.2.3.4-"}}};
  constexpr std::array kSpellings{Spelling::strict, Spelling::lenient, Spelling::inetAton,
                                  Spelling::url};
  constexpr std::array<const char*, 4> kNames{"strict", "lenient", "inetAton", "url"};
  int status = 0;
  std::printf("%-22s %-9s %12s %12s %8s\n", "shape", "spelling", "n (x pass)", "2n (x pass)",
              "growth");
  for (const Shape& shape : kShapes) {
    const std::string small = repeat(shape.head, shape.unit, kN);
    const std::string large = repeat(shape.head, shape.unit, 2 * kN);
    volatile std::ptrdiff_t sink = 0;
    const double passSmall = bestOf([&] { sink = std::count(small.begin(), small.end(), '-'); });
    const double passLarge = bestOf([&] { sink = std::count(large.begin(), large.end(), '-'); });
    for (std::size_t s = 0; s < kSpellings.size(); ++s) {
      volatile bool read = false;
      const double timeSmall =
          bestOf([&] { read = quarvel::tryParseEntry(small, kSpellings[s]).has_value(); });
      const double timeLarge =
          bestOf([&] { read = quarvel::tryParseEntry(large, kSpellings[s]).has_value(); });
      const double growth = timeLarge / timeSmall;
      const std::string name = std::string(shape.head) + "+\"" + std::string(shape.unit) + "\"";
      std::printf("%-22s %-9s %12.1f %12.1f %8.2f\n", name.c_str(), kNames[s],
                  timeSmall / passSmall, timeLarge / passLarge, growth);
      if (growth > 3.0 && timeLarge / passLarge > 100.0) status = 1;
    }
  }
  if (status != 0) std::printf("interval_growth: a reader grew faster than linear\n");
  return status;
}
