// grep: the lines of a log that hold an address of a set, read as grepcidr
// reads them.
#include "commands.hpp"
#include "diagnostics.hpp"
#include "grep_scan.hpp"
#include "input.hpp"
#include "json.hpp"
#include "lists.hpp"

#include <quarvel/quarvel.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarvel::cli {

namespace {

// GrepInputs are grep's operands sorted out: the set's parts and the logs.
struct GrepInputs {
  std::vector<std::string> sets;  // SET operands (at most one)
  std::vector<std::string> logs;
};

[[nodiscard]] GrepInputs inputsOf(const Invocation& invocation) {
  GrepInputs inputs;
  std::size_t logsFrom = 0;
  // Without -e or -f the first operand is the set, as grepcidr's PATTERN.
  if (invocation.patterns.empty() && invocation.files.empty()) {
    inputs.sets.push_back(invocation.operands.at(0));
    logsFrom = 1;
  }
  inputs.logs.assign(invocation.operands.begin() + static_cast<std::ptrdiff_t>(logsFrom),
                     invocation.operands.end());
  if (inputs.logs.empty()) inputs.logs.emplace_back("-");
  std::vector<std::string> named = inputs.sets;
  named.insert(named.end(), invocation.files.begin(), invocation.files.end());
  named.insert(named.end(), inputs.logs.begin(), inputs.logs.end());
  refuseStandardInputTwice(named);
  return inputs;
}

[[nodiscard]] IpSet setOf(const GrepInputs& inputs, const Invocation& invocation) {
  if (inputs.sets.size() == 1) return setOperand(inputs.sets.front(), invocation);
  IpSet::Builder builder;
  for (const std::string& block : invocation.patterns)
    addEntry(entryOf(block, invocation), builder);
  for (const std::string& file : invocation.files) addList(file, invocation, builder);
  return builder.build();
}

// wholeSequences returns the length of the longest start of bytes that
// does not end inside a UTF-8 sequence: it leaves out a lead byte at most
// three bytes from the end and the continuation bytes after it.
[[nodiscard]] std::size_t wholeSequences(std::string_view bytes) noexcept {
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, bytes.size()); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0U) == 0x80U) continue;  // a continuation byte
    const std::size_t want = byte >= 0xF0U ? 4 : byte >= 0xE0U ? 3 : byte >= 0xC0U ? 2 : 1;
    return want > back ? bytes.size() - back : bytes.size();
  }
  return bytes.size();
}

// Spool holds a text line too long for the reader's block in a temporary
// file, so that grep decides on a line of any length in bounded memory and
// then writes it out, or drops it.
class Spool {
 public:
  Spool() : file_(std::tmpfile()) {
    if (file_ == nullptr)
      throw Refusal(std::string("cannot make a temporary file: ") + errorText(errno));
  }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;
  ~Spool() { (void)std::fclose(file_); }

  void add(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail();
  }

  // forEachChunk calls use with the line's bytes, in order, in chunks of
  // at most a block.
  template <class Use>
  void forEachChunk(Use&& use) {
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) fail();
    std::vector<char> chunk(std::size_t{1} << 16U);
    while (true) {
      const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file_);
      if (n > 0) use(std::string_view(chunk.data(), n));
      if (n < chunk.size()) break;
    }
    if (std::ferror(file_) != 0) fail();
  }

 private:
  [[noreturn]] static void fail() {
    throw Refusal(std::string("cannot keep a long line in a temporary file: ") + errorText(errno));
  }

  std::FILE* file_;
};

// Answers is room for the answers of one batched lookup, kept from block
// to block.
class Answers {
 public:
  [[nodiscard]] std::span<bool> take(std::size_t count) {
    if (count > room_) {
      room_ = std::max(count, 2 * room_);
      answers_ = std::make_unique<bool[]>(room_);
    }
    return {answers_.get(), count};
  }

 private:
  std::unique_ptr<bool[]> answers_;
  std::size_t room_ = 0;
};

