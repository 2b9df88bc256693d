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

// LineReader hands out the lines of a file one at a time, without their
// newline (and without a '\r' before it). The views stay valid until the
// next call. A read error or a line over kMaxLine throws Refusal naming the
// input, so no failure ever looks like the end of the input.
class LineReader {
 public:
  // LineReader reads the named file, or standard input for "-". Throws
  // Refusal when the file cannot be opened.
  // With keepReturn a '\r' before the newline stays on the line.
  explicit LineReader(std::string_view name, bool keepReturn = false);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ~LineReader();

  // next sets line to the next line and returns true, or returns false at
  // the end of the input. Throws Refusal as above.
  bool next(std::string_view& line);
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

  std::string name_;
  int fd_ = -1;
  bool owned_ = false;
  bool keepReturn_ = false;
  bool ended_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;  // the first unread byte
  std::size_t end_ = 0;    // one past the last byte read
  std::uint64_t lineNumber_ = 0;
};

// trimmed returns text without the blanks (spaces and tabs) around it.
[[nodiscard]] std::string_view trimmed(std::string_view text) noexcept;

}  // namespace quarvel::cli
