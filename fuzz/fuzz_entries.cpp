// fuzz_entries: the input is one line, read by every value parser (address,
// block, interval, entry) in both spellings and, for entries, with host bits
// refused and allowed.
//
// Each parser must give a value or an Error, never anything else; its try
// form must agree; and both must agree with a literal model of the grammar
// written below. The strict address grammar is modelled part by part; a
// lenient address is what the text API reads as exactly 32 bits. A failure
// must have the right kind and the message `<what>: <quoted text> (<fault>)`,
// with the text quoted as the model below quotes it and no control byte in
// the message; where the fault is fixed by the grammar (host bits, a reversed
// interval, a missing "/" or "-", a bad length, a strict address) the whole
// message is checked. Every value read must read back from its own text.
#include <quarvel/quarvel.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz_support.hpp"

namespace {

using quarvel::EntryOptions;
using quarvel::Error;
using quarvel::HostBits;
using quarvel::Interval;
using quarvel::Ipv4;
using quarvel::Prefix;
using quarvel::Spelling;
using quarvel::fuzz::printable;

// ---- the quoting of a text in a message ----

// utf8Length returns the length of the well-formed UTF-8 character at
// text[at], decoded and held to the ranges of Unicode, or 0.
std::size_t utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  std::size_t length = 0;
  std::uint32_t point = 0;
  if ((byte(0) & 0xE0U) == 0xC0U) {
    length = 2;
    point = byte(0) & 0x1FU;
  } else if ((byte(0) & 0xF0U) == 0xE0U) {
    length = 3;
    point = byte(0) & 0x0FU;
  } else if ((byte(0) & 0xF8U) == 0xF0U) {
    length = 4;
    point = byte(0) & 0x07U;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0U) != 0x80U) return 0;
    point = (point << 6U) | (byte(i) & 0x3FU);
  }
  constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (point < kShortest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
    return 0;
  }
  return length;
}

std::string hexByte(unsigned char byte) {
  constexpr std::string_view kHex = "0123456789abcdef";
  return std::string("\\x") + kHex[byte >> 4U] + kHex[byte & 0xFU];
}

// escaped returns how a message writes one ASCII byte.
std::string escaped(unsigned char byte) {
  switch (byte) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\n':
      return "\\n";
    case '\t':
      return "\\t";
    case '\r':
      return "\\r";
    default:
      return byte < 0x20 || byte == 0x7F ? hexByte(byte) : std::string(1, static_cast<char>(byte));
  }
}

// quote returns text as a message shows it: in double quotes, '"' and '\'
// escaped, control bytes and bytes outside UTF-8 written out, and a text of
// over 100 bytes cut to its first 97 (never inside a character) with its
// length given.
std::string quote(std::string_view text) {
  const bool cut = text.size() > 100;
  const std::size_t shown = cut ? 97 : text.size();
  std::string out = "\"";
  std::size_t at = 0;
  while (at < shown) {
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = byte < 0x80 ? 1 : utf8Length(text, at);
    if (length == 0) {
      out += hexByte(byte);  // not UTF-8
      at += 1;
    } else if (at + length > shown) {
      break;  // a character across the cut is left out whole
    } else {
      out += length == 1 ? escaped(byte) : std::string(text.substr(at, length));
      at += length;
    }
  }
  return cut ? out + "...\" (" + std::to_string(text.size()) + " bytes)" : out + "\"";
}

// ---- the grammar ----

// Expected is what the model says of a text: a value, or the failure's
// kind, its message up to the fault, and the fault when the grammar fixes it.
template <class T>
struct Expected {
  std::optional<T> value;
  Error::Kind kind = Error::Kind::NotAnAddress;
  std::string head;                  // "<what>: <quoted text> ("
  std::optional<std::string> fault;  // the whole fault, where known
};

template <class T>
Expected<T> accepted(T value) {
  Expected<T> e;
  e.value = std::move(value);
  return e;
}

template <class T>
Expected<T> refused(Error::Kind kind, std::string_view what, std::string_view text,
                    std::optional<std::string> fault) {
  return {std::nullopt, kind, std::string(what) + ": " + quote(text) + " (", std::move(fault)};
}

template <class T, class U>
Expected<T> refusedAs(const Expected<U>& other) {
  return {std::nullopt, other.kind, other.head, other.fault};
}

