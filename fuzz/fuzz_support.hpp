// Shared pieces of the fuzz targets: what a failure of the library may look
// like, running a computation that may fail (support/outcome.hpp) with its
// failure held to the library's messages, and the report of a broken
// invariant.
#pragma once

#include <quarvel/quarvel.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/outcome.hpp"
#include "support/text_model.hpp"

namespace quarvel::fuzz {

using support::Failure;
using support::kNotAMaskSuffix;
using support::kNotAnInteger;
using support::Outcome;

// printable returns text with every byte outside printable ASCII written as
// \xNN, cut after a few hundred bytes, for reports.
[[nodiscard]] inline std::string printable(std::string_view text) {
  constexpr std::size_t kShown = 400;
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      constexpr std::string_view kHex = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4U];
      out += kHex[c & 0xFU];
    }
  }
  if (text.size() > kShown) out += "...(" + std::to_string(text.size()) + " bytes)";
  return out;
}

// withFourParts keeps the first three dots of text and drops the others, or
// appends the missing ones, so that every input makes a value.
[[nodiscard]] inline std::string withFourParts(std::string_view text) {
  std::string out;
  int dots = 0;
  for (const char c : text) {
    if (c == '.' && dots++ >= 3) continue;
    out += c;
  }
  for (; dots < 3; ++dots) out += '.';
  return out;
}

// canonical writes a 32-bit address as four decimal numbers joined by '.'.
[[nodiscard]] inline std::string canonical(std::uint64_t value) {
  return std::to_string((value >> 24U) & 0xFFU) + "." + std::to_string((value >> 16U) & 0xFFU) +
         "." + std::to_string((value >> 8U) & 0xFFU) + "." + std::to_string(value & 0xFFU);
}

// fail reports a broken invariant and aborts, so that libFuzzer keeps the
// input that broke it.
[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
  // Written piece by piece: an empty view may hold a null pointer, which
  // "%.*s" must not be given.
  std::fputs("\n*** invariant broken: ", stderr);
  for (const std::string_view piece : {what, std::string_view("\n"), detail}) {
    if (!piece.empty()) std::fwrite(piece.data(), 1, piece.size(), stderr);
  }
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace quarvel::fuzz

// FUZZ_REQUIRE aborts with a report unless `holds`; the detail (any string
// expression) is only built when the invariant is broken.
#define FUZZ_REQUIRE(holds, what, detail)                  \
  do {                                                     \
    if (!(holds)) ::quarvel::fuzz::fail((what), (detail)); \
  } while (false)

namespace quarvel::fuzz {

// checkLibraryError aborts unless e is one of the library's failures: a
// fixed message with its own kind, or a mask text followed by the mask suffix.
inline void checkLibraryError(const Error& e) {
  const std::string_view message = e.message();
  FUZZ_REQUIRE(message.substr(0, message.find('\0')) == e.what(), "what() differs from the message",
               printable(message));
  bool known = false;
  switch (e.kind()) {
    case Error::Kind::InvalidBits:
      known = message == "qasldkfasdf";
      break;
    case Error::Kind::OutOfRange:
      known = message == "qwer";
      break;
    case Error::Kind::NotAnAddress:
      known = message == "stfu vek";
      break;
    case Error::Kind::NotAMask:
      known = message.ends_with(kNotAMaskSuffix);
      break;
    case Error::Kind::NotAnInteger:
      known = message == kNotAnInteger;
      break;
    case Error::Kind::NotAPrefix:
    case Error::Kind::NotAnInterval:
      break;  // the text API never raises these
  }
  FUZZ_REQUIRE(known, "a failure whose message does not match its kind",
               "kind " + std::to_string(static_cast<int>(e.kind())) + ", message \"" +
                   printable(message) + "\"");
}

// attempt runs f and keeps its value or its failure, held to the library's
// messages. Only the library's Error is caught: anything else escapes and
// crashes the target.
template <class F>
[[nodiscard]] auto attempt(F&& f) {
  return support::attempt(std::forward<F>(f), checkLibraryError);
}

[[nodiscard]] inline std::string describe(const std::string& text) { return printable(text); }
[[nodiscard]] inline std::string describe(const Binary& b) { return b.getBinary(); }
[[nodiscard]] inline std::string describe(const LogIp& a) { return printable(a.getLogIp()); }
[[nodiscard]] inline std::string describe(const SubnetMask& m) {
  return printable(m.getSubnetMask());
}
[[nodiscard]] inline std::string describe(std::uint64_t n) { return std::to_string(n); }

[[nodiscard]] inline std::string describeFailure(Error::Kind kind, std::string_view message) {
  return "error kind " + std::to_string(static_cast<int>(kind)) + " \"" + printable(message) + "\"";
}

[[nodiscard]] inline std::string describe(const Failure& failure) {
  return describeFailure(failure.kind, failure.message);
}

template <class T>
[[nodiscard]] std::string describe(const Outcome<T>& outcome) {
  if (outcome.ok()) return "value " + describe(outcome.value());
  return describe(outcome.failure());
}

// requireSame aborts unless the two outcomes agree, value or failure.
template <class T>
void requireSame(const Outcome<T>& got, const Outcome<T>& want, std::string_view what,
                 std::string_view input) {
  if (got == want) return;
  fail(what, "input \"" + printable(input) + "\"\n  got  " + describe(got) + "\n  want " +
                 describe(want));
}

}  // namespace quarvel::fuzz
