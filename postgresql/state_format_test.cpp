// The aggregate state's reader against a slow literal model of the layout
// (state_format.hpp), over valid states of random sets and over every kind
// of damage to them: the two must accept and refuse the same bytes, and
// read the same intervals.
#include "state_format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using quarvel::pg::decodeState;
using quarvel::pg::StateView;
// Wide enough for an address of either family. The highest IPv6 address is 2^128 - 1, so adding
// one to a value of this type can wrap to zero; the gap checks below subtract instead.
__extension__ typedef unsigned __int128 U128;  // NOLINT(modernize-use-using)
using Pairs = std::vector<std::pair<U128, U128>>;

// The common form both readers' answers are put into, so that one comparison covers the verdict
// and every interval. A refusal has to carry empty lists, or two refusals would compare unequal.
struct Decoded {
  bool ok = false;
  Pairs v4;
  Pairs v6;
  friend bool operator==(const Decoded&, const Decoded&) = default;
};

// Does no bounds check: the caller must know that width bytes are there from at. It reads the
// 4-byte counts as well as the addresses.
U128 readNumber(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t width) {
  U128 value = 0;
  for (std::size_t i = 0; i < width; ++i) value = (value << 8U) | bytes[at + i];
  return value;
}

// model reads the layout byte by byte, with 128-bit arithmetic for the gaps.
Decoded modelReading(const std::vector<std::uint8_t>& bytes) {
  Decoded out;
  // The size test comes first so that the short circuit keeps the indexing inside the vector.
  // Families above 3 have a bit set that belongs to neither family.
  if (bytes.size() < 6 || bytes[0] != 'Q' || bytes[1] != 'V' || bytes[2] != 'A' ||
      bytes[3] != 'S' || bytes[4] != 1 || bytes[5] > 3) {
    return out;
  }
  std::size_t at = 6;
  for (const int tag : {4, 6}) {
    if ((bytes[5] & (tag == 4 ? 1 : 2)) == 0) continue;
    // Covers both a missing section and a cut section header, and makes the subtraction of at from
    // the size below safe from wrapping.
    if (at + 5 > bytes.size() || bytes[at] != tag) return out;
    const auto n = static_cast<std::size_t>(readNumber(bytes, at + 1, 4));
    at += 5;
    const std::size_t width = tag == 4 ? 4 : 16;
    if (n == 0 || bytes.size() - at < n * 2 * width) return out;
    Pairs& pairs = tag == 4 ? out.v4 : out.v6;
    for (std::size_t i = 0; i < n; ++i, at += 2 * width) {
      const U128 first = readNumber(bytes, at, width);
      const U128 last = readNumber(bytes, at + width, width);
      if (first > last) return out;
      // The order of the two tests matters: the unsigned difference is taken only once first is
      // above the previous last. After an interval ending at 5, a first of 6 gives 1 and is
      // refused as adjacent, while 7 gives 2 and is accepted.
      if (!pairs.empty() && (first <= pairs.back().second || first - pairs.back().second < 2)) {
        return out;
      }
      pairs.emplace_back(first, last);
    }
  }
  if (at != bytes.size()) return out;
  out.ok = true;
  return out;
}

// model returns what modelReading read, or nothing at all for a refusal.
Decoded model(const std::vector<std::uint8_t>& bytes) {
  Decoded out = modelReading(bytes);
  // modelReading can fail after it has stored some pairs. Dropping them makes its refusal equal to
  // the empty one that decode returns.
  return out.ok ? out : Decoded{};
}

Decoded decode(const std::vector<std::uint8_t>& bytes) {
  StateView view;
  Decoded out;
  const std::string why = decodeState(std::span(bytes.data(), bytes.size()), view);
  if (!why.empty()) {
    // A refusal must leave no intervals in the view, even when the fault is in the second section
    // and the first was good. This is EXPECT because ASSERT needs a function that returns void.
    EXPECT_EQ(view.n4 + view.n6, 0U);
    return out;
  }
  out.ok = true;
  // The view points into bytes, so the intervals are copied out as numbers while bytes is still
  // alive.
  for (std::size_t i = 0; i < view.n4; ++i) {
    out.v4.emplace_back(quarvel::pg::readAddress4(view.ipv4 + 8 * i),
                        quarvel::pg::readAddress4(view.ipv4 + 8 * i + 4));
  }
  for (std::size_t i = 0; i < view.n6; ++i) {
    // The address k of pair i, with 0 for its first and 1 for its last: a pair takes 32 bytes, an
    // address 16.
    const auto at = [&](std::size_t k) { return view.ipv6 + 32 * i + 16 * k; };
    out.v6.emplace_back(
        (U128{quarvel::pg::readHigh6(at(0))} << 64U) | quarvel::pg::readLow6(at(0)),
        (U128{quarvel::pg::readHigh6(at(1))} << 64U) | quarvel::pg::readLow6(at(1)));
  }
  return out;
}

