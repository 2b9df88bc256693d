// The interval and entry readers against a literal model of the split rule
// (try the first dash, then every later one), and their work held linear in
// the text on hostile shapes.
#include <quarvel/prefix.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "prefix_internal.hpp"

namespace quarvel {
namespace {

constexpr std::array kSpellings{Spelling::strict, Spelling::lenient, Spelling::inetAton,
                                Spelling::url};

std::string_view trimmedRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}
std::string_view trimmedLeft(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// modelAt reads the text split at one dash: both halves, blanks beside the
// dash dropped, in order.
std::optional<Interval> modelAt(std::string_view text, std::size_t dash, Spelling spelling) {
  const std::optional<Ipv4> first = tryParseIpv4(trimmedRight(text.substr(0, dash)), spelling);
  const std::optional<Ipv4> last = tryParseIpv4(trimmedLeft(text.substr(dash + 1)), spelling);
  if (!first || !last || *last < *first) return std::nullopt;
  return Interval{*first, *last};
}

// modelInterval tries the first dash, and for every spelling but strict each
// later dash in turn: the first split that reads wins.
std::optional<Interval> modelInterval(std::string_view text, Spelling spelling) {
  for (std::size_t at = text.find('-'); at != std::string_view::npos; at = text.find('-', at + 1)) {
    if (const std::optional<Interval> read = modelAt(text, at, spelling)) return read;
    if (spelling == Spelling::strict) break;
  }
  return std::nullopt;
}

// modelEntry: a "/" makes a block; a text with a dash is an address if it
// reads as one (not in strict), else an interval; otherwise an address.
std::optional<Interval> modelEntry(std::string_view text, Spelling spelling) {
  if (text.find('/') != std::string_view::npos) return tryParseEntry(text, spelling);
  const std::optional<Ipv4> address = tryParseIpv4(text, spelling);
  if (text.find('-') != std::string_view::npos) {
    if (spelling != Spelling::strict && address) return Interval{*address, *address};
    return modelInterval(text, spelling);
  }
  if (!address) return std::nullopt;
  return Interval{*address, *address};
}

void expectLikeModel(const std::string& text) {
  for (const Spelling spelling : kSpellings) {
    SCOPED_TRACE(testing::Message()
                 << "text \"" << text << "\" spelling " << static_cast<int>(spelling));
    const std::optional<Interval> want = modelInterval(text, spelling);
    EXPECT_EQ(tryParseInterval(text, spelling), want);
    if (want) {
      EXPECT_EQ(parseInterval(text, spelling), *want);
    } else {
      EXPECT_THROW((void)parseInterval(text, spelling), Error);
    }
    const std::optional<Interval> wantEntry = modelEntry(text, spelling);
    EXPECT_EQ(tryParseEntry(text, spelling), wantEntry);
    if (wantEntry) {
      EXPECT_EQ(parseEntry(text, spelling), *wantEntry);
    } else {
      EXPECT_THROW((void)parseEntry(text, spelling), Error);
    }
  }
}

TEST(IntervalReader, ChosenTextsReadAsTheModelReadsThem) {
  for (const char* text : {
           "1.2.3.4-1.2.3.5",
           "1.2.3.4 - 1.2.3.5",
           "-0.1.2.3 - 1.2.3.4",
           "-0.1.2.3--0.1.2.4",
           "0.0.0.-0 - -0.0.0.1",
           "(-0).1.2.3-(-0).1.2.4",
           "1.2.3.4 - 5 - 6",
           "1.2.3.4 x-1.2.3.5",
           "1.2.3.4 x-1.2.3.5 y",
           "1-2-3",
           "1 -2 -3",
           "0x1-0x2",
           "1.2.3.4-",
           "-1.2.3.4",
           "--",
           "1.2.3.4 --- 1.2.3.5",
           "1.2.3.4 -x -1.2.3.5 -",
           "1\t-2",
           "1.2.3.5-1.2.3.4",
           "-0.-0.-0.-0--0.-0.-0.-0",
           "-0.-0.-0.-0--0.-0.-0.-1",
           "1 - 2 x - 3 y - 4 z",
       }) {
    expectLikeModel(text);
  }
  expectLikeModel(std::string("1.2.3.4\0-1\0-2", 13));
}

// Random short texts of the bytes that make splits hard: every spelling's
// reader is held to the model on each.
TEST(IntervalReader, RandomTextsReadAsTheModelReadsThem) {
  constexpr std::string_view kBytes{"-- - 0123456789..xX()\t\0", 23};
  std::mt19937 random(20261221);
  std::uniform_int_distribution<std::size_t> pick(0, kBytes.size() - 1);
  std::uniform_int_distribution<std::size_t> length(0, 24);
  for (int round = 0; round < 20000; ++round) {
    std::string text(length(random), ' ');
    for (char& c : text) c = kBytes[pick(random)];
    expectLikeModel(text);
  }
}

// Random texts near the readable ones: two addresses of a few shapes with
// dashes, blanks and junk around and between them.
TEST(IntervalReader, RandomNearIntervalsReadAsTheModelReadsThem) {
  const std::vector<std::string> pieces{"1.2.3.4",   "-0.1.2.3", "0x7f.1",     "-0",
                                        "010.0.0.1", "-",        " ",          "x",
                                        "1",         "  - ",     "(-0).0.0.9", "255.255.255.255"};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> count(1, 7);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int i = count(random); i > 0; --i) text += pieces[pick(random)];
    expectLikeModel(text);
  }
}

// repeat writes unit over and over up to n bytes, after head.
std::string repeat(std::string_view head, std::string_view unit, std::size_t n) {
  std::string text(head);
  while (text.size() < n) text += unit;
  text.resize(n);
  return text;
}

// The hostile shapes at 10^6 bytes: the work (bytes handed to the address
// reader) stays within a few passes over the text, and doubling the text
// at most doubles it.
TEST(IntervalReader, WorkIsLinearInTheText) {
  constexpr std::size_t kN = 1'000'000;
  struct Shape {
    std::string_view head;
    std::string_view unit;
  };
  const std::array<Shape, 7> shapes{{{"", "-"},
                                     {"", "- "},
                                     {"1.2.3.4 ", "-"},
                                     {"1.2.3.4 ", "-1.2.3.4 "},
                                     {"", "-0.-0.-0.-0-"},
                                     {"", "1.2.3.4-"},
                                     {"", "0x- 1 -"}}};
  for (const Shape& shape : shapes) {
    for (const Spelling spelling : kSpellings) {
      SCOPED_TRACE(testing::Message() << "shape \"" << shape.head << "\" + \"" << shape.unit
                                      << "\" spelling " << static_cast<int>(spelling));
      const std::string text = repeat(shape.head, shape.unit, kN);
      const std::size_t work = internal::intervalReadWork(text, spelling);
      EXPECT_LE(work, 8 * kN);
      const std::size_t twice =
          internal::intervalReadWork(repeat(shape.head, shape.unit, 2 * kN), spelling);
      EXPECT_LE(twice, 2 * work + 64);
    }
  }
}

TEST(IntervalReader, WorkCountsEachHalfOnceOnAnOrdinaryText) {
  EXPECT_EQ(internal::intervalReadWork("1.2.3.4 - 1.2.3.5", Spelling::lenient), 14U);
  EXPECT_EQ(internal::intervalReadWork("1.2.3.4", Spelling::lenient), 0U);
}

}  // namespace
}  // namespace quarvel