// Gathered holds the addresses of one family a batch finds and where the
// reading of each started, in room for a whole batch taken once (when the
// set has the family): an address costs two stores, not two push_backs
// and their checks of the room left.
template <class A>
class Gathered {
 public:
  explicit Gathered(bool wanted)
      : addresses_(wanted ? std::make_unique<A[]>(kBatchAddresses) : nullptr),
        starts_(wanted ? std::make_unique<std::size_t[]>(kBatchAddresses) : nullptr) {}

  void clear() noexcept { count_ = 0; }
  // add keeps an address; a batch holds at most kBatchAddresses in all.
  void add(A address, std::size_t start) noexcept {
    addresses_[count_] = address;
    starts_[count_] = start;
    ++count_;
  }
  // dropFrom forgets the addresses read from `cut` on.
  void dropFrom(std::size_t cut) noexcept {
    while (count_ > 0 && starts_[count_ - 1] >= cut) --count_;
  }
  [[nodiscard]] std::size_t size() const noexcept { return count_; }
  [[nodiscard]] std::span<const A> addresses() const noexcept { return {addresses_.get(), count_}; }
  [[nodiscard]] std::size_t start(std::size_t i) const noexcept { return starts_[i]; }

 private:
  std::unique_ptr<A[]> addresses_;
  std::unique_ptr<std::size_t[]> starts_;  // where each address's reading started
  std::size_t count_ = 0;
};

// Batch decides the lines of a block together: it gathers the addresses of
// the whole block in one scan, looks each family's up in one batched call,
// so that their memory reads overlap, and then finds the lines to hand out,
// in order, from where their addresses are. A line's answer is the one
// LineScan gives: the scan of a line only stops early at an address of the
// set, which changes nothing but the work.
class Batch {
 public:
  explicit Batch(const GrepSet& set) : set_(&set), v4_(set.v4 != nullptr), v6_(set.v6 != nullptr) {}

  // run calls select with each line of block (whole lines, as
  // LineReader::nextLines gives them) that holds what is wanted.
  template <class Select>
  void run(std::string_view block, Holding wanted, Select&& select) {
    while (!block.empty()) {
      const std::size_t cut = gather(block);
      if (cut == 0) {
        // The first line alone holds more addresses than a batch: decided
        // by itself, one lookup at a time.
        const std::size_t end = std::min(block.find('\n'), block.size());
        const std::string_view line = block.substr(0, end);
        if (holdingOf(line, *set_) == wanted) select(line);
        block.remove_prefix(std::min(block.size(), end + 1));
        continue;
      }
      decide(block.substr(0, cut), wanted, select);
      block.remove_prefix(cut);
    }
  }

 private:
  // gather collects the addresses of the first lines of text, at most
  // kBatchAddresses of them, and returns where those whole lines end (0
  // when the first line alone holds more).
  [[nodiscard]] std::size_t gather(std::string_view text) {
    v4_.clear();
    v6_.clear();
    std::size_t stopped = text.size();
    const auto full = [&](std::size_t start) {
      if (v4_.size() + v6_.size() < kBatchAddresses) return false;
      stopped = start;
      return true;
    };
    forEachAddressOf(
        text, *set_,
        [&](Ipv4 address, std::size_t start) {
          if (full(start)) return true;
          v4_.add(address, start);
          return false;
        },
        [&](Ipv6 address, std::size_t start) {
          if (full(start)) return true;
          v6_.add(address, start);
          return false;
        });
    if (stopped == text.size()) return text.size();
    // The line the scan stopped in is left for the next batch whole.
    const std::size_t before = text.rfind('\n', stopped);
    const std::size_t cut = before == std::string_view::npos ? 0 : before + 1;
    v4_.dropFrom(cut);
    v6_.dropFrom(cut);
    return cut;
  }

