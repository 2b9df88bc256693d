/*
 * Exercises the IPv4 readers, the writers and conversions such as toLogIp and toSubnetMask. Tables
 * of spellings run through expectParse, which puts one text to three entry points, while a
 * separate table pins down the byte at which a refusal points. The randomized tests build a text
 * with randomQuad, damage it with mutate, and compare verdict and value with a second reader: the
 * packed kernels, inet_pton or readLogIp. Their generators start from constant seeds, so a text
 * that fails once fails again on the next run.
 */
#include <quarvel/ip.hpp>
#include <quarvel/ipv4.hpp>

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dotted_quad.hpp"
#include "spellings.hpp"
#include "support/outcome.hpp"
#include "support/print_kind.hpp"

namespace quarvel {
namespace {

using Kind = Error::Kind;

struct ParseCase {
  std::string text;
  std::optional<std::uint32_t> want;  // nullopt: refused with message
  // Read only when want is nullopt; accepting rows leave it empty.
  std::string message;
};

// expectParse holds the three readers of a spelling to one row: the
// throwing parser, the non-throwing one (same value, or same kind and
// message) and tryParseIpv4 (the value, or nothing).
void expectParse(const ParseCase& c, Spelling spelling) {
  SCOPED_TRACE(c.text);
  // A refused row can expect only Kind::NotAnAddress, so a refusal of another kind fails even if
  // its message matches.
  const support::Outcome<std::uint32_t> want =
      c.want ? support::Outcome<std::uint32_t>(*c.want)
             : support::Failure{Kind::NotAnAddress, c.message};
  EXPECT_EQ(support::attempt([&] { return parseIpv4(c.text, spelling).value(); }), want);
  const support::Outcome<Ipv4> result = support::outcomeOf(parseIpv4Result(c.text, spelling));
  EXPECT_EQ(
      result.ok() ? support::Outcome<std::uint32_t>(result.value().value()) : result.failure(),
      want);
  const std::optional<Ipv4> tried = tryParseIpv4(c.text, spelling);
  EXPECT_EQ(tried ? std::optional<std::uint32_t>(tried->value()) : std::nullopt, c.want);
}

TEST(ParseIpv4, Strict) {
  const std::vector<ParseCase> cases = {
      {"192.168.1.1", 0xC0A80101U, ""},
      {"0.0.0.0", 0U, ""},
      {"255.255.255.255", 0xFFFFFFFFU, ""},
      {"1.2.3.256", std::nullopt, R"(not an IPv4 address: "1.2.3.256" (part 4 is above 255))"},
      {"1.2.3", std::nullopt, R"(not an IPv4 address: "1.2.3" (3 parts, 4 needed))"},
      {"1.2.3.4.5", std::nullopt, R"(not an IPv4 address: "1.2.3.4.5" (5 parts, 4 needed))"},
      {"1", std::nullopt, R"(not an IPv4 address: "1" (1 part, 4 needed))"},
      {"", std::nullopt, R"(not an IPv4 address: "" (the text is empty))"},
      // Leading zeros mean octal to libc and decimal to the text API: refused.
      {"010.1.1.1", std::nullopt,
       R"(not an IPv4 address: "010.1.1.1" (part 1 has a leading zero))"},
      {"1..2.3", std::nullopt, R"(not an IPv4 address: "1..2.3" (part 2 is empty))"},
      {"1.2.3.", std::nullopt, R"(not an IPv4 address: "1.2.3." (part 4 is empty))"},
      // Blanks, signs and hex belong to the lenient spelling only.
      {" 1.2.3.4", std::nullopt,
       R"(not an IPv4 address: " 1.2.3.4" (part 1 is not a decimal number))"},
      {"1.2.3.0x4", std::nullopt,
       R"(not an IPv4 address: "1.2.3.0x4" (part 4 is not a decimal number))"},
      {"1.2.3.1000", std::nullopt, R"(not an IPv4 address: "1.2.3.1000" (part 4 is above 255))"},
      // Control bytes are escaped in the message.
      {"1.2.3.4\n", std::nullopt,
       R"(not an IPv4 address: "1.2.3.4\n" (part 4 is not a decimal number))"},
      {"1.2.3.\x1b[2K", std::nullopt,
       R"(not an IPv4 address: "1.2.3.\x1b[2K" (part 4 is not a decimal number))"},
  };
  for (const ParseCase& c : cases) expectParse(c, Spelling::strict);
}

TEST(ParseIpv4, Lenient) {
  // A leading zero does not mean octal here: 010 is ten, hence the top byte 0x0A. In the third row
  // the parts are 7 with blanks round it, 0o17 = 15 = 0x0F, -0 = 0 and 0xFF, which make
  // 0x070F00FF; -0 passes while -1 is refused as negative.
  const std::vector<ParseCase> cases = {
      {"192.168.1.1", 0xC0A80101U, ""},
      {"010.001.0x1.(1)", 0x0A010101U, ""},
      {" 7 .0o17.-0.0xFF", 0x070F00FFU, ""},
      {"1.2.3.256", std::nullopt, R"(not an IPv4 address: "1.2.3.256" (part 4 is above 255))"},
      {"1.2.-1.4", std::nullopt, R"(not an IPv4 address: "1.2.-1.4" (part 3 is negative))"},
      {"1.a.3.4", std::nullopt, R"(not an IPv4 address: "1.a.3.4" (part 2 is not an integer))"},
      {"1..3.4", std::nullopt, R"(not an IPv4 address: "1..3.4" (part 2 is empty))"},
      {"1.2.3.99999999999999999999999", std::nullopt,
       R"(not an IPv4 address: "1.2.3.99999999999999999999999" (part 4 is above 255))"},
      {"1.2.3", std::nullopt, R"(not an IPv4 address: "1.2.3" (3 parts, 4 needed))"},
  };
  for (const ParseCase& c : cases) expectParse(c, Spelling::lenient);
}

std::string mutate(std::string text, std::mt19937& random);
std::string randomQuad(std::mt19937& random);

// Where a refusal points: the start of the faulty part, the bad byte, or
// the end of a text with too few parts.
TEST(ParseIpv4Result, PositionOfTheFault) {
  struct Case {
    std::string text;
    Spelling spelling;
    // Zero-based offset into the text as given; it may equal text.size(), as for "1.2.3" with 5.
    std::size_t position;
  };
  // For the url spelling the offset counts undecoded bytes: "%30x1g.1" decodes to "0x1g.1", where
  // the g is byte 3, but 5 is its place in the text. In "08.1" the url reader points at the 8,
  // which is no octal digit, whereas the strict reader points at the start of a part with a
  // leading zero.
  const std::vector<Case> cases = {
      {"1.2.3.256", Spelling::strict, 6},    {"", Spelling::strict, 0},
      {"1.2.3", Spelling::strict, 5},        {"1.2.3.4.5", Spelling::strict, 8},
      {"1.2.3.4.5.6", Spelling::lenient, 8}, {"1..3.4", Spelling::strict, 2},
      {"010.1.1.1", Spelling::strict, 0},    {"1.2.3x.4", Spelling::strict, 5},
      {"1.2.-1.4", Spelling::lenient, 4},    {"1.2.3.(4", Spelling::lenient, 6},
      {"1.2.3.4x", Spelling::inetAton, 7},   {"1.2.256.4", Spelling::inetAton, 4},
      {"1.2.3.4.5", Spelling::inetAton, 8},  {"08.1", Spelling::url, 1},
      {"1.2.3.4 ", Spelling::url, 7},        {"1.2.3.4.5", Spelling::url, 8},
      {"1.2.example", Spelling::url, 4},     {"1.2.3.%zz", Spelling::url, 6},
      {"1.2.3.%34%35%36", Spelling::url, 6},  // "456": the part starts at its first escape
      {"%30x1g.1", Spelling::url, 5},         // "0x1g.1": the "g" is the text's byte 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " " + std::string(spellingName(c.spelling)));
    const ParseResult<Ipv4> result = parseIpv4Result(c.text, c.spelling);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().position, c.position);
    EXPECT_LE(result.error().position, c.text.size());
  }
}

// The general strict and lenient readers take exactly what the kernels
// take, with the same value: they are the slow path of the same reader.
TEST(ParseIpv4Result, GeneralReadersAgreeWithTheKernels) {
  std::mt19937 random(5);
  // Counts lenient acceptances, so that two readers which merely refuse everything together cannot
  // pass.
  std::size_t taken = 0;
  for (int i = 0; i < 200000; ++i) {
    std::string text = mutate(randomQuad(random), random);
    if (i % 4 == 0) text = "(" + text + " )";
    const std::uint64_t strict = internal::parseCanonicalQuadPacked(text);
    const internal::SpelledQuad strictRead = internal::readStrictQuad(text);
    ASSERT_EQ(strict != 0, strictRead.ok()) << '"' << text << '"';
    if (strictRead.ok()) {
      ASSERT_EQ(static_cast<std::uint32_t>(strict), strictRead.value) << text;
    }
    const std::uint64_t lenient = internal::readQuadPacked(text);
    const internal::SpelledQuad lenientRead = internal::readLenientQuad(text);
    ASSERT_EQ(lenient != 0, lenientRead.ok()) << '"' << text << '"';
    if (lenientRead.ok()) {
      ++taken;
      ASSERT_EQ(static_cast<std::uint32_t>(lenient), lenientRead.value) << text;
    }
  }
  EXPECT_GT(taken, 10000U);  // the sample reaches both verdicts
}

TEST(ParseIpv4, LongTextIsCutInTheMessage) {
  const std::string text = "1.2.3." + std::string(5000, '4');
  try {
    (void)parseIpv4(text);
    FAIL() << "accepted";
  } catch (const Error& e) {
    // The 6 bytes of "1.2.3." and 5000 digits make 5006. The quotation keeps the first 97 bytes
    // and adds "...", then gives the full length.
    const std::string want = R"(not an IPv4 address: ")" + text.substr(0, 97) +
                             R"(..." (5006 bytes) (part 4 is above 255))";
    EXPECT_EQ(e.message(), want);
  }
}

