// Every one of the 2^32 values is rendered by each renderer and read back by
// each reader: the canonical renderer and the ordinary-quad reader, and the
// text API's showLogIp and readLogIp around them. Each text must equal the
// canonical text built here from a table of the 256 octets, and each read
// must give the value back.
//
// The sweep runs on every core (QUARVEL_SWEEP_THREADS overrides the count)
// and takes minutes, so it carries the ctest label "exhaustive".
#include <quarvel/ip.hpp>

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

  void render(std::uint32_t value, std::string& text, std::string& bits) const {
    text.clear();
    bits.clear();
    for (unsigned shift = 24;; shift -= 8) {
      text += texts_[(value >> shift) & 0xFFU];
      bits += bits_[(value >> shift) & 0xFFU];
      if (shift == 0) break;
      text += '.';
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

// sweep checks the values of [begin, end).
void sweep(const Model& model, std::uint64_t begin, std::uint64_t end, Findings& findings) {
  std::string want;
  std::string bits;
  for (std::uint64_t v = begin; v < end; ++v) {
    const auto value = static_cast<std::uint32_t>(v);
    model.render(value, want, bits);
    if (internal::canonicalText(value) != want) {
      findings.add(value, "canonicalText gives " + internal::canonicalText(value));
    }
    if (internal::parseOrdinaryQuad(want) != value) {
      findings.add(value, "parseOrdinaryQuad does not read " + want + " back");
    }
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
