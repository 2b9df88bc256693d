// The inetAton and url spellings held to the real readers: glibc's inet_aton
// in-process, and Node's URL parser through one node process over a file of
// texts. The texts are generated: every shape of one to five parts in
// decimal, octal and hex, at and past the limit of every part width, with
// blanks, junk and empty parts, and every short text over small alphabets;
// for URLs also the same texts with characters written as percent escapes,
// fullwidth forms, other full stops and digits, or beside invisible ones.
#include <quarvel/ipv4.hpp>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "spellings.hpp"
#include "support/outcome.hpp"
#include "support/print_kind.hpp"
#include "value_messages.hpp"

namespace quarvel {
namespace {

using internal::SpelledQuad;

// shown returns text with every byte outside printable ASCII as \xNN.
std::string shown(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      constexpr std::string_view kHex = "0123456789abcdef";
      out += "\\x";
      out += kHex[byte >> 4U];
      out += kHex[byte & 0xFU];
    }
  }
  return out + "\"";
}

std::string inBase(std::uint64_t value, int base, bool upper) {
  if (value == 0) return "0";
  const std::string_view digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  for (; value != 0; value /= static_cast<std::uint64_t>(base)) {
    out.insert(out.begin(), digits[value % static_cast<std::uint64_t>(base)]);
  }
  return out;
}

// partSpellings returns the parts the shaped texts are made of: the largest
// value of each part width and the one above it, small values and values
// past 64 bits, each in decimal, octal and hex, then parts that are not
// numbers to someone.
std::vector<std::string> partSpellings() {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::vector<std::uint64_t> values = {0,        1,           7,          8,         10,
                                             255,      256,         65535,      65536,     16777215,
                                             16777216, 4294967295U, 4294967296, kMax - 1U, kMax};
  std::vector<std::string> parts;
  for (const std::uint64_t value : values) {
    const std::string octal = inBase(value, 8, false);
    const std::string hex = inBase(value, 16, false);
    parts.push_back(inBase(value, 10, false));
    for (const std::string_view prefix : {"0", "00"}) {
      parts.push_back(std::string(prefix) += octal);
    }
    for (const std::string_view prefix : {"0x", "0x00"}) {
      parts.push_back(std::string(prefix) += hex);
    }
    parts.push_back(std::string("0X") += inBase(value, 16, true));
  }
  for (const char* odd :
       {"18446744073709551616", "99999999999999999999999", "0x10000000000000000", "", "0x", "0X",
        "08", "09", "019", "0x1g", "0xg", "00x1", "a", "f", "+1", "-1", " 1", "1 ", "1x"}) {
    parts.emplace_back(odd);
  }
  return parts;
}

// shapedTexts joins parts with dots between a prefix and a suffix: every
// one- and two-part text with every suffix, and for three to five parts a
// fixed-seed sample of the combinations.
std::vector<std::string> shapedTexts(const std::vector<std::string>& prefixes,
                                     const std::vector<std::string>& suffixes) {
  const std::vector<std::string> parts = partSpellings();
  std::vector<std::string> texts;
  for (const std::string& prefix : prefixes) {
    for (const std::string& a : parts) {
      for (const std::string& suffix : suffixes) texts.push_back((prefix + a) += suffix);
    }
  }
  for (const std::string& a : parts) {
    for (const std::string& b : parts) {
      for (const std::string& suffix : suffixes) texts.push_back(((a + '.') += b) += suffix);
    }
  }
  std::mt19937 random(20261221);
  const auto pick = [&](const std::vector<std::string>& from) -> const std::string& {
    return from[random() % from.size()];
  };
  for (int count = 3; count <= 5; ++count) {
    for (int sample = 0; sample < 60000; ++sample) {
      std::string text = random() % 8 == 0 ? pick(prefixes) : std::string();
      for (int part = 0; part < count; ++part) text += (part == 0 ? "" : ".") + pick(parts);
      texts.push_back(text + pick(suffixes));
    }
  }
  return texts;
}

// everyText returns every text of up to maxLength characters of alphabet.
std::vector<std::string> everyText(std::string_view alphabet, std::size_t maxLength) {
  std::vector<std::string> texts = {""};
  for (std::size_t from = 0; texts.back().size() < maxLength;) {
    const std::size_t to = texts.size();
    for (std::size_t i = from; i < to; ++i) {
      for (const char c : alphabet) texts.push_back(texts[i] + c);
    }
    from = to;
  }
  return texts;
}

