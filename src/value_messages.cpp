/*
 * Turns refused input into the one-line wording that errors carry. escapeTo is the core: it writes
 * escaped text into a caller's buffer, and quoteForMessage sizes that buffer, shortens long texts
 * and adds the quotes. message joins a subject, the quoted text and a fault, and parseError and
 * valueError wrap the result in an error. The length errors print numbers instead, so they bypass
 * the quoting.
 */
#include "value_messages.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "characters.hpp"

namespace quarvel {

// Stops before the first piece that does not fit, so output never ends inside an escape or a
// character, and read tells where to resume. A piece takes up to four bytes, so less room than
// that may make no progress.
Escaped escapeTo(std::string_view text, char* out, std::size_t room, Quotes quotes) noexcept {
  constexpr std::string_view kHexDigits = "0123456789abcdef";
  Escaped done;
  while (done.read < text.size()) {
    const auto byte = static_cast<unsigned char>(text[done.read]);
    std::array<char, 4> escape{'\\', 'x', kHexDigits[byte >> 4U], kHexDigits[byte & 0xFU]};
    std::string_view piece(escape.data(), 4);  // a control byte, or a byte that is not UTF-8
    if (byte >= 0x80) {
      // An ill-formed sequence keeps the default \xNN piece and advances one byte, so each of its
      // bytes is escaped in its own turn.
      const internal::Utf8Character character = internal::decodeUtf8(text, done.read);
      if (character.wellFormed) piece = text.substr(done.read, character.length);
    } else if (byte == '\n' || byte == '\t' || byte == '\r') {
      escape[1] = byte == '\n' ? 'n' : byte == '\t' ? 't' : 'r';
      piece = {escape.data(), 2};
    } else if ((byte == '"' || byte == '\\') && quotes == Quotes::escaped) {
      // When quotes are not escaped, these two bytes fall through to the printable case and stay
      // as they are.
      escape[1] = static_cast<char>(byte);
      piece = {escape.data(), 2};
    } else if (byte >= 0x20 && byte != 0x7F) {
      piece = text.substr(done.read, 1);
    }
    // Only a character kept as it is takes more than one byte of the text.
    const std::size_t read = piece.data() == escape.data() ? 1 : piece.size();
    // written never exceeds room, so this unsigned subtraction cannot wrap.
    if (piece.size() > room - done.written) break;
    std::copy(piece.begin(), piece.end(), out + done.written);
    done.written += piece.size();
    done.read += read;
  }
  return done;
}

std::string quoteForMessage(std::string_view text) {
  std::size_t shown =
      text.size() > internal::kQuotedBytes ? internal::kQuotedBytes - 3 : text.size();
  if (shown < text.size()) {
    // A whole character that would cross the cut is left out, not escaped.
    std::size_t lead = shown;
    // Three steps back suffice, as a UTF-8 character has at most three continuation bytes. With
    // shown at 97 and a three-byte character starting at 96, lead becomes 96 and the cut moves
    // there.
    while (lead > 0 && shown - lead < 3 &&
           (static_cast<unsigned char>(text[lead]) & 0xC0U) == 0x80U) {
      --lead;
    }
    const internal::Utf8Character character = internal::decodeUtf8(text, lead);
    if (character.wellFormed && lead + character.length > shown) shown = lead;
  }
  // Every byte shows as at most four.
  std::string out(2 + 4 * shown, '\0');
  out[0] = '"';
  // The room covers the worst case, so the whole shown part is consumed and read needs no check.
  const Escaped escaped =
      escapeTo(text.substr(0, shown), out.data() + 1, 4 * shown, Quotes::escaped);
  out.resize(1 + escaped.written);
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

// Only text is escaped; what and fault go in verbatim.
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

// Does not check the range itself: any length that is not negative is reported as above limit.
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
