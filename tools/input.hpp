// Reading the calculator's input: whole blocks from a file descriptor, cut
// into lines in place, so that a line costs no copy and no allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quarvel::cli {

// kMaxLine is the longest line the calculator reads; a longer one is refused
// with its line number rather than held in memory.
inline constexpr std::size_t kMaxLine = std::size_t{64} << 10U;

// LineMode says how lines are read: entries (a list file: no '\r' before
// the newline, no UTF-8 byte-order mark before the first line, at most
// kMaxLine bytes) or text (a log for grep: every byte kept, any length).
enum class LineMode { entries, text };

// LineReader hands out the lines of a file one at a time, without their
// newline. The views stay valid until the next call. A read error or, for
// entries, a line over kMaxLine throws Refusal naming the input, so no
// failure ever looks like the end of the input. A text line longer than the
// block comes in parts, so that no line of any length is held whole.
class LineReader {
 public:
  // LineReader reads the named file, or standard input for "-". Throws
  // Refusal when the file cannot be opened.
  explicit LineReader(std::string_view name, LineMode mode = LineMode::entries);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader();

  // next sets line to the next line and returns true, or returns false at
  // the end of the input. Throws Refusal as above.
  bool next(std::string_view& line);
  // nextLines sets lines to the whole lines the block holds from here on,
  // each followed by its newline but the last line of the input, which may
  // have none, and returns true; it returns false at the end of the input
  // and where the next line is longer than the block (next then gives it
  // in parts). The view stays valid until the next call. Lines read so do
  // not count in lineNumber. Throws Refusal as next does.
  bool nextLines(std::string_view& lines);
  // continued returns whether the text line last returned goes on: more
  // gives the rest of it.
  [[nodiscard]] bool continued() const noexcept { return continued_; }
  // more sets part to the next part of a continued text line, which starts
  // with the last `keep` bytes (at most kMaxKeep) of the part before.
  // Throws Refusal as next does.
  void more(std::string_view& part, std::size_t keep);
  static constexpr std::size_t kMaxKeep = 4096;
  // lineNumber returns the number of the line last returned, from 1.
  [[nodiscard]] std::uint64_t lineNumber() const noexcept { return lineNumber_; }
  // name returns the input's name as messages show it.
  [[nodiscard]] const std::string& name() const noexcept { return name_; }
  // sizeHint returns the size of a regular file, or 0 when it is not one.
  [[nodiscard]] std::uint64_t sizeHint() const noexcept;
  // where returns "NAME:LINE: " for a message about the line last returned.
  [[nodiscard]] std::string where() const;

 private:
  // refill moves the unread bytes to the front and reads more; returns
  // false at the end of the input.
  bool refill();
  [[noreturn]] void failRead(int error) const;
  [[noreturn]] void failLength();
  // take returns the line of the given bytes, as the mode wants it.
  [[nodiscard]] std::string_view take(const char* start, std::size_t length) noexcept;

  std::string name_;
  int fd_ = -1;
  bool owned_ = false;
  LineMode mode_ = LineMode::entries;
  bool ended_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // the first unread byte
  std::size_t end_ = 0;    // one past the last byte read
  std::uint64_t lineNumber_ = 0;
  bool continued_ = false;  // the text line last returned goes on
};

// trimmed returns text without the blanks (spaces and tabs) around it.
[[nodiscard]] std::string_view trimmed(std::string_view text) noexcept;

}  // namespace quarvel::cli
