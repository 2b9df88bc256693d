// The plain reader of four small parts tests blanks by one bit of a word and
// reads decimal digits apart from the other bases: every byte value, put
// where a blank or a digit may stand, must read as the general reader reads
// it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dotted_quad.hpp"

namespace quarvel::internal {
namespace {

// Each text has its byte at `at` replaced by every byte value in turn.
struct Slot {
  std::string text;
  std::size_t at;
  // The slot holds a blank: a single byte reads there exactly when it is an
  // ASCII blank.
  bool blank;
};

TEST(QuadPlain, EveryByteInABlankOrDigitSlot) {
  // A blank slot stands beside another blank, never beside a digit, so that
  // no byte but a blank makes a number there.
  const std::vector<Slot> slots = {
      {" \t1.2.3.4", 0, true},
      {"1\t .2.3.4", 2, true},
      {"1. \t2.3.4", 2, true},
      {"1.2.3.4\t ", 8, true},
      {" \t0x1.0o2.3.4", 0, true},
      {"0x1\t .2.3.4", 4, true},
      {"00192.00168.00001.00001", 4, false},
      {"00192.00168.00001.00001", 0, false},
      {"0x1.2.3.4", 2, false},
      {"0o1.2.3.4", 2, false},
      {"0x1.2.3.4", 1, false},
      {"255.255.255.255", 2, false},
      {"1.2.3.4", 6, false},
  };
  int blanksRead = 0;
  for (const Slot& slot : slots) {
    for (unsigned byte = 0; byte < 256; ++byte) {
      std::string text = slot.text;
      text[slot.at] = static_cast<char>(byte);
      const std::optional<std::uint32_t> general = parseSmallPartsQuadGeneral(text);
      const std::optional<std::uint32_t> plain = parsePlainPartsQuad(text);
      if (plain) {
        EXPECT_EQ(plain, general) << slot.text << " byte " << byte;
      }
      if (slot.blank) {
        const bool asciiBlank = byte == ' ' || (byte >= '\t' && byte <= '\r');
        EXPECT_EQ(plain.has_value(), asciiBlank) << slot.text << " byte " << byte;
        EXPECT_EQ(plain, general) << slot.text << " byte " << byte;
        blanksRead += plain ? 1 : 0;
      }
      EXPECT_EQ(parseSmallPartsQuad(text), general) << slot.text << " byte " << byte;
    }
  }
  // Six blank slots, six ASCII blanks each.
  EXPECT_EQ(blanksRead, 36);
}

struct DigitCase {
  std::string text;
  std::optional<std::uint32_t> want;
};

TEST(QuadPlain, DecimalAndOtherBases) {
  const std::vector<DigitCase> cases = {
      {"0.0.0.0", 0},
      {"00192.00168.00001.00001", 0xC0A80101},
      {"255.0255.00255.000255", 0xFFFFFFFF},
      {"0000000000000000000000000000009.1.1.1", 0x09010101},
      {"0x9.0xA.0xf.0XFF", 0x090A0FFF},
      {"0o7.0O10.0o377.0", 0x0708FF00},
      {"256.0.0.0", std::nullopt},
      {"0256.0.0.0", std::nullopt},
      {"1000.0.0.0", std::nullopt},
      {"0x100.0.0.0", std::nullopt},
      {"0o400.0.0.0", std::nullopt},
      {"9a.0.0.0", std::nullopt},
      {"0o8.0.0.0", std::nullopt},
      {"/.0.0.0", std::nullopt},
      {":.0.0.0", std::nullopt},
  };
  for (const DigitCase& c : cases) {
    EXPECT_EQ(parsePlainPartsQuad(c.text), c.want) << c.text;
    EXPECT_EQ(parseSmallPartsQuadGeneral(c.text), c.want) << c.text;
  }
}

}  // namespace
}  // namespace quarvel::internal
