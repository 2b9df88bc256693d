#include "diagnostics.hpp"

#include <unistd.h>
#include <array>
#include <cstring>

namespace quarvel::cli {

namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

// utf8Length returns the length of the well-formed UTF-8 sequence at the
// start of text, or 0 when it does not start with one (a stray continuation
// byte, an overlong form, a surrogate, a code point above U+10FFFF, or a
// truncated sequence).
[[nodiscard]] std::size_t utf8Length(std::string_view text) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// Escaper walks a text one character at a time, handing each to a sink as
// the bytes to show for it: valid UTF-8 and printable ASCII as they are,
// control bytes and invalid bytes escaped.
template <class Sink>
void escapeEach(std::string_view text, Sink&& sink) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto byte = static_cast<unsigned char>(text[at]);
    std::array<char, 4> escape{};
    std::string_view shown;
    std::size_t taken = 1;
    if (byte >= 0x80) {
      taken = utf8Length(text.substr(at));
      if (taken != 0) {
        shown = text.substr(at, taken);
      } else {
        taken = 1;
        escape = {'\\', 'x', kHexDigits[byte >> 4U], kHexDigits[byte & 0xFU]};
        shown = {escape.data(), 4};
      }
    } else if (byte == '\n' || byte == '\t' || byte == '\r') {
      escape = {'\\', byte == '\n' ? 'n' : byte == '\t' ? 't' : 'r'};
      shown = {escape.data(), 2};
    } else if (byte < 0x20 || byte == 0x7F) {
      escape = {'\\', 'x', kHexDigits[byte >> 4U], kHexDigits[byte & 0xFU]};
      shown = {escape.data(), 4};
    } else {
      shown = text.substr(at, 1);
    }
    if (!sink(shown)) return;
    at += taken;
  }
}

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
  void write() noexcept {
    if (cut_) append("...");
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
    escapeEach(part, [&](std::string_view shown) { return line.append(shown); });
  }
  line.write();
}

const char* errorText(int error) noexcept {
  // strerror's buffer is static and may be rewritten by another thread; the
  // calculator has one thread.
  return std::strerror(error);  // NOLINT(concurrency-mt-unsafe)
}

}  // namespace quarvel::cli
