// fuzz_show: arbitrary bytes as the text of a LogIp and of a SubnetMask, and
// as the trailing text of their text forms.
//
// The text form never fails, is printable ASCII up to the trailing text,
// which follows unchanged, and a strict decoder of its string literal
// (written here from the escape table) gives back the code points of the
// value's text, each ill-formed UTF-8 sequence as one U+FFFD per maximal
// subpart.
#include <quarvel/quarvel.hpp>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"

namespace {

using quarvel::fuzz::printable;
using quarvel::fuzz::withFourParts;

constexpr char32_t kReplacement = 0xFFFD;

// codePoints decodes UTF-8 by the table of well-formed byte sequences: a
// sequence that breaks off gives one U+FFFD for the bytes read so far (at
// least one), and reading goes on at the byte that broke it.
std::vector<char32_t> codePoints(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    int continuations = 0;
    unsigned low = 0x80;  // bounds of the first continuation byte
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      continuations = 1;
    } else if (lead == 0xE0) {
      continuations = 2;
      low = 0xA0;
    } else if (lead == 0xED) {
      continuations = 2;
      high = 0x9F;
    } else if (lead >= 0xE1 && lead <= 0xEF) {
      continuations = 2;
    } else if (lead == 0xF0) {
      continuations = 3;
      low = 0x90;
    } else if (lead == 0xF4) {
      continuations = 3;
      high = 0x8F;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
      continuations = 3;
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    char32_t value = lead & (0x7FU >> static_cast<unsigned>(continuations + 1));
    std::size_t j = i + 1;
    bool whole = true;
    for (int k = 0; k < continuations; ++k, ++j) {
      const unsigned lo = k == 0 ? low : 0x80;
      const unsigned hi = k == 0 ? high : 0xBF;
      if (j == text.size() || static_cast<unsigned char>(text[j]) < lo ||
          static_cast<unsigned char>(text[j]) > hi) {
        whole = false;
        break;
      }
      value = (value << 6U) | (static_cast<unsigned char>(text[j]) & 0x3FU);
    }
    out.push_back(whole ? value : kReplacement);
    i = j;
  }
  return out;
}

// The names of the control characters 0 to 31 (7 to 13 have letter escapes
// and never appear by name), and of DEL.
constexpr std::array<std::string_view, 32> kControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "",    "",    "",    "",
    "",    "",    "",    "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
constexpr std::string_view kLetterEscapes = "abtnvfr";  // codes 7 to 13

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// LiteralDecoder reads one string literal strictly: every escape must be
// the one the table prescribes for its character, and "\&" must stand
// exactly where the table puts it (after a numeric escape followed by a
// digit, after \SO followed by 'H').
class LiteralDecoder {
 public:
  explicit LiteralDecoder(std::string_view form) : form_(form) {}

  // decode reads the literal that starts at the current position; nullopt
  // when it is malformed. The position is left after the closing quote.
  std::optional<std::vector<char32_t>> decode() {
    if (!take('"')) return std::nullopt;
    std::vector<char32_t> out;
    for (;;) {
      if (at_ == form_.size()) return std::nullopt;
      const char c = form_[at_++];
      if (c == '"') return out;
      if (c != '\\') {
        if (c < 0x20 || c > 0x7E) return std::nullopt;
        out.push_back(static_cast<unsigned char>(c));
        continue;
      }
      if (!escape(out)) return std::nullopt;
    }
  }

