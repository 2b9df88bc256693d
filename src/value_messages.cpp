#include "value_messages.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

#include "characters.hpp"

namespace quarvel::internal {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

void appendHexByte(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4U];
  out += kHexDigits[byte & 0xFU];
}

}  // namespace
}  // namespace quarvel::internal

namespace quarvel {

std::string quoteForMessage(std::string_view text) {
  using internal::appendHexByte;
  using internal::decodeUtf8;
  using internal::kQuotedBytes;
  using internal::Utf8Character;
  const std::size_t shown = text.size() > kQuotedBytes ? kQuotedBytes - 3 : text.size();
  std::string out;
  out.reserve(shown + 24);
  out += '"';
  std::size_t at = 0;
  while (at < shown) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80) {
      const Utf8Character character = decodeUtf8(text, at);
      const std::size_t length = character.wellFormed ? character.length : 0;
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

}  // namespace quarvel

namespace quarvel::internal {

std::string aboveFault(long long limit) { return "is above " + std::to_string(limit); }

std::string message(std::string_view what, std::string_view text, std::string_view fault) {
  std::string out(what);
  out += ": ";
  out += quoteText(text);
  out += " (";
  out += fault;
  out += ')';
  return out;
}

ParseError parseError(Error::Kind kind, std::string_view what, std::string_view text,
                      std::string_view fault, std::size_t position) {
  return {kind, message(what, text, fault), position};
}

Error lengthError(int length, int limit) {
  std::string out(kNotAPrefixLength);
  out += ": ";
  out += std::to_string(length);
  out += length < 0 ? " (is below 0)" : " (" + aboveFault(limit) + ")";
  return {Error::Kind::NotAPrefix, std::move(out)};
}

std::string reversedFault(std::string_view first, std::string_view last) {
  std::string out(first);
  out += " is above ";
  out += last;
  return out;
}

std::string hostBitsFault(std::string_view block) {
  std::string out = "host bits set; the block is ";
  out += block;
  return out;
}

Error lengthRangeError(std::string_view what, std::string_view block, int length, int low,
                       int high) {
  std::string out(what);
  out += ": " + std::to_string(length) + " (";
  out += block;
  out += " has them from /" + std::to_string(low) + " to /" + std::to_string(high) + ")";
  return {Error::Kind::NotAPrefix, std::move(out)};
}

Error valueError(Error::Kind kind, std::string_view what, std::string_view text,
                 std::string_view fault) {
  return {kind, message(what, text, fault)};
}

Error addressError(std::string_view text, std::string_view fault) {
  return valueError(Error::Kind::NotAnAddress, kNotAnIpv4Address, text, fault);
}

}  // namespace quarvel::internal
