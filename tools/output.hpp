// Buffered standard output that ends quietly when the reader goes away.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace quarvel::cli {

// ReaderGone is thrown when the reading end of the output has closed (a
// pipe into `head`); the program then stops and exits with status 0.
struct ReaderGone {};

// AnswerGiven is thrown by a command whose exit status is its answer (grep,
// contains, check) when the reader goes away: the status it carries stands.
struct AnswerGiven {
  int status = 0;
};

// keepingAnswer runs render and returns status; a reader that goes away
// meanwhile becomes AnswerGiven{status}.
template <class Render>
int keepingAnswer(int status, Render&& render) {
  try {
    render();
  } catch (const ReaderGone&) {
    throw AnswerGiven{status};
  }
  return status;
}

// WriteFailed is thrown when the output cannot be written for any other
// reason (a full disk); error is the errno value. It holds no text, so it
// can be thrown and told when memory has run out.
struct WriteFailed {
  int error = 0;
};

// Output collects text and hands it to the file descriptor in large blocks,
// so a listing of millions of lines costs few system calls and constant
// memory.
class Output {
 public:
  static constexpr std::size_t kCapacity = std::size_t{1} << 20U;

  explicit Output(int fd);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();  // flushes what is left, ignoring failures

  // write appends text, writing the buffer out when it is full; throws
  // ReaderGone or WriteFailed.
  void write(std::string_view text);
  // line appends text and a newline.
  void line(std::string_view text);
  // room returns where at least n bytes (at most kCapacity) may be written
  // in place, writing the buffer out first if needed; advance(k) then takes
  // the k bytes written there.
  [[nodiscard]] char* room(std::size_t n) {
    if (kCapacity - size_ < n) flush();
    return buffer_.get() + size_;
  }
  void advance(std::size_t n) noexcept { size_ += n; }
  // flush writes out everything collected so far; throws as write does.
  void flush();
  // discard drops what is collected and not yet written out.
  void discard() noexcept { size_ = 0; }
  // wroteAny returns whether any byte has gone out to the descriptor.
  [[nodiscard]] bool wroteAny() const noexcept { return wroteAny_; }

 private:
  int fd_;
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  bool wroteAny_ = false;
};

// ignoreBrokenPipe makes a closed pipe show up as the EPIPE error of write()
// instead of the SIGPIPE signal, which would end the program with a failure
// status.
void ignoreBrokenPipe() noexcept;

}  // namespace quarvel::cli