std::vector<std::string> distinct(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return texts;
}

std::vector<std::string> inetAtonTexts() {
  using namespace std::string_literals;
  std::vector<std::string> texts =
      shapedTexts({"", " ", "\t", "x"}, {"", " ", " junk", "\tx", "\n", "\v1", "\f", "\r", ".",
                                         "..", "x", " .1", ".1", "\0x"s, "\0"s, "\xa0", "\x85"});
  // The blanks of the C locale, a NUL, digits of every radix and the dot.
  for (std::string& text : everyText("018xXa. \t\n", 5)) texts.push_back(std::move(text));
  for (std::string& text : everyText(std::string_view("0f9x.\v\0", 7), 6)) {
    texts.push_back(std::move(text));
  }
  return distinct(std::move(texts));
}

// Texts for the URL reader avoid what the URL parser changes or acts on
// before its IPv4 step: tab and newlines (dropped), '%' (decoded), bytes
// above ASCII (mapped), and "/?#\:@[" (which end or split the host).
std::vector<std::string> urlTexts() {
  using namespace std::string_literals;
  std::vector<std::string> texts = shapedTexts(
      {"", " ", "a."}, {"", ".", "..", "x", ".x", " ", ".0x", "a", ".a", "\0"s, "<", "\x7f"});
  for (std::string& text : everyText("019xXa.", 6)) texts.push_back(std::move(text));
  for (std::string& text : everyText("0F8g. ^", 5)) texts.push_back(std::move(text));
  return distinct(std::move(texts));
}

TEST(InetAton, AgreesWithGlibc) {
  const std::vector<std::string> texts = inetAtonTexts();
  std::cout << "texts held to inet_aton: " << texts.size() << '\n';
  std::size_t accepted = 0;
  for (const std::string& text : texts) {
    in_addr address{};
    // A C caller sees the text up to its first NUL, and so does the spelling.
    const bool glibc = inet_aton(text.c_str(), &address) != 0;
    const std::optional<Ipv4> ours = tryParseIpv4(text, Spelling::inetAton);
    ASSERT_EQ(ours.has_value(), glibc) << shown(text);
    ASSERT_EQ(internal::readInetAton(text).ok(), glibc) << shown(text);
    if (!glibc) continue;
    ++accepted;
    ASSERT_EQ(ours->value(), ntohl(address.s_addr)) << shown(text);
  }
  std::cout << "of which inet_aton accepts: " << accepted << '\n';
}

std::string hexOf(std::string_view text) {
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += kHex[byte >> 4U];
    out += kHex[byte & 0xFU];
  }
  return out;
}

// nodeReadings runs tests/support/url_hosts.js once over texts and returns
// its line for each, or nothing when node is not there.
std::optional<std::vector<std::string>> nodeReadings(const std::vector<std::string>& texts) {
  if (std::system("command -v node >/dev/null 2>&1") != 0) return std::nullopt;
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("quarvel-url-hosts-" + std::to_string(getpid()) + ".txt");
  {
    std::ofstream out(file);
    for (const std::string& text : texts) out << 't' << hexOf(text) << '\n';
  }
  const std::string command =
      "node '" QUARVEL_TEST_SUPPORT_DIR "/url_hosts.js' '" + file.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::vector<std::string> lines;
  if (pipe != nullptr) {
    std::string line;
    for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) {
      if (c != '\n') {
        line += static_cast<char>(c);
        continue;
      }
      lines.push_back(line);
      line.clear();
    }
    pclose(pipe);
  }
  std::filesystem::remove(file);
  return lines;
}

// plainHost tells the texts whose every byte a URL takes into a domain
// name as it is, so that Node's failure and its domain name tell apart
// the reader's two kinds of refusal.
bool plainHost(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.';
  });
}

