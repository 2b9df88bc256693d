#include "output.hpp"

#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace quarvel::cli {

Output::Output(int fd, std::size_t capacity) : fd_(fd), capacity_(capacity) {
  buffer_.reserve(capacity_);
}

Output::~Output() {
  try {
    flush();
  } catch (...) {
    // A destructor must not throw; the caller flushes explicitly to see errors.
  }
}

void Output::write(std::string_view text) {
  if (buffer_.size() + text.size() > capacity_) flush();
  buffer_.append(text);
  if (buffer_.size() >= capacity_) flush();
}

void Output::line(std::string_view text) {
  write(text);
  write("\n");
}

void Output::flush() {
  std::string_view pending = buffer_;
  while (!pending.empty()) {
    const ssize_t written = ::write(fd_, pending.data(), pending.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      buffer_.clear();
      if (error == EPIPE) throw ReaderGone{};
      throw WriteFailed(std::string("cannot write the output: ") + std::strerror(error));
    }
    pending.remove_prefix(static_cast<std::size_t>(written));
  }
  buffer_.clear();
}

void ignoreBrokenPipe() noexcept { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace quarvel::cli
