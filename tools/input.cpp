/*
 * Turns a file descriptor into lines by sliding one fixed buffer over the input: the bytes from
 * begin_ to end_ are read but not yet handed out. next searches them for a newline and calls
 * refill when there is none, while nextLines hands out all the complete lines held at once. A text
 * line that fills the whole buffer sets continued_, and more then reuses the buffer for the rest.
 * Both next and nextLines first drain such a rest, so a caller may abandon a long line midway.
 */
#include "input.hpp"

#include "diagnostics.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quarvel::cli {

namespace {

// The block holds the longest line, its newline and a whole block read after it.
constexpr std::size_t kBufferSize = kMaxLine + 2 + (std::size_t{1} << 20U);

}  // namespace

LineReader::LineReader(std::string_view name, LineMode mode)
    : name_(name == "-" ? std::string("stdin") : std::string(name)),
      mode_(mode),
      buffer_(std::make_unique<char[]>(kBufferSize)) {
  // Standard input is borrowed: owned_ stays false, so the destructor leaves it open.
  if (name == "-") {
    fd_ = STDIN_FILENO;
    return;
  }
  fd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    throw Refusal("cannot open " + quoteForMessage(name) + ": " + errorText(errno));
  }
  owned_ = true;
}

LineReader::~LineReader() {
  if (owned_) ::close(fd_);
}

std::uint64_t LineReader::sizeHint() const noexcept {
  struct stat info {};
  // Pipes and terminals have no meaningful size, and a failed fstat counts as unknown too.
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

std::string LineReader::where() const { return name_ + ":" + std::to_string(lineNumber_) + ": "; }

void LineReader::failRead(int error) const {
  throw Refusal("cannot read " + name_ + ": " + errorText(error));
}

bool LineReader::refill() {
  if (ended_) return false;
  // Moving the unread bytes down makes room behind them. Callers must not come here with a full
  // buffer and begin_ at 0: read would be asked for zero bytes, and its 0 would pass for the end
  // of the input.
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (true) {
    const ssize_t n = ::read(fd_, buffer_.get() + end_, kBufferSize - end_);
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      ended_ = true;
      return false;
    }
    if (errno != EINTR) failRead(errno);
  }
}

void LineReader::failLength() {
  // The refused line was never returned, so it is counted here for where() to name it.
  ++lineNumber_;
  throw Refusal(where() + "line longer than " + std::to_string(kMaxLine >> 10U) +
                " KiB; no entry is that long");
}

std::string_view LineReader::take(const char* start, std::size_t length) noexcept {
  std::string_view line(start, length);
  ++lineNumber_;
  if (mode_ == LineMode::text) return line;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (lineNumber_ == 1 && line.starts_with(kByteOrderMark))
    line.remove_prefix(kByteOrderMark.size());
  return line;
}

void LineReader::more(std::string_view& part, std::size_t keep) {
  // The part before ends at begin_: its last bytes move to the front.
  keep = std::min({keep, kMaxKeep, begin_});
  std::memmove(buffer_.get(), buffer_.get() + begin_ - keep, keep);
  begin_ = 0;
  end_ = keep;
  const char* newline = nullptr;
  // Reads until a newline turns up, the buffer is full or the input ends. Only fresh bytes are
  // searched, as the kept ones belong to a part already known to have no newline.
  while (end_ < kBufferSize && newline == nullptr && !ended_) {
    const std::size_t from = end_;
    const ssize_t n = ::read(fd_, buffer_.get() + end_, kBufferSize - end_);
    if (n < 0) {
      if (errno != EINTR) failRead(errno);
      continue;
    }
    if (n == 0) {
      ended_ = true;
      break;
    }
    end_ += static_cast<std::size_t>(n);
    newline = static_cast<const char*>(std::memchr(buffer_.get() + from, '\n', end_ - from));
  }
  if (newline != nullptr) {
    const auto at = static_cast<std::size_t>(newline - buffer_.get());
    part = std::string_view(buffer_.get(), at);
    begin_ = at + 1;
    continued_ = false;
    return;
  }
  part = std::string_view(buffer_.get(), end_);
  begin_ = end_;
  continued_ = !ended_;
}

bool LineReader::next(std::string_view& line) {
  while (continued_) {
    std::string_view rest;
    more(rest, 0);
  }
  // An entry line may carry a '\r' beyond its kMaxLine bytes.
  const std::size_t longest = mode_ == LineMode::entries ? kMaxLine + 1 : kBufferSize;
  std::size_t scanned = begin_;
  while (true) {
    const char* start = buffer_.get() + scanned;
    const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - scanned));
    if (newline != nullptr) {
      const auto at = static_cast<std::size_t>(newline - buffer_.get());
      const std::size_t lineStart = begin_;
      begin_ = at + 1;
      line = take(buffer_.get() + lineStart, at - lineStart);
      if (mode_ == LineMode::entries && line.size() > kMaxLine) {
        // take has already counted this line and failLength counts it again, so one is taken back.
        --lineNumber_;
        failLength();
      }
      return true;
    }
    const std::size_t pending = end_ - begin_;
    if (pending > longest) failLength();
    // A full buffer without a newline goes out as the first part. If the newline is the very next
    // byte, more still has to be called and adds nothing new.
    if (mode_ == LineMode::text && begin_ == 0 && end_ == kBufferSize) {
      line = take(buffer_.get(), end_);
      begin_ = end_;
      continued_ = true;
      return true;
    }
    if (!refill()) {
      if (pending == 0) return false;
      line = take(buffer_.get() + begin_, pending);  // the last line has no newline
      begin_ = end_;
      if (mode_ == LineMode::entries && line.size() > kMaxLine) {
        --lineNumber_;
        failLength();
      }
      return true;
    }
    // refill has moved the line to the front, so the search resumes at the first new byte instead
    // of rescanning the pending ones.
    scanned = begin_ + pending;
  }
}

bool LineReader::nextLines(std::string_view& lines) {
  while (continued_) {
    std::string_view rest;
    more(rest, 0);
  }
  while (true) {
    const std::size_t pending = end_ - begin_;
    // Searching backwards finds the end of the last whole line: "a\nb\nc" yields "a\nb\n" and
    // leaves "c" for a later call.
    const void* last = pending == 0 ? nullptr : ::memrchr(buffer_.get() + begin_, '\n', pending);
    if (last != nullptr) {
      const auto at = static_cast<std::size_t>(static_cast<const char*>(last) - buffer_.get());
      lines = std::string_view(buffer_.get() + begin_, at + 1 - begin_);
      begin_ = at + 1;
      return true;
    }
    if (ended_ || (begin_ == 0 && end_ == kBufferSize)) {
      // When the buffer is full but the input has not ended, the bytes stay unread for next to
      // pick up.
      if (!ended_ || pending == 0) return false;
      lines = std::string_view(buffer_.get() + begin_, pending);  // no newline at the end
      begin_ = end_;
      return true;
    }
    (void)refill();
  }
}

std::string_view trimmed(std::string_view text) noexcept {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace quarvel::cli
