#include "lists.hpp"

#include "characters.hpp"
#include "diagnostics.hpp"
#include "input.hpp"
#include "operands.hpp"

#include <quarvel/binary.hpp>

#include <sys/stat.h>
#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

namespace quarvel::cli {

namespace {

[[nodiscard]] EntryOptions entryOptions(const Invocation& invocation) noexcept {
  return {invocation.strict ? HostBits::refuse : HostBits::allow};
}

// isBareCandidate returns whether a line may be an address alone: no blank
// or comment around it, and short enough.
[[nodiscard]] bool isBareCandidate(std::string_view line) noexcept {
  return line.size() >= 7 && line.size() <= kMaxIpv4Text && isDigit(line.front()) &&
         isDigit(line.back());
}

// RunMerger hands entries of one family to a builder, joining each to the
// one before when it starts inside it or right after it: a sorted list
// reaches the builder as its few runs, so it costs neither the sort nor the
// memory of its lines.
template <class A>
class RunMerger {
 public:
  using Builder = typename BasicAddressSet<A>::Builder;
  using Run = BasicInterval<A>;

  explicit RunMerger(Builder& builder) noexcept : builder_(&builder) {}
  RunMerger(const RunMerger&) = delete;
  RunMerger& operator=(const RunMerger&) = delete;

  void add(Run entry) {
    if (any_ && pending_.first <= entry.first &&
        (entry.first <= pending_.last || nextAddress(pending_.last) == entry.first)) {
      pending_.last = std::max(pending_.last, entry.last);
      return;
    }
    flush();
    pending_ = entry;
    any_ = true;
  }
  void flush() {
    if (any_) builder_->add(pending_);
    any_ = false;
  }

 private:
  Builder* builder_;
  Run pending_;
  bool any_ = false;  // pending_ holds a run
};

// FamilyRuns reads a list into a builder of each family. Each builder makes
// room for the lines a file of its family alone would have, once its
// family's first entry comes: a file of one family reserves nothing for the
// other.
class FamilyRuns {
 public:
  explicit FamilyRuns(std::uint64_t sizeHint) noexcept : sizeHint_(sizeHint) {}

  void add(Interval entry) {
    if (!reserved4_) {
      // A line costs at least eight bytes ("1.2.3.4" and its newline).
      v4_.reserve(reserveFor(12));
      reserved4_ = true;
    }
    runs4_.add(entry);
  }
  void add(Interval6 entry) {
    if (!reserved6_) {
      v6_.reserve(reserveFor(24));
      reserved6_ = true;
    }
    runs6_.add(entry);
  }
  [[nodiscard]] IpSet build() {
    runs4_.flush();
    runs6_.flush();
    return {v4_.build(), v6_.build()};
  }

 private:
  [[nodiscard]] std::size_t reserveFor(std::uint64_t bytesPerLine) const noexcept {
    constexpr std::uint64_t kMostReserved = std::uint64_t{1} << 24U;
    return static_cast<std::size_t>(std::min(sizeHint_ / bytesPerLine, kMostReserved));
  }

