// Tests of the text form (src/text_form.cpp) as LogIp and SubnetMask show
// it: the record and list forms, and the string literal of any text,
// control characters, code points and ill-formed UTF-8 included.
#include <quarvel/ip.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {
namespace {

TEST(TextForm, RecordsInParenthesesFromPrecedenceEleven) {
  const LogIp address = mkLogIp("1.2.3.4");
  EXPECT_EQ(show(address), "LogIp {getLogIp = \"1.2.3.4\"}");
  EXPECT_EQ(show(address).size(), 28U);
  EXPECT_EQ(show(mkLogIp("192.168.1.1")).size(), 32U);
  EXPECT_EQ(showsPrec(10, address), show(address));
  EXPECT_EQ(showsPrec(-3, address, "!"), show(address) + "!");
  EXPECT_EQ(showsPrec(11, address, " rest"), "(LogIp {getLogIp = \"1.2.3.4\"}) rest");
  const SubnetMask mask = mkSubnetMask("255.255.255.0");
  EXPECT_EQ(show(mask), "SubnetMask {getSubnetMask = \"255.255.255.0\"}");
  EXPECT_EQ(show(mask).size(), 44U);
  EXPECT_EQ(showsPrec(11, mask).size(), 46U);
  // Appended, not "(" + ...: g++ 12 warns (-Wrestrict) on the inlined insert
  // at the front of a temporary.
  std::string parenthesised = "(";
  parenthesised += show(mask);
  parenthesised += ")x";
  EXPECT_EQ(showsPrec(12, mask, "x"), parenthesised);
  EXPECT_EQ(show(mkSubnetMask("\"\\.\x7F.\t.\xC3\xA9"
                              "5")),
            "SubnetMask {getSubnetMask = \"\\\"\\\\.\\DEL.\\t.\\233\\&5\"}");
}

TEST(TextForm, ListsWithoutBlanks) {
  EXPECT_EQ(showList(std::span<const LogIp>{}), "[]");
  EXPECT_EQ(showList(std::span<const SubnetMask>{}, "z"), "[]z");
  const std::vector<LogIp> addresses = {mkLogIp("1.2.3.4"), mkLogIp("5.6.7.8")};
  EXPECT_EQ(showList(addresses, "."),
            "[LogIp {getLogIp = \"1.2.3.4\"},LogIp {getLogIp = \"5.6.7.8\"}].");
  const std::vector<SubnetMask> masks = {mkSubnetMask("0.0.0.0")};
  EXPECT_EQ(showList(masks), "[SubnetMask {getSubnetMask = \"0.0.0.0\"}]");
}

TEST(TextForm, StreamsWriteShow) {
  std::ostringstream out;
  out << mkLogIp("1.2.3.4") << '|' << mkSubnetMask("255.0.0.0");
  EXPECT_EQ(out.str(), show(mkLogIp("1.2.3.4")) + "|" + show(mkSubnetMask("255.0.0.0")));
}

// literalOf is the string literal that the text form writes for text.
// Dots are added in front to make the four parts that every LogIp has.
std::string literalOf(const std::string& text) {
  const auto dots = static_cast<std::size_t>(std::count(text.begin(), text.end(), '.'));
  const std::string filler(3 - dots, '.');
  const std::string form = show(mkLogIp(filler + text));
  const std::string head = "LogIp {getLogIp = \"" + filler;
  return form.substr(head.size(), form.size() - head.size() - 2);
}

TEST(StringLiteral, ControlCharactersByName) {
  const std::array<std::string_view, 32> names = {
      "\\NUL", "\\SOH", "\\STX", "\\ETX", "\\EOT", "\\ENQ", "\\ACK", "\\a",
      "\\b",   "\\t",   "\\n",   "\\v",   "\\f",   "\\r",   "\\SO",  "\\SI",
      "\\DLE", "\\DC1", "\\DC2", "\\DC3", "\\DC4", "\\NAK", "\\SYN", "\\ETB",
      "\\CAN", "\\EM",  "\\SUB", "\\ESC", "\\FS",  "\\GS",  "\\RS",  "\\US"};
  for (int code = 0; code < 32; ++code) {
    const std::string text(1, static_cast<char>(code));
    EXPECT_EQ(literalOf(text), names[static_cast<std::size_t>(code)]) << code;
    EXPECT_EQ(literalOf(text + "1"), std::string(names[static_cast<std::size_t>(code)]) + "1")
        << code;
  }
}

TEST(StringLiteral, RowByRow) {
  struct Case {
    std::string text;
    std::string literal;
  };
  const std::vector<Case> cases = {
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"'", "'"},
      {" azAZ09~!{}", " azAZ09~!{}"},
      {"\x7F", "\\DEL"},
      {"\x7F"
       "1",
       "\\DEL1"},
      {"\x0EH", "\\SO\\&H"},  // \SOH would read as one control character
      {"\x0E"
       "h",
       "\\SOh"},
      {"\x0E", "\\SO"},  // the closing quote needs no separator
      {"\x01H", "\\SOHH"},
      {"\xC3\xA9"
       "1",
       "\\233\\&1"},  // é then a digit
      {"\xC3\xA9"
       ".",
       "\\233."},
      {"\xC3\xA9", "\\233"},
      {"\xC2\x80", "\\128"},  // the first code point above 127
      {"\xE2\x82\xAC"
       "0",
       "\\8364\\&0"},                    // euro sign then a digit
      {"\xF0\x9D\x84\x9E", "\\119070"},  // a four-byte character
      {"\xF4\x8F\xBF\xBF"
       "9",
       "\\1114111\\&9"},  // the last code point
      {"\xC2\xA0"
       "7",
       "\\160\\&7"},  // a no-break space is escaped like any other
      {"\xC3\xA9\xC3\xA9", "\\233\\233"},
  };
  for (const Case& c : cases) EXPECT_EQ(literalOf(c.text), c.literal) << c.text;
}

TEST(StringLiteral, IllFormedUtf8IsOneReplacementPerMaximalSubpart) {
  const std::string r = "\\65533";
  struct Case {
    std::string text;
    std::string literal;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"\xFF", r, "a byte that never starts a character"},
      {"\x80", r, "a lone continuation byte"},
      {"\xC3", r, "a lead byte at the end"},
      {"\xC3"
       "1",
       r + "\\&1", "a replacement is a numeric escape too"},
      {"\xC3"
       "a",
       r + "a", "the letter after a bad lead byte is itself"},
      {"\xC0\xAF", r + r, "overlong two-byte form: C0 never starts a character"},
      {"\xE0\x80\x80", r + r + r, "overlong three-byte form"},
      {"\xED\xA0\x80", r + r + r, "a surrogate"},
      {"\xF4\x90\x80\x80", r + r + r + r, "above U+10FFFF"},
      {"\xF5\x80", r + r, "F5 never starts a character"},
      {"\xE2\x82", r, "a truncated euro sign is one sequence"},
      {"\xE2\x82"
       "A",
       r + "A", "a truncated euro sign before a letter"},
      {"\xF0\x9D\x84"
       "1",
       r + "\\&1", "a truncated four-byte character before a digit"},
      {"\xE2\x28\xA1", r + "(" + r, "an ASCII byte ends the sequence and stands for itself"},
      {"\xE2\x82\xE2\x82\xAC", r + "\\8364", "a truncated sequence, then a whole one"},
  };
  for (const Case& c : cases) EXPECT_EQ(literalOf(c.text), c.literal) << c.why;
}

}  // namespace
}  // namespace quarvel
