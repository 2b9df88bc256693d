#include "value_messages.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quarvel::internal {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

void appendHexByte(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4U];
  out += kHexDigits[byte & 0xFU];
}

// utf8SequenceLength returns the length of the well-formed UTF-8 sequence at
// the start of text, or 0 when it does not start with one (a stray
// continuation byte, an overlong form, a surrogate, a code point above
// U+10FFFF, or a truncated sequence).
[[nodiscard]] std::size_t utf8SequenceLength(std::string_view text) noexcept {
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
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string quoteText(std::string_view text) {
  const std::size_t shown = text.size() > kQuotedBytes ? kQuotedBytes - 3 : text.size();
  std::string out;
  out.reserve(shown + 24);
  out += '"';
  std::size_t at = 0;
  while (at < shown) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80) {
      const std::size_t length = utf8SequenceLength(text.substr(at));
      if (length != 0 && at + length <= shown) {
        out.append(text.substr(at, length));
        at += length;
        continue;
      }
      if (length != 0) break;  // a whole character that would cross the cut
      appendHexByte(out, byte);
    } else if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte == 0x7F) {
      appendHexByte(out, byte);
    } else {
      out += static_cast<char>(byte);
    }
    ++at;
  }
  if (shown < text.size()) {
    out += "...\" (";
    out += std::to_string(text.size());
    out += " bytes)";
  } else {
    out += '"';
  }
  return out;
}

Error valueError(Error::Kind kind, std::string_view what, std::string_view text,
                 std::string_view fault) {
  std::string message(what);
  message += ": ";
  message += quoteText(text);
  message += " (";
  message += fault;
  message += ')';
  return {kind, std::move(message)};
}

Error addressError(std::string_view text, std::string_view fault) {
  return valueError(Error::Kind::NotAnAddress, "not an IPv4 address", text, fault);
}

}  // namespace quarvel::internal