TEST(Url, AgreesWithNode) {
  const std::vector<std::string> texts = urlTexts();
  const std::optional<std::vector<std::string>> node = nodeReadings(texts);
  if (!node) GTEST_SKIP() << "node is not installed";
  ASSERT_EQ(node->size(), texts.size()) << "url_hosts.js did not answer every text";
  std::cout << "texts held to Node's URL: " << texts.size() << '\n';
  std::size_t accepted = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& text = texts[i];
    const std::string& answer = (*node)[i];
    const std::optional<Ipv4> ours = tryParseIpv4(text, Spelling::url);
    const SpelledQuad general = internal::readUrlHost(text);
    ASSERT_EQ(ours.has_value(), answer.starts_with("ipv4 ")) << shown(text) << ": " << answer;
    ASSERT_EQ(general.ok(), ours.has_value()) << shown(text);
    if (ours) {
      ++accepted;
      in_addr address{};
      ASSERT_EQ(inet_pton(AF_INET, answer.c_str() + 5, &address), 1) << answer;
      ASSERT_EQ(ours->value(), ntohl(address.s_addr)) << shown(text) << ": " << answer;
      continue;
    }
    // A refused text is a domain name to a URL exactly when its last part is
    // not a number; a byte that no host holds fails the URL either way.
    const bool domain = general.fault == SpelledQuad::Fault::notEndingInNumber;
    if (general.fault == SpelledQuad::Fault::notInHost) {
      ASSERT_EQ(answer, "failure") << shown(text);
    } else if (plainHost(text)) {
      ASSERT_EQ(answer, domain ? "domain" : "failure") << shown(text);
    }
  }
  std::cout << "of which Node reads an IPv4 address: " << accepted << '\n';
}

// utf8Of returns the UTF-8 bytes of a code point.
std::string utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6U));
    out += static_cast<char>(0x80 | (c & 0x3FU));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12U));
    out += static_cast<char>(0x80 | ((c >> 6U) & 0x3FU));
    out += static_cast<char>(0x80 | (c & 0x3FU));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18U));
    out += static_cast<char>(0x80 | ((c >> 12U) & 0x3FU));
    out += static_cast<char>(0x80 | ((c >> 6U) & 0x3FU));
    out += static_cast<char>(0x80 | (c & 0x3FU));
  }
  return out;
}

