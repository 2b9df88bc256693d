// The IPv4 index's directory layout against the set's own contains, the
// index's slices and a literal model (the raw intervals, unmerged), on sets
// of the sizes the directory serves, with crowded /16s, at both ends of
// the space, empty and of one interval; and its eight-key compare against
// its portable form.
#include <quarvel/set.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "end_directory.hpp"
#include "set_internal.hpp"

namespace quarvel {

namespace {

using internal::IndexLayout;

struct Raw {
  std::uint32_t first;
  std::uint32_t last;
};

// LiteralModel answers whether any raw interval holds an address: the
// raw intervals sorted by first, with the greatest last of each prefix of
// them, so that no merge of the set's own is trusted.
class LiteralModel {
 public:
  explicit LiteralModel(std::vector<Raw> raw) : raw_(std::move(raw)) {
    std::sort(raw_.begin(), raw_.end(),
              [](const Raw& a, const Raw& b) { return a.first < b.first; });
    std::uint32_t reach = 0;
    for (const Raw& v : raw_) {
      reach = std::max(reach, v.last);
      reach_.push_back(reach);
    }
  }
  [[nodiscard]] bool holds(std::uint32_t x) const {
    const auto after = std::upper_bound(raw_.begin(), raw_.end(), x,
                                        [](std::uint32_t p, const Raw& v) { return p < v.first; });
    return after != raw_.begin() && x <= reach_[static_cast<std::size_t>(after - raw_.begin()) - 1];
  }

 private:
  std::vector<Raw> raw_;
  std::vector<std::uint32_t> reach_;
};

AddressSet setOf(const std::vector<Raw>& raw) {
  AddressSet::Builder builder;
  for (const Raw& v : raw) builder.add(Interval{Ipv4(v.first), Ipv4(v.last)});
  return builder.build();
}

// probesOf returns the addresses at, below and above every end of the
// set, both ends of the space and random ones.
std::vector<Ipv4> probesOf(const AddressSet& set, std::mt19937_64& random, std::size_t extra) {
  std::vector<Ipv4> probes{Ipv4(0U), Ipv4(1U), Ipv4(0xFFFFFFFEU), Ipv4(0xFFFFFFFFU)};
  for (const Interval v : set.intervals()) {
    for (const std::uint32_t at : {v.first.value(), v.last.value()}) {
      probes.emplace_back(at);
      probes.emplace_back(at - 1);
      probes.emplace_back(at + 1);
    }
  }
  for (std::size_t i = 0; i < extra; ++i) probes.emplace_back(static_cast<std::uint32_t>(random()));
  return probes;
}

// expectAllAgree holds every layout's contains and containsEach, and the
// set's contains, to the model over the probes.
void expectAllAgree(const std::vector<Raw>& raw, std::mt19937_64& random, std::size_t extra,
                    const std::string& what) {
  const LiteralModel model(raw);
  const AddressSet set = setOf(raw);
  const std::vector<Ipv4> probes = probesOf(set, random, extra);
  for (const IndexLayout layout :
       {IndexLayout::suited, IndexLayout::slices, IndexLayout::directory}) {
    const AddressSetIndex index = internal::indexAs(set, layout);
    const auto answers = std::make_unique<bool[]>(probes.size());  // NOLINT: a bool buffer
    const std::span<bool> each(answers.get(), probes.size());
    index.containsEach(probes, each);
    for (std::size_t i = 0; i < probes.size(); ++i) {
      const std::uint32_t x = probes[i].value();
      const bool want = model.holds(x);
      ASSERT_EQ(set.contains(probes[i]), want) << what << " at " << toString(probes[i]);
      ASSERT_EQ(index.contains(probes[i]), want)
          << what << " layout " << static_cast<int>(layout) << " at " << toString(probes[i]);
      ASSERT_EQ(each[i], want) << what << " layout " << static_cast<int>(layout) << " each at "
                               << toString(probes[i]);
    }
  }
}

TEST(EndDirectory, EdgesOfTheSpaceAndTinySets) {
  const std::vector<std::vector<Raw>> cases = {
      {},
      {{0, 0}},
      {{0xFFFFFFFFU, 0xFFFFFFFFU}},
      {{0, 0xFFFFFFFFU}},
      {{0x0A000000U, 0x0AFFFFFFU}},
      {{0xFFFF0000U, 0xFFFFFFFFU}},
      {{0, 0xFFFFU}, {0xFFFFFFF0U, 0xFFFFFFFFU}},
      {{0x00010000U, 0x00010000U}, {0x0001FFFFU, 0x0001FFFFU}},  // a /16's first and last
      {{5, 0xFFFFFFFAU}},
  };
  std::mt19937_64 random(1);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    expectAllAgree(cases[i], random, 200, "case " + std::to_string(i));
  }
}

// Random sets of the directory's sizes: ends spread over the space, some
// /16s crowded with more ends than one compare reads (and some with
// exactly eight or nine), and intervals at 0.0.0.0 and reaching the top.
TEST(EndDirectory, RandomSetsWithCrowdedBlocks) {
  std::mt19937_64 random(20261221);
  for (int round = 0; round < 8; ++round) {
    std::vector<Raw> raw;
    const std::size_t spread = 4096 + random() % 12000;
    for (std::size_t i = 0; i < spread; ++i) {
      const auto first = static_cast<std::uint32_t>(random());
      const std::uint32_t length = static_cast<std::uint32_t>(random()) >> (8 + random() % 24);
      raw.push_back({first, first + std::min(length, 0xFFFFFFFFU - first)});
    }
    // Crowded /16s: from a few ends to thousands in one block.
    for (std::size_t block = 0; block < 6; ++block) {
      const std::uint32_t base = static_cast<std::uint32_t>(random()) & 0xFFFF0000U;
      const std::size_t count = std::array<std::size_t, 6>{4, 5, 9, 40, 700, 3000}[block];
      for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t first = base | static_cast<std::uint32_t>(random() & 0xFFFFU);
        raw.push_back(
            {first, std::min(first + static_cast<std::uint32_t>(random() % 4), base | 0xFFFFU)});
      }
    }
    if (round % 2 == 0) raw.push_back({0, static_cast<std::uint32_t>(random() % 3)});
    if (round % 3 == 0)
      raw.push_back({0xFFFFFFFFU - static_cast<std::uint32_t>(random() % 3), 0xFFFFFFFFU});
    if (round == 5) raw.push_back({0xFFFF0000U, 0xFFFFFFFFU});
    expectAllAgree(raw, random, 20000, "round " + std::to_string(round));
  }
}

