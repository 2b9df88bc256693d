// Shared pieces of the fuzz targets: what a failure of the library may look
// like, a way to run a computation that may fail and compare its outcome
// with another, and the report of a broken invariant.
#pragma once

#include <quarvel/quarvel.hpp>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quarvel::fuzz {

inline constexpr std::string_view kNotAnInteger = "could not read the text as an integer";
inline constexpr std::string_view kNotAMaskSuffix = " NOT A SUBNETMASK VEK";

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

// splitAtDots returns the texts between the dots of text: one more than its
// dots, empty ones included.
[[nodiscard]] inline std::vector<std::string_view> splitAtDots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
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

// fail reports a broken invariant and aborts, so that libFuzzer keeps the
// input that broke it.
[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "\n*** invariant broken: %.*s\n%.*s\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(detail.size()), detail.data());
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

// Outcome is what a computation gave: a value, or the library's failure.
template <class T>
struct Outcome {
  std::optional<T> value;
  Error::Kind kind = Error::Kind::InvalidBits;  // meaningful only without a value
  std::string message;                          // likewise

  [[nodiscard]] bool ok() const noexcept { return value.has_value(); }

  friend bool operator==(const Outcome& a, const Outcome& b) {
    if (a.ok() || b.ok()) return a.value == b.value;
    return a.kind == b.kind && a.message == b.message;
  }
};

template <class T>
[[nodiscard]] Outcome<T> success(T value) {
  return {std::move(value), Error::Kind::InvalidBits, {}};
}

template <class T>
[[nodiscard]] Outcome<T> failure(Error::Kind kind, std::string_view message) {
  return {std::nullopt, kind, std::string(message)};
}

// attempt runs f and keeps its value or its failure, held to the library's
// messages. Only the library's Error is caught: anything else escapes and
// crashes the target.
template <class F>
[[nodiscard]] auto attempt(F&& f) -> Outcome<std::remove_cvref_t<std::invoke_result_t<F>>> {
  using T = std::remove_cvref_t<std::invoke_result_t<F>>;
  try {
    return success<T>(f());
  } catch (const Error& e) {
    checkLibraryError(e);
    return failure<T>(e.kind(), e.message());
  }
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

template <class T>
[[nodiscard]] std::string describe(const Outcome<T>& outcome) {
  if (outcome.ok()) return "value " + describe(*outcome.value);
  return describeFailure(outcome.kind, outcome.message);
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
