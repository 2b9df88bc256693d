#include "lists.hpp"

#include "characters.hpp"
#include "diagnostics.hpp"
#include "input.hpp"

#include <quarvel/binary.hpp>

#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <string>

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

// looksLikeEntry returns whether text is made of what entries are made of
// and starts as one: anything else is taken for a file name.
[[nodiscard]] bool looksLikeEntry(std::string_view text) noexcept {
  if (text.empty() || !isDigit(text.front())) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return isDigit(c) || c == '.' || c == '/' || c == '-' || c == ' ' || c == '\t';
  });
}

[[nodiscard]] Interval setEntry(const std::string& text, const Invocation& invocation) {
  if (const std::optional<Interval> entry =
          tryParseEntry(trimmed(text), Spelling::strict, entryOptions(invocation))) {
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

void refuseHalfRange(std::string_view text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return;
  if (trimmed(text.substr(0, dash)).empty()) {
    throw Error(Error::Kind::NotAnAddress,
                "not a range: " + quoteForMessage(text) + " (no first address before the '-')");
  }
  if (trimmed(text.substr(dash + 1)).empty()) {
    throw Error(Error::Kind::NotAnAddress,
                "not a range: " + quoteForMessage(text) + " (no last address after the '-')");
  }
}

std::string_view entryText(std::string_view line) noexcept {
  const std::size_t comment = line.find('#');
  if (comment != std::string_view::npos) line = line.substr(0, comment);
  return trimmed(line);
}

Interval entryOf(std::string_view text, const Invocation& invocation) {
  if (const std::optional<Interval> entry =
          tryParseEntry(text, Spelling::strict, entryOptions(invocation))) {
    return *entry;
  }
  refuseHalfRange(text);
  return parseEntry(text, Spelling::strict, entryOptions(invocation));
}

void refuseStandardInputTwice(const std::vector<std::string>& names) {
  if (std::count(names.begin(), names.end(), "-") > 1) {
    throw UsageError("standard input (-) is named twice; it can be read only once");
  }
}

AddressSet setOperand(const std::string& text, const Invocation& invocation) {
  if (namesFile(text)) return readList(text, invocation);
  return AddressSet{setEntry(text, invocation)};
}

void addSetOperand(const std::string& text, const Invocation& invocation,
                   AddressSet::Builder& builder) {
  if (namesFile(text)) {
    addList(text, invocation, builder);
  } else {
    builder.add(setEntry(text, invocation));
  }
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
      (void)entryOf(text, invocation);
      throw Error(Error::Kind::NotAnAddress, "not an entry: " + quoteForMessage(text));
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
  if (json_ != nullptr) {
    json_->value(toString(block));
    drain();
    return;
  }
  char* const start = out_->room(kMaxPrefixText + 1);
  char* at = formatTo(block, start);
  *at++ = '\n';
  out_->advance(static_cast<std::size_t>(at - start));
}

void BlockWriter::add(Interval run) {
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