// mutate returns text with a few random edits drawn from characters that
// matter to dotted-quad readers.
std::string mutate(std::string text, std::mt19937& random) {
  // The dot stands twice among the 17 characters and so is drawn twice as often as any other. No
  // NUL is among them, which lets the inet_pton test pass the text as a C string.
  static constexpr std::string_view kAlphabet = "0123456789.. x-+\t";
  // Zero, one or two edits: about a third of the texts come back unchanged, which keeps valid
  // quads in the sample.
  const int edits = static_cast<int>(random() % 3);
  for (int i = 0; i < edits; ++i) {
    // at may be text.size(), which insert takes as an append; erase and overwrite have no byte
    // there, so they test for it and leave the text as it is.
    const std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
    const char c = kAlphabet[random() % kAlphabet.size()];
    switch (random() % 3) {
      case 0:
        text.insert(at, 1, c);
        break;
      case 1:
        if (at < text.size()) text.erase(at, 1);
        break;
      default:
        if (at < text.size()) text[at] = c;
        break;
    }
  }
  return text;
}

std::string randomQuad(std::mt19937& random) {
  std::string text;
  for (int part = 0; part < 4; ++part) {
    if (part != 0) text += '.';
    const auto octet = random() % 8 == 0 ? random() % 400 : random() % 256;
    // One part in ten gets a leading zero, 7 becoming "07" and 0 becoming "00": strict refuses
    // this, lenient reads it as decimal.
    if (random() % 10 == 0) text += '0';
    text += std::to_string(octet);
  }
  return text;
}

