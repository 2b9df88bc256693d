// What a call of the library gave: its value, or the Error it raised, kind
// and message. Tests and fuzz targets compare outcomes whole, so a wrong
// value, a wrong kind and a wrong message all show as one difference.
#pragma once

#include <quarvel/quarvel.hpp>

#include <concepts>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "support/print_kind.hpp"

namespace quarvel::support {

inline constexpr std::string_view kInvalidBits = "qasldkfasdf";
inline constexpr std::string_view kOutOfRange = "qwer";
inline constexpr std::string_view kNotAnAddress = "stfu vek";
inline constexpr std::string_view kNotAnInteger = "could not read the text as an integer";
inline constexpr std::string_view kNotAMaskSuffix = " NOT A SUBNETMASK VEK";

// Failure is the library's Error as a value.
struct Failure {
  Error::Kind kind;
  std::string message;

  friend bool operator==(const Failure&, const Failure&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Failure& failure) {
    out << "Error(";
    PrintTo(failure.kind, &out);
    return out << ", \"" << failure.message << "\")";
  }
};

// The library's failures, each with its fixed message; a mask failure
// names the text.
[[nodiscard]] inline Failure invalidBits() {
  return {Error::Kind::InvalidBits, std::string(kInvalidBits)};
}
[[nodiscard]] inline Failure qwer() { return {Error::Kind::OutOfRange, std::string(kOutOfRange)}; }
[[nodiscard]] inline Failure stfuVek() {
  return {Error::Kind::NotAnAddress, std::string(kNotAnAddress)};
}
[[nodiscard]] inline Failure notAnInteger() {
  return {Error::Kind::NotAnInteger, std::string(kNotAnInteger)};
}
[[nodiscard]] inline Failure notAMask(std::string_view text) {
  return {Error::Kind::NotAMask, std::string(text) + std::string(kNotAMaskSuffix)};
}

// Outcome holds a value or a Failure. It converts from either, so a table
// row can say "192.168.1.0" or stfuVek().
template <class T>
class Outcome {
 public:
  Outcome(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}
  template <class U>
  requires std::constructible_from<T, U&&> &&(!std::same_as<std::remove_cvref_t<U>, Outcome>)&&(
      !std::same_as<std::remove_cvref_t<U>, Failure>)Outcome(U&& value)
      : state_(std::in_place_index<0>, std::forward<U>(value)) {}

  [[nodiscard]] bool ok() const noexcept { return state_.index() == 0; }
  // value and failure throw std::bad_variant_access when asked for the other.
  [[nodiscard]] const T& value() const { return std::get<0>(state_); }
  [[nodiscard]] const Failure& failure() const { return std::get<1>(state_); }

  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    if (!outcome.ok()) return out << outcome.failure();
    if constexpr (std::same_as<T, std::string>) {
      return out << '"' << outcome.value() << '"';
    } else {
      return out << outcome.value();
    }
  }

 private:
  std::variant<T, Failure> state_;
};

// NoCheck accepts every Error.
struct NoCheck {
  void operator()(const Error&) const noexcept {}
};

// attempt runs f and keeps its value or the Error it raised, after handing
// the Error to check (the fuzz targets hold it to the library's messages).
// Only the library's Error is caught: anything else escapes.
template <class F, class Check = NoCheck>
[[nodiscard]] auto attempt(F&& f, Check&& check = {})
    -> Outcome<std::remove_cvref_t<std::invoke_result_t<F>>> {
  try {
    return std::invoke(std::forward<F>(f));
  } catch (const Error& e) {
    std::invoke(std::forward<Check>(check), e);
    return Failure{e.kind(), e.message()};
  }
}

// outcomeOf turns what a non-throwing parser returned into an Outcome, so
// that it compares whole with what the throwing parser gave.
template <class T>
[[nodiscard]] Outcome<T> outcomeOf(const ParseResult<T>& result) {
  if (!result) return Failure{result.error().kind, result.error().message};
  return *result;
}

// text returns the text a value holds.
[[nodiscard]] inline std::string text(const Binary& bits) { return bits.getBinary(); }
[[nodiscard]] inline std::string text(const LogIp& address) { return address.getLogIp(); }
[[nodiscard]] inline std::string text(const SubnetMask& mask) { return mask.getSubnetMask(); }
[[nodiscard]] inline std::string text(std::string s) { return s; }

// asText keeps a failure and replaces a value by its text.
template <class T>
[[nodiscard]] Outcome<std::string> asText(const Outcome<T>& outcome) {
  if (!outcome.ok()) return outcome.failure();
  return text(outcome.value());
}

// textOf is asText of attempt(f).
template <class F>
[[nodiscard]] Outcome<std::string> textOf(F&& f) {
  return asText(attempt(std::forward<F>(f)));
}

}  // namespace quarvel::support
