// fuzz_spellings: arbitrary bytes read in every spelling.
//
// inetAton must be glibc's inet_aton itself (called here, on the text as a
// C string), strict must be inet_pton, lenient must be the text API's
// readLogIp of exactly 32 bits, url must be a literal reading of the URL
// host steps written here (percent-decoding, the IDNA cases the reader
// maps, then the IPv4 steps), and explain must say what parseIpv4 and
// tryParseIpv4 say for each spelling. parseIpv4Result must agree with both
// parsers, its message and kind with the thrown Error's, and its position
// must lie in the text. The netmask and prefix-length readers are held to
// literal models too.
//
// Seeds (fuzz/corpus/fuzz_spellings/, one text a file): canonical
// "192.168.1.1"; short-form "127.1"; fill "1.0xffffff" and a tab; octal
// "010.1.1.1"; hex "0x7f.0X0.0.01"; empty-hex "0x.0x" (0.0.0.0 to a URL
// only); trailing-dot "1.2.3.4."; trailing-junk "1.2.3.4 junk" (inet_aton
// stops at the blank); nul "1.2.3.4", a NUL and "x"; overflow "4294967296";
// lenient-blanks " 1 .(2).0x3.0o4"; domain "example.com"; percent
// "%31%32%37.1"; mapped "１。2" in UTF-8; broken-escape "1.2.3.%zz".
#include <quarvel/quarvel.hpp>

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "spellings.hpp"

namespace {

using quarvel::Integer;
using quarvel::Ipv4;
using quarvel::Spelling;
using quarvel::fuzz::printable;
using quarvel::support::splitAtDots;

bool isDigitOf(char c, int radix) {
  if (c >= '0' && c <= '9') return c - '0' < radix;
  if (radix != 16) return false;
  return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// urlNumber is a URL's reading of one part: "0x" or "0X" and hex digits (none
// at all reads 0), or "0" and octal digits, or decimal digits.
std::optional<Integer> urlNumber(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  if (part.empty()) return Integer(0);
  if (!std::all_of(part.begin(), part.end(), [&](char c) { return isDigitOf(c, radix); })) {
    return std::nullopt;
  }
  return Integer(std::string(part), radix);
}

// percentDecoded replaces every "%" and two hex digits by that byte.
std::string percentDecoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 1])) != 0 &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])) != 0) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// kMapped lists the code points above ASCII that the URL reader maps, with
// their ASCII images (empty: dropped), written out one by one.
const std::map<char32_t, std::string>& mappedCodePoints() {
  static const std::map<char32_t, std::string> table = [] {
    std::map<char32_t, std::string> t;
    const auto ascii = [](char32_t c) { return std::string(1, static_cast<char>(c)); };
    const auto digit = [&](char32_t d) { return ascii(U'0' + d); };
    for (char32_t c = U'!'; c <= U'~'; ++c) {
      t[0xFEE0 + c] = ascii(c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c);
    }
    for (const auto& [from, to] :
         {std::pair{U'\u3002', U'.'}, std::pair{U'\uFF61', U'.'}, std::pair{U'\u00B9', U'1'},
          std::pair{U'\u00B2', U'2'}, std::pair{U'\u00B3', U'3'}, std::pair{U'\u2070', U'0'},
          std::pair{U'\u24EA', U'0'}}) {
      t[from] = ascii(to);
    }
    for (char32_t d = 4; d <= 9; ++d) t[0x2070 + d] = digit(d);
    for (char32_t d = 0; d <= 9; ++d) t[0x2080 + d] = digit(d);
    for (char32_t n = 1; n <= 9; ++n) t[0x2460 + n - 1] = digit(n);
    for (char32_t n = 10; n <= 20; ++n) t[0x2460 + n - 1] = digit(n / 10) + digit(n % 10);
    for (char32_t k = 0; k < 50; ++k) t[0x1D7CE + k] = digit(k % 10);
    for (const char32_t ignored : {U'\u00AD', U'\u034F', U'\u180B', U'\u180C', U'\u180D', U'\u180F',
                                   U'\u200B', U'\u2060', U'\u2064', U'\uFEFF'}) {
      t[ignored] = std::string();
    }
    for (char32_t v = 0xFE00; v <= 0xFE0F; ++v) t[v] = std::string();
    return t;
  }();
  return table;
}

// mappedHost decodes bytes as UTF-8 (strictly: any ill-formed sequence
// refuses the host) and maps each code point, or gives nullopt for a code
// point the reader does not map.
std::optional<std::string> mappedHost(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out += static_cast<char>(std::tolower(lead));
      ++i;
      continue;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > bytes.size()) return std::nullopt;
    char32_t c = lead & (0x7FU >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0U) != 0x80) return std::nullopt;
      c = (c << 6U) | (next & 0x3FU);
    }
    // Overlong forms decode to a code point that needs fewer bytes; none of
    // them, nor a surrogate, is in the table at that length.
    const std::size_t shortest = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    const auto found = mappedCodePoints().find(c);
    if (shortest != length || found == mappedCodePoints().end()) return std::nullopt;
    out += found->second;
    i += length;
  }
  return out;
}

