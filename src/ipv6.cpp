// The one IPv6 reader and writer. Reading is one pass over the text that
// records the first fault as a code and an offset; the message is built only
// for a refused text, so a good text costs no allocation. The dotted tail
// goes through the library's strict IPv4 reader.
#include <quarvel/ipv6.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <ostream>

#include "dotted_quad.hpp"
#include "ipv6_scan.hpp"
#include "value_messages.hpp"

namespace quarvel {
namespace internal {
namespace {

// Every real digit value is 0 to 15, so 0xFF can't clash with one: a single table lookup both
// tests a byte and converts it.
constexpr std::uint8_t kNotHex = 0xFF;

// Built at compile time, with an entry for each byte value. Index it through unsigned char, since
// a plain char may be negative for bytes above 0x7F.
constexpr std::array<std::uint8_t, 256> kHexValue = [] {
  std::array<std::uint8_t, 256> table{};
  // The fill must come before the digit loops: a zeroed entry would read as the valid digit 0.
  for (auto& entry : table) entry = kNotHex;
  for (unsigned c = '0'; c <= '9'; ++c) table[c] = static_cast<std::uint8_t>(c - '0');
  for (unsigned c = 'a'; c <= 'f'; ++c) table[c] = static_cast<std::uint8_t>(c - 'a' + 10);
  for (unsigned c = 'A'; c <= 'F'; ++c) table[c] = static_cast<std::uint8_t>(c - 'A' + 10);
  return table;
}();

// The address keeps its default and means nothing in a faulted scan. Group 0 stands for a fault
// that concerns no single group.
[[nodiscard]] Ipv6Scan fault(Ipv6Fault code, std::size_t position, int group = 0) noexcept {
  Ipv6Scan scan;
  scan.fault = code;
  scan.position = position;
  scan.group = group;
  return scan;
}

// charFault names a byte that can start or continue no group.
[[nodiscard]] Ipv6Scan charFault(char c, std::size_t position, int group) noexcept {
  switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
    case '\v':
    case '\f':
      return fault(Ipv6Fault::blank, position, group);
    case '[':
    case ']':
      return fault(Ipv6Fault::bracket, position, group);
    case '%':
      return fault(Ipv6Fault::zone, position, group);
    case '/':
      return fault(Ipv6Fault::prefixLength, position, group);
    default:
      return fault(Ipv6Fault::notHex, position, group);
  }
}

}  // namespace

// Each turn of the loop reads one group, then the colon or "::" after it. groups holds the written
// groups packed from the left, and gap is the number written before "::", or -1 without one. For
// "1::2" the loop ends with groups 1 and 2, count 2 and gap 1, and the zeros are filled in
// afterwards.
Ipv6Scan scanIpv6(std::string_view text) noexcept {
  const std::size_t size = text.size();
  if (size == 0) return fault(Ipv6Fault::empty, 0);
  // The bound comes before any reading, so the work per call is limited. The position is that of
  // the first byte too many.
  if (size > kMaxIpv6Text) return fault(Ipv6Fault::tooLong, kMaxIpv6Text);
  const char* const begin = text.data();
  const char* const end = begin + size;
  const char* at = begin;
  std::array<std::uint16_t, 8> groups{};
  int count = 0;
  int gap = -1;
  // The loop expects a group at its start, so a leading colon has to be consumed here. The size
  // test guards at[1], as the view need not be terminated.
  if (*at == ':') {
    if (size < 2 || at[1] != ':') return fault(Ipv6Fault::singleColonStart, 0);
    gap = 0;
    at += 2;
    if (at == end) return {};  // "::"
    if (*at == ':') return fault(Ipv6Fault::threeColons, 0);
  }
  for (;;) {
    const char* const start = at;
    unsigned value = 0;
    std::uint8_t digit = 0;
    // A long run of digits may push high bits out of value. That is harmless: unsigned arithmetic
    // wraps, and a run of more than four digits is refused below before value is stored.
    while (at != end && (digit = kHexValue[static_cast<unsigned char>(*at)]) != kNotHex) {
      value = (value << 4U) | digit;
      ++at;
    }
    const auto length = static_cast<std::size_t>(at - start);
    // The digits before the dot were read as hex, so value is wrong for a quad: "192" gave 0x192.
    // It is dropped, and the tail is read again from start.
    if (at != end && *at == '.') {
      // A dotted quad: the rest of the text, the group's digits included.
      const std::string_view tail(start, static_cast<std::size_t>(end - start));
      const auto offset = static_cast<std::size_t>(start - begin);
      const std::uint64_t packed = parseCanonicalQuadPacked(tail);
      if (packed == 0 && tail.find(':') != std::string_view::npos) {
        return fault(Ipv6Fault::quadNotLast, offset, count + 1);
      }
      if (count == 0 && gap < 0) return fault(Ipv6Fault::quadAlone, 0);
      if (packed == 0) return fault(Ipv6Fault::badQuad, offset, count + 1);
      // The quad fills two groups. Without "::" all eight places are open; with it only seven,
      // because "::" must stand for at least one group. Six groups and a quad fit exactly, but the
      // same text with a "::" added is refused.
      if (count + 2 > (gap < 0 ? 8 : 7)) {
        return fault(gap < 0 ? Ipv6Fault::tooManyGroups : Ipv6Fault::gapWithoutRoom, offset,
                     count + 1);
      }
      groups[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>(packed >> 16U);
      groups[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>(packed);
      break;
    }
    // Reading *at is valid here: the text isn't empty, and each path that moves past a colon
    // checks for the end before the loop comes round again.
    if (length == 0) {
      // Only a byte that is no digit, ':' or '.' gets here: "::" and single
      // colons are handled where they are read.
      return charFault(*at, static_cast<std::size_t>(at - begin), count + 1);
    }
    // The position is that of the fifth digit, 4 for "12345". ipv6Fault subtracts 4 to find the
    // start of the group again, so the two must change together.
    if (length > 4)
      return fault(Ipv6Fault::groupDigits, static_cast<std::size_t>(start - begin) + 4, count + 1);
    // This test has to precede the store below, which would otherwise write past the eight
    // elements of groups.
    if (count == 8)
      return fault(Ipv6Fault::tooManyGroups, static_cast<std::size_t>(start - begin), 9);
    groups[static_cast<std::size_t>(count++)] = static_cast<std::uint16_t>(value);
    if (at == end) break;
    // count already includes the group just read, so it is that group's 1-based number; the fault
    // for an empty group above needs count + 1.
    if (*at != ':') return charFault(*at, static_cast<std::size_t>(at - begin), count);
    ++at;
    if (at == end) return fault(Ipv6Fault::singleColonEnd, size - 1);
    if (*at == ':') {
      // at is on the second colon, so the offset reported is that of the pair's first: 4 for
      // "1::2::3".
      if (gap >= 0) return fault(Ipv6Fault::twoGaps, static_cast<std::size_t>(at - begin) - 1);
      gap = count;
      ++at;
      // A text may end in "::", as "fe80::" does; the zeros then fill the rest.
      if (at == end) break;
      if (*at == ':')
        return fault(Ipv6Fault::threeColons, static_cast<std::size_t>(at - begin) - 2);
    }
  }
  if (gap < 0) {
    if (count != 8) return fault(Ipv6Fault::tooFewGroups, size, count);
  } else if (count == 8) {
    // Eight groups leave "::" nothing to stand for. Seven are accepted, and "::" is then a single
    // zero group.
    return fault(Ipv6Fault::gapWithoutRoom, size, count);
  }
  std::array<std::uint16_t, 8> full{};
  if (gap < 0) {
    full = groups;
  } else {
    const auto before = static_cast<std::size_t>(gap);
    const auto written = static_cast<std::size_t>(count);
    for (std::size_t i = 0; i < before; ++i) full[i] = groups[i];
    // Groups after the gap move to the right end, and the places between stay zero from the
    // initializer. For "1::2:3", gap is 1 and written is 3, so 2 goes to full[6] and 3 to full[7].
    for (std::size_t i = before; i < written; ++i) full[8 - written + i] = groups[i];
  }
  Ipv6Scan scan;
  scan.address = Ipv6::fromGroups(full);
  return scan;
}

namespace {

// writtenGroups returns the number of groups written in text, a dotted tail
// counting two, for the message of a text with too many.
[[nodiscard]] int writtenGroups(std::string_view text) noexcept {
  int groups = 0;
  std::size_t start = 0;
  for (;;) {
    // After the last colon find gives npos; the length npos - start is then huge, and substr cuts
    // it to what is left.
    const std::size_t colon = text.find(':', start);
    const std::string_view group = text.substr(start, colon - start);
    if (!group.empty()) groups += group.find('.') == std::string_view::npos ? 1 : 2;
    if (colon == std::string_view::npos) return groups;
    start = colon + 1;
  }
}

[[nodiscard]] std::string groupsText(int groups) {
  return std::to_string(groups) + (groups == 1 ? " group" : " groups");
}

}  // namespace

// text must be the same text that gave scan: scan.position is used as an index into it, and substr
// throws if that lies past the end.
std::string ipv6Fault(std::string_view text, const Ipv6Scan& scan) {
  const std::string group = "group " + std::to_string(scan.group);
  switch (scan.fault) {
    case Ipv6Fault::none:
      break;
    case Ipv6Fault::emptyZone:
      return "the zone is empty";
    case Ipv6Fault::empty:
      return "the text is empty";
    case Ipv6Fault::tooLong:
      return std::to_string(text.size()) + " bytes, longer than any address";
    case Ipv6Fault::singleColonStart:
      return "starts with a single \":\"";
    case Ipv6Fault::singleColonEnd:
      return "ends with a single \":\"";
    case Ipv6Fault::threeColons:
      return "three \":\" in a row";
    case Ipv6Fault::twoGaps:
      return "two \"::\"";
    case Ipv6Fault::groupDigits: {
      // The scan has already seen four digits and a fifth, so counting resumes at the fifth and
      // runs to the end of the group.
      std::size_t digits = 4;
      while (scan.position - 4 + digits < text.size() &&
             kHexValue[static_cast<unsigned char>(text[scan.position - 4 + digits])] != kNotHex) {
        ++digits;
      }
      return group + " has " + std::to_string(digits) + " digits";
    }
    case Ipv6Fault::tooManyGroups:
      return groupsText(writtenGroups(text));
    case Ipv6Fault::gapWithoutRoom:
      return groupsText(writtenGroups(text)) + " and \"::\"";
    case Ipv6Fault::tooFewGroups:
      return groupsText(scan.group) + ", 8 needed without \"::\"";
    case Ipv6Fault::notHex:
      return group + " is not hexadecimal";
    case Ipv6Fault::blank:
      return "a blank is not allowed";
    case Ipv6Fault::bracket:
      return "brackets are not allowed here";
    case Ipv6Fault::zone:
      return "a zone " + quoteText(text.substr(scan.position)) + " is not allowed here";
    case Ipv6Fault::prefixLength:
      return "a prefix length " + quoteText(text.substr(scan.position)) + " is not allowed here";
    case Ipv6Fault::quadAlone:
      return "a dotted quad alone, without IPv6 groups";
    case Ipv6Fault::quadNotLast:
      return "a dotted quad must be the last 32 bits";
    // The packed reader only refuses, without a reason, so ipv4Fault reads the tail again to find
    // one.
    case Ipv6Fault::badQuad: {
      const std::string_view tail = text.substr(scan.position);
      return "the dotted quad " + quoteText(tail) + " has " + ipv4Fault(tail, Spelling::strict);
    }
  }
  return "not an address";  // the scan and the faults above disagree: kept for safety
}

Error ipv6Error(std::string_view text, const Ipv6Scan& scan) {
  return valueError(Error::Kind::NotAnAddress, "not an IPv6 address", text, ipv6Fault(text, scan));
}

namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

// ZeroRun is the longest run of two or more zero groups, the first on a tie:
// start 8 when there is none.
struct ZeroRun {
  // No group has index 8, so formatTo can compare each index with start and needs no separate test
  // for "no run".
  std::uint8_t start = 8;
  std::uint8_t length = 0;
};

// kZeroRuns maps the set of zero groups (bit i for group i) to its run.
constexpr std::array<ZeroRun, 256> kZeroRuns = [] {
  std::array<ZeroRun, 256> table{};
  for (unsigned zeros = 0; zeros < 256; ++zeros) {
    ZeroRun best;
    unsigned i = 0;
    while (i < 8) {
      if ((zeros >> i & 1U) == 0) {
        ++i;
        continue;
      }
      unsigned j = i;
      while (j < 8 && (zeros >> j & 1U) != 0) ++j;
      // The strict comparison keeps the first run on a tie, and a lone zero group is left to be
      // written as "0". For 1:0:0:2:0:0:3:4 the set is 0x36, and the run kept is start 1, length
      // 2.
      if (j - i >= 2 && j - i > best.length) {
        best.start = static_cast<std::uint8_t>(i);
        best.length = static_cast<std::uint8_t>(j - i);
      }
      i = j;
    }
    table[zeros] = best;
  }
  return table;
}();

// writeGroup writes a group in hex without leading zeros.
[[nodiscard]] char* writeGroup(std::uint16_t group, char* out) noexcept {
  // The bit width is rounded up to whole hex digits: 0x0db8 has 12 bits and gives 3 digits, "db8".
  // Zero has width 0 and would print nothing, hence its own case.
  const unsigned digits =
      group == 0 ? 1U : (static_cast<unsigned>(std::bit_width(group)) + 3U) / 4U;
  for (unsigned i = digits; i-- > 0;) {
    *out++ = kHexDigits[(unsigned{group} >> (4U * i)) & 0xFU];
  }
  return out;
}

}  // namespace
}  // namespace internal

Ipv6 parseIpv6(std::string_view text) {
  const internal::Ipv6Scan scan = internal::scanIpv6(text);
  if (scan.fault == internal::Ipv6Fault::none) return scan.address;
  throw internal::ipv6Error(text, scan);
}

std::optional<Ipv6> tryParseIpv6(std::string_view text) noexcept {
  const internal::Ipv6Scan scan = internal::scanIpv6(text);
  if (scan.fault != internal::Ipv6Fault::none) return std::nullopt;
  return scan.address;
}

ParseResult<Ipv6> parseIpv6Result(std::string_view text) {
  const internal::Ipv6Scan scan = internal::scanIpv6(text);
  if (scan.fault == internal::Ipv6Fault::none) return scan.address;
  // The message is the one parseIpv6 would throw, taken from the Error without throwing it.
  return ParseError{Error::Kind::NotAnAddress, internal::ipv6Error(text, scan).message(),
                    scan.position};
}

namespace {

// scopedScan reads "address%zone": the zone's '%' ends the address.
struct ScopedScan {
  internal::Ipv6Scan scan;
  std::size_t percent = std::string_view::npos;
};

[[nodiscard]] ScopedScan scanScoped(std::string_view text) noexcept {
  ScopedScan out;
  // The first '%' splits the text, so a zone may itself contain '%'. Without one, percent is npos
  // and substr passes the whole text on.
  out.percent = text.find('%');
  out.scan = internal::scanIpv6(text.substr(0, out.percent));
  // The fault test must stay first: for an empty text size() - 1 wraps to npos and equals percent,
  // but the scan has already failed as empty.
  if (out.scan.fault == internal::Ipv6Fault::none && out.percent == text.size() - 1) {
    out.scan.fault = internal::Ipv6Fault::emptyZone;
    out.scan.position = text.size();
  }
  return out;
}

[[nodiscard]] std::string scopedFault(std::string_view text, const ScopedScan& scoped) {
  // The text is cut just as scanScoped cut it, so that the scan's position and the byte count in
  // the message refer to the address part alone.
  return internal::ipv6Fault(text.substr(0, scoped.percent), scoped.scan);
}

}  // namespace

ScopedIpv6 parseScopedIpv6(std::string_view text) {
  const ScopedScan scoped = scanScoped(text);
  if (scoped.scan.fault != internal::Ipv6Fault::none) {
    throw internal::valueError(Error::Kind::NotAnAddress, "not an IPv6 address", text,
                               scopedFault(text, scoped));
  }
  // npos must be handled before the next line, where npos + 1 would wrap to 0 and make the whole
  // text the zone.
  if (scoped.percent == std::string_view::npos) return {scoped.scan.address, {}};
  return {scoped.scan.address, std::string(text.substr(scoped.percent + 1))};
}

ParseResult<ScopedIpv6> parseScopedIpv6Result(std::string_view text) {
  try {
    return parseScopedIpv6(text);
  } catch (const Error& error) {
    // The position comes from a second scan, which finds the same fault because it depends on the
    // text alone. Only refused texts pay for it.
    return ParseError{error.kind(), error.message(), scanScoped(text).scan.position};
  }
}

namespace {

// dottedStart returns the groups written before a dotted tail in form
// ("::ffff:" or "::"), or the empty text where the address is all hex.
[[nodiscard]] std::string_view dottedStart(Ipv6 address, Ipv6Form form) noexcept {
  if (form == Ipv6Form::url || address.high() != 0) return {};
  if ((address.low() >> 32U) == 0xffffU) return "::ffff:";
  // glibc also dots ::/96 where the seventh group is not 0: there the run of
  // six zero groups is the longest, and ::1 and ::1:0:0 stay hex.
  if (form == Ipv6Form::inetNtop && (address.low() >> 32U) == 0 &&
      ((address.low() >> 16U) & 0xFFFFU) != 0) {
    return "::";
  }
  return {};
}

}  // namespace

char* formatTo(Ipv6 address, char* out) noexcept {
  return formatTo(address, out, Ipv6Form::rfc5952);
}

// No terminating zero is written, so callers must use the returned end. out needs room for 39
// characters, eight groups of four digits and seven colons; the dotted form takes at most 22.
char* formatTo(Ipv6 address, char* out, Ipv6Form form) noexcept {
  if (const std::string_view start = dottedStart(address, form); !start.empty()) {
    out = std::copy(start.begin(), start.end(), out);
    return internal::writeCanonical(static_cast<std::uint32_t>(address.low()), out);
  }
  const std::array<std::uint16_t, 8> groups = address.groups();
  unsigned zeros = 0;
  // Bit i is set when group i is zero, the same order in which kZeroRuns was built.
  for (unsigned i = 0; i < 8; ++i) zeros |= unsigned{groups[i] == 0} << i;
  const internal::ZeroRun run = internal::kZeroRuns[zeros];
  for (unsigned i = 0; i < 8; ++i) {
    if (i == run.start) {
      *out++ = ':';
      // The group before a run has already written its own colon, so one more completes "::". A
      // run at the very start has no such group and needs both.
      if (i == 0) *out++ = ':';
      // Together with the loop's own step this lands on the first group after the run. For
      // 1:0:0:0:0:0:0:2, i goes from 1 to 6, then 7, giving "1::2".
      i += run.length - 1U;
      continue;
    }
    out = internal::writeGroup(groups[i], out);
    if (i != 7) *out++ = ':';
  }
  return out;
}

std::string toString(Ipv6 address) {
  std::array<char, kMaxIpv6Text> text{};
  const char* end = formatTo(address, text.data());
  return {text.data(), static_cast<std::size_t>(end - text.data())};
}

std::string toString(Ipv6 address, Ipv6Form form) {
  std::array<char, kMaxIpv6Text> text{};
  const char* end = formatTo(address, text.data(), form);
  return {text.data(), static_cast<std::size_t>(end - text.data())};
}

std::string toExpanded(Ipv6 address) {
  std::string text;
  text.reserve(39);
  const std::array<std::uint16_t, 8> groups = address.groups();
  for (std::size_t i = 0; i < 8; ++i) {
    if (i != 0) text += ':';
    // shift is lowered before use, so it takes 12, 8, 4 and 0: four digits for each group, leading
    // zeros kept.
    for (unsigned shift = 16; shift != 0;) {
      shift -= 4;
      text += internal::kHexDigits[(unsigned{groups[i]} >> shift) & 0xFU];
    }
  }
  return text;
}

std::ostream& operator<<(std::ostream& out, Ipv6 address) {
  std::array<char, kMaxIpv6Text> text{};
  const char* end = formatTo(address, text.data());
  // write is unformatted output, so a width or fill set on the stream is not applied.
  return out.write(text.data(), end - text.data());
}

std::string toString(const ScopedIpv6& address) {
  std::string text = toString(address.address);
  // An empty zone gets no '%', since parseScopedIpv6 would refuse a text that ends in one.
  if (!address.zone.empty()) {
    text += '%';
    text += address.zone;
  }
  return text;
}

std::ostream& operator<<(std::ostream& out, const ScopedIpv6& address) {
  return out << toString(address);
}

std::string reverseName(Ipv6 address) {
  std::string name;
  // 32 digits with a dot each, and the 8 characters of "ip6.arpa".
  name.reserve(32 * 2 + 8);
  for (int nibble = 0; nibble < 32; ++nibble) {
    // The name runs from the lowest hex digit to the highest, so the low half supplies the first
    // 16 and the high half the rest. For ::1 it starts "1.0.0.".
    const std::uint64_t half = nibble < 16 ? address.low() : address.high();
    name += internal::kHexDigits[(half >> (4 * (nibble % 16))) & 0xFU];
    name += '.';
  }
  name += "ip6.arpa";
  return name;
}

}  // namespace quarvel
