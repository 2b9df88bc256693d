// CIDR blocks and intervals: text in and out, subnets and supernets, and the
// fewest blocks of an interval. Every reader first decides on the good path
// without allocating; a refused text is read again by the throwing wrapper,
// which builds the message.
#include <quarvel/prefix.hpp>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>

#include "mask_internal.hpp"
#include "prefix_internal.hpp"
#include "value_messages.hpp"

namespace quarvel {
namespace internal {

// The same message as maskOf's, for one fault in one vocabulary.
void throwBadLength(int length, int width) { throw internal::lengthError(length, width); }

}  // namespace internal

namespace {

using internal::PrefixAccess;

// What a block text may get wrong, in the order the reader checks it.
enum class PrefixFault {
  none,
  noSlash,
  badAddress,
  badMask,
  nonContiguousMask,
  badLength,
  hostBits
};

struct PrefixRead {
  PrefixFault fault = PrefixFault::none;
  std::uint32_t address = 0;  // as written, host bits and all
  int length = 0;
};

// readLength reads the digits after the "/": one or two decimal digits, no
// leading zero, 0 to 32; the lenient spelling also takes leading zeros.
[[nodiscard]] std::optional<int> readLength(std::string_view digits, Spelling spelling) noexcept {
  if (digits.empty()) return std::nullopt;
  if (spelling == Spelling::strict &&
      (digits.size() > 2 || (digits.size() > 1 && digits[0] == '0'))) {
    return std::nullopt;
  }
  int length = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    length = length * 10 + (c - '0');
    if (length > 32) return std::nullopt;
  }
  return length;
}

[[nodiscard]] constexpr std::uint32_t maskOf(int length) noexcept {
  return length == 0 ? 0U : ~std::uint32_t{0} << static_cast<unsigned>(32 - length);
}

[[nodiscard]] PrefixRead readPrefix(std::string_view text, Spelling spelling,
                                    HostBits hostBits) noexcept {
  PrefixRead read;
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return {PrefixFault::noSlash};
  const std::optional<Ipv4> address = tryParseIpv4(text.substr(0, slash), spelling);
  if (!address) return {PrefixFault::badAddress};
  read.address = address->value();
  const std::string_view rest = text.substr(slash + 1);
  if (rest.find('.') != std::string_view::npos) {
    const std::optional<Ipv4> mask = tryParseIpv4(rest, spelling);
    if (!mask) return {PrefixFault::badMask};
    const std::optional<int> length = internal::contiguousLength(mask->value());
    if (!length) return {PrefixFault::nonContiguousMask};
    read.length = *length;
  } else {
    const std::optional<int> length = readLength(rest, spelling);
    if (!length) return {PrefixFault::badLength};
    read.length = *length;
  }
  if (hostBits == HostBits::refuse && (read.address & ~maskOf(read.length)) != 0) {
    read.fault = PrefixFault::hostBits;
  }
  return read;
}

[[nodiscard]] Prefix blockOf(const PrefixRead& read) noexcept {
  return PrefixAccess::trusted<Ipv4>(read.address & maskOf(read.length), read.length);
}

// lengthFault says why readLength refused digits.
[[nodiscard]] std::string_view lengthFault(std::string_view digits) noexcept {
  const bool decimal = !digits.empty() && std::all_of(digits.begin(), digits.end(),
                                                      [](char c) { return c >= '0' && c <= '9'; });
  if (decimal && digits.size() > 1 && digits[0] == '0' && readLength(digits, Spelling::lenient)) {
    return "has a leading zero";
  }
  return "0 to 32";
}

[[noreturn]] void throwPrefixFault(std::string_view text, Spelling spelling,
                                   const PrefixRead& read) {
  const std::size_t slash = text.find('/');
  const std::string_view rest = slash == std::string_view::npos ? "" : text.substr(slash + 1);
  switch (read.fault) {
    case PrefixFault::noSlash:
      throw internal::valueError(Error::Kind::NotAPrefix, internal::kNotACidrBlock, text,
                                 internal::kNoSlashFault);
    case PrefixFault::badAddress:
      if (const ParseResult<Ipv4> address = parseIpv4Result(text.substr(0, slash), spelling);
          !address) {
        throw address.error().toError();
      }
      break;
    case PrefixFault::badMask:
      throw internal::valueError(Error::Kind::NotAPrefix, internal::kNotAPrefixMask, rest,
                                 internal::ipv4Fault(rest, spelling));
    case PrefixFault::nonContiguousMask:
      throw internal::valueError(Error::Kind::NotAPrefix, internal::kNotAPrefixMask, rest,
                                 internal::kNotContiguousFault);
    case PrefixFault::badLength:
      throw internal::valueError(Error::Kind::NotAPrefix, internal::kNotAPrefixLength,
                                 text.substr(slash), lengthFault(rest));
    case PrefixFault::hostBits:
      throw internal::valueError(Error::Kind::NotAPrefix, internal::kNotACidrBlock, text,
                                 internal::hostBitsFault(toString(blockOf(read))));
    case PrefixFault::none:
      break;
  }
  throw internal::valueError(Error::Kind::NotAPrefix, internal::kNotACidrBlock, text,
                             "not a block");
}

// What an interval text may get wrong.
enum class IntervalFault { none, noDash, badFirst, badLast, reversed };

struct IntervalRead {
  IntervalFault fault = IntervalFault::none;
  Interval interval;
  std::size_t dash = std::string_view::npos;  // where the text was split
};

[[nodiscard]] std::string_view trimRight(std::string_view text) noexcept {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}
[[nodiscard]] std::string_view trimLeft(std::string_view text) noexcept {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// readIntervalAt reads the text split at the dash, with the spaces beside
// the dash dropped. work, when given, counts the bytes handed to the
// address reader.
[[nodiscard]] IntervalRead readIntervalAt(std::string_view text, std::size_t dash,
                                          Spelling spelling, std::size_t* work) noexcept {
  IntervalRead read;
  read.dash = dash;
  const std::string_view firstText = trimRight(text.substr(0, dash));
  if (work != nullptr) *work += firstText.size();
  const std::optional<Ipv4> first = tryParseIpv4(firstText, spelling);
  if (!first) {
    read.fault = IntervalFault::badFirst;
    return read;
  }
  const std::string_view lastText = trimLeft(text.substr(dash + 1));
  if (work != nullptr) *work += lastText.size();
  const std::optional<Ipv4> last = tryParseIpv4(lastText, spelling);
  if (!last) {
    read.fault = IntervalFault::badLast;
    return read;
  }
  read.interval = {*first, *last};
  if (*last < *first) read.fault = IntervalFault::reversed;
  return read;
}

// kMaxLenientDashes is the most dashes a lenient address holds: each of its
// four parts takes at most one minus sign, inside any parentheses.
constexpr std::size_t kMaxLenientDashes = 4;

// laterLenient tries the later dashes of a lenient text. Both halves must
// read, so each holds at most kMaxLenientDashes dashes: only the dashes
// that many from either end can split the text, a bounded number of reads.
[[nodiscard]] std::optional<IntervalRead> laterLenient(std::string_view text,
                                                       std::size_t* work) noexcept {
  const auto dashes = static_cast<std::size_t>(std::count(text.begin(), text.end(), '-'));
  std::size_t index = 1;
  for (std::size_t at = text.find('-', text.find('-') + 1);
       at != std::string_view::npos && index <= kMaxLenientDashes;
       at = text.find('-', at + 1), ++index) {
    if (dashes - 1 - index > kMaxLenientDashes) continue;
    const IntervalRead later = readIntervalAt(text, at, Spelling::lenient, work);
    if (later.fault == IntervalFault::none) return later;
  }
  return std::nullopt;
}

// laterInetAton tries the later dashes of an inetAton text. inet_aton
// refuses a dash before the blank or NUL that ends the address and ignores
// all after it, so every first half past the first dash reads alike: read
// it once. A last half that reads has its end before the next dash, so it
// is read up to and with that dash, which the reader either ignores or
// refuses as the whole rest would be: each byte is read a bounded number
// of times.
[[nodiscard]] std::optional<IntervalRead> laterInetAton(std::string_view text,
                                                        std::size_t* work) noexcept {
  const std::size_t firstDash = text.find('-');
  std::size_t at = text.find('-', firstDash + 1);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view firstText = trimRight(text.substr(0, at));
  if (work != nullptr) *work += firstText.size();
  const std::optional<Ipv4> first = tryParseIpv4(firstText, Spelling::inetAton);
  if (!first) return std::nullopt;
  for (; at != std::string_view::npos; at = text.find('-', at + 1)) {
    const std::size_t next = text.find('-', at + 1);
    const std::string_view lastText =
        trimLeft(text.substr(at + 1, next == std::string_view::npos ? next : next - at));
    if (work != nullptr) *work += lastText.size();
    const std::optional<Ipv4> last = tryParseIpv4(lastText, Spelling::inetAton);
    if (last && !(*last < *first)) {
      IntervalRead read;
      read.dash = at;
      read.interval = {*first, *last};
      return read;
    }
  }
  return std::nullopt;
}

// readInterval splits at the first dash; where the first split fails, the
// lenient and inetAton spellings take the first later dash at which both
// halves read. A URL's IPv4 host holds no dash, so no later dash can split
// its text. Every spelling reads its text in linear time.
[[nodiscard]] IntervalRead readIntervalCounting(std::string_view text, Spelling spelling,
                                                std::size_t* work) noexcept {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return {.fault = IntervalFault::noDash, .interval = {}};
  const IntervalRead read = readIntervalAt(text, dash, spelling, work);
  if (read.fault == IntervalFault::none) return read;
  std::optional<IntervalRead> later;
  switch (spelling) {
    case Spelling::lenient:
      later = laterLenient(text, work);
      break;
    case Spelling::inetAton:
      later = laterInetAton(text, work);
      break;
    case Spelling::strict:
    case Spelling::url:
      break;
  }
  return later ? *later : read;
}

[[nodiscard]] IntervalRead readInterval(std::string_view text, Spelling spelling) noexcept {
  return readIntervalCounting(text, spelling, nullptr);
}

// refuseHalfRange throws Error (NotAnInterval) when text is a range missing
// an end, as `not a range: "-1.2.3.4" (no first address before the '-')`
// (a missing first address is named first): the address reader would name
// the missing end only as the empty text. The interval and entry readers of
// both families refuse such a text alike. A text that reads as an entry is
// never one of these; call it only for a text that does not.
void refuseHalfRange(std::string_view text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return;
  const auto blank = [](std::string_view part) {
    return part.find_first_not_of(" \t") == std::string_view::npos;
  };
  constexpr std::string_view kNotARange = "not a range";
  if (blank(text.substr(0, dash))) {
    throw internal::valueError(Error::Kind::NotAnInterval, kNotARange, text,
                               "no first address before the '-'");
  }
  if (blank(text.substr(dash + 1))) {
    throw internal::valueError(Error::Kind::NotAnInterval, kNotARange, text,
                               "no last address after the '-'");
  }
}

[[noreturn]] void throwIntervalFault(std::string_view text, Spelling spelling,
                                     const IntervalRead& read) {
  switch (read.fault) {
    case IntervalFault::noDash:
      throw internal::valueError(Error::Kind::NotAnInterval, internal::kNotAnInterval, text,
                                 internal::kNoDashFault);
    case IntervalFault::badFirst:
      refuseHalfRange(text);
      if (const ParseResult<Ipv4> address =
              parseIpv4Result(trimRight(text.substr(0, read.dash)), spelling);
          !address) {
        throw address.error().toError();
      }
      break;
    case IntervalFault::badLast:
      refuseHalfRange(text);
      if (const ParseResult<Ipv4> address =
              parseIpv4Result(trimLeft(text.substr(read.dash + 1)), spelling);
          !address) {
        throw address.error().toError();
      }
      break;
    case IntervalFault::reversed:
      throw internal::valueError(
          Error::Kind::NotAnInterval, internal::kNotAnInterval, text,
          internal::reversedFault(toString(read.interval.first), toString(read.interval.last)));
    case IntervalFault::none:
      break;
  }
  throw internal::valueError(Error::Kind::NotAnInterval, internal::kNotAnInterval, text,
                             "not an interval");
}

template <class A>
[[noreturn]] void throwSubnetLength(std::string_view what, BasicPrefix<A> block, int length,
                                    int low, int high) {
  throw internal::lengthRangeError(what, toString(block), length, low, high);
}

}  // namespace

namespace {

// The writers of both families: one shape, the address writer of each.
template <class A>
char* formatBlock(BasicPrefix<A> block, char* out) noexcept {
  out = formatTo(block.network(), out);
  *out++ = '/';
  const int length = block.length();
  if (length >= 100) *out++ = static_cast<char>('0' + length / 100);
  if (length >= 10) *out++ = static_cast<char>('0' + length / 10 % 10);
  *out++ = static_cast<char>('0' + length % 10);
  return out;
}

template <class A>
char* formatInterval(BasicInterval<A> interval, char* out) noexcept {
  out = formatTo(interval.first, out);
  if (interval.last == interval.first) return out;
  *out++ = '-';
  return formatTo(interval.last, out);
}

template <std::size_t kRoom, class T>
[[nodiscard]] std::string textOf(T value) {
  std::array<char, kRoom> text{};
  return {text.data(), formatTo(value, text.data())};
}

template <std::size_t kRoom, class T>
std::ostream& writeText(std::ostream& out, T value) {
  std::array<char, kRoom> text{};
  const char* end = formatTo(value, text.data());
  return out.write(text.data(), end - text.data());
}

}  // namespace

char* formatTo(Prefix block, char* out) noexcept { return formatBlock(block, out); }
std::string toString(Prefix block) { return textOf<kMaxPrefixText>(block); }
std::ostream& operator<<(std::ostream& out, Prefix block) {
  return writeText<kMaxPrefixText>(out, block);
}

char* formatTo(Interval interval, char* out) noexcept { return formatInterval(interval, out); }
std::string toString(Interval interval) { return textOf<kMaxIntervalText>(interval); }
std::ostream& operator<<(std::ostream& out, Interval interval) {
  return writeText<kMaxIntervalText>(out, interval);
}

char* formatTo(Prefix6 block, char* out) noexcept { return formatBlock(block, out); }
std::string toString(Prefix6 block) { return textOf<kMaxPrefix6Text>(block); }
std::ostream& operator<<(std::ostream& out, Prefix6 block) {
  return writeText<kMaxPrefix6Text>(out, block);
}

char* formatTo(Interval6 interval, char* out) noexcept { return formatInterval(interval, out); }
std::string toString(Interval6 interval) { return textOf<kMaxInterval6Text>(interval); }
std::ostream& operator<<(std::ostream& out, Interval6 interval) {
  return writeText<kMaxInterval6Text>(out, interval);
}

Prefix parsePrefix(std::string_view text, Spelling spelling, HostBits hostBits) {
  const PrefixRead read = readPrefix(text, spelling, hostBits);
  if (read.fault != PrefixFault::none) throwPrefixFault(text, spelling, read);
  return blockOf(read);
}

Prefix parsePrefix(std::string_view text, Spelling spelling) {
  return parsePrefix(text, spelling, HostBits::refuse);
}

std::optional<Prefix> tryParsePrefix(std::string_view text, Spelling spelling,
                                     HostBits hostBits) noexcept {
  const PrefixRead read = readPrefix(text, spelling, hostBits);
  if (read.fault != PrefixFault::none) return std::nullopt;
  return blockOf(read);
}

std::optional<Prefix> tryParsePrefix(std::string_view text, Spelling spelling) noexcept {
  return tryParsePrefix(text, spelling, HostBits::refuse);
}

Interval parseInterval(std::string_view text, Spelling spelling) {
  const IntervalRead read = readInterval(text, spelling);
  if (read.fault != IntervalFault::none) throwIntervalFault(text, spelling, read);
  return read.interval;
}

std::optional<Interval> tryParseInterval(std::string_view text, Spelling spelling) noexcept {
  const IntervalRead read = readInterval(text, spelling);
  if (read.fault != IntervalFault::none) return std::nullopt;
  return read.interval;
}

namespace internal {

std::size_t intervalReadWork(std::string_view text, Spelling spelling) noexcept {
  std::size_t work = 0;
  (void)readIntervalCounting(text, spelling, &work);
  return work;
}

}  // namespace internal

namespace {

// EntryForm is the form an entry's text has: a "/" makes it a block, else
// an address that does not read as one but has a "-" is an interval.
enum class EntryForm { address, block, interval };

[[nodiscard]] EntryForm formOf(std::string_view text) noexcept {
  if (text.find('/') != std::string_view::npos) return EntryForm::block;
  if (text.find('-') != std::string_view::npos) return EntryForm::interval;
  return EntryForm::address;
}

}  // namespace

std::optional<Interval> tryParseEntry(std::string_view text, Spelling spelling,
                                      EntryOptions options) noexcept {
  switch (formOf(text)) {
    case EntryForm::block: {
      const PrefixRead read = readPrefix(text, spelling, options.hostBits);
      if (read.fault != PrefixFault::none) return std::nullopt;
      return blockOf(read).interval();
    }
    case EntryForm::interval:
      // A lenient address may hold a sign: it is an address when it reads as one.
      if (spelling != Spelling::strict) {
        if (const std::optional<Ipv4> address = tryParseIpv4(text, spelling)) {
          return Interval{*address, *address};
        }
      }
      return tryParseInterval(text, spelling);
    case EntryForm::address:
      break;
  }
  const std::optional<Ipv4> address = tryParseIpv4(text, spelling);
  if (!address) return std::nullopt;
  return Interval{*address, *address};
}

Interval parseEntry(std::string_view text, Spelling spelling, EntryOptions options) {
  if (const std::optional<Interval> entry = tryParseEntry(text, spelling, options)) return *entry;
  refuseHalfRange(text);
  switch (formOf(text)) {
    case EntryForm::block:
      throwPrefixFault(text, spelling, readPrefix(text, spelling, options.hostBits));
    case EntryForm::interval:
      throwIntervalFault(text, spelling, readInterval(text, spelling));
    case EntryForm::address:
      break;
  }
  if (const ParseResult<Ipv4> address = parseIpv4Result(text, spelling); !address) {
    throw address.error().toError();
  }
  throw internal::addressError(text, "not an address");  // parseIpv4 and tryParseIpv4 disagree
}

// ---- The IPv6 text forms --------------------------------------------------

namespace {

struct Prefix6Read {
  PrefixFault fault = PrefixFault::none;
  Ipv6 address;  // as written, host bits and all
  int length = 0;
};

// readLength6 reads the digits after the "/": one to three decimal digits,
// no leading zero, 0 to 128.
[[nodiscard]] std::optional<int> readLength6(std::string_view digits) noexcept {
  if (digits.empty() || digits.size() > 3 || (digits.size() > 1 && digits[0] == '0')) {
    return std::nullopt;
  }
  int length = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    length = length * 10 + (c - '0');
  }
  if (length > 128) return std::nullopt;
  return length;
}

[[nodiscard]] Prefix6Read readPrefix6(std::string_view text, HostBits hostBits) noexcept {
  Prefix6Read read;
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return {PrefixFault::noSlash, {}, 0};
  const std::optional<Ipv6> address = tryParseIpv6(text.substr(0, slash));
  if (!address) return {PrefixFault::badAddress, {}, 0};
  read.address = *address;
  const std::optional<int> length = readLength6(text.substr(slash + 1));
  if (!length) return {PrefixFault::badLength, {}, 0};
  read.length = *length;
  if (hostBits == HostBits::refuse &&
      Prefix6::containing(read.address, read.length).network() != read.address) {
    read.fault = PrefixFault::hostBits;
  }
  return read;
}

[[noreturn]] void throwPrefix6Fault(std::string_view text, const Prefix6Read& read) {
  const std::size_t slash = text.find('/');
  switch (read.fault) {
    case PrefixFault::noSlash:
      throw internal::valueError(Error::Kind::NotAPrefix, internal::kNotACidrBlock, text,
                                 internal::kNoSlashFault);
    case PrefixFault::badAddress:
      (void)parseIpv6(text.substr(0, slash));
      break;
    case PrefixFault::badLength: {
      const std::string_view rest = text.substr(slash + 1);
      // A length that reads once its leading zeros go is refused for them alone.
      const std::size_t digits = rest.find_first_not_of('0');
      const bool leadingZero =
          rest.size() > 1 && rest[0] == '0' &&
          readLength6(digits == std::string_view::npos ? rest.substr(rest.size() - 1)
                                                       : rest.substr(digits));
      throw internal::valueError(Error::Kind::NotAPrefix, internal::kNotAPrefixLength,
                                 text.substr(slash),
                                 leadingZero ? "has a leading zero" : "0 to 128");
    }
    case PrefixFault::hostBits:
      throw internal::valueError(
          Error::Kind::NotAPrefix, internal::kNotACidrBlock, text,
          internal::hostBitsFault(toString(Prefix6::containing(read.address, read.length))));
    default:
      break;
  }
  throw internal::valueError(Error::Kind::NotAPrefix, internal::kNotACidrBlock, text,
                             "not a block");
}

struct Interval6Read {
  IntervalFault fault = IntervalFault::none;
  Interval6 interval;
  std::size_t dash = std::string_view::npos;
};

// readInterval6 splits at the first dash: an IPv6 address holds none, so
// there is no other place to try, and the read is linear in the text.
[[nodiscard]] Interval6Read readInterval6(std::string_view text) noexcept {
  Interval6Read read;
  read.dash = text.find('-');
  if (read.dash == std::string_view::npos) {
    read.fault = IntervalFault::noDash;
    return read;
  }
  const std::optional<Ipv6> first = tryParseIpv6(trimRight(text.substr(0, read.dash)));
  if (!first) {
    read.fault = IntervalFault::badFirst;
    return read;
  }
  const std::optional<Ipv6> last = tryParseIpv6(trimLeft(text.substr(read.dash + 1)));
  if (!last) {
    read.fault = IntervalFault::badLast;
    return read;
  }
  read.interval = {*first, *last};
  if (*last < *first) read.fault = IntervalFault::reversed;
  return read;
}

[[noreturn]] void throwInterval6Fault(std::string_view text, const Interval6Read& read) {
  switch (read.fault) {
    case IntervalFault::noDash:
      throw internal::valueError(Error::Kind::NotAnInterval, internal::kNotAnInterval, text,
                                 internal::kNoDashFault);
    case IntervalFault::badFirst:
      refuseHalfRange(text);
      (void)parseIpv6(trimRight(text.substr(0, read.dash)));
      break;
    case IntervalFault::badLast:
      refuseHalfRange(text);
      (void)parseIpv6(trimLeft(text.substr(read.dash + 1)));
      break;
    case IntervalFault::reversed:
      throw internal::valueError(
          Error::Kind::NotAnInterval, internal::kNotAnInterval, text,
          internal::reversedFault(toString(read.interval.first), toString(read.interval.last)));
    case IntervalFault::none:
      break;
  }
  throw internal::valueError(Error::Kind::NotAnInterval, internal::kNotAnInterval, text,
                             "not an interval");
}

}  // namespace