  // decide looks up the addresses gathered from block and calls select with
  // each of its lines that holds what is wanted.
  template <class Select>
  void decide(std::string_view block, Holding wanted, Select&& select) {
    const std::span<bool> in4 = answers4_.take(v4_.size());
    const std::span<bool> in6 = answers6_.take(v6_.size());
    if (v4_.size() != 0) set_->v4->containsEach(v4_.addresses(), in4);
    if (v6_.size() != 0) set_->v6->containsEach(v6_.addresses(), in6);
    // The addresses of both families in the order of the text; a line is
    // looked for only from an address that can decide it.
    const bool wantInside = wanted == Holding::inside;
    std::size_t i4 = 0;
    std::size_t i6 = 0;
    std::size_t from = 0;  // past the last line found
    std::size_t stop = 0;  // the end of the current line, when open
    std::size_t start = 0;
    bool open = false;
    bool inside = false;
    const auto close = [&] {
      if (open && inside == wantInside) select(block.substr(start, stop - start));
      open = false;
    };
    while (i4 < v4_.size() || i6 < v6_.size()) {
      const bool four = i6 == v6_.size() || (i4 < v4_.size() && v4_.start(i4) < v6_.start(i6));
      const std::size_t at = four ? v4_.start(i4) : v6_.start(i6);
      const bool in = four ? in4[i4++] : in6[i6++];
      if (open && at < stop) {
        inside = inside || in;
        continue;
      }
      close();
      if (wantInside && !in) continue;  // an address outside opens no line
      const void* before = ::memrchr(block.data() + from, '\n', at - from);
      start = before == nullptr ? from : offsetOf(block, before) + 1;
      const void* after = std::memchr(block.data() + at, '\n', block.size() - at);
      stop = after == nullptr ? block.size() : offsetOf(block, after);
      from = std::min(block.size(), stop + 1);
      open = true;
      inside = in;
    }
    close();
  }

  [[nodiscard]] static std::size_t offsetOf(std::string_view block, const void* byte) noexcept {
    return static_cast<std::size_t>(static_cast<const char*>(byte) - block.data());
  }

  const GrepSet* set_;
  Gathered<Ipv4> v4_;
  Gathered<Ipv6> v6_;
  Answers answers4_;
  Answers answers6_;
};

// GrepRun writes the selected lines as they are found, or their number at
// the end; its JSON document is finished even when an input fails midway,
// with the failure's message in it.
class GrepRun {
 public:
  GrepRun(const Invocation& invocation, Output& out) : invocation_(&invocation), out_(&out) {
    if (invocation.json && !invocation.count) {
      json_.open('{').key("lines").open('[');
      drain();
    }
  }

  void select(std::string_view line) {
    ++selected_;
    if (invocation_->count) return;
    if (invocation_->json) {
      json_.value(line);
      drain();
      return;
    }
    if (line.size() >= Output::kCapacity) {
      out_->line(line);
      return;
    }
    char* at = out_->room(line.size() + 1);
    std::copy(line.begin(), line.end(), at);
    at[line.size()] = '\n';
    out_->advance(line.size() + 1);
  }

  // selectSpooled selects a line held in a spool.
  void selectSpooled(Spool& spool) {
    ++selected_;
    if (invocation_->count) return;
    if (!invocation_->json) {
      spool.forEachChunk([&](std::string_view chunk) { out_->write(chunk); });
      out_->write("\n");
      return;
    }
    // The string goes out escaped chunk by chunk, each cut after a whole
    // UTF-8 sequence so that the escaping reads every character whole.
    json_.value(std::string_view{});
    text_.pop_back();  // the closing quote, written after the chunks
    drain();
    std::string pending;
    std::string escaped;
    try {
      spool.forEachChunk([&](std::string_view chunk) {
        pending += chunk;
        const std::size_t cut = wholeSequences(pending);
        escaped.clear();
        appendJsonString(escaped, std::string_view(pending).substr(0, cut));
        out_->write(std::string_view(escaped).substr(1, escaped.size() - 2));
        pending.erase(0, cut);
      });
    } catch (const Refusal&) {
      out_->write("\"");  // the document is finished after the string
      throw;
    }
    escaped.clear();
    appendJsonString(escaped, pending);
    out_->write(std::string_view(escaped).substr(1));
  }

