// The two ordinary-quad kernels (SSSE3 and portable) against each other and
// against the value, over every 32-bit address in canonical text and in a
// zero-padded spelling, then over many random texts of digits and dots. It
// takes tens of seconds, so it carries the label "exhaustive".
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "dotted_quad.hpp"

namespace quarvel::internal {
namespace {

constexpr std::uint64_t kValues = std::uint64_t{1} << 32U;

// literalQuad reads an ordinary quad one character at a time: the model.
std::uint64_t literalQuad(std::string_view text) {
  std::uint32_t value = 0;
  unsigned parts = 0;
  std::size_t at = 0;
  std::uint64_t leadingZero = 0;
  for (;;) {
    std::size_t digits = 0;
    unsigned number = 0;
    if (at + 1 < text.size() && text[at] == '0' && text[at + 1] >= '0' && text[at + 1] <= '9') {
      leadingZero = kLeadingZero;
    }
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      number = number * 10 + static_cast<unsigned>(text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || digits > 3 || number > 255) return 0;
    value = (value << 8U) | number;
    if (++parts == 4) return at == text.size() ? kOrdinary | leadingZero | value : 0;
    if (at == text.size() || text[at] != '.') return 0;
    ++at;
  }
}

// paddedText writes value at out with each part padded by zeros to three
// digits where the bit of pad for that part is set, and returns its end.
char* paddedText(std::uint32_t value, unsigned pad, char* out) {
  for (unsigned k = 0; k < 4; ++k) {
    const unsigned part = (value >> (24 - 8 * k)) & 0xFFU;
    if (k != 0) *out++ = '.';
    const bool padded = ((pad >> k) & 1U) != 0;
    if (padded || part >= 100) *out++ = static_cast<char>('0' + part / 100);
    if (padded || part >= 10) *out++ = static_cast<char>('0' + part / 10 % 10);
    *out++ = static_cast<char>('0' + part % 10);
  }
  return out;
}

// Failures collects the first few disagreements of all threads.
struct Failures {
  std::atomic<std::uint64_t> count{0};
  std::mutex lock;
  std::vector<std::string> first;

  void add(std::string_view text, std::uint64_t want, std::uint64_t scalar, std::uint64_t shuffle) {
    if (count.fetch_add(1) >= 10) return;
    std::ostringstream out;
    out << '[' << text << "] want " << std::hex << want << " scalar " << scalar << " shuffle "
        << shuffle;
    const std::lock_guard<std::mutex> guard(lock);
    first.push_back(out.str());
  }
};

void check(std::string_view text, std::uint64_t want, Failures& failures) {
  const std::uint64_t scalar = parseOrdinaryQuadScalar(text);
  const std::uint64_t shuffle = hasShuffleKernel() ? parseOrdinaryQuadShuffle(text) : want;
  if (scalar != want || shuffle != want) failures.add(text, want, scalar, shuffle);
}

// onThreads runs work(first, end) over [0, total) cut into one slice per thread.
template <class Work>
void onThreads(std::uint64_t total, Work work) {
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, 4U);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) {
    pool.emplace_back([=] { work(total * t / threads, total * (t + 1) / threads); });
  }
  for (std::thread& thread : pool) thread.join();
}

void expectNone(const Failures& failures) {
  EXPECT_EQ(failures.count.load(), 0U);
  for (const std::string& failure : failures.first) ADD_FAILURE() << failure;
}

TEST(QuadKernelSweep, EveryCanonicalAddress) {
  Failures failures;
  onThreads(kValues, [&](std::uint64_t first, std::uint64_t end) {
    for (std::uint64_t v = first; v < end; ++v) {
      const auto value = static_cast<std::uint32_t>(v);
      std::array<char, 16> text{};
      const char* stop = writeCanonical(value, text.data());
      check(std::string_view(text.data(), static_cast<std::size_t>(stop - text.data())),
            kOrdinary | value, failures);
    }
  });
  expectNone(failures);
}

TEST(QuadKernelSweep, EveryAddressWithZeroPadding) {
  // Every value once, each with one of the 16 ways to pad its parts (a hash of
  // the value picks it), so that long parts sit at every position.
  Failures failures;
  onThreads(kValues, [&](std::uint64_t first, std::uint64_t end) {
    for (std::uint64_t v = first; v < end; ++v) {
      const auto value = static_cast<std::uint32_t>(v);
      const unsigned pad = static_cast<unsigned>((v * 0x9E3779B97F4A7C15U) >> 60U);
      std::array<char, 16> text{};
      const char* stop = paddedText(value, pad, text.data());
      std::uint64_t leadingZero = 0;
      for (unsigned k = 0; k < 4; ++k) {
        if (((pad >> k) & 1U) != 0 && ((value >> (24 - 8 * k)) & 0xFFU) < 100) {
          leadingZero = kLeadingZero;
        }
      }
      check(std::string_view(text.data(), static_cast<std::size_t>(stop - text.data())),
            kOrdinary | leadingZero | value, failures);
    }
  });
  expectNone(failures);
}

TEST(QuadKernelSweep, RandomTextsOfDigitsAndDots) {
  // Texts of 5 to 17 bytes, mostly digits and dots, sometimes another byte:
  // near misses of every kind (empty parts, four digits, five parts, 256).
  constexpr std::uint64_t kTexts = std::uint64_t{1} << 28U;
  constexpr std::uint64_t kSeed = 20261221;
  Failures failures;
  onThreads(kTexts, [&](std::uint64_t first, std::uint64_t end) {
    std::mt19937_64 rng(kSeed + first);
    constexpr std::string_view kAlphabet = "0123456789....2501";
    constexpr std::string_view kOthers = std::string_view("x /:\0\x80\xFF-", 9);
    std::string text;
    for (std::uint64_t i = first; i < end; ++i) {
      const std::uint64_t bits = rng();
      const std::size_t size = 5 + bits % 13;
      text.resize(size);
      std::uint64_t pick = rng();
      for (char& c : text) {
        c = kAlphabet[pick % kAlphabet.size()];
        pick /= kAlphabet.size();
        if (pick < kAlphabet.size()) pick = rng();
      }
      if ((bits >> 8U) % 16 == 0)
        text[(bits >> 12U) % size] = kOthers[(bits >> 20U) % kOthers.size()];
      check(text, literalQuad(text), failures);
      // The dot count that mkLogIp and mkSubnetMask check, in the same words.
      if (size >= 7 && size <= 15 &&
          hasThreeDots(loadQuadBytes(text.data(), size)) !=
              (std::count(text.begin(), text.end(), '.') == 3)) {
        failures.add(text, 3, 0, 0);
      }
    }
  });
  if (failures.count.load() != 0) ADD_FAILURE() << "seed " << kSeed;
  expectNone(failures);
}

}  // namespace
}  // namespace quarvel::internal
