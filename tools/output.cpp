/*
 * Gathers text in a fixed buffer and writes it to a file descriptor when full, on flush or at
 * destruction. Call ignoreBrokenPipe before any output. Otherwise SIGPIPE, by default, ends the
 * process before flush can see EPIPE and throw ReaderGone.
 */
#include "output.hpp"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

namespace quarvel::cli {

Output::Output(int fd) : fd_(fd), buffer_(std::make_unique<char[]>(kCapacity)) {}

Output::~Output() {
  try {
    flush();
  } catch (...) {
    // A destructor must not throw; the caller flushes explicitly to see errors.
  }
}

void Output::write(std::string_view text) {
  while (!text.empty()) {
    if (size_ == kCapacity) flush();
    const std::size_t n = std::min(text.size(), kCapacity - size_);
    std::memcpy(buffer_.get() + size_, text.data(), n);
    size_ += n;
    text.remove_prefix(n);
  }
}

void Output::line(std::string_view text) {
  write(text);
  write("\n");
}

void Output::flush() {
  std::size_t done = 0;
  while (done < size_) {
    const ssize_t written = ::write(fd_, buffer_.get() + done, size_ - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      // Dropping the pending bytes before the throw keeps the destructor's flush from trying them
      // again.
      size_ = 0;
      if (error == EPIPE) throw ReaderGone{};
      throw WriteFailed{error};
    }
    done += static_cast<std::size_t>(written);
    wroteAny_ = true;
  }
  size_ = 0;
}

void ignoreBrokenPipe() noexcept { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace quarvel::cli