// The strict spelling takes exactly what inet_pton takes, with the same value.
TEST(ParseIpv4, StrictAgreesWithInetPton) {
  std::mt19937 random(20261221);
  for (int i = 0; i < 200000; ++i) {
    const std::string text = mutate(randomQuad(random), random);
    in_addr address{};
    const bool accepted = inet_pton(AF_INET, text.c_str(), &address) == 1;
    const std::optional<Ipv4> ours = tryParseIpv4(text);
    ASSERT_EQ(ours.has_value(), accepted) << '"' << text << '"';
    if (accepted) {
      EXPECT_EQ(ours->value(), ntohl(address.s_addr)) << text;
    }
  }
}

// The lenient spelling takes exactly the texts whose readLogIp is 32 bits.
TEST(ParseIpv4, LenientAgreesWithReadLogIp) {
  std::mt19937 random(7);
  for (int i = 0; i < 100000; ++i) {
    const std::string text = mutate(randomQuad(random), random);
    std::optional<std::uint32_t> want;
    // want stays empty in two cases: readLogIp throws, or it yields a number of bits other than
    // 32, as for a part such as 256 that needs more than eight.
    try {
      const Binary bits = readLogIp(mkLogIp(text));
      if (bits.getBinary().size() == 32) want = fromBinary<std::uint32_t>(bits);
    } catch (const Error&) {
    }
    const std::optional<Ipv4> ours = tryParseIpv4(text, Spelling::lenient);
    ASSERT_EQ(ours.has_value(), want.has_value()) << '"' << text << '"';
    if (want) {
      EXPECT_EQ(ours->value(), *want) << text;
    }
  }
}