Prefix6 parsePrefix6(std::string_view text, HostBits hostBits) {
  const Prefix6Read read = readPrefix6(text, hostBits);
  if (read.fault != PrefixFault::none) throwPrefix6Fault(text, read);
  return Prefix6::containing(read.address, read.length);
}

std::optional<Prefix6> tryParsePrefix6(std::string_view text, HostBits hostBits) noexcept {
  const Prefix6Read read = readPrefix6(text, hostBits);
  if (read.fault != PrefixFault::none) return std::nullopt;
  return Prefix6::containing(read.address, read.length);
}

Interval6 parseInterval6(std::string_view text) {
  const Interval6Read read = readInterval6(text);
  if (read.fault != IntervalFault::none) throwInterval6Fault(text, read);
  return read.interval;
}

std::optional<Interval6> tryParseInterval6(std::string_view text) noexcept {
  const Interval6Read read = readInterval6(text);
  if (read.fault != IntervalFault::none) return std::nullopt;
  return read.interval;
}

std::optional<Interval6> tryParseEntry6(std::string_view text, EntryOptions options) noexcept {
  switch (formOf(text)) {
    case EntryForm::block:
      if (const std::optional<Prefix6> block = tryParsePrefix6(text, options.hostBits)) {
        return block->interval();
      }
      return std::nullopt;
    case EntryForm::interval:
      return tryParseInterval6(text);
    case EntryForm::address:
      break;
  }
  const std::optional<Ipv6> address = tryParseIpv6(text);
  if (!address) return std::nullopt;
  return Interval6{*address, *address};
}

