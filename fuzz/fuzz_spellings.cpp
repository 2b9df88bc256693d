// fuzz_spellings: arbitrary bytes read in every spelling.
//
// inetAton must be glibc's inet_aton itself (called here, on the text as a
// C string), strict must be inet_pton, lenient must be the text API's
// readLogIp of exactly 32 bits, url must be a literal reading of the URL
// host steps written here, and explain must say what parseIpv4 and
// tryParseIpv4 say for each spelling.
//
// Seeds (fuzz/corpus/fuzz_spellings/, one text a file): canonical
// "192.168.1.1"; short-form "127.1"; fill "1.0xffffff" and a tab; octal
// "010.1.1.1"; hex "0x7f.0X0.0.01"; empty-hex "0x.0x" (0.0.0.0 to a URL
// only); trailing-dot "1.2.3.4."; trailing-junk "1.2.3.4 junk" (inet_aton
// stops at the blank); nul "1.2.3.4", a NUL and "x"; overflow "4294967296";
// lenient-blanks " 1 .(2).0x3.0o4"; domain "example.com".
#include <quarvel/quarvel.hpp>

#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"

namespace {

using quarvel::Integer;
using quarvel::Ipv4;
using quarvel::Spelling;
using quarvel::fuzz::printable;
using quarvel::fuzz::splitAtDots;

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

// modelUrl reads a host as a URL does once it is percent-decoded and in
// ASCII: refused for a byte no host holds, a domain name (refused too)
// unless it ends in a number, then the IPv4 steps.
std::optional<std::uint32_t> modelUrl(std::string_view text) {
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
  return 0;
}