// modelUrl reads a host as a URL does: percent-decoded and mapped to ASCII
// (or refused), refused for a byte no host holds, a domain name (refused
// too) unless it ends in a number, then the IPv4 steps.
std::optional<std::uint32_t> modelUrl(std::string_view written) {
  const std::string decoded = percentDecoded(written);
  const bool plain = written.find('%') == std::string_view::npos &&
                     std::none_of(written.begin(), written.end(),
                                  [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  std::optional<std::string> host =
      plain ? std::optional<std::string>(written) : mappedHost(decoded);
  if (!host || host->size() > quarvel::internal::kMaxDecodedHost) return std::nullopt;
  const std::string_view text = *host;
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 ||
        std::string_view(" #%/:<>?@[\\]^|\x7f").find(c) != std::string_view::npos) {
      return std::nullopt;
    }
  }
  std::vector<std::string_view> parts = splitAtDots(text);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  const std::string_view last = parts.back();
  const bool decimal = !last.empty() && std::all_of(last.begin(), last.end(),
                                                    [](char c) { return isDigitOf(c, 10); });
  if (!decimal && !urlNumber(last)) return std::nullopt;
  if (parts.size() > 4) return std::nullopt;
  std::vector<Integer> numbers;
  for (const std::string_view part : parts) {
    const std::optional<Integer> number = urlNumber(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  Integer value = 0;
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
    value += numbers[i] << static_cast<unsigned>(8 * (3 - i));
  }
  const Integer room = Integer(1) << static_cast<unsigned>(8 * (5 - numbers.size()));
  if (numbers.back() >= room) return std::nullopt;
  value += numbers.back();
  return static_cast<std::uint32_t>(value.get_ui());
}

std::optional<std::uint32_t> glibcInetAton(const std::string& text) {
  in_addr address{};
  if (inet_aton(text.c_str(), &address) == 0) return std::nullopt;
  return ntohl(address.s_addr);
}

std::optional<std::uint32_t> glibcInetPton(const std::string& text) {
  in_addr address{};
  if (inet_pton(AF_INET, text.c_str(), &address) != 1) return std::nullopt;
  return ntohl(address.s_addr);
}

// readLogIp32 is the text API's reading of a four-part text when it is
// exactly 32 bits.
std::optional<std::uint32_t> readLogIp32(const std::string& text) {
  if (std::count(text.begin(), text.end(), '.') != 3) return std::nullopt;
  try {
    const std::string bits = quarvel::readLogIp(quarvel::mkLogIp(text)).getBinary();
    if (bits.size() != 32) return std::nullopt;
    return static_cast<std::uint32_t>(std::stoul(bits, nullptr, 2));
  } catch (const quarvel::Error& e) {
    quarvel::fuzz::checkLibraryError(e);
    return std::nullopt;
  }
}

std::optional<std::uint32_t> valueOf(const std::optional<Ipv4>& address) {
  if (!address) return std::nullopt;
  return address->value();
}

std::string describe(const std::optional<std::uint32_t>& value) {
  return value ? quarvel::toString(Ipv4(*value)) : std::string("refused");
}

void requireReading(Spelling spelling, const std::string& text,
                    const std::optional<std::uint32_t>& want, std::string_view reference) {
  const std::optional<std::uint32_t> got = valueOf(quarvel::tryParseIpv4(text, spelling));
  FUZZ_REQUIRE(
      got == want,
      std::string(quarvel::spellingName(spelling)) + " differs from " + std::string(reference),
      "input \"" + printable(text) + "\"\n  got  " + describe(got) + "\n  want " + describe(want));
}

// checkExplain holds explain to parseIpv4 and tryParseIpv4, spelling by
// spelling, and its verdicts to its readings.
void checkExplain(const std::string& text) {
  const quarvel::Readings readings = quarvel::explain(text);
  FUZZ_REQUIRE(readings.text == text, "explain keeps another text", printable(text));
  std::vector<Ipv4> addresses;
  for (const Spelling spelling : quarvel::kSpellings) {
    const quarvel::Reading& reading = readings[spelling];
    const std::string name(quarvel::spellingName(spelling));
    FUZZ_REQUIRE(reading.address == quarvel::tryParseIpv4(text, spelling),
                 "explain differs from tryParseIpv4 in " + name, printable(text));
    if (reading.address) {
      FUZZ_REQUIRE(reading.refusal.empty(), "explain refuses a text it reads in " + name,
                   printable(text));
      addresses.push_back(*reading.address);
      continue;
    }
    std::string thrown;
    try {
      (void)quarvel::parseIpv4(text, spelling);
    } catch (const quarvel::Error& e) {
      FUZZ_REQUIRE(e.kind() == quarvel::Error::Kind::NotAnAddress, "a refusal of another kind",
                   printable(text));
      thrown = e.message();
    }
    FUZZ_REQUIRE(!thrown.empty() && reading.refusal == thrown,
                 "explain's refusal is not parseIpv4's message in " + name,
                 printable(text) + "\n  explain  " + printable(reading.refusal) + "\n  parseIpv4 " +
                     printable(thrown));
    // Each refusal names a fault the reader found, never the fallback.
    FUZZ_REQUIRE(
        thrown.starts_with("not an IPv4 address: ") && !thrown.ends_with("(not an address)"),
        "a refusal without its fault in " + name, printable(thrown));
  }
  const bool ambiguous = std::adjacent_find(addresses.begin(), addresses.end(),
                                            std::not_equal_to<>()) != addresses.end();
  FUZZ_REQUIRE(readings.ambiguous() == ambiguous, "ambiguous() differs from the readings",
               printable(text));
  FUZZ_REQUIRE(readings.refused() == addresses.empty(), "refused() differs from the readings",
               printable(text));
  const std::optional<Ipv4> strict = readings[Spelling::strict].address;
  FUZZ_REQUIRE(readings.canonical() == (strict && quarvel::toString(*strict) == text),
               "canonical() differs from the strict reading", printable(text));
  FUZZ_REQUIRE(quarvel::describeAmbiguity(readings).empty() != ambiguous,
               "describeAmbiguity differs from ambiguous()", printable(text));
}

// checkResult holds parseIpv4Result to tryParseIpv4 and to parseIpv4's Error.
void checkResult(const std::string& text) {
  for (const Spelling spelling : quarvel::kSpellings) {
    const std::string name(quarvel::spellingName(spelling));
    const quarvel::ParseResult<Ipv4> result = quarvel::parseIpv4Result(text, spelling);
    const std::optional<Ipv4> tried = quarvel::tryParseIpv4(text, spelling);
    FUZZ_REQUIRE(result.has_value() == tried.has_value() && (!tried || *result == *tried),
                 "parseIpv4Result differs from tryParseIpv4 in " + name, printable(text));
    if (result) continue;
    FUZZ_REQUIRE(result.error().position <= text.size(), "a fault beyond the text in " + name,
                 printable(text));
    try {
      (void)quarvel::parseIpv4(text, spelling);
      FUZZ_REQUIRE(false, "parseIpv4 takes what parseIpv4Result refuses in " + name,
                   printable(text));
    } catch (const quarvel::Error& e) {
      FUZZ_REQUIRE(e.kind() == result.error().kind && e.message() == result.error().message,
                   "parseIpv4Result's fault is not parseIpv4's Error in " + name,
                   printable(text) + "\n  result " + printable(result.error().message) +
                       "\n  thrown " + printable(e.message()));
    }
  }
}

// modelPrefixLength is a prefix length read literally: decimal digits, no
// leading zero, at most limit.
std::optional<int> modelPrefixLength(const std::string& text, int limit) {
  if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return isDigitOf(c, 10); })) {
    return std::nullopt;
  }
  const int value = std::stoi(text);
  return value <= limit ? std::optional<int>(value) : std::nullopt;
}