// canonicalPairs returns n random disjoint, non-adjacent, ascending pairs
// below 2^bits: sorted distinct cut points, paired, with gaps forced.
Pairs canonicalPairs(std::mt19937_64& random, std::size_t n, int bits) {
  // Shifting a 128-bit value by 128 is undefined, so the full width gets its mask by complement.
  const U128 top = bits == 128 ? ~U128{0} : (U128{1} << static_cast<unsigned>(bits)) - 1;
  std::vector<U128> cuts;
  for (std::size_t i = 0; i < 2 * n; ++i) {
    U128 value = (U128{random()} << 64U) | random();
    if (random() % 4 == 0) value >>= random() % 128;  // small numbers and edges too
    cuts.push_back(value & top);
  }
  // Puts the lowest and highest addresses in now and then. Both are set before the sort, which
  // moves them to the ends; with n of 1 and both chosen, the pair is the whole range.
  if (n > 0 && random() % 8 == 0) cuts[0] = 0;
  if (n > 0 && random() % 8 == 0) cuts[1] = top;
  std::sort(cuts.begin(), cuts.end());
  Pairs pairs;
  for (std::size_t i = 0; i + 1 < cuts.size(); i += 2) {
    // A pair that touches or overlaps the one before is dropped, so n is an upper limit. Cuts 3,
    // 5, 6, 9 give only 3-5, since 6 - 5 is 1. Equal cuts within a pair make a one-address
    // interval.
    if (!pairs.empty() && (cuts[i] <= pairs.back().second || cuts[i] - pairs.back().second < 2)) {
      continue;
    }
    pairs.emplace_back(cuts[i], cuts[i + 1]);
  }
  return pairs;
}

// The writers check no bounds, so the buffer must have its exact size beforehand: one interval of
// each family takes 6 + 13 + 37 = 56 bytes. An empty family gets neither its bit nor a section,
// because a count of zero is refused.
std::vector<std::uint8_t> encode(const Pairs& v4, const Pairs& v6) {
  std::vector<std::uint8_t> bytes(quarvel::pg::stateSize(v4.size(), v6.size()));
  std::uint8_t* at = quarvel::pg::writeHeader(
      bytes.data(), static_cast<std::uint8_t>((v4.empty() ? 0 : 1) | (v6.empty() ? 0 : 2)));
  if (!v4.empty()) {
    at =
        quarvel::pg::writeSection(at, quarvel::pg::kTagIpv4, static_cast<std::uint32_t>(v4.size()));
    for (const auto& [first, last] : v4) {
      at = quarvel::pg::writeAddress4(at, static_cast<std::uint32_t>(first));
      at = quarvel::pg::writeAddress4(at, static_cast<std::uint32_t>(last));
    }
  }
  if (!v6.empty()) {
    at =
        quarvel::pg::writeSection(at, quarvel::pg::kTagIpv6, static_cast<std::uint32_t>(v6.size()));
    for (const auto& [first, last] : v6) {
      at = quarvel::pg::writeAddress6(at, static_cast<std::uint64_t>(first >> 64U),
                                      static_cast<std::uint64_t>(first));
      at = quarvel::pg::writeAddress6(at, static_cast<std::uint64_t>(last >> 64U),
                                      static_cast<std::uint64_t>(last));
    }
  }
  // Ties stateSize to the writers: a section longer or shorter than it was sized for shows up
  // here.
  EXPECT_EQ(at, bytes.data() + bytes.size());
  return bytes;
}

