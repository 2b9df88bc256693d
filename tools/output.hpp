// Buffered standard output that ends quietly when the reader goes away.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quarvel::cli {

// ReaderGone is thrown when the reading end of the output has closed (a
// pipe into `head`); the program then stops and exits with status 0.
struct ReaderGone {};

// WriteFailed is thrown when the output cannot be written for any other
// reason (a full disk); what() says why.
class WriteFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Output collects text and hands it to the file descriptor in large blocks,
// so a listing of millions of lines costs few system calls and constant
// memory.
class Output {
 public:
  explicit Output(int fd, std::size_t capacity = std::size_t{1} << 20);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output();  // flushes what is left, ignoring failures

  // write appends text, writing the buffer out when it is full; throws
  // ReaderGone or WriteFailed.
  void write(std::string_view text);
  // line appends text and a newline.
  void line(std::string_view text);
  // flush writes out everything collected so far; throws as write does.
  void flush();

 private:
  int fd_;
  std::size_t capacity_;
  std::string buffer_;
};

// ignoreBrokenPipe makes a closed pipe show up as the EPIPE error of write()
// instead of the SIGPIPE signal, which would end the program with a failure
// status.
void ignoreBrokenPipe() noexcept;

}  // namespace quarvel::cli
