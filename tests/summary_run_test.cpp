// summarize over a contiguous range reads runs of ordinary quads in the
// library's own loop (xorOrdinaryRun); any other range goes one address at a
// time. Random batches (fixed seed) hold the two equal to each other and to
// the literal model, failures included, and the SSSE3 loop equal to the
// portable one and to a model of its stopping rule.
#include <gtest/gtest.h>

#include <quarvel/quarvel.hpp>

#include <cstddef>
#include <cstdint>
#include <list>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "dotted_quad.hpp"
#include "support/outcome.hpp"
#include "support/reference_model.hpp"

namespace quarvel {
namespace {

using support::asText;
using support::attempt;

// spell writes value as an address text: mostly canonical, sometimes
// zero-padded (still an ordinary quad), with a blank or in hex (off the
// ordinary path but read), or unreadable or over 255 in a part.
std::string spell(std::uint32_t value, std::mt19937_64& rng) {
  const std::string canonical = internal::canonicalText(value);
  const auto part = [value](unsigned k) { return std::to_string((value >> (24 - 8 * k)) & 0xFFU); };
  switch (rng() % 64) {
    case 0:
      return "00" + canonical;
    case 1:
      return " " + canonical;
    case 2:
      return "0x" + std::to_string(value >> 28U) + "." + part(1) + "." + part(2) + "." + part(3);
    case 3:
      return part(0) + "." + part(1) + ".x." + part(3);
    case 4:
      return part(0) + "." + part(1) + "." + part(2) + ".256";
    default:
      return canonical;
  }
}

// randomBatch makes addresses that share a random number of leading bits with
// a base, and now and then one whose top bit differs.
std::vector<LogIp> randomBatch(std::mt19937_64& rng) {
  const auto base = static_cast<std::uint32_t>(rng());
  const std::size_t size = rng() % 300;
  const unsigned shared = static_cast<unsigned>(rng() % 33);
  std::vector<LogIp> batch;
  for (std::size_t i = 0; i < size; ++i) {
    std::uint32_t value = base;
    if (shared < 32) value ^= static_cast<std::uint32_t>(rng()) >> shared;
    if (rng() % 200 == 0) value ^= 0x80000000U;
    batch.push_back(mkLogIp(spell(value, rng)));
  }
  return batch;
}

TEST(SummaryRun, ContiguousRangesAgreeWithOneAtATimeAndTheModel) {
  std::mt19937_64 rng(20261221);
  for (int round = 0; round < 3000; ++round) {
    const std::vector<LogIp> batch = randomBatch(rng);
    const std::list<LogIp> listed(batch.begin(), batch.end());
    const auto fast = asText(attempt([&] { return summarize(batch); }));
    const auto one = asText(attempt([&] { return summarize(listed); }));
    const auto model = asText(attempt([&] { return reference::summarize(batch); }));
    ASSERT_EQ(fast, one) << "round " << round;
    ASSERT_EQ(fast, model) << "round " << round;
  }
}

// runModel is xorOrdinaryRun one address at a time: stop at the first text
// that is no ordinary quad, or at the end of the block of 64 in which the top
// bit of the differences was set.
internal::OrdinaryRun runModel(std::span<const LogIp> addresses, std::uint32_t first) {
  std::uint32_t differing = 0;
  for (std::size_t at = 0; at < addresses.size(); ++at) {
    const std::optional<std::uint32_t> value =
        internal::parseOrdinaryQuad(addresses[at].getLogIp());
    if (!value) return {at, differing};
    differing |= *value ^ first;
    if (at % 64 == 63 && (differing & 0x80000000U) != 0) return {at + 1, differing};
  }
  return {addresses.size(), differing};
}

TEST(SummaryRun, KernelLoopsAgreeWithTheModel) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 3000; ++round) {
    const std::vector<LogIp> batch = randomBatch(rng);
    const auto first = static_cast<std::uint32_t>(rng());
    const internal::OrdinaryRun want = runModel(batch, first);
    for (const internal::OrdinaryRun got :
         {internal::xorOrdinaryRun(batch, first), internal::xorOrdinaryRunScalar(batch, first)}) {
      ASSERT_EQ(got.read, want.read) << "round " << round;
      ASSERT_EQ(got.differing, want.differing) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace quarvel