// disguise writes one character of a host another way a URL reads alike or
// nearly: a percent escape of it (or of its UTF-8 bytes), its fullwidth form,
// another full stop, a digit of another script, or an invisible character
// beside it; and now and then a near miss that a URL refuses or takes for a
// domain name.
std::string disguise(char c, std::mt19937& random) {
  constexpr std::string_view kHex = "0123456789abcdef0123456789ABCDEF";
  const auto byte = static_cast<unsigned char>(c);
  const auto escape = [&](unsigned char b) {
    const std::size_t upper = random() % 2 == 0 ? 0 : 16;
    return std::string{'%', kHex[upper + (b >> 4U)], kHex[upper + (b & 0xFU)]};
  };
  const bool digit = c >= '0' && c <= '9';
  const auto value = static_cast<char32_t>(c - '0');
  switch (random() % 12) {
    case 0:
    case 1:
      return escape(byte);
    case 2:
      return utf8Of(0xFEE0 + byte);  // fullwidth
    case 3: {
      std::string out;
      for (const char b : utf8Of(0xFEE0 + byte)) out += escape(static_cast<unsigned char>(b));
      return out;
    }
    case 4:
      if (c == '.') return utf8Of(random() % 2 == 0 ? 0x3002 : 0xFF61);
      if (digit)
        return utf8Of(0x1D7CE + 10 * static_cast<char32_t>(random() % 5) + value);  // mathematical
      return std::string(1, c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    case 5:
      if (!digit) break;
      if (value == 0) return utf8Of(random() % 2 == 0 ? 0x2070 : 0x24EA);
      return utf8Of(random() % 2 == 0 ? 0x2080 + value : 0x2460 + value - 1);
    case 6: {
      constexpr std::array<char32_t, 10> kIgnored = {0xAD,   0x34F,  0x180B, 0x180F, 0x200B,
                                                     0x2060, 0x2064, 0xFE00, 0xFE0F, 0xFEFF};
      return std::string(1, c) + utf8Of(kIgnored[random() % kIgnored.size()]);
    }
    case 7: {
      // Near misses: a broken escape, an escaped byte no host holds, a byte
      // that is not UTF-8, a character a URL keeps in a domain name or refuses.
      constexpr std::array<std::string_view, 14> kMisses = {
          "%",      "%2",  "%zz", "%2F",      "%00",          "%20",      "%25",
          "%C3%A9", "%80", "%ff", "\xd9\xa0", "\xe2\x80\x8d", "\xc2\xa0", "\xe2\x92\x88"};
      return std::string(1, c) + std::string(kMisses[random() % kMisses.size()]);
    }
    default:
      break;
  }
  return std::string(1, c);
}

// disguisedTexts returns hosts a URL may read as IPv4 addresses, each
// character of which may be written another way.
std::vector<std::string> disguisedTexts() {
  std::vector<std::string> plain = shapedTexts({"", "a."}, {"", ".", "x", ".x"});
  for (std::string& text : everyText("019xXa.", 5)) plain.push_back(std::move(text));
  std::mt19937 random(21);
  std::vector<std::string> texts;
  for (const std::string& text : plain) {
    if (random() % 3 != 0) continue;
    std::string out;
    for (const char c : text) out += random() % 3 == 0 ? disguise(c, random) : std::string(1, c);
    texts.push_back(std::move(out));
  }
  return distinct(std::move(texts));
}

TEST(Url, PercentEncodedAndMappedTextsAgreeWithNode) {
  const std::vector<std::string> texts = disguisedTexts();
  const std::optional<std::vector<std::string>> node = nodeReadings(texts);
  if (!node) GTEST_SKIP() << "node is not installed";
  ASSERT_EQ(node->size(), texts.size()) << "url_hosts.js did not answer every text";
  std::cout << "disguised texts held to Node's URL: " << texts.size() << '\n';
  std::size_t accepted = 0;
  std::size_t decoded = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& text = texts[i];
    const std::string& answer = (*node)[i];
    const ParseResult<Ipv4> ours = parseIpv4Result(text, Spelling::url);
    ASSERT_EQ(ours.has_value(), answer.starts_with("ipv4 ")) << shown(text) << ": " << answer;
    ASSERT_EQ(tryParseIpv4(text, Spelling::url).has_value(), ours.has_value()) << shown(text);
    if (!ours) {
      ASSERT_LE(ours.error().position, text.size()) << shown(text);
      continue;
    }
    ++accepted;
    const bool escapedOrMapped = std::any_of(text.begin(), text.end(), [](char c) {
      return c == '%' || static_cast<unsigned char>(c) >= 0x80;
    });
    decoded += escapedOrMapped ? 1 : 0;
    in_addr address{};
    ASSERT_EQ(inet_pton(AF_INET, answer.c_str() + 5, &address), 1) << answer;
    ASSERT_EQ(ours->value(), ntohl(address.s_addr)) << shown(text) << ": " << answer;
  }
  std::cout << "of which Node reads an IPv4 address: " << accepted << ", " << decoded
            << " of them decoded or mapped\n";
  EXPECT_GT(decoded, 1000U);  // the sample reaches the decoding, not only plain texts
}

// Every spelling reads an ordinary quad without leading zeros on the shared
// fast path; their own readers must give the same address.
TEST(Spellings, FastPathAgreesWithTheirReaders) {
  std::mt19937 random(8);
  for (int i = 0; i < 20000; ++i) {
    const Ipv4 address(static_cast<std::uint32_t>(random()));
    const std::string text = toString(address);
    for (const Spelling spelling : kSpellings) {
      EXPECT_EQ(tryParseIpv4(text, spelling), address) << text;
    }
    EXPECT_EQ(internal::readInetAton(text).value, address.value()) << text;
    EXPECT_EQ(internal::readUrlHost(text).value, address.value()) << text;
  }
}

struct MessageCase {
  std::string text;
  std::string fault;  // what the message says after the quoted text
};

// refusal is the Failure a row's text gets: "not an IPv4 address", the
// quoted text and the fault.
support::Failure refusal(const MessageCase& c) {
  return {Error::Kind::NotAnAddress, "not an IPv4 address: \"" + c.text + "\" (" + c.fault + ")"};
}

void expectRefused(const std::vector<MessageCase>& cases, Spelling spelling) {
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(tryParseIpv4(c.text, spelling).has_value());
    const support::Outcome<Ipv4> want = refusal(c);
    EXPECT_EQ(support::attempt([&] { return parseIpv4(c.text, spelling); }), want);
  }
}