// The index chooses the directory for sets of a few thousand intervals or
// more whose slice keys are cut short, and its slices otherwise.
TEST(EndDirectory, ChosenForMidSizedSetsOnly) {
  std::mt19937_64 random(7);
  const auto spreadSet = [&](std::size_t count, std::uint32_t mask) {
    std::vector<Raw> raw;
    for (std::size_t i = 0; i < count; ++i) {
      const auto first = static_cast<std::uint32_t>(random()) & mask;
      raw.push_back({first, first});
    }
    return setOf(raw);
  };
  const AddressSet few = spreadSet(100, 0xFFFFFFFFU);
  const AddressSet mid = spreadSet(20000, 0xFFFFFFFFU);
  // In one /12, 20000 intervals' slices are narrow enough for exact keys.
  const AddressSet dense = spreadSet(20000, 0x000FFFFFU);
  // Past 3 * 2^16 intervals the slices' one line a lookup is the faster.
  const AddressSet many = spreadSet(250000, 0xFFFFFFFFU);
  EXPECT_FALSE(internal::usesDirectory(AddressSetIndex(few)));
  EXPECT_TRUE(internal::usesDirectory(AddressSetIndex(mid)));
  EXPECT_FALSE(internal::usesDirectory(AddressSetIndex(dense)));
  EXPECT_FALSE(internal::usesDirectory(AddressSetIndex(many)));
  const AddressSetIndex index(mid);
  std::array<bool, 1> out{};
  EXPECT_THROW(index.containsEach(std::array{Ipv4(1U), Ipv4(2U)}, out), std::invalid_argument);
}

TEST(EndDirectory, LanesEqualTheirPortableForm) {
  std::mt19937_64 random(13);
  std::vector<std::uint16_t> keys(internal::kDirectoryLanes);
  for (int round = 0; round < 20000; ++round) {
    const auto count = static_cast<std::uint32_t>(random() % (internal::kDirectoryLanes + 1));
    const auto draw = [&]() -> std::uint16_t {
      switch (random() % 4) {
        case 0:
          return 0;
        case 1:
          return 0xFFFFU;
        default:
          return static_cast<std::uint16_t>(random());
      }
    };
    for (std::uint16_t& key : keys) key = draw();
    std::sort(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count));
    std::uint16_t low = draw();
    if (count > 0 && random() % 2 == 0) low = keys[random() % count];
    std::uint32_t want = 0;
    for (std::uint32_t i = 0; i < count; ++i) want += static_cast<std::uint32_t>(keys[i] <= low);
    ASSERT_EQ(internal::belowInLanes(keys.data(), count, low), want) << round;
    ASSERT_EQ(internal::belowInLanesPortable(keys.data(), count, low), want) << round;
  }
}

}  // namespace
}  // namespace quarvel