TEST(StateFormat, ValidStatesReadBackAsWritten) {
  std::mt19937_64 random(20261221);
  for (int round = 0; round < 3000; ++round) {
    const Pairs v4 = canonicalPairs(random, random() % 6, 32);
    const Pairs v6 = canonicalPairs(random, random() % 4, 128);
    const std::vector<std::uint8_t> bytes = encode(v4, v6);
    const Decoded want{true, v4, v6};
    // Checks the model against known intervals first, since the damage test below has only the
    // model to judge by.
    ASSERT_EQ(model(bytes), want) << "round " << round;
    ASSERT_EQ(decode(bytes), want) << "round " << round;
  }
}

// Damage need not make a state invalid: a changed byte may get its old value back or only move an
// address within its gap. So the model decides what is expected each round.
TEST(StateFormat, DamagedStatesAreReadAsTheModelReadsThem) {
  std::mt19937_64 random(7);
  int refused = 0;
  int accepted = 0;
  for (int round = 0; round < 200000; ++round) {
    std::vector<std::uint8_t> bytes =
        encode(canonicalPairs(random, random() % 4, 32), canonicalPairs(random, random() % 3, 128));
    switch (random() % 5) {
      case 0:  // one byte changed
        bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
        break;
      case 1:  // cut short
        // The new length is always below the old one, and can be zero.
        bytes.resize(random() % bytes.size());
        break;
      case 2:  // a byte inserted
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(random() % (bytes.size() + 1)),
                     static_cast<std::uint8_t>(random()));
        break;
      case 3:  // a count or family byte set to an edge value
        // Index 5 is the family byte, 6 the first section's tag and 7 to 10 its count. A state
        // that is only a header ends at index 5, hence the limit.
        bytes[std::min<std::size_t>(bytes.size() - 1, 5 + random() % 6)] =
            std::array<std::uint8_t, 4>{0, 1, 0xff, 0x80}[random() % 4];
        break;
      default:  // random bytes after a valid header
        // At least 7 bytes, so that the tag at index 6 can be set below.
        bytes.resize(7 + random() % 48);
        for (std::size_t i = 5; i < bytes.size(); ++i) {
          bytes[i] = static_cast<std::uint8_t>(random());
        }
        // Random bytes seldom get past the family and tag checks, so half of these rounds set both
        // to IPv4 and let the count and the intervals be what is random.
        if (random() % 2 == 0) {
          bytes[5] = 1;
          bytes[6] = 4;
        }
        break;
    }
    const Decoded want = model(bytes);
    ASSERT_EQ(decode(bytes), want) << "round " << round;
    (want.ok ? accepted : refused) += 1;
  }
  // Both outcomes happen, so neither reader is stuck on one answer.
  EXPECT_GT(accepted, 1000);
  EXPECT_GT(refused, 1000);
}

TEST(StateFormat, RefusalsNameTheFault) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string want;
  };
  // Each input is sound up to its one fault, so that no earlier check answers instead. In the
  // last, the first address 2 is above the last address 1; the faulty pair has index 0 and is
  // reported as interval 1.
  const std::vector<Case> cases = {
      {{}, "truncated: 0 bytes, the header alone takes 6"},
      {{'Q', 'V', 'A', 'X', 1, 0}, "it does not start with \"QVAS\""},
      {{'Q', 'V', 'A', 'S', 9, 0}, "version 9 (this build reads version 1)"},
      {{'Q', 'V', 'A', 'S', 1, 4}, "unknown families 4 in byte 5"},
      {{'Q', 'V', 'A', 'S', 1, 2}, "truncated: the IPv6 section is missing"},
      {{'Q', 'V', 'A', 'S', 1, 1, 6}, "the IPv4 section's tag is 6 at byte 6"},
      {{'Q', 'V', 'A', 'S', 1, 1, 4, 0, 0, 0, 0}, "an empty IPv4 section"},
      {{'Q', 'V', 'A', 'S', 1, 0, 0}, "1 bytes after the last section, at byte 6"},
      {{'Q', 'V', 'A', 'S', 1, 1, 4, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1},
       "IPv4 interval 1 is not above the one before it, or its first address is above its last"},
  };
  for (const Case& c : cases) {
    StateView view;
    EXPECT_EQ(decodeState(std::span(c.bytes.data(), c.bytes.size()), view), c.want);
  }
}

}  // namespace