bool isDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// strictAddress: four dot-separated parts, each "0" or one to three
// decimal digits without a leading zero, at most 255.
Expected<Ipv4> strictAddress(std::string_view text) {
  const auto refuse = [&](std::string fault) {
    return refused<Ipv4>(Error::Kind::NotAnAddress, "not an IPv4 address", text, std::move(fault));
  };
  if (text.empty()) return refuse("the text is empty");
  std::size_t parts = 1;
  for (const char c : text) parts += c == '.' ? 1 : 0;
  if (parts != 4)
    return refuse(std::to_string(parts) + (parts == 1 ? " part" : " parts") + ", 4 needed");
  std::uint32_t value = 0;
  std::size_t start = 0;
  for (int index = 1; index <= 4; ++index) {
    const std::size_t dot = std::min(text.find('.', start), text.size());
    const std::string_view part = text.substr(start, dot - start);
    const std::string name = "part " + std::to_string(index);
    if (part.empty()) return refuse(name + " is empty");
    if (!isDigits(part)) return refuse(name + " is not a decimal number");
    if (part.size() > 1 && part[0] == '0') return refuse(name + " has a leading zero");
    if (part.size() > 3 || std::stoi(std::string(part)) > 255)
      return refuse(name + " is above 255");
    value = (value << 8U) | static_cast<std::uint32_t>(std::stoi(std::string(part)));
    start = dot + 1;
  }
  return accepted(Ipv4(value));
}

// lenientAddress: what the text API reads as exactly 32 bits. The fault is
// left open; it must name a part or the count of parts.
Expected<Ipv4> lenientAddress(std::string_view text) {
  try {
    return accepted(quarvel::toIpv4(quarvel::mkLogIp(std::string(text))));
  } catch (const Error&) {
    return refused<Ipv4>(Error::Kind::NotAnAddress, "not an IPv4 address", text, std::nullopt);
  }
}

Expected<Ipv4> address(std::string_view text, Spelling spelling) {
  return spelling == Spelling::strict ? strictAddress(text) : lenientAddress(text);
}

// length: decimal digits of value 0 to 32; the strict spelling takes one
// or two digits and no leading zero.
Expected<int> length(std::string_view slashed, Spelling spelling) {
  const std::string_view digits = slashed.substr(1);
  const auto refuse = [&](std::string fault) {
    return refused<int>(Error::Kind::NotAPrefix, "not a prefix length", slashed, std::move(fault));
  };
  if (!isDigits(digits)) return refuse("0 to 32");
  std::size_t zeros = 0;
  while (zeros + 1 < digits.size() && digits[zeros] == '0') ++zeros;
  const std::string_view rest = digits.substr(zeros);
  if (rest.size() > 2 || std::stoi(std::string(rest)) > 32) return refuse("0 to 32");
  if (spelling == Spelling::strict && digits.size() > 1 && digits[0] == '0') {
    return refuse("has a leading zero");
  }
  return accepted(std::stoi(std::string(rest)));
}

// block: an address, a "/", then a length or a mask (a text with a dot)
// whose ones are contiguous.
Expected<Prefix> block(std::string_view text, Spelling spelling, HostBits hostBits) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    return refused<Prefix>(Error::Kind::NotAPrefix, "not a CIDR block", text,
                           "no \"/\" and length after the address");
  }
  const Expected<Ipv4> network = address(text.substr(0, slash), spelling);
  if (!network.value) return refusedAs<Prefix>(network);
  const std::string_view rest = text.substr(slash + 1);
  int bits = 0;
  if (rest.find('.') != std::string_view::npos) {
    const Expected<Ipv4> mask = address(rest, spelling);
    if (!mask.value) {
      return refused<Prefix>(Error::Kind::NotAPrefix, "not a prefix mask", rest, mask.fault);
    }
    const std::uint32_t m = mask.value->value();
    while (bits < 32 && (m & (std::uint32_t{1} << static_cast<unsigned>(31 - bits))) != 0) ++bits;
    if (Prefix::containing(Ipv4(~std::uint32_t{0}), bits).network().value() != m) {
      return refused<Prefix>(Error::Kind::NotAPrefix, "not a prefix mask", rest,
                             "its ones are not contiguous");
    }
  } else {
    const Expected<int> read = length(text.substr(slash), spelling);
    if (!read.value) return refusedAs<Prefix>(read);
    bits = *read.value;
  }
  const Prefix whole = Prefix::containing(*network.value, bits);
  if (hostBits == HostBits::refuse && whole.network() != *network.value) {
    return refused<Prefix>(Error::Kind::NotAPrefix, "not a CIDR block", text,
                           "host bits set; the block is " + toString(whole));
  }
  return accepted(whole);
}

