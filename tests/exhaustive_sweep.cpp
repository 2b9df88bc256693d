// Every one of the 2^32 values is rendered by each renderer and read back by
// each reader: the canonical renderer and the ordinary-quad reader, the
// value API's formatTo and parseIpv4 on them, and the text API's showLogIp
// and readLogIp around them. Each text must equal the canonical text built
// here from a table of the 256 octets, and each read must give the value
// back. The text API goes through bit strings on the heap, which would make
// the sweep five times longer, so it takes every 61st value (a stride prime
// to 256, so every octet meets every position) and every value whose last
// octet is 0, 1, 9, 10, 99, 100, 254 or 255.
//
// The sweep runs on every core (QUARVEL_SWEEP_THREADS overrides the count)
// and takes minutes, so it carries the ctest label "exhaustive".
#include <quarvel/ip.hpp>
#include <quarvel/ipv4.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ip_internal.hpp"
#include "support/text_model.hpp"

namespace quarvel {
namespace {

constexpr std::uint64_t kValues = std::uint64_t{1} << 32U;
constexpr std::uint64_t kBlock = std::uint64_t{1} << 20U;
constexpr std::size_t kMostReported = 20;

// Model is the canonical text and the bits of a value, from per-octet
// tables (support::canonicalModel and support::bits32 are too slow for
// 2^32 values).
class Model {
 public:
  Model() {
    for (std::uint32_t octet = 0; octet < 256; ++octet) {
      texts_[octet] = std::to_string(octet);
      bits_[octet] = support::bits32(octet).substr(24);
    }
  }

  // prefix returns "a.b.c." of value: the text that the 256 values which
  // differ only in their last octet share.
  [[nodiscard]] std::string prefix(std::uint32_t value) const {
    std::string text;
    for (unsigned shift = 24; shift > 0; shift -= 8) {
      text += texts_[(value >> shift) & 0xFFU];
      text += '.';
    }
    return text;
  }
  [[nodiscard]] const std::string& octet(std::uint32_t value) const {
    return texts_[value & 0xFFU];
  }
  [[nodiscard]] std::string bits(std::uint32_t value) const {
    std::string out;
    for (unsigned shift = 24;; shift -= 8) {
      out += bits_[(value >> shift) & 0xFFU];
      if (shift == 0) return out;
    }
  }

 private:
  std::array<std::string, 256> texts_;
  std::array<std::string, 256> bits_;
};

struct Mismatch {
  std::uint32_t value;
  std::string what;
};

// Findings gathers the mismatches of every thread: all are counted, the
// first few are kept.
class Findings {
 public:
  void add(std::uint32_t value, std::string what) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    if (kept_.size() < kMostReported) kept_.push_back({value, std::move(what)});
  }
  [[nodiscard]] std::uint64_t count() const { return count_; }
  [[nodiscard]] const std::vector<Mismatch>& kept() const { return kept_; }

 private:
  std::mutex mutex_;
  std::uint64_t count_ = 0;
  std::vector<Mismatch> kept_;
};

// throughTextApi tells whether the sweep takes value through the text API too.
bool throughTextApi(std::uint32_t value) {
  switch (value & 0xFFU) {
    case 0:
    case 1:
    case 9:
    case 10:
    case 99:
    case 100:
    case 254:
    case 255:
      return true;
    default:
      return value % 61 == 0;
  }
}

// sweep checks the values of [begin, end).
void sweep(const Model& model, std::uint64_t begin, std::uint64_t end, Findings& findings) {
  std::string prefix;
  std::string want;
  for (std::uint64_t v = begin; v < end; ++v) {
    const auto value = static_cast<std::uint32_t>(v);
    if (v == begin || (value & 0xFFU) == 0) prefix = model.prefix(value);
    want.assign(prefix);
    want += model.octet(value);
    if (internal::canonicalText(value) != want) {
      findings.add(value, "canonicalText gives " + internal::canonicalText(value));
    }
    if (internal::parseOrdinaryQuad(want) != value) {
      findings.add(value, "parseOrdinaryQuad does not read " + want + " back");
    }
    std::array<char, kMaxIpv4Text> formatted{};
    const char* formattedEnd = formatTo(Ipv4(value), formatted.data());
    const std::string_view text(formatted.data(),
                                static_cast<std::size_t>(formattedEnd - formatted.data()));
    if (text != want) findings.add(value, "formatTo gives " + std::string(text));
    if (tryParseIpv4(want) != Ipv4(value)) {
      findings.add(value, "parseIpv4 does not read " + want + " back");
    }
    if (!throughTextApi(value)) continue;
    const std::string bits = model.bits(value);
    const LogIp address = showLogIp(mkBinary(bits));
    if (address.getLogIp() != want) {
      findings.add(value, "showLogIp gives " + address.getLogIp());
    }
    if (readLogIp(address).getBinary() != bits) {
      findings.add(value, "readLogIp of " + want + " gives " + readLogIp(address).getBinary());
    }
  }
}

unsigned threadCount() {
  if (const char* set = std::getenv("QUARVEL_SWEEP_THREADS")) {
    const long n = std::strtol(set, nullptr, 10);
    if (n > 0) return static_cast<unsigned>(n);
  }
  return std::max(1U, std::thread::hardware_concurrency());
}

TEST(ExhaustiveSweep, EveryValueRendersCanonicallyAndReadsBack) {
  const Model model;
  Findings findings;
  std::atomic<std::uint64_t> next{0};
  std::vector<std::thread> threads;
  const unsigned count = threadCount();
  for (unsigned t = 0; t < count; ++t) {
    threads.emplace_back([&] {
      for (std::uint64_t begin = next.fetch_add(kBlock); begin < kValues;
           begin = next.fetch_add(kBlock)) {
        sweep(model, begin, std::min(begin + kBlock, kValues), findings);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(findings.count(), 0U) << "on " << count << " threads";
  for (const Mismatch& m : findings.kept()) {
    ADD_FAILURE() << "value " << m.value << " (" << support::canonicalModel(m.value)
                  << "): " << m.what;
  }
}

}  // namespace
}  // namespace quarvel