TEST(InetAton, Messages) {
  const std::vector<MessageCase> cases = {
      {"", "the text is empty"},
      {"1..2", "part 2 is empty"},
      {"1.2.3.", "part 4 is empty"},
      {" 1.2.3.4", "part 1 does not start with a digit"},  // no blanks before the address
      {"+1", "part 1 does not start with a digit"},
      {"0x.1", "part 1 has no digits after 0x"},
      {"08.1", R"(part 1 has "8", which is not an octal digit (a leading 0 means octal))"},
      {"0x1g", R"(part 1 has "g", which is not a hex digit)"},
      {"1.2.3.4x", R"(part 4 has "x", which is not a decimal digit)"},
      {"1.2.3.4.", "more than 4 parts"},
      {"256.1", "part 1 is above 255"},
      {"1.16777216", "part 2 is above 16777215"},
      {"1.2.0x10000", "part 3 is above 65535"},
      {"1.2.3.0400", "part 4 is above 255"},
      {"4294967296", "part 1 is above 4294967295"},
  };
  expectRefused(cases, Spelling::inetAton);
}

TEST(Url, Messages) {
  const std::vector<MessageCase> cases = {
      {"", "the text is empty"},
      {"example.com", "the last part is not a number, so a URL reads a domain name"},
      {"1.2.3.4..", "the last part is not a number, so a URL reads a domain name"},
      {"1.2.3.4 ", R"(the text has " ", which a URL host cannot hold)"},
      {"1..2.3", "part 2 is empty"},
      {"1.2.3.4.5", "5 parts, at most 4"},
      {"09.1", R"(part 1 has "9", which is not an octal digit (a leading 0 means octal))"},
      {"a.1", R"(part 1 has "a", which is not a decimal digit)"},
      {"0x1g.1", R"(part 1 has "g", which is not a hex digit)"},
      {"1.256.1", "part 2 is above 255"},
      {"1.2.65536", "part 3 is above 65535"},
      {"0x100000000", "part 1 is above 4294967295"},
      {"99999999999999999999999999.1", "part 1 is above 255"},
  };
  expectRefused(cases, Spelling::url);
}

// A reading as a table row: the address's text, or "-" for a refusal.
std::string rowOf(const Reading& reading) {
  return reading.address ? toString(*reading.address) : "-";
}

struct ExplainCase {
  std::string text;
  std::array<std::string, 4> readings;  // strict, lenient, inetAton, url
  bool ambiguous;
  bool canonical;
  std::string warning;
};

TEST(Explain, ReadingsOfTrickyTexts) {
  const std::vector<ExplainCase> cases = {
      // Leading zeros: decimal here, octal to libc and browsers.
      {"010.1.1.1",
       {"-", "10.1.1.1", "8.1.1.1", "8.1.1.1"},
       true,
       false,
       R"("010.1.1.1" is 10.1.1.1 here, but 8.1.1.1 for inet_aton and URL parsers)"},
      {"0127.0.0.1",
       {"-", "127.0.0.1", "87.0.0.1", "87.0.0.1"},
       true,
       false,
       R"("0127.0.0.1" is 127.0.0.1 here, but 87.0.0.1 for inet_aton and URL parsers)"},
      // Short forms: the last part fills the bytes left; the library wants four parts.
      {"0x7f.1", {"-", "-", "127.0.0.1", "127.0.0.1"}, false, false, ""},
      {"127.1", {"-", "-", "127.0.0.1", "127.0.0.1"}, false, false, ""},
      {"1.2.3.4", {"1.2.3.4", "1.2.3.4", "1.2.3.4", "1.2.3.4"}, false, true, ""},
      // A trailing dot is a URL's only.
      {"1.2.3.4.", {"-", "-", "-", "1.2.3.4"}, false, false, ""},
      // A trailing blank ends inet_aton's reading; a URL host cannot hold it.
      {"192.168.1.1 ", {"-", "192.168.1.1", "192.168.1.1", "-"}, false, false, ""},
      {"1.2.3.010 x",
       {"-", "-", "1.2.3.8", "-"},
       false,
       false,
       ""},  // the library reads no junk, so one reading is left
      {"1.2.3.010 ",
       {"-", "1.2.3.10", "1.2.3.8", "-"},
       true,
       false,
       R"("1.2.3.010 " is 1.2.3.10 here, but 1.2.3.8 for inet_aton)"},
      {"0x10.0x10.0x10.0x10", {"-", "16.16.16.16", "16.16.16.16", "16.16.16.16"}, false, false, ""},
      {"08.1.1.1", {"-", "8.1.1.1", "-", "-"}, false, false, ""},
      {"0x.0x.0x.0x", {"-", "-", "-", "0.0.0.0"}, false, false, ""},
      {"1.2.3.256", {"-", "-", "-", "-"}, false, false, ""},
  };
  for (const ExplainCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Readings readings = explain(c.text);
    EXPECT_EQ(readings.text, c.text);
    for (const Spelling spelling : kSpellings) {
      const Reading& reading = readings[spelling];
      EXPECT_EQ(rowOf(reading), c.readings[static_cast<std::size_t>(spelling)])
          << spellingName(spelling);
      EXPECT_EQ(reading.refusal.empty(), reading.address.has_value()) << spellingName(spelling);
    }
    EXPECT_EQ(readings.ambiguous(), c.ambiguous);
    EXPECT_EQ(readings.canonical(), c.canonical);
    EXPECT_EQ(readings.refused(), std::all_of(c.readings.begin(), c.readings.end(),
                                              [](const std::string& r) { return r == "-"; }));
    EXPECT_EQ(describeAmbiguity(readings), c.warning);
  }
}