// intervalAt reads the text split at a dash, the spaces beside it dropped.
Expected<Interval> intervalAt(std::string_view text, std::size_t dash, Spelling spelling) {
  std::string_view left = text.substr(0, dash);
  while (!left.empty() && left.back() == ' ') left.remove_suffix(1);
  std::string_view right = text.substr(dash + 1);
  while (!right.empty() && right.front() == ' ') right.remove_prefix(1);
  const Expected<Ipv4> first = address(left, spelling);
  if (!first.value) return refusedAs<Interval>(first);
  const Expected<Ipv4> last = address(right, spelling);
  if (!last.value) return refusedAs<Interval>(last);
  if (*last.value < *first.value) {
    return refused<Interval>(Error::Kind::NotAnInterval, "not an address interval", text,
                             toString(*first.value) + " is above " + toString(*last.value));
  }
  return accepted(Interval{*first.value, *last.value});
}

// missingEnd: a text read as an interval or entry that did not read and is
// blank before its first dash, or after it, is a range missing an end.
Expected<Interval> missingEnd(std::string_view text, Expected<Interval> read) {
  const std::size_t dash = text.find('-');
  if (read.value || dash == std::string_view::npos) return read;
  const auto blank = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c == ' ' || c == '\t'; });
  };
  if (blank(text.substr(0, dash))) {
    return refused<Interval>(Error::Kind::NotAnInterval, "not a range", text,
                             "no first address before the '-'");
  }
  if (blank(text.substr(dash + 1))) {
    return refused<Interval>(Error::Kind::NotAnInterval, "not a range", text,
                             "no last address after the '-'");
  }
  return read;
}

// interval: split at the first dash; a lenient part may hold a sign, so
// the lenient spelling takes the first later dash that splits the text
// into an interval, and otherwise fails as the first dash does.
Expected<Interval> intervalOfSplits(std::string_view text, Spelling spelling) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    return refused<Interval>(Error::Kind::NotAnInterval, "not an address interval", text,
                             "no \"-\" between two addresses");
  }
  Expected<Interval> atFirst = intervalAt(text, dash, spelling);
  if (atFirst.value || spelling == Spelling::strict) return atFirst;
  for (std::size_t at = text.find('-', dash + 1); at != std::string_view::npos;
       at = text.find('-', at + 1)) {
    Expected<Interval> later = intervalAt(text, at, spelling);
    if (later.value) return later;
  }
  return atFirst;
}

Expected<Interval> interval(std::string_view text, Spelling spelling) {
  return missingEnd(text, intervalOfSplits(text, spelling));
}

// entry: a "/" makes a block; else a "-" an interval, unless (lenient) the
// whole text is an address; else an address; a range missing an end is
// named so whatever its form.
Expected<Interval> entryOfForm(std::string_view text, Spelling spelling, HostBits hostBits);

Expected<Interval> entry(std::string_view text, Spelling spelling, HostBits hostBits) {
  return missingEnd(text, entryOfForm(text, spelling, hostBits));
}

Expected<Interval> entryOfForm(std::string_view text, Spelling spelling, HostBits hostBits) {
  if (text.find('/') != std::string_view::npos) {
    const Expected<Prefix> b = block(text, spelling, hostBits);
    if (!b.value) return refusedAs<Interval>(b);
    return accepted(b.value->interval());
  }
  const Expected<Ipv4> a = address(text, spelling);
  if (text.find('-') != std::string_view::npos && !(spelling == Spelling::lenient && a.value)) {
    return interval(text, spelling);
  }
  if (!a.value) return refusedAs<Interval>(a);
  return accepted(Interval{*a.value, *a.value});
}

// ---- the checks ----

std::string describe(Ipv4 a) { return toString(a); }
std::string describe(Prefix b) { return toString(b); }
std::string describe(Interval i) { return toString(i); }