TEST(FormatIpv4, AgreesWithInetNtop) {
  std::mt19937 random(3);
  for (int i = 0; i < 100000; ++i) {
    const Ipv4 address(static_cast<std::uint32_t>(random()));
    in_addr raw{htonl(address.value())};
    std::array<char, INET_ADDRSTRLEN> want{};
    ASSERT_NE(inet_ntop(AF_INET, &raw, want.data(), want.size()), nullptr);
    std::array<char, kMaxIpv4Text> text{};
    // formatTo returns the end of what it wrote; the string is built from that range, so no
    // terminating NUL is relied on.
    char* end = formatTo(address, text.data());
    EXPECT_EQ(std::string(text.data(), end), want.data());
    EXPECT_EQ(toString(address), want.data());
    std::ostringstream out;
    out << address;
    EXPECT_EQ(out.str(), want.data());
  }
}

TEST(Ipv4, ValueAndOrder) {
  constexpr Ipv4 address(192, 168, 1, 2);
  static_assert(address.value() == 0xC0A80102U);
  static_assert(address.octets() == std::array<std::uint8_t, 4>{192, 168, 1, 2});
  static_assert(Ipv4() == Ipv4(0U));
  static_assert(Ipv4(9, 0, 0, 0) < Ipv4(10, 0, 0, 0));
  static_assert(Ipv4(0xFFFFFFFFU) > Ipv4(0x7FFFFFFFU));  // unsigned order
  EXPECT_EQ(std::hash<Ipv4>{}(address), std::hash<Ipv4>{}(Ipv4(0xC0A80102U)));
}

TEST(Ipv4, Bridges) {
  EXPECT_EQ(toIpv4(mkLogIp("010.001.0x1.(1)")), Ipv4(10, 1, 1, 1));
  EXPECT_EQ(toIpv4(mkSubnetMask("255.255.255.0")), Ipv4(255, 255, 255, 0));
  EXPECT_EQ(toLogIp(Ipv4(10, 0, 0, 1)).getLogIp(), "10.0.0.1");
  EXPECT_EQ(toSubnetMask(Ipv4(255, 255, 0, 0)).getSubnetMask(), "255.255.0.0");
  // readLogIp's own failure comes first; then an address of more than 32 bits.
  const auto failure = [](const LogIp& address) -> std::pair<Kind, std::string> {
    // Only toIpv4 runs inside the try. mkLogIp is evaluated as the caller's argument, so it has to
    // take even "1.2.3.x" without throwing.
    try {
      (void)toIpv4(address);
    } catch (const Error& e) {
      return {e.kind(), e.message()};
    }
    return {Kind::InvalidBits, "accepted"};
  };
  // The kinds differ from those of the lenient parser, which reports a part that is negative or no
  // integer as NotAnAddress; toIpv4 gives OutOfRange and NotAnInteger.
  EXPECT_EQ(
      failure(mkLogIp("1.2.3.x")),
      std::make_pair(Kind::NotAnInteger, std::string("could not read the text as an integer")));
  EXPECT_EQ(failure(mkLogIp("1.2.3.-1")), std::make_pair(Kind::OutOfRange, std::string("qwer")));
  EXPECT_EQ(failure(mkLogIp("1.2.3.256")),
            std::make_pair(Kind::NotAnAddress, std::string("stfu vek")));
}

}  // namespace
}  // namespace quarvel
