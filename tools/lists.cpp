#include "lists.hpp"

#include "diagnostics.hpp"
#include "input.hpp"

#include <quarvel/binary.hpp>

#include <sys/stat.h>
#include <algorithm>
#include <string>

namespace quarvel::cli {

namespace {

[[nodiscard]] EntryOptions entryOptions(const Invocation& invocation) noexcept {
  return {invocation.strict ? HostBits::refuse : HostBits::allow};
}

// entryText returns the entry of a list line: before any '#', without blanks.
[[nodiscard]] std::string_view entryText(std::string_view line) noexcept {
  const std::size_t comment = line.find('#');
  if (comment != std::string_view::npos) line = line.substr(0, comment);
  return trimmed(line);
}

[[nodiscard]] bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// isBareCandidate returns whether a line may be an address alone: no blank
// or comment around it, and short enough.
[[nodiscard]] bool isBareCandidate(std::string_view line) noexcept {
  return line.size() >= 7 && line.size() <= kMaxIpv4Text && isDigit(line.front()) &&
         isDigit(line.back());
}

// RunMerger hands entries to a builder, joining each to the one before when
// it starts inside it or right after it: a sorted list reaches the builder
// as its few runs, so it costs neither the sort nor the memory of its lines.
class RunMerger {
 public:
  explicit RunMerger(AddressSet::Builder& builder) noexcept : builder_(&builder) {}
  RunMerger(const RunMerger&) = delete;
  RunMerger& operator=(const RunMerger&) = delete;

  void add(Interval entry) {
    if (any_ && pending_.first <= entry.first &&
        entry.first.value() <= std::uint64_t{pending_.last.value()} + 1) {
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
  AddressSet::Builder* builder_;
  Interval pending_;
  bool any_ = false;  // pending_ holds a run
};

}  // namespace

Interval entryOf(std::string_view text, const Invocation& invocation) {
  return parseEntry(text, Spelling::strict, entryOptions(invocation));
}

AddressSet setOperand(const std::string& text, const Invocation& invocation) {
  struct stat info {};
  if (text == "-" || ::stat(text.c_str(), &info) == 0) return readList(text, invocation);
  return AddressSet{entryOf(text, invocation)};
}

AddressSet readList(std::string_view name, const Invocation& invocation) {
  AddressSet::Builder builder;
  addList(name, invocation, builder);
  return builder.build();
}

void addList(std::string_view name, const Invocation& invocation, AddressSet::Builder& builder) {
  const EntryOptions options = entryOptions(invocation);
  LineReader lines(name);
  // A line costs at least eight bytes ("1.2.3.4" and its newline); a guess
  // from the file's size saves the builder most of its regrowing.
  constexpr std::uint64_t kMostReserved = std::uint64_t{1} << 24U;
  builder.reserve(builder.size() +
                  static_cast<std::size_t>(std::min(lines.sizeHint() / 12, kMostReserved)));
  RunMerger runs(builder);
  std::uint64_t skipped = 0;
  std::string firstBad;
  std::string_view line;
  while (lines.next(line)) {
    // Most lines of a long list are a bare address: the fast path reads
    // them whole and leaves the rest to the general entry reader.
    if (isBareCandidate(line)) {
      if (const std::optional<Ipv4> address = tryParseIpv4(line)) {
        runs.add({*address, *address});
        continue;
      }
    }
    const std::string_view text = entryText(line);
    if (text.empty()) continue;
    if (const std::optional<Interval> entry = tryParseEntry(text, Spelling::strict, options)) {
      runs.add(*entry);
      continue;
    }
    try {
      (void)parseEntry(text, Spelling::strict, options);
      throw Error(Error::Kind::NotAnAddress, "not an entry: " + quoted(text));
    } catch (const Error& e) {
      if (!invocation.skipBad) throw Refusal(lines.where() + e.message());
      if (skipped++ == 0) firstBad = lines.where() + e.message();
    }
  }
  runs.flush();
  if (skipped > 0) {
    complain("warning: " + lines.name() + ": skipped " + std::to_string(skipped) + " bad " +
                 (skipped == 1 ? "line" : "lines") + ", the first: ",
             firstBad);
  }
}

void BlockWriter::add(Prefix block) {
  char* const start = out_->room(kMaxPrefixText + 8);
  char* at = start;
  if (json_) {
    const std::string_view lead = any_ ? ",\n    \"" : "\n    \"";
    at = std::copy(lead.begin(), lead.end(), at);
  }
  at = formatTo(block, at);
  if (json_) {
    *at++ = '"';
  } else {
    *at++ = '\n';
  }
  any_ = true;
  out_->advance(static_cast<std::size_t>(at - start));
}

void BlockWriter::finish() {
  if (json_) out_->write(any_ ? "\n  ]" : "]");
}

}  // namespace quarvel::cli