template <class T, class Parse, class TryParse>
void check(std::string_view text, std::string_view what, const Expected<T>& want, Parse parse,
           TryParse tryParse) {
  // Built only for a report: most runs never need it.
  const auto context = [&] { return std::string(what) + " of \"" + printable(text) + "\""; };
  const std::optional<T> tried = tryParse();
  std::optional<T> got;
  try {
    got = parse();
  } catch (const Error& e) {
    const std::string& message = e.message();
    for (const char c : message) {
      const auto byte = static_cast<unsigned char>(c);
      FUZZ_REQUIRE(byte >= 0x20 && byte != 0x7F, "a control byte in a message",
                   context() + ": " + printable(message));
    }
    FUZZ_REQUIRE(message == e.what(), "what() differs from the message", context());
    FUZZ_REQUIRE(!want.value, "a text the model reads is refused",
                 context() + ": want " + describe(*want.value) + ", got " + printable(message));
    FUZZ_REQUIRE(e.kind() == want.kind, "a failure of the wrong kind",
                 context() + ": " + printable(message) + ", want kind " +
                     std::to_string(static_cast<int>(want.kind)));
    FUZZ_REQUIRE(
        message.starts_with(want.head) && message.ends_with(")") &&
            message.size() > want.head.size() + 1,
        "a message that does not quote the text as expected",
        context() + ": " + printable(message) + "\n  want the start " + printable(want.head));
    const std::string fault =
        message.substr(want.head.size(), message.size() - want.head.size() - 1);
    if (want.fault) {
      FUZZ_REQUIRE(fault == *want.fault, "a message with the wrong fault",
                   context() + ": " + printable(fault) + ", want " + printable(*want.fault));
    } else {
      // A lenient address fault names the count of parts or one part.
      FUZZ_REQUIRE(fault.starts_with("part ") || fault.ends_with(", 4 needed") ||
                       fault == "the text is empty",
                   "a lenient address fault of an unknown shape",
                   context() + ": " + printable(fault));
    }
    FUZZ_REQUIRE(!tried, "the try form reads a text the throwing form refuses", context());
    return;
  }
  FUZZ_REQUIRE(want.value && *got == *want.value, "a value that is not the model's",
               context() + ": got " + describe(*got) +
                   (want.value ? ", want " + describe(*want.value) : ", want " + want.head));
  FUZZ_REQUIRE(tried && *tried == *got, "the try form differs from the throwing form", context());
}

void checkText(std::string_view text) {
  for (const Spelling spelling : {Spelling::strict, Spelling::lenient}) {
    const std::string name = spelling == Spelling::strict ? " (strict)" : " (lenient)";
    const Expected<Ipv4> a = address(text, spelling);
    check(
        text, "parseIpv4" + name, a, [&] { return quarvel::parseIpv4(text, spelling); },
        [&] { return quarvel::tryParseIpv4(text, spelling); });
    if (a.value) {
      FUZZ_REQUIRE(quarvel::parseIpv4(toString(*a.value)) == *a.value,
                   "an address does not read back", printable(text));
    }

    const Expected<Prefix> b = block(text, spelling, HostBits::refuse);
    check(
        text, "parsePrefix" + name, b, [&] { return quarvel::parsePrefix(text, spelling); },
        [&] { return quarvel::tryParsePrefix(text, spelling); });
    if (b.value) {
      FUZZ_REQUIRE(quarvel::parsePrefix(toString(*b.value)) == *b.value,
                   "a block does not read back", printable(text));
    }

    const Expected<Interval> i = interval(text, spelling);
    check(
        text, "parseInterval" + name, i, [&] { return quarvel::parseInterval(text, spelling); },
        [&] { return quarvel::tryParseInterval(text, spelling); });

    for (const HostBits hostBits : {HostBits::refuse, HostBits::allow}) {
      const EntryOptions options{hostBits};
      const Expected<Interval> e = entry(text, spelling, hostBits);
      check(
          text, "parseEntry" + name + (hostBits == HostBits::allow ? " allowing host bits" : ""), e,
          [&] { return quarvel::parseEntry(text, spelling, options); },
          [&] { return quarvel::tryParseEntry(text, spelling, options); });
      if (e.value) {
        FUZZ_REQUIRE(quarvel::parseEntry(toString(*e.value)) == *e.value,
                     "an entry does not read back", printable(text));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  checkText(input);
  // The first lines of the input on their own as well, as a list file hands
  // them over; a few are enough, and each costs a whole check.
  constexpr int kMostLines = 8;
  std::size_t start = 0;
  for (int line = 0; line < kMostLines && input.find('\n', start) != std::string_view::npos;
       ++line) {
    const std::size_t end = input.find('\n', start);
    checkText(input.substr(start, end - start));
    start = end + 1;
  }
  if (start > 0) checkText(input.substr(start, input.find('\n', start) - start));
  return 0;
}