Interval6 parseEntry6(std::string_view text, EntryOptions options) {
  if (const std::optional<Interval6> entry = tryParseEntry6(text, options)) return *entry;
  refuseHalfRange(text);
  switch (formOf(text)) {
    case EntryForm::block:
      return parsePrefix6(text, options.hostBits).interval();
    case EntryForm::interval:
      return parseInterval6(text);
    case EntryForm::address:
      break;
  }
  const Ipv6 address = parseIpv6(text);
  return {address, address};
}

template <class A>
BasicPrefixRange<A> subnets(BasicPrefix<A> block, int length) {
  constexpr int kWidth = internal::kWidthOf<A>;
  // A range counts its blocks in 63 bits: IPv6 may not step further.
  const int high = std::min(kWidth, block.length() + 62);
  if (length < block.length() || length > high) {
    throwSubnetLength(internal::kNotASubnetLength, block, length, block.length(), high);
  }
  return PrefixAccess::range<A>(internal::bitsOf(block.network()), length,
                                std::uint64_t{1} << static_cast<unsigned>(length - block.length()));
}

template <class A>
BasicPrefix<A> supernet(BasicPrefix<A> block, int length) {
  if (length < 0 || length > block.length()) {
    throwSubnetLength("not a supernet length", block, length, 0, block.length());
  }
  return BasicPrefix<A>::containing(block.network(), length);
}

template <class A>
BasicPrefixList<A> prefixesOf(BasicInterval<A> interval) noexcept {
  BasicPrefixList<A> list;
  const internal::BitsOf<A> last = internal::bitsOf(interval.last);
  for (internal::BitsOf<A> start = internal::bitsOf(interval.first);;) {
    const int length = internal::largestBlockAt<A>(start, last);
    const BasicPrefix<A> block = PrefixAccess::trusted<A>(start, length);
    PrefixAccess::push(list, block);
    // The last block may end at the top of the space: stop before stepping past it.
    const internal::BitsOf<A> end = internal::bitsOf(block.last());
    if (end >= last) break;
    start = end + 1;
  }
  return list;
}

template PrefixRange subnets<Ipv4>(Prefix, int);
template PrefixRange6 subnets<Ipv6>(Prefix6, int);
template Prefix supernet<Ipv4>(Prefix, int);
template Prefix6 supernet<Ipv6>(Prefix6, int);
template PrefixList prefixesOf<Ipv4>(Interval) noexcept;
template PrefixList6 prefixesOf<Ipv6>(Interval6) noexcept;

}  // namespace quarvel