  std::uint64_t sizeHint_;
  AddressSet::Builder v4_;
  AddressSet6::Builder v6_;
  RunMerger<Ipv4> runs4_{v4_};
  RunMerger<Ipv6> runs6_{v6_};
  bool reserved4_ = false;
  bool reserved6_ = false;
};

[[nodiscard]] bool isHexDigit(char c) noexcept {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// looksLikeEntry returns whether text is made of what entries are made of
// and starts as one: anything else is taken for a file name.
[[nodiscard]] bool looksLikeEntry(std::string_view text) noexcept {
  if (text.empty()) return false;
  const auto part = [](char c) {
    return isDigit(c) || c == '.' || c == '/' || c == '-' || c == ' ' || c == '\t';
  };
  if (isIpv6Text(text)) {
    return std::all_of(text.begin(), text.end(),
                       [&](char c) { return part(c) || isHexDigit(c) || c == ':'; });
  }
  return isDigit(text.front()) && std::all_of(text.begin(), text.end(), part);
}

[[nodiscard]] std::optional<IpInterval> tryEntryOf(std::string_view text,
                                                   EntryOptions options) noexcept {
  if (isIpv6Text(text)) {
    if (const std::optional<Interval6> entry = tryParseEntry6(text, options)) return *entry;
  } else if (const std::optional<Interval> entry = tryParseEntry(text, Spelling::strict, options)) {
    return *entry;
  }
  return std::nullopt;
}

[[nodiscard]] IpInterval setEntry(const std::string& text, const Invocation& invocation) {
  if (const std::optional<IpInterval> entry = tryEntryOf(trimmed(text), entryOptions(invocation))) {
    return *entry;
  }
  if (!looksLikeEntry(trimmed(text))) {
    throw Refusal("cannot open " + quoteForMessage(text) + ": " + errorText(ENOENT));
  }
  return entryOf(trimmed(text), invocation);
}

[[nodiscard]] bool namesFile(const std::string& text) noexcept {
  struct stat info {};
  return text == "-" || ::stat(text.c_str(), &info) == 0;
}

}  // namespace

std::string_view entryText(std::string_view line) noexcept {
  const std::size_t comment = line.find('#');
  if (comment != std::string_view::npos) line = line.substr(0, comment);
  return trimmed(line);
}

IpInterval entryOf(std::string_view text, const Invocation& invocation) {
  if (const std::optional<IpInterval> entry = tryEntryOf(text, entryOptions(invocation))) {
    return *entry;
  }
  if (isIpv6Text(text)) return parseEntry6(text, entryOptions(invocation));
  return parseEntry(text, Spelling::strict, entryOptions(invocation));
}

void addEntry(const IpInterval& entry, IpSet::Builder& builder) {
  std::visit([&](auto interval) { builder.add(interval); }, entry);
}

void refuseStandardInputTwice(const std::vector<std::string>& names) {
  if (std::count(names.begin(), names.end(), "-") > 1) {
    throw UsageError("standard input (-) is named twice; it can be read only once");
  }
}

IpSet setOperand(const std::string& text, const Invocation& invocation) {
  if (namesFile(text)) return readList(text, invocation);
  IpSet::Builder builder;
  addEntry(setEntry(text, invocation), builder);
  return builder.build();
}

void addSetOperand(const std::string& text, const Invocation& invocation, IpSet::Builder& builder) {
  if (namesFile(text)) {
    addList(text, invocation, builder);
  } else {
    addEntry(setEntry(text, invocation), builder);
  }
}

void addList(std::string_view name, const Invocation& invocation, IpSet::Builder& builder) {
  builder.add(readList(name, invocation));
}

IpSet readList(std::string_view name, const Invocation& invocation) {
  const EntryOptions options = entryOptions(invocation);
  LineReader lines(name);
  FamilyRuns runs(lines.sizeHint());
  std::uint64_t skipped = 0;
  std::string firstBad;
  std::string_view line;
  while (lines.next(line)) {
    // Most lines of a long list are a bare address: the fast path reads
    // them whole and leaves the rest to the general entry reader.
    if (isBareCandidate(line)) {
      if (const std::optional<Ipv4> address = tryParseIpv4(line)) {
        runs.add(Interval{*address, *address});
        continue;
      }
    }
    const std::string_view text = entryText(line);
    if (text.empty()) continue;
    if (const std::optional<IpInterval> entry = tryEntryOf(text, options)) {
      std::visit([&](auto interval) { runs.add(interval); }, *entry);
      continue;
    }
    try {
      (void)entryOf(text, invocation);
      throw Error(Error::Kind::NotAnAddress, "not an entry: " + quoteForMessage(text));
    } catch (const Error& e) {
      if (!invocation.skipBad) throw Refusal(lines.where() + e.message());
      if (skipped++ == 0) firstBad = lines.where() + e.message();
    }
  }
  IpSet set = runs.build();
  if (skipped > 0) {
    complain("warning: " + lines.name() + ": skipped " + std::to_string(skipped) + " bad " +
                 (skipped == 1 ? "line" : "lines") + ", the first: ",
             firstBad);
  }
  return set;
}

void BlockWriter::add(Prefix block) { addBlock(block); }
void BlockWriter::add(Prefix6 block) { addBlock(block); }
void BlockWriter::add(Interval run) { addRun(run); }
void BlockWriter::add(Interval6 run) { addRun(run); }

template <class P>
void BlockWriter::addBlock(P block) {
  if (json_ != nullptr) {
    json_->value(toString(block));
    drain();
    return;
  }
  constexpr std::size_t kRoom = std::is_same_v<P, Prefix> ? kMaxPrefixText : kMaxPrefix6Text;
  char* const start = out_->room(kRoom + 1);
  char* at = formatTo(block, start);
  *at++ = '\n';
  out_->advance(static_cast<std::size_t>(at - start));
}

template <class I>
void BlockWriter::addRun(I run) {
  std::string text = toString(run.first);
  text += '-';
  text += toString(run.last);
  if (json_ != nullptr) {
    json_->value(text);
    drain();
  } else {
    out_->line(text);
  }
}

namespace {

// isMapped returns whether the library writes the address in the mixed
// notation of an IPv4-mapped one (::ffff:a.b.c.d).
[[nodiscard]] bool isMapped(Ipv6 address) noexcept { return mappedIpv4(address).has_value(); }

[[nodiscard]] Ipv6 withGroup(Ipv6 address, int group, std::uint16_t value) noexcept {
  std::array<std::uint16_t, 8> groups = address.groups();
  groups[static_cast<std::size_t>(group)] = value;
  return Ipv6::fromGroups(groups);
}

// writeGroupDigits writes a group's value as RFC 5952 does: lower-case hex
// digits without leading zeros. It stores four bytes at out, of which the
// digits are the first, and returns their end.
[[nodiscard]] char* writeGroupDigits(unsigned value, char* out) noexcept {
  constexpr std::string_view kHex = "0123456789abcdef";
  const auto digitAt = [&](unsigned shift) -> std::uint32_t {
    return static_cast<unsigned char>(kHex[(value >> shift) & 15U]);
  };
  // The four digits in one word, the first in its lowest byte, shifted so
  // that the leading zeros drop out: built in a register, not in memory,
  // so that no load waits for the stores of the digits.
  const std::uint32_t digits =
      digitAt(12) | (digitAt(8) << 8U) | (digitAt(4) << 16U) | (digitAt(0) << 24U);
  const auto count = static_cast<unsigned>((std::bit_width(value) + 3U) / 4U);
  const std::uint32_t kept = digits >> (8U * (4U - count));
  for (unsigned byte = 0; byte < 4; ++byte) {
    out[byte] = static_cast<char>((kept >> (8U * byte)) & 0xffU);
  }
  return out + count;
}

// kPiece is room for a head or a tail of a line, copied whole: a copy of a
// fixed size costs a few moves, one of the text's own size a call.
inline constexpr std::size_t kPiece = 64;
static_assert(kPiece >= kMaxPrefix6Text + 1);

}  // namespace

void writeSubnets(const PrefixRange6& parts, int parentLength, Output& out) {
  BlockWriter slow(out, nullptr);
  const int length = parts.front().length();
  // The blocks come in runs that differ only in the lowest group that
  // changes, where they count up by step (a run of 16 or more has step at
  // most 2^12, so 0xf000 is a value of it). Where that group is not zero,
  // every line of a run has the same zero groups, so the library's text is
  // the same around the group: the text of one line, with the group's digits
  // put in, is each line's.
  const int low = std::max(length - 1, 0) / 16;
  const int changesFrom = std::max(parentLength, 16 * low);
  const std::uint64_t run = std::uint64_t{1} << static_cast<unsigned>(length - changesFrom);
  const unsigned step = 1U << static_cast<unsigned>(16 * (low + 1) - length);
  std::array<char, kMaxPrefix6Text + 1> first{};
  std::array<char, kMaxPrefix6Text + 1> second{};
  for (std::uint64_t i = 0; i < parts.size(); i += run) {
    const Ipv6 start = parts[i].network();
    // Two aligned values of four digits, which differ in the first only:
    // where their texts differ is where the group's digits go.
    const Ipv6 one = withGroup(start, low, 0xf000);
    const Ipv6 two = withGroup(start, low, 0xe000);
    if (run < 16 || isMapped(one)) {
      for (std::uint64_t k = 0; k < run; ++k) slow.add(parts[i + k]);
      continue;
    }
    char* const firstEnd = formatTo(Prefix6::containing(one, length), first.data());
    (void)formatTo(Prefix6::containing(two, length), second.data());
    const auto digit = static_cast<std::size_t>(
        std::mismatch(first.data(), firstEnd, second.data()).first - first.data());
    std::array<char, kPiece> head{};
    std::array<char, kPiece> tail{};
    std::copy(first.data(), first.data() + digit, head.begin());
    const auto tailEnd = std::copy(first.data() + digit + 4, firstEnd, tail.begin());
    *tailEnd = '\n';
    const auto tailSize = static_cast<std::size_t>(tailEnd - tail.begin()) + 1;
    const unsigned base = start.groups()[static_cast<std::size_t>(low)];
    // Most lines have a head and a tail of at most 32 bytes: copies of 32
    // bytes then do.
    const auto splice = [&]<std::size_t kSize>() {
      for (std::uint64_t k = 0; k < run; ++k) {
        const unsigned value = base + static_cast<unsigned>(k) * step;
        // ::ffff:0:0 starts the mapped addresses, written in another form.
        if (value == 0 ||
            (value == 0xffffU && low == 5 && isMapped(withGroup(start, low, 0xffff)))) {
          slow.add(parts[i + k]);
          continue;
        }
        char* const begin = out.room(2 * kSize + 4);
        std::memcpy(begin, head.data(), kSize);
        char* const at = writeGroupDigits(value, begin + digit);
        std::memcpy(at, tail.data(), kSize);
        out.advance(static_cast<std::size_t>(at - begin) + tailSize);
      }
    };
    if (digit <= 32 && tailSize <= 32) {
      splice.template operator()<32>();
    } else {
      splice.template operator()<kPiece>();
    }
  }
}

void BlockWriter::drain() {
  // Between elements the document's text so far goes out, so a listing of
  // millions of blocks costs the memory of one.
  if (json_ != nullptr && text_->size() >= Output::kCapacity / 4) {
    out_->write(*text_);
    text_->clear();
  }
}

void BlockWriter::finish() {
  if (json_ != nullptr) json_->close();
}

}  // namespace quarvel::cli
