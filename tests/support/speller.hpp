// Random dotted texts for the tests of the dotted-text readers: numbers in
// every notation the integer-text rule reads (decimal, 0x, 0o, leading zeros,
// signs, blanks, parentheses), parts spelt wrongly now and then, and texts of
// mostly four such parts. Seeded, so every run reads the same texts.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <utility>

#include "support/text_model.hpp"

namespace quarvel::support {

class Speller {
 public:
  explicit Speller(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t below(std::uint64_t n) {
    return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng_);
  }
  bool chance(int percent) { return below(100) < static_cast<std::uint64_t>(percent); }
  std::uint32_t word() { return static_cast<std::uint32_t>(rng_()); }

  std::string blanks() {
    std::string out;
    for (std::uint64_t n = below(3); n > 0; --n) out += kWhiteSpaces[below(kWhiteSpaces.size())];
    return out;
  }

  std::string digitsOf(std::uint64_t value, int base, bool upper) {
    if (value == 0) return "0";
    std::string out;
    const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    const auto radix = static_cast<std::uint64_t>(base);
    for (; value != 0; value /= radix) out.insert(out.begin(), alphabet[value % radix]);
    return out;
  }

  // number spells value in a random notation, with leading zeros sometimes.
  std::string number(std::uint64_t value) {
    const std::string zeros(chance(30) ? below(4) : 0, '0');
    switch (below(5)) {
      case 0:
        return std::string(chance(50) ? "0x" : "0X") + zeros + digitsOf(value, 16, chance(50));
      case 1:
        return std::string(chance(50) ? "0o" : "0O") + zeros + digitsOf(value, 8, false);
      default:
        return zeros + digitsOf(value, 10, false);
    }
  }

  // oddPart spells a random value in a random way, sometimes wrongly.
  std::string oddPart() {
    static const std::array<std::string_view, 14> garbage = {
        "", " ", "x", "+1", "1e3", "(1", "1)", "-(1)", "()", "0x", "0o9", "1 2", "٣", "--1"};
    if (chance(8)) return std::string(garbage[below(garbage.size())]);
    std::uint64_t value = below(256);
    if (chance(10)) value = 256 + below(70000);
    if (chance(3)) value = std::numeric_limits<std::uint64_t>::max() - below(2);
    std::string core = number(value);
    if (chance(10)) {
      // Appended, not "-" + ...: g++ 12 warns (-Wrestrict) on the inlined
      // insert at the front of a temporary.
      std::string negated = "-";
      negated += blanks();
      negated += core;
      core = std::move(negated);
    }
    if (value >= std::numeric_limits<std::uint64_t>::max() - 1 && chance(30))
      core += "0";  // 2^64 and more
    for (std::uint64_t depth = chance(25) ? below(4) : 0; depth > 0; --depth) {
      std::string wrapped = "(";
      wrapped += blanks();
      wrapped += core;
      wrapped += blanks();
      wrapped += ')';
      core = std::move(wrapped);
    }
    std::string out = chance(25) ? blanks() : "";
    out += core;
    if (chance(25)) out += blanks();
    return out;
  }

  std::string canonicalQuad() { return canonicalModel(word()); }

  // oddText is a dotted text of mostly four parts, each spelt oddly.
  std::string oddText() {
    if (chance(20)) return canonicalQuad();
    const std::uint64_t parts = chance(85) ? 4 : (chance(50) ? 3 : 5);
    std::string out;
    for (std::uint64_t i = 0; i < parts; ++i) {
      if (i != 0) out += '.';
      out += chance(30) ? std::to_string(below(300)) : oddPart();
    }
    return out;
  }

 private:
  std::mt19937_64 rng_;
};

}  // namespace quarvel::support
