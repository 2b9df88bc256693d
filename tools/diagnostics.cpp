#include "diagnostics.hpp"

#include <unistd.h>

#include <array>
#include <cstring>

namespace quarvel::cli {

namespace {

// FixedLine is a line of standard error built in place; what does not fit
// is cut with "...".
class FixedLine {
 public:
  bool append(std::string_view text) noexcept {
    if (size_ + text.size() > kRoom) {
      cut_ = true;
      return false;
    }
    std::memcpy(buffer_.data() + size_, text.data(), text.size());
    size_ += text.size();
    return true;
  }
  // appendEscaped appends text as escapeTo writes it, as much as fits.
  bool appendEscaped(std::string_view text) noexcept {
    if (cut_) return false;
    const Escaped escaped = escapeTo(text, buffer_.data() + size_, kRoom - size_, Quotes::kept);
    size_ += escaped.written;
    cut_ = escaped.read < text.size();
    return !cut_;
  }
  void write() noexcept {
    if (cut_) {  // the buffer keeps room for it past kRoom
      std::memcpy(buffer_.data() + size_, "...", 3);
      size_ += 3;
    }
    buffer_[size_++] = '\n';
    std::size_t done = 0;
    while (done < size_) {
      const ssize_t n = ::write(STDERR_FILENO, buffer_.data() + done, size_ - done);
      if (n <= 0) return;  // nothing more can be told
      done += static_cast<std::size_t>(n);
    }
  }

 private:
  static constexpr std::size_t kRoom = 1024;  // room left for "..." and the newline
  std::array<char, kRoom + 4> buffer_{};
  std::size_t size_ = 0;
  bool cut_ = false;
};

}  // namespace

void complain(std::string_view first, std::string_view second, std::string_view third) noexcept {
  FixedLine line;
  line.append("quarvel: ");
  for (const std::string_view part : {first, second, third}) {
    if (!line.appendEscaped(part)) break;
  }
  line.write();
}

const char* errorText(int error) noexcept {
  // strerror's buffer is static and may be rewritten by another thread; the
  // calculator has one thread.
  return std::strerror(error);  // NOLINT(concurrency-mt-unsafe)
}

}  // namespace quarvel::cli
