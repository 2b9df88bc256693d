// Tests of the dotted-quad core (src/dotted_quad.cpp): the ordinary-quad
// kernels, held to a literal model and to each other, and the canonical text
// of a 32-bit value.
#include <quarvel/ip.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "dotted_quad.hpp"
#include "ip_internal.hpp"
#include "support/speller.hpp"
#include "support/text_model.hpp"

namespace quarvel {
namespace {

using support::bits32;
using support::canonicalModel;
using support::Speller;

// ordinaryQuadModel: four parts, each one to three ASCII digits, at most 255.
std::optional<std::uint32_t> ordinaryQuadModel(std::string_view text) {
  const std::vector<std::string> parts = readIp(text);
  if (parts.size() != 4) return std::nullopt;
  std::uint32_t value = 0;
  for (const std::string& part : parts) {
    if (part.empty() || part.size() > 3 || !support::allOf(part, "0123456789")) return std::nullopt;
    const int number = std::stoi(part);
    if (number > 255) return std::nullopt;
    value = value << 8 | static_cast<std::uint32_t>(number);
  }
  return value;
}

TEST(ParseOrdinaryQuad, AcceptsExactlyTheOrdinaryQuads) {
  struct Case {
    std::string text;
    std::optional<std::uint32_t> value;
  };
  const std::vector<Case> cases = {
      {"192.168.1.1", 0xC0A80101},
      {"0.0.0.0", 0},
      {"255.255.255.255", 0xFFFFFFFF},
      {"001.002.003.004", 0x01020304},
      {"1.2.3.256", std::nullopt},   // above 255
      {"1.2.3.0255", std::nullopt},  // four digits
      {"1.2.3", std::nullopt},       // three parts
      {"1.2.3.4.5", std::nullopt},   // five parts
      {"1.2.3.", std::nullopt},      // empty last part
      {" 1.2.3.4", std::nullopt},    // white space is for the general path
      {"1.2.3.0x4", std::nullopt},   // hex is for the general path
      {"1.2.3.-0", std::nullopt},    // signs are for the general path
      {"1.2.3.45", 0x0102032D},      // eight bytes: the second load overlaps the first fully
      {"1.2.3.4x", std::nullopt},    // eight bytes, the last no digit
      {"1.2.3.4", 0x01020304},       // seven bytes: the shortest quad
      {"1.2.34", std::nullopt},      // too short for four parts
      {std::string("1.2.3.4\0", 8), std::nullopt},  // a zero byte inside the text is no digit
      {"1.2.3.\xC4\xB5", std::nullopt},             // non-ASCII bytes
      {"255.255.255.2555", std::nullopt},           // sixteen bytes
      {"1.22.333.4", std::nullopt},                 // 333 is above 255
      {"1.2..34.5", std::nullopt},                  // an empty part among four dots
  };
  for (const Case& c : cases) EXPECT_EQ(internal::parseOrdinaryQuad(c.text), c.value) << c.text;

  Speller speller(99);
  for (int i = 0; i < 20'000; ++i) {
    const std::string text = speller.oddText();
    const std::optional<std::uint32_t> fast = internal::parseOrdinaryQuad(text);
    EXPECT_EQ(fast, ordinaryQuadModel(text)) << text;
    if (fast) {
      EXPECT_EQ(internal::readOctetsGeneral(text).getBinary(), bits32(*fast)) << text;
    }
  }
}

// packedModel is ordinaryQuadModel in parseOrdinaryQuadPacked's word, with
// the flag for a part of two or three digits that starts with '0'.
std::uint64_t packedModel(std::string_view text) {
  const std::optional<std::uint32_t> value = ordinaryQuadModel(text);
  if (!value) return 0;
  const std::vector<std::string> parts = readIp(text);
  const bool leadingZero = std::any_of(parts.begin(), parts.end(), [](const std::string& part) {
    return part.size() > 1 && part.front() == '0';
  });
  return internal::kOrdinary | (leadingZero ? internal::kLeadingZero : 0) | *value;
}

// nearQuads returns odd spellings, near misses built from digits and dots
// (lengths 5 to 17, sometimes a stray byte), and canonical quads with one
// byte changed.
std::vector<std::string> nearQuads(std::uint64_t seed) {
  Speller speller(seed);
  std::mt19937_64 rng(seed);
  const std::string_view alphabet = "0123456789...255";
  const std::string_view strays = std::string_view("x /\0\x80\xFF-", 7);
  std::vector<std::string> texts;
  for (int i = 0; i < 20'000; ++i) texts.push_back(speller.oddText());
  for (int i = 0; i < 50'000; ++i) {
    std::string text(5 + rng() % 13, '0');
    for (char& c : text) c = alphabet[rng() % alphabet.size()];
    if (rng() % 8 == 0) text[rng() % text.size()] = strays[rng() % strays.size()];
    texts.push_back(text);
  }
  for (int i = 0; i < 20'000; ++i) {
    std::string text = speller.canonicalQuad();
    text[rng() % text.size()] = alphabet[rng() % alphabet.size()];
    texts.push_back(text);
  }
  return texts;
}

TEST(ParseOrdinaryQuad, BothKernelsAgreeWithTheModel) {
  constexpr std::uint64_t kSeed = 4242;
  for (const std::string& text : nearQuads(kSeed)) {
    const std::uint64_t want = packedModel(text);
    EXPECT_EQ(internal::parseOrdinaryQuadScalar(text), want) << '[' << text << "] seed " << kSeed;
    if (internal::hasShuffleKernel()) {
      EXPECT_EQ(internal::parseOrdinaryQuadShuffle(text), want)
          << '[' << text << "] seed " << kSeed;
    }
    EXPECT_EQ(internal::parseOrdinaryQuadPacked(text), want) << '[' << text << "] seed " << kSeed;
  }
}

// The reader of many texts by their ends gives each the strict reading,
// whatever the 16 bytes before the text hold: digits and dots that would
// make a longer quad, or bytes of any value.
TEST(ParseCanonicalQuadsAtEnds, BothKernelsAgreeWithTheModel) {
  constexpr std::uint64_t kSeed = 2212;
  std::mt19937_64 rng(kSeed);
  std::vector<std::string> texts = nearQuads(kSeed);
  for (const std::string_view text :
       {"1.2.3.4", "255.255.255.255", "01.2.3.4", "", "1.2.3.4.5.6.7.8.9"}) {
    texts.emplace_back(text);
  }
  // Each text at the end of its own buffer, 16 bytes of trap before it.
  std::vector<std::string> buffers;
  std::vector<internal::TextEnd> ends;
  for (const std::string& text : texts) {
    std::string buffer(16, '\0');
    for (char& c : buffer) {
      c = rng() % 2 == 0 ? "1.9"[rng() % 3] : static_cast<char>(rng());
    }
    buffers.push_back(buffer + text);
  }
  ends.reserve(buffers.size());
  for (const std::string& buffer : buffers) {
    ends.push_back({buffer.data() + buffer.size(), buffer.size() - 16});
  }
  std::vector<std::uint64_t> scalar(ends.size());
  std::vector<std::uint64_t> chosen(ends.size());
  internal::parseCanonicalQuadsAtEndsScalar(ends, scalar.data());
  internal::parseCanonicalQuadsAtEnds(ends, chosen.data());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::uint64_t packed = packedModel(texts[i]);
    const std::uint64_t want = (packed & internal::kLeadingZero) != 0 ? 0 : packed;
    EXPECT_EQ(scalar[i], want) << '[' << texts[i] << "] seed " << kSeed;
    EXPECT_EQ(chosen[i], want) << '[' << texts[i] << "] seed " << kSeed;
    EXPECT_EQ(want, internal::parseCanonicalQuadPacked(texts[i])) << '[' << texts[i] << ']';
  }
}

TEST(CanonicalText, MatchesDecimalRenderingOfEachOctet) {
  const std::vector<std::uint32_t> edges = {
      0, 1, 9, 10, 99, 100, 255, 256, 0x0A0B0C0D, 0x64646464, 0xFF00FF00, 0xFFFFFFFE, 0xFFFFFFFF};
  for (const std::uint32_t value : edges) {
    EXPECT_EQ(internal::canonicalText(value), canonicalModel(value)) << value;
    EXPECT_EQ(toLogIp(Ipv4(value)).getLogIp(), canonicalModel(value)) << value;
  }
  Speller speller(3);
  for (int i = 0; i < 20'000; ++i) {
    const std::uint32_t value = speller.word();
    EXPECT_EQ(toLogIp(Ipv4(value)).getLogIp(), canonicalModel(value)) << value;
  }
}

}  // namespace
}  // namespace quarvel