// checkMaskReaders holds parsePrefixLength and parseNetmask to literal
// models: a netmask is a strict address whose bits are ones, then zeros.
void checkMaskReaders(const std::string& text) {
  for (const int limit : {quarvel::kIpv4Bits, quarvel::kIpv6Bits}) {
    const quarvel::ParseResult<int> length = quarvel::parsePrefixLengthResult(text, limit);
    const std::optional<int> want = modelPrefixLength(text, limit);
    FUZZ_REQUIRE(length.has_value() == want.has_value() && (!want || *length == *want),
                 "parsePrefixLength differs from the literal model", printable(text));
    FUZZ_REQUIRE(length || (length.error().kind == quarvel::Error::Kind::NotAPrefix &&
                            length.error().position <= text.size()),
                 "a prefix-length fault of another kind or beyond the text", printable(text));
  }
  const quarvel::ParseResult<Ipv4> mask = quarvel::parseNetmaskResult(text);
  std::optional<std::uint32_t> wantMask = glibcInetPton(text);
  if (text.find('\0') != std::string::npos) wantMask.reset();
  if (wantMask) {
    const std::string bits = Integer(*wantMask).get_str(2);
    const bool contiguous =
        bits == "0" || (bits.size() == 32 && bits.find("01") == std::string::npos);
    if (!contiguous) wantMask.reset();
  }
  FUZZ_REQUIRE(
      mask.has_value() == wantMask.has_value() && (!wantMask || mask->value() == *wantMask),
      "parseNetmask differs from inet_pton and a contiguous mask", printable(text));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const bool hasNul = text.find('\0') != std::string::npos;
  requireReading(Spelling::inetAton, text, glibcInetAton(text), "glibc's inet_aton");
  // inet_pton reads only up to a NUL, which the strict spelling refuses.
  requireReading(Spelling::strict, text, hasNul ? std::nullopt : glibcInetPton(text), "inet_pton");
  requireReading(Spelling::lenient, text, readLogIp32(text), "readLogIp of 32 bits");
  requireReading(Spelling::url, text, modelUrl(text), "the URL host steps");
  checkExplain(text);
  checkResult(text);
  checkMaskReaders(text);
  return 0;
}