  bool take(char c) {
    if (at_ == form_.size() || form_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool take(std::string_view word) {
    if (!form_.substr(at_).starts_with(word)) return false;
    at_ += word.size();
    return true;
  }
  [[nodiscard]] std::string_view rest() const { return form_.substr(at_); }

 private:
  bool escape(std::vector<char32_t>& out) {
    if (take('"')) return push(out, '"');
    if (take('\\')) return push(out, '\\');
    if (at_ < form_.size() && kLetterEscapes.find(form_[at_]) != std::string_view::npos) {
      return push(out, static_cast<char32_t>(7 + kLetterEscapes.find(form_[at_++])));
    }
    if (at_ < form_.size() && isDigit(form_[at_])) return numeric(out);
    if (take("DEL")) return push(out, 0x7F);
    // Longest name first, so that \SOH is SOH and \SO needs \& before an H.
    for (const std::size_t length : {std::size_t{3}, std::size_t{2}}) {
      for (std::size_t code = 0; code < kControlNames.size(); ++code) {
        if (kControlNames[code].size() == length && take(kControlNames[code])) {
          if (code == 0x0E) return separator('H') && push(out, 0x0E);
          return push(out, static_cast<char32_t>(code));
        }
      }
    }
    return false;
  }

  // numeric reads a decimal code, which the table uses only above 127.
  bool numeric(std::vector<char32_t>& out) {
    if (form_[at_] == '0') return false;  // never written with leading zeros
    std::uint64_t code = 0;
    while (at_ < form_.size() && isDigit(form_[at_])) {
      code = code * 10 + static_cast<unsigned>(form_[at_++] - '0');
      if (code > 0x10FFFF) return false;
    }
    if (code <= 0x7F || (code >= 0xD800 && code <= 0xDFFF)) return false;
    return separator('0', '9') && push(out, static_cast<char32_t>(code));
  }

  // separator consumes "\&", which must stand exactly when the next
  // character of the literal lies in [first, last].
  bool separator(char first, char last = 0) {
    if (last == 0) last = first;
    const bool written = take("\\&");
    const bool needed = at_ < form_.size() && form_[at_] >= first && form_[at_] <= last;
    return written == needed;
  }

  static bool push(std::vector<char32_t>& out, char32_t c) {
    out.push_back(c);
    return true;
  }

  std::string_view form_;
  std::size_t at_ = 0;
};

// checkForm holds one text form to the pieces it must be made of.
void checkForm(std::string_view form, int precedence, std::string_view opening,
               const std::vector<char32_t>& want, std::string_view rest, std::string_view text) {
  const std::string context = "text \"" + printable(text) + "\", precedence " +
                              std::to_string(precedence) + ", form \"" + printable(form) + "\"";
  FUZZ_REQUIRE(form.size() >= rest.size() && form.ends_with(rest),
               "the text form does not end with the trailing text", context);
  const std::string_view own = form.substr(0, form.size() - rest.size());
  FUZZ_REQUIRE(std::all_of(own.begin(), own.end(), [](char c) { return c >= 0x20 && c <= 0x7E; }),
               "the text form is not printable ASCII", context);

  LiteralDecoder decoder(own);
  const bool parenthesised = precedence >= 11;
  FUZZ_REQUIRE(!parenthesised || decoder.take('('),
               "no opening parenthesis at precedence 11 or more", context);
  FUZZ_REQUIRE(decoder.take(opening), "the text form does not open with the record name", context);
  const std::optional<std::vector<char32_t>> decoded = decoder.decode();
  FUZZ_REQUIRE(decoded.has_value(), "the string literal breaks the escape table", context);
  FUZZ_REQUIRE(*decoded == want, "the string literal does not give back the code points", context);
  FUZZ_REQUIRE(decoder.take('}'), "no closing brace after the string literal", context);
  FUZZ_REQUIRE(!parenthesised || decoder.take(')'), "no closing parenthesis", context);
  FUZZ_REQUIRE(decoder.rest().empty(), "the text form has more than its pieces", context);
}

template <class Value>
void checkValue(const Value& value, std::string_view text, std::string_view opening, int precedence,
                std::string_view rest) {
  const std::vector<char32_t> want = codePoints(text);
  for (const int p : {0, 11, precedence}) {
    checkForm(quarvel::showsPrec(p, value, rest), p, opening, want, rest, text);
  }
  const std::string shown = quarvel::show(value);
  FUZZ_REQUIRE(shown == quarvel::showsPrec(0, value), "show differs from showsPrec at precedence 0",
               printable(text));
  std::ostringstream stream;
  stream << value;
  FUZZ_REQUIRE(stream.str() == shown, "operator<< differs from show", printable(text));
  const std::array<Value, 2> pair = {value, value};
  FUZZ_REQUIRE(quarvel::showList(std::span<const Value>(pair), rest) ==
                   "[" + shown + "," + shown + "]" + std::string(rest),
               "showList of two values", printable(text));
  FUZZ_REQUIRE(quarvel::showList(std::span<const Value>(), rest) == "[]" + std::string(rest),
               "showList of no value", printable(rest));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const int precedence = input.ConsumeIntegral<std::int8_t>();
  const std::string text = withFourParts(input.ConsumeRandomLengthString(size));
  const std::string rest = input.ConsumeRemainingBytesAsString();

  // Showing never fails: any exception here crashes the target.
  const quarvel::LogIp address = quarvel::mkLogIp(text);
  checkValue(address, text, "LogIp {getLogIp = ", precedence, rest);
  const quarvel::SubnetMask mask = quarvel::mkSubnetMask(text);
  checkValue(mask, text, "SubnetMask {getSubnetMask = ", precedence, rest);
  return 0;
}
