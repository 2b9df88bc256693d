// escapeTo, the one writer of texts inside messages, held to a literal
// model written from Unicode's table of well-formed UTF-8 (Table 3-7) over
// random texts and rooms; quoteForMessage is escapeTo inside quotes.
#include <quarvel/error.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace quarvel {
namespace {

// modelLength returns the length of the well-formed UTF-8 character at
// text[at], or 0: the lead byte and each continuation byte in the ranges of
// Table 3-7.
std::size_t modelLength(std::string_view text, std::size_t at) {
  // Row holds the range of lead bytes it covers, the low and high bound of each continuation byte,
  // and the total length. Rows with fewer than three continuation bytes leave the rest of ranges
  // zero, which is never read because length ends the loop first.
  struct Row {
    unsigned lead, leadLast;
    std::array<unsigned, 6> ranges;  // first, last of each continuation byte
    std::size_t length;
  };
  constexpr std::array<Row, 7> kRows = {{
      {0xC2, 0xDF, {0x80, 0xBF}, 2},
      {0xE0, 0xE0, {0xA0, 0xBF, 0x80, 0xBF}, 3},
      {0xE1, 0xEC, {0x80, 0xBF, 0x80, 0xBF}, 3},
      {0xED, 0xED, {0x80, 0x9F, 0x80, 0xBF}, 3},
      {0xEE, 0xEF, {0x80, 0xBF, 0x80, 0xBF}, 3},
      {0xF0, 0xF0, {0x90, 0xBF, 0x80, 0xBF, 0x80, 0xBF}, 4},
      {0xF1, 0xF3, {0x80, 0xBF, 0x80, 0xBF, 0x80, 0xBF}, 4},
  }};
  // The loop below runs one step past kRows and takes this row last. A lead byte that no row
  // covers, such as 0x80 or 0xF5, falls through to the final return 0.
  constexpr Row kLast = {0xF4, 0xF4, {0x80, 0x8F, 0x80, 0xBF, 0x80, 0xBF}, 4};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (std::size_t r = 0; r <= kRows.size(); ++r) {
    const Row& row = r < kRows.size() ? kRows[r] : kLast;
    if (byte(at) < row.lead || byte(at) > row.leadLast) continue;
    // This must come before the continuation bytes are read, or byte(at + i) would index past the
    // end of text.
    if (at + row.length > text.size()) return 0;
    for (std::size_t i = 1; i < row.length; ++i) {
      // Continuation byte i has its bounds at 2 * (i - 1) and 2 * i - 1. For ED A0 80, i is 1 and
      // the bounds are 0x80 and 0x9F; A0 lies above them, so the length is 0.
      if (byte(at + i) < row.ranges[2 * (i - 1)] || byte(at + i) > row.ranges[2 * i - 1]) return 0;
    }
    return row.length;
  }
  return 0;
}

// One step of the model: the output text and how many input bytes it stands for.
struct Piece {
  std::string shown;
  std::size_t read;
};

// Needs at < text.size(). A malformed sequence consumes just one byte, so the model tries again at
// the next one: ED A0 80 becomes \xed\xa0\x80 in three pieces.
Piece modelPiece(std::string_view text, std::size_t at, Quotes quotes) {
  const auto byte = static_cast<unsigned char>(text[at]);
  const std::string hex = "0123456789abcdef";
  const std::string escaped = {'\\', 'x', hex[byte / 16], hex[byte % 16]};
  if (byte >= 0x80) {
    const std::size_t length = modelLength(text, at);
    return length == 0 ? Piece{escaped, 1} : Piece{std::string(text.substr(at, length)), length};
  }
  // These three are tested before the general control range, which would otherwise show a newline
  // as \x0a.
  if (byte == '\n') return {"\\n", 1};
  if (byte == '\t') return {"\\t", 1};
  if (byte == '\r') return {"\\r", 1};
  if (quotes == Quotes::escaped && (byte == '"' || byte == '\\')) {
    return {std::string("\\") + static_cast<char>(byte), 1};
  }
  if (byte < 0x20 || byte == 0x7F) return {escaped, 1};
  return {std::string(1, static_cast<char>(byte)), 1};
}

TEST(EscapeTo, IsTheModelForEveryTextAndRoom) {
  std::mt19937 random(19);
  const std::array<std::string, 12> atoms = {"a",
                                             "\"",
                                             "\\",
                                             "\n",
                                             "\t",
                                             "\r",
                                             "\x01",
                                             "\x7f",
                                             "\xc3\xa9",
                                             "\xe2\x82\xac",
                                             "\xf0\x9f\x98\x80",
                                             "\xed\xa0\x80"};
  std::size_t cut = 0;
  for (int n = 0; n < 200'000; ++n) {
    std::string text;
    // Zero to eleven parts, so the empty text is covered too.
    for (auto parts = random() % 12; parts > 0; --parts) {
      if (random() % 3 == 0) {
        text += static_cast<char>(random() % 256);  // any byte, stray ones too
      } else {
        text += atoms[random() % atoms.size()];
      }
    }
    const Quotes quotes = random() % 2 == 0 ? Quotes::kept : Quotes::escaped;
    // No input byte grows to more than four output bytes, so rooms run from 0 to one more than the
    // largest need. The + 2 also keeps the divisor above zero for an empty text.
    const std::size_t room = random() % (4 * text.size() + 2);
    std::string want;
    std::size_t read = 0;
    while (read < text.size()) {
      const Piece piece = modelPiece(text, read, quotes);
      // A piece is written whole or not at all, and the first that does not fit ends the text.
      // With room 3, "a" followed by 0x01 gives "a" with one byte read, since \x01 needs four.
      if (want.size() + piece.shown.size() > room) break;
      want += piece.shown;
      read += piece.read;
    }
    // Eight marker bytes lie beyond the room, so an overrun shows up in the last check on out
    // instead of corrupting memory.
    std::string out(room + 8, '#');
    const Escaped got = escapeTo(text, out.data(), room, quotes);
    ASSERT_EQ(got.read, read) << text;
    ASSERT_EQ(got.written, want.size()) << text;
    ASSERT_EQ(out.substr(0, got.written), want) << text;
    ASSERT_EQ(out.substr(got.written), std::string(room + 8 - got.written, '#')) << text;
    if (quotes == Quotes::escaped && text.size() <= 97) {
      // Four bytes for each input byte is enough to hold the whole text uncut.
      std::string all(4 * text.size(), '\0');
      const Escaped whole = escapeTo(text, all.data(), all.size(), quotes);
      ASSERT_EQ(quoteForMessage(text), '"' + all.substr(0, whole.written) + '"') << text;
    }
    cut += read < text.size() ? 1U : 0U;
  }
  // Guards the test itself: if few texts were cut, the stopping rule would hardly be exercised.
  EXPECT_GT(cut, 10'000U);  // the room cut many texts short
}

}  // namespace
}  // namespace quarvel