  // finish ends the output; with a failure's message, the JSON document
  // says so where it stopped.
  void finish(std::string_view failure = {}) {
    if (invocation_->json) {
      if (invocation_->count) {
        json_.open('{');
      } else {
        json_.close();
      }
      json_.key("count").value(selected_);
      if (!failure.empty()) json_.key("error").value(failure);
      json_.close();
      text_ += '\n';
      drain();
    } else if (invocation_->count && failure.empty()) {
      out_->line(std::to_string(selected_));
    }
  }

  // finishOutOfMemory ends a JSON document that has begun to go out, when
  // memory has run out: it writes to the output's own buffer alone.
  void finishOutOfMemory() {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), selected_).ptr;
    out_->write(invocation_->count ? "{\n" : "\n  ],\n");
    out_->write("  \"count\": ");
    out_->write({digits.data(), static_cast<std::size_t>(end - digits.data())});
    out_->write(",\n  \"error\": \"out of memory\"\n}\n");
  }

  [[nodiscard]] std::uint64_t selected() const noexcept { return selected_; }

 private:
  void drain() {
    out_->write(text_);
    text_.clear();
  }

  const Invocation* invocation_;
  Output* out_;
  std::string text_;
  Json json_{text_};
  std::uint64_t selected_ = 0;
};

}  // namespace

int runGrep(const Invocation& invocation, Output& out) {
  const GrepInputs inputs = inputsOf(invocation);
  const IpSet whole = setOf(inputs, invocation);
  // The indexes read whole, which outlives them.
  const AddressSetIndex v4(whole.ipv4());
  const AddressSetIndex6 v6(whole.ipv6());
  const GrepSet set{whole.ipv4().empty() ? nullptr : &v4, whole.ipv6().empty() ? nullptr : &v6};
  GrepRun run(invocation, out);
  // As grepcidr: -v selects the lines that hold addresses, none of the set.
  const Holding wanted = invocation.invert ? Holding::outside : Holding::inside;
  Batch batch(set);
  try {
    for (const std::string& input : inputs.logs) {
      LineReader lines(input, LineMode::text);
      while (true) {
        std::string_view block;
        if (lines.nextLines(block)) {
          batch.run(block, wanted, [&](std::string_view line) { run.select(line); });
          continue;
        }
        std::string_view line;
        if (!lines.next(line)) break;
        if (!lines.continued()) {
          if (holdingOf(line, set) == wanted) run.select(line);
          continue;
        }
        // A line longer than the block: scanned part by part, each part
        // starting with the bytes the scan of the one before kept.
        std::optional<Spool> spool;
        if (!invocation.count) spool.emplace();
        LineScan scan(set);
        std::string_view part = line;
        std::size_t kept = 0;
        while (true) {
          if (spool) spool->add(part.substr(kept));
          const bool last = !lines.continued();
          scan.scan(part, last ? Part::last : Part::more);
          if (last) break;
          kept = part.size() - scan.keep(part.size());
          lines.more(part, kept);
        }
        if (scan.holding() == wanted) {
          if (spool) {
            run.selectSpooled(*spool);
          } else {
            run.select({});
          }
        }
      }
    }
  } catch (const ReaderGone&) {
    throw AnswerGiven{run.selected() > 0 ? 0 : 1};
  } catch (const Refusal& e) {
    if (invocation.json && out.wroteAny()) run.finish(e.what());
    throw;
  } catch (const std::bad_alloc&) {
    if (invocation.json && out.wroteAny()) run.finishOutOfMemory();
    throw;
  }
  const int status = run.selected() > 0 ? 0 : 1;
  return keepingAnswer(status, [&] { run.finish(); });
}

}  // namespace quarvel::cli