// A refusal in explain is the message parseIpv4 throws.
TEST(Explain, RefusalIsTheMessageOfParseIpv4) {
  const Readings readings = explain("1.2.3.0400");
  for (const Spelling spelling : kSpellings) {
    SCOPED_TRACE(spellingName(spelling));
    try {
      (void)parseIpv4(readings.text, spelling);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(readings[spelling].refusal, e.message());
    }
  }
  EXPECT_EQ(readings[Spelling::inetAton].refusal,
            R"(not an IPv4 address: "1.2.3.0400" (part 4 is above 255))");
}

TEST(Url, DecodedMessages) {
  const std::vector<MessageCase> cases = {
      {"%31%32%37.1", ""},
      {"1.2.3.4%2e", ""},
      {"1.2.3.%", R"(the text has "%", which a URL host cannot hold)"},
      {"1.2.3.%zz", R"(the text has "%", which a URL host cannot hold)"},
      {"1.2.3.4%2F", R"(the text has "/", which a URL host cannot hold)"},
      {"1.2.3.4%00", R"(the text has "\x00", which a URL host cannot hold)"},
      {"%C3%A9.1", "the text has a character that a URL does not map to an IPv4 host"},
      {"1.2.3.%80", "the text has a character that a URL does not map to an IPv4 host"},
      {"%30x1g.1", R"(part 1 has "g", which is not a hex digit)"},
      {"%31.2.3.4.5", "5 parts, at most 4"},
      // The first fault from the left, whether found before or after decoding.
      {"1 %31", R"(the text has " ", which a URL host cannot hold)"},
      {"1.%C3%A9 ", "the text has a character that a URL does not map to an IPv4 host"},
      {"1.%C3%A9#", "the text has a character that a URL does not map to an IPv4 host"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.text);
    const support::Outcome<Ipv4> result =
        support::outcomeOf(parseIpv4Result(c.text, Spelling::url));
    EXPECT_EQ(result.ok(), c.fault.empty());
    if (!result.ok()) {
      EXPECT_EQ(result.failure(), refusal(c));
    }
  }
  EXPECT_EQ(parseIpv4("%31%32%37.1", Spelling::url), Ipv4(127, 0, 0, 1));
  EXPECT_EQ(parseIpv4("1.2.3.4%2e", Spelling::url), Ipv4(1, 2, 3, 4));
  EXPECT_EQ(parseIpv4("\xef\xbc\x91\xe3\x80\x82\xe2\x91\xa9", Spelling::url), Ipv4(1, 0, 0, 10));
  // A decoded host too long for the reader's room is refused, and says so.
  const std::string longHost = "%30" + std::string(internal::kMaxDecodedHost, '0') + ".1";
  EXPECT_EQ(parseIpv4Result(longHost, Spelling::url).error().message,
            internal::quoteText(longHost).insert(0, "not an IPv4 address: ") +
                " (the host is over 1024 bytes once decoded)");
}

}  // namespace
}  // namespace quarvel
