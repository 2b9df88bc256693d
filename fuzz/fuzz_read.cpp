// fuzz_read: arbitrary bytes as a dotted text.
//
// Every way the library reads the text (readOctets, its general path, the
// part scanner, the constructors, readLogIp, readSubnetMask, addOneLogIp and
// the renderings back) must agree with a slow, literal reading of the
// integer-text rule written here, the fast path must agree with the general
// one, and nothing but the library's Error may escape.
#include <quarvel/quarvel.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "integer_text.hpp"
#include "ip_internal.hpp"
#include "support/text_model.hpp"

namespace {

using quarvel::Error;
using quarvel::Integer;
using quarvel::fuzz::attempt;
using quarvel::fuzz::Failure;
using quarvel::fuzz::Outcome;
using quarvel::fuzz::requireSame;
using quarvel::support::splitAtDots;

// The bound is 2^64, one more than a 64-bit word holds, so it has to be an Integer. Being a static
// local it is built once, on the first call.
const Integer& twoTo64() {
  static const Integer value = Integer(1) << 64;
  return value;
}

// octetsOf writes a value of 0 to 2^64 - 1 in binary, padded on the left to
// whole octets (eight zeros for 0).
std::string octetsOf(const Integer& value) {
  // Base 2 output has no leading zeros, so the padding rounds up to the next multiple of eight: 5
  // is "101" and becomes "00000101", while 256 has nine digits and becomes sixteen. A part above
  // 255 therefore adds more than one octet.
  std::string digits = value.get_str(2);
  if (digits.size() % 8 != 0) digits.insert(0, 8 - digits.size() % 8, '0');
  return digits;
}

// Parts are read from left to right and the first bad one decides the error, so a text with two
// different faults has just one right answer. "1.300" gives 8 + 16 = 24 bits.
Outcome<std::string> modelReadOctets(std::string_view text) {
  std::string bits;
  for (const std::string_view part : splitAtDots(text)) {
    const std::optional<Integer> value = quarvel::support::integerTextModel(part);
    if (!value) return quarvel::support::notAnInteger();
    // Both ends of the range fail alike: -1 and 2^64 give the same error, and 2^64 - 1 is the
    // largest part taken, as 64 bits.
    if (*value < 0 || *value >= twoTo64()) return quarvel::support::qwer();
    bits += octetsOf(*value);
  }
  return bits;
}

// renderGroups writes each group of eight bits (the last may be shorter) in
// decimal, joined by '.'.
std::string renderGroups(std::string_view bits) {
  std::string out;
  // The substr below stops at the end of the text, so a length that is not a multiple of eight
  // leaves a short last group. Sixteen bits 0000000100000010 give "1.2", and no bits give an empty
  // text.
  for (std::size_t at = 0; at < bits.size(); at += 8) {
    if (at != 0) out += '.';
    out += Integer(std::string(bits.substr(at, 8)), 2).get_str();
  }
  return out;
}

// modelAddOne steps a bit string as addOneLogIp does: add one to the value
// of its first 64 bits, keep the width, render and count the numbers.
Outcome<std::string> modelAddOne(const std::string& bits) {
  // An empty string has no digits to parse, so it stands for 0. Bits after the 64th play no part
  // in the value.
  const Integer value(bits.empty() ? std::string("0") : bits.substr(0, 64), 2);
  const Integer sum = value + 1;
  // This comes before octetsOf, whose range ends at 2^64 - 1. It fires when the first 64 bits are
  // all ones.
  if (sum >= twoTo64()) return quarvel::support::qwer();
  std::string stepped = octetsOf(sum);
  if (stepped.size() < bits.size()) stepped.insert(0, bits.size() - stepped.size(), '0');
  if (stepped.size() < 25 || stepped.size() > 32) {
    return quarvel::support::stfuVek();
  }
  return renderGroups(stepped);
}

// isOrdinaryQuad tells the texts the fast path must take: four parts, each
// one to three decimal digits of value 0 to 255, nothing else.
bool isOrdinaryQuad(std::string_view text) {
  const std::vector<std::string_view> parts = splitAtDots(text);
  if (parts.size() != 4) return false;
  return std::all_of(parts.begin(), parts.end(), [](std::string_view part) {
    // The length and digit tests must come before std::stoi, which throws on an empty part or on
    // one that is too large for an int.
    if (part.empty() || part.size() > 3) return false;
    if (!std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    return std::stoi(std::string(part)) <= 255;
  });
}

// checkParts holds the part scanner to the model, part by part.
void checkParts(std::string_view text) {
  // Unlike modelReadOctets, this goes on after a bad part, so the scanner is also tried on the
  // parts behind it.
  for (const std::string_view part : splitAtDots(text)) {
    const std::optional<Integer> want = quarvel::support::integerTextModel(part);
    const std::optional<quarvel::internal::IntegerText> got =
        quarvel::internal::readIntegerText(part);
    FUZZ_REQUIRE(got.has_value() == want.has_value(),
                 "readIntegerText accepts what the rule refuses",
                 "part \"" + quarvel::fuzz::printable(part) + "\"");
    // The check above has made both sides agree, so past this line want holds a value too and may
    // be dereferenced.
    if (!got) continue;
    // The scanner gives sign and magnitude apart, so -5 must come back as negative with magnitude
    // 5. The sign is taken from the value, so zero counts as not negative however it is written.
    const bool negative = *want < 0;
    const Integer magnitude = negative ? Integer(-*want) : *want;
    // An integer whose magnitude is 2^64 or more is still an integer to the scanner: it must be
    // accepted, but with no magnitude. The !fits test below keeps the empty magnitude from being
    // read.
    const bool fits = magnitude < twoTo64();
    FUZZ_REQUIRE(got->negative == negative && got->magnitude.has_value() == fits &&
                     (!fits || Integer(static_cast<unsigned long>(*got->magnitude)) == magnitude),
                 "readIntegerText reads the wrong value",
                 "part \"" + quarvel::fuzz::printable(part) + "\", want " + want->get_str());
  }
}

// The argument want must be modelReadOctets of the same text, as every later expectation is
// derived from it.
void checkDottedText(std::string_view text, const Outcome<std::string>& want) {
  // Splitting and joining judge no numbers, so they must give back any bytes at all, including
  // texts that do not read.
  const std::vector<std::string> parts = quarvel::readIp(text);
  FUZZ_REQUIRE(parts.size() == splitAtDots(text).size() && quarvel::showIp(parts) == text,
               "readIp and showIp do not give the text back", quarvel::fuzz::printable(text));

  const auto readOctets = [&] { return quarvel::readOctets(text).getBinary(); };
  const auto readGeneral = [&] { return quarvel::internal::readOctetsGeneral(text).getBinary(); };
  requireSame(attempt(readOctets), want, "readOctets differs from the rule", text);
  requireSame(attempt(readGeneral), want, "readOctetsGeneral differs from the rule", text);

  const std::optional<std::uint32_t> fast = quarvel::internal::parseOrdinaryQuad(text);
  // The check runs in both directions. If the fast path turned down an ordinary quad, readOctets
  // could still answer correctly through the general path, so comparing results alone would not
  // show it.
  FUZZ_REQUIRE(fast.has_value() == isOrdinaryQuad(text),
               fast ? "parseOrdinaryQuad takes a text that is not an ordinary quad"
                    : "parseOrdinaryQuad leaves an ordinary quad to the general path",
               quarvel::fuzz::printable(text));
  if (fast) {
    FUZZ_REQUIRE(want.ok() && quarvel::support::bits32(*fast) == want.value(),
                 "parseOrdinaryQuad reads the wrong value", quarvel::fuzz::printable(text));
    FUZZ_REQUIRE(quarvel::internal::canonicalText(*fast) == renderGroups(want.value()),
                 "canonicalText differs from the decimal octets", quarvel::fuzz::printable(text));
    const quarvel::internal::PackedText packed = quarvel::internal::canonicalPacked(*fast);
    std::array<char, 16> bytes{};
    // The two words are laid out in memory order, low first, to form one text followed by zero
    // bytes.
    std::memcpy(bytes.data(), &packed.low, sizeof packed.low);
    std::memcpy(bytes.data() + sizeof packed.low, &packed.high, sizeof packed.high);
    const std::size_t length = packed.length();
    FUZZ_REQUIRE(length <= 15 &&
                     std::string_view(bytes.data(), length) == renderGroups(want.value()) &&
                     std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(length),
                                 bytes.end() - 1, [](char c) { return c == '\0'; }),
                 "canonicalPacked differs from the decimal octets", quarvel::fuzz::printable(text));
    FUZZ_REQUIRE(quarvel::toLogIp(quarvel::Ipv4(*fast)).getLogIp() == renderGroups(want.value()),
                 "toLogIp differs from the decimal octets", quarvel::fuzz::printable(text));
  }

  if (!want.ok()) return;
  // Every text that reads gives whole octets, and renders back to them.
  const std::string& bits = want.value();
  const quarvel::Binary binary = quarvel::mkBinary(bits);
  const std::string rendered = renderGroups(bits);
  FUZZ_REQUIRE(bits.size() % 8 == 0 && !bits.empty(), "a read that is not whole octets", bits);
  FUZZ_REQUIRE(quarvel::showOctets(binary) == rendered,
               "showOctets differs from the decimal octets", bits);
  FUZZ_REQUIRE(quarvel::internal::showOctetsGeneral(binary) == rendered,
               "showOctetsGeneral differs from the decimal octets", bits);
  // The text need not come back, only the bits: "300" reads as sixteen bits, renders as "1.44",
  // and that reads as the same sixteen bits.
  FUZZ_REQUIRE(quarvel::readOctets(rendered).getBinary() == bits,
               "readOctets of showOctets does not give the bits back", rendered);
}

// Only the number of dots decides whether mkLogIp takes a text. Four parts that are not numbers
// are still accepted and kept unchanged, and the error appears when the address is read.
void checkAddress(std::string_view text, bool fourParts, const Outcome<std::string>& want) {
  const Outcome<quarvel::LogIp> made = attempt([&] { return quarvel::mkLogIp(std::string(text)); });
  if (!fourParts) {
    requireSame(made, Outcome<quarvel::LogIp>(quarvel::support::stfuVek()),
                "mkLogIp accepts a text without four parts", text);
    return;
  }
  FUZZ_REQUIRE(made.ok() && made.value().getLogIp() == text,
               "mkLogIp changes or refuses a four-part text", quarvel::fuzz::printable(text));
  const quarvel::LogIp& address = made.value();
  requireSame(attempt([&] { return quarvel::readLogIp(address).getBinary(); }), want,
              "readLogIp differs from the rule", text);

  // A text that does not read must fail in addOneLogIp with the reading error itself, so the model
  // steps only a successful read.
  Outcome<std::string> wantNext = want;
  if (want.ok()) wantNext = modelAddOne(want.value());
  requireSame(attempt([&] { return quarvel::addOneLogIp(address).getLogIp(); }), wantNext,
              "addOneLogIp differs from reading, adding one and rendering", text);
  requireSame(attempt([&] { return quarvel::internal::addOneLogIpGeneral(address).getLogIp(); }),
              wantNext, "addOneLogIpGeneral differs from reading, adding one and rendering", text);

  if (!want.ok()) return;
  const std::string& bits = want.value();
  const Outcome<std::string> wantShown =
      bits.size() == 32 ? Outcome<std::string>(renderGroups(bits)) : quarvel::support::stfuVek();
  requireSame(attempt([&] { return quarvel::showLogIp(quarvel::mkBinary(bits)).getLogIp(); }),
              wantShown, "showLogIp of the bits read", text);
}

void checkMask(std::string_view text, bool fourParts, const Outcome<std::string>& want) {
  const Outcome<quarvel::SubnetMask> made =
      attempt([&] { return quarvel::mkSubnetMask(std::string(text)); });
  if (!fourParts) {
    requireSame(made, Outcome<quarvel::SubnetMask>(quarvel::support::notAMask(text)),
                "mkSubnetMask accepts a text without four parts", text);
    return;
  }
  FUZZ_REQUIRE(made.ok() && made.value().getSubnetMask() == text,
               "mkSubnetMask changes or refuses a four-part text", quarvel::fuzz::printable(text));
  requireSame(attempt([&] { return quarvel::readSubnetMask(made.value()).getBinary(); }), want,
              "readSubnetMask differs from the rule", text);

  if (!want.ok()) return;
  const std::string& bits = want.value();
  const std::string rendered = renderGroups(bits);
  const Outcome<std::string> wantShown =
      bits.size() == 32 ? Outcome<std::string>(rendered) : quarvel::support::notAMask(rendered);
  requireSame(
      attempt([&] { return quarvel::showSubnetMask(quarvel::mkBinary(bits)).getSubnetMask(); }),
      wantShown, "showSubnetMask of the bits read", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Outcome<std::string> want = modelReadOctets(text);
  checkParts(text);
  checkDottedText(text, want);
  // Three dots mean four parts even when some are empty, so "..." counts as four parts here.
  const bool fourParts = std::count(text.begin(), text.end(), '.') == 3;
  checkAddress(text, fourParts, want);
  checkMask(text, fourParts, want);
  return 0;
}
