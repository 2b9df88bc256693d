// fuzz_bits: the bit-string operations against GMP arithmetic.
//
// Bit strings of any length up to a little past 64 characters, texts that
// are mostly '0' and '1', and numbers of every built-in integer width and
// of GMP (plain values and expressions) come from the input. Each operation's
// value or failure must agree with a model computed by GMP on the numbers
// the strings stand for: the value of the first 64 characters, the shortest
// whole octets for a result, "qwer" outside 0 to 2^64 - 1, "qasldkfasdf"
// for a character other than '0' and '1'.
#include <quarvel/binary.hpp>

#include <fuzzer/FuzzedDataProvider.h>
#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "fuzz_support.hpp"

namespace {

using quarvel::Binary;
using quarvel::Error;
using quarvel::Integer;
using quarvel::fuzz::attempt;
using quarvel::fuzz::Outcome;
using quarvel::fuzz::printable;
using quarvel::fuzz::requireSame;

__extension__ using Int128 = __int128;
__extension__ using Uint128 = unsigned __int128;

using Text = Outcome<std::string>;

// ---------------------------------------------------------------------------
// Numbers as GMP values and as text.
// ---------------------------------------------------------------------------

mpz_class twoTo(unsigned k) {
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 2, k);
  return p;
}

const mpz_class& limit64() {
  static const mpz_class limit = twoTo(64);
  return limit;
}

template <class T>
mpz_class mpzOf(T n) {
  if constexpr (std::same_as<T, bool>) {
    return n ? 1 : 0;
  } else if constexpr (sizeof(T) > sizeof(std::uint64_t)) {
    const bool negative = n < 0;
    const auto magnitude =
        negative ? Uint128(0) - static_cast<Uint128>(n) : static_cast<Uint128>(n);
    mpz_class value = mpzOf(static_cast<std::uint64_t>(magnitude >> 64U));
    value = value * twoTo(64) + mpzOf(static_cast<std::uint64_t>(magnitude));
    return negative ? mpz_class(-value) : value;
  } else if constexpr (std::is_signed_v<T>) {
    return mpz_class(std::to_string(static_cast<long long>(n)), 10);
  } else {
    return mpz_class(std::to_string(static_cast<unsigned long long>(n)), 10);
  }
}

// Results are compared as text: bit strings as themselves, numbers in
// decimal, lists of bit strings joined by ','.
std::string textOf(const Binary& b) { return b.getBinary(); }
std::string textOf(const Integer& n) { return n.get_str(10); }
template <class T>
requires std::integral<T> std::string textOf(T n) { return mpzOf(n).get_str(10); }
std::string textOf(const std::vector<Binary>& octets) {
  std::string out;
  for (const Binary& b : octets) out += (out.empty() ? "" : ",") + b.getBinary();
  return out;
}

// run calls f and keeps its value as text, or the library's failure.
template <class F>
Text run(F&& f) {
  auto outcome = attempt(std::forward<F>(f));
  if (!outcome.ok()) return outcome.failure();
  return Text(textOf(outcome.value()));
}

Text outOfRange() { return quarvel::support::qwer(); }
Text invalidBits() { return quarvel::support::invalidBits(); }

// ---------------------------------------------------------------------------
// The model.
// ---------------------------------------------------------------------------

bool isBits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '0' || c == '1'; });
}

// bitsValue returns the number written by a text of '0' and '1', 0 if empty.
mpz_class bitsValue(std::string_view bits) {
  if (bits.empty()) return 0;
  return mpz_class(std::string(bits), 2);
}

// valueOf is what every operation reads of a bit string: its first 64 characters.
mpz_class valueOf(const Binary& b) {
  return bitsValue(std::string_view(b.getBinary()).substr(0, 64));
}

std::string padLeft(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), '0') + text;
}

std::size_t wholeOctets(std::size_t length) { return (length + 7) / 8 * 8; }

// modelBits is toBinary of n: binary digits padded to whole octets, or "qwer".
Text modelBits(const mpz_class& n) {
  if (n < 0 || n >= limit64()) return outOfRange();
  std::string digits = n.get_str(2);
  return Text(padLeft(digits, std::max<std::size_t>(8, wholeOctets(digits.size()))));
}

// modelOctets cuts modelBits into pieces of eight.
Text modelOctets(const mpz_class& n) {
  Text bits = modelBits(n);
  if (!bits.ok()) return bits;
  std::string out;
  for (std::size_t at = 0; at < bits.value().size(); at += 8) {
    if (at != 0) out += ',';
    out += bits.value().substr(at, 8);
  }
  return Text(out);
}

// modelCombine ANDs (or ORs) the first min(|a|, |b|) characters of both as
// numbers and writes the result back at that width.
Text modelCombine(const Binary& a, const Binary& b, bool isAnd) {
  const std::size_t width = std::min(a.getBinary().size(), b.getBinary().size());
  const mpz_class x = bitsValue(std::string_view(a.getBinary()).substr(0, width));
  const mpz_class y = bitsValue(std::string_view(b.getBinary()).substr(0, width));
  const mpz_class r = isAnd ? mpz_class(x & y) : mpz_class(x | y);
  return Text(width == 0 ? std::string() : padLeft(r.get_str(2), width));
}

// modelForm is the text form of a bit string at a precedence.
std::string modelForm(int precedence, std::string_view bits) {
  std::string form = "Binary {getBinary = \"" + std::string(bits) + "\"}";
  return precedence >= 11 ? "(" + form + ")" : form;
}

// inRange tells whether T holds n.
template <class T>
bool inRange(const mpz_class& n) {
  return n >= mpzOf(std::numeric_limits<T>::min()) && n <= mpzOf(std::numeric_limits<T>::max());
}

// wrapTo reduces n to T's range modulo 2^digits, as a conversion does.
template <class T>
mpz_class wrapTo(const mpz_class& n) {
  constexpr unsigned bits = std::numeric_limits<T>::digits + (std::is_signed_v<T> ? 1 : 0);
  const mpz_class modulus = twoTo(bits);
  mpz_class r = n % modulus;
  if (r < 0) r += modulus;
  if (std::is_signed_v<T> && r >= twoTo(bits - 1)) r -= modulus;
  return r;
}

// ---------------------------------------------------------------------------
// Input.
// ---------------------------------------------------------------------------

// consumeBits makes a bit string: mostly short random ones, and the lengths
// and values around the 64-bit limit.
Binary consumeBits(FuzzedDataProvider& in) {
  const auto shape = in.ConsumeIntegralInRange<int>(0, 7);
  std::string text;
  switch (shape) {
    case 0:  // 64 ones, perhaps with a tail
      text = std::string(64, '1') + std::string(in.ConsumeIntegralInRange<std::size_t>(0, 3), '0');
      break;
    case 1:  // leading zeros before a short value
      text = std::string(in.ConsumeIntegralInRange<std::size_t>(0, 70), '0') + "1";
      break;
    default: {
      const auto length = in.ConsumeIntegralInRange<std::size_t>(0, 80);
      const auto fill = in.ConsumeBytes<std::uint8_t>((length + 7) / 8);
      for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t byte = i / 8 < fill.size() ? fill[i / 8] : 0;
        text += ((byte >> (i % 8)) & 1U) != 0 ? '1' : '0';
      }
    }
  }
  return quarvel::mkBinary(text);
}

// consumeText makes a text for the checked constructors: '0' and '1' for
// most bytes, the byte itself for a few.
std::string consumeText(FuzzedDataProvider& in) {
  std::string text = in.ConsumeRandomLengthString(90);
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0xF0) c = (byte & 1U) != 0 ? '1' : '0';
  }
  return text;
}

// consumeNumber returns a T, often one near the limits that matter here.
template <class T>
T consumeNumber(FuzzedDataProvider& in) {
  if constexpr (std::same_as<T, bool>) {
    return in.ConsumeBool();
  } else if constexpr (sizeof(T) > sizeof(std::uint64_t)) {
    const auto high = in.ConsumeIntegral<std::uint64_t>();
    const auto low = in.ConsumeIntegral<std::uint64_t>();
    const auto high16 = static_cast<std::uint64_t>(static_cast<std::int16_t>(high));
    const std::uint64_t top = in.ConsumeBool() ? high16 : high;  // near zero or anywhere
    return static_cast<T>((static_cast<Uint128>(top) << 64U) | low);
  } else {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        return std::numeric_limits<T>::max() - static_cast<T>(in.ConsumeIntegralInRange<int>(0, 2));
      case 1:
        return static_cast<T>(in.ConsumeIntegralInRange<int>(-2, 2));
      default:
        return in.ConsumeIntegral<T>();
    }
  }
}

// consumeInteger returns a GMP number: small, near 2^64, or long.
mpz_class consumeInteger(FuzzedDataProvider& in) {
  mpz_class n;
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
      n = limit64() + in.ConsumeIntegralInRange<int>(-3, 2);
      break;
    case 1: {
      const std::string bytes = in.ConsumeRandomLengthString(12);
      mpz_import(n.get_mpz_t(), bytes.size(), 1, 1, 0, 0, bytes.data());
      break;
    }
    default:
      n = mpzOf(in.ConsumeIntegral<std::uint64_t>());
  }
  return in.ConsumeBool() ? mpz_class(-n) : n;
}

// ---------------------------------------------------------------------------
// Checks per integer type.
// ---------------------------------------------------------------------------

std::string context(const Binary& a, const Binary& b) {
  return "a \"" + a.getBinary() + "\", b \"" + b.getBinary() + "\"";
}

// Operation picks what binop's operation computes, in T's own arithmetic.
enum class Operation { Plus, Minus, Times, And, Or, Xor };
constexpr int kOperations = 6;

mpz_class exact(Operation op, const mpz_class& x, const mpz_class& y) {
  switch (op) {
    case Operation::Plus:
      return x + y;
    case Operation::Minus:
      return x - y;
    case Operation::Times:
      return x * y;
    case Operation::And:
      return x & y;
    case Operation::Or:
      return x | y;
    case Operation::Xor:
      return x ^ y;
  }
  return 0;
}

// inWrapping computes op on T without undefined behaviour: in the unsigned
// type of the same width (at least 64 bits wide, so that no promotion to
// int can overflow), converted back to T.
// The conversions are the point, sign extension included (the value modulo 2^64).
// NOLINTBEGIN(bugprone-signed-char-misuse)
// NOLINTBEGIN(bugprone-misplaced-widening-cast)
template <class T>
T inWrapping(Operation op, T x, T y) {
  using Unsigned = std::conditional_t<(sizeof(T) > sizeof(std::uint64_t)), Uint128, std::uint64_t>;
  const auto u = static_cast<Unsigned>(x);
  const auto v = static_cast<Unsigned>(y);
  switch (op) {
    case Operation::Plus:
      return static_cast<T>(u + v);
    case Operation::Minus:
      return static_cast<T>(u - v);
    case Operation::Times:
      return static_cast<T>(u * v);
    case Operation::And:
      return static_cast<T>(u & v);
    case Operation::Or:
      return static_cast<T>(u | v);
    case Operation::Xor:
      return static_cast<T>(u ^ v);
  }
  return T{};
}
// NOLINTEND(bugprone-misplaced-widening-cast)
// NOLINTEND(bugprone-signed-char-misuse)

template <class T>
void checkWidth(FuzzedDataProvider& in, const Binary& a, const Binary& b) {
  const std::string where = context(a, b) + ", type of " +
                            std::to_string(std::numeric_limits<T>::digits) + " digits" +
                            (std::is_signed_v<T> ? " signed" : "");
  const T n = consumeNumber<T>(in);
  const mpz_class exactN = mpzOf(n);
  requireSame(run([&] { return quarvel::toBinary(n); }), modelBits(exactN), "toBinary", where);
  requireSame(run([&] { return quarvel::octet(n); }), modelOctets(exactN), "octet", where);

  // addInt refuses n outside 0 to 2^64 - 1 even where the sum would fit.
  const Text wantSum =
      exactN < 0 || exactN >= limit64() ? outOfRange() : modelBits(exactN + valueOf(b));
  requireSame(run([&] { return quarvel::addInt(n, b); }), wantSum, "addInt", where);

  const mpz_class value = valueOf(a);
  const Text wantValue = inRange<T>(value) ? Text(value.get_str(10)) : outOfRange();
  requireSame(run([&] { return quarvel::fromBinary<T>(a); }), wantValue, "fromBinary", where);

  if constexpr (!std::same_as<T, bool>) {
    const auto op = static_cast<Operation>(in.ConsumeIntegralInRange<int>(0, kOperations - 1));
    const mpz_class y = valueOf(b);
    const Text want = !inRange<T>(value) || !inRange<T>(y)
                          ? outOfRange()
                          : modelBits(wrapTo<T>(exact(op, value, y)));
    int calls = 0;
    const Text got = run([&] {
      return quarvel::binop<T>(
          [&](T x, T z) {
            ++calls;
            return inWrapping(op, x, z);
          },
          a, b);
    });
    requireSame(got, want, "binop", where + ", operation " + std::to_string(static_cast<int>(op)));
    FUZZ_REQUIRE(calls == (inRange<T>(value) && inRange<T>(y) ? 1 : 0),
                 "binop calls its operation other than once on readable values", where);
  }
}

using WidthCheck = void (*)(FuzzedDataProvider&, const Binary&, const Binary&);

template <class... T>
constexpr auto widthChecks(std::type_identity<T>...) {
  return std::array<WidthCheck, sizeof...(T)>{&checkWidth<T>...};
}

// Every built-in integer type, 128 bits where the library takes them. Each
// input checks two of them, so that a run stays short.
template <class Wide, class UnsignedWide>
constexpr auto allWidthChecks() {
  constexpr auto narrow = widthChecks(
      std::type_identity<bool>{}, std::type_identity<char>{}, std::type_identity<signed char>{},
      std::type_identity<unsigned char>{}, std::type_identity<char8_t>{},
      std::type_identity<char16_t>{}, std::type_identity<char32_t>{}, std::type_identity<wchar_t>{},
      std::type_identity<std::int8_t>{}, std::type_identity<std::uint8_t>{},
      std::type_identity<std::int16_t>{}, std::type_identity<std::uint16_t>{},
      std::type_identity<std::int32_t>{}, std::type_identity<std::uint32_t>{},
      std::type_identity<std::int64_t>{}, std::type_identity<std::uint64_t>{},
      std::type_identity<long>{}, std::type_identity<unsigned long>{},
      std::type_identity<long long>{}, std::type_identity<unsigned long long>{});
  if constexpr (std::integral<Wide>) {
    constexpr auto wide =
        widthChecks(std::type_identity<Wide>{}, std::type_identity<UnsignedWide>{});
    std::array<WidthCheck, narrow.size() + wide.size()> all{};
    std::copy(narrow.begin(), narrow.end(), all.begin());
    std::copy(wide.begin(), wide.end(), all.begin() + narrow.size());
    return all;
  } else {
    return narrow;
  }
}
constexpr auto kWidthChecks = allWidthChecks<Int128, Uint128>();

void checkWidths(FuzzedDataProvider& in, const Binary& a, const Binary& b) {
  for (int round = 0; round < 2; ++round) {
    kWidthChecks[in.ConsumeIntegralInRange<std::size_t>(0, kWidthChecks.size() - 1)](in, a, b);
  }
}

// ---------------------------------------------------------------------------
// Checks on GMP numbers and expressions.
// ---------------------------------------------------------------------------

void checkIntegers(FuzzedDataProvider& in, const Binary& a, const Binary& b) {
  const std::string where = context(a, b);
  const mpz_class n = consumeInteger(in);
  const mpz_class k = consumeInteger(in);
  const Integer x(n);
  const Integer y(k);
  const std::string numbers = where + ", n " + n.get_str() + ", k " + k.get_str();

  requireSame(run([&] { return quarvel::toBinary(x); }), modelBits(n), "toBinary of an Integer",
              numbers);
  requireSame(run([&] { return quarvel::toBinary(x + y); }), modelBits(n + k),
              "toBinary of a sum expression", numbers);
  requireSame(run([&] { return quarvel::toBinary(x * y - x); }), modelBits(n * k - n),
              "toBinary of a nested expression", numbers);
  requireSame(run([&] { return quarvel::octet(x - y); }), modelOctets(n - k),
              "octet of an expression", numbers);

  const auto wantAdd = [&](const mpz_class& m) {
    return m < 0 || m >= limit64() ? outOfRange() : modelBits(m + valueOf(b));
  };
  requireSame(run([&] { return quarvel::addInt(x, b); }), wantAdd(n), "addInt of an Integer",
              numbers);
  requireSame(run([&] { return quarvel::addInt(x - y, b); }), wantAdd(n - k),
              "addInt of an expression", numbers);

  requireSame(run([&] { return quarvel::fromBinary(a); }), Text(valueOf(a).get_str(10)),
              "fromBinary to Integer", where);
  // A long double holds every 64-bit value exactly where its significand
  // has 64 digits, and a double those below 2^53.
  const std::uint64_t plain = std::stoull(valueOf(a).get_str(10));
  if constexpr (std::numeric_limits<long double>::digits >= 64) {
    FUZZ_REQUIRE(quarvel::fromBinary<long double>(a) == static_cast<long double>(plain),
                 "fromBinary to long double is not the value", where);
  }
  if (plain < (std::uint64_t{1} << 53U)) {
    FUZZ_REQUIRE(quarvel::fromBinary<double>(a) == static_cast<double>(plain),
                 "fromBinary to double is not the value", where);
  }

  const int pick = in.ConsumeIntegralInRange<int>(0, 6);
  const mpz_class ax = valueOf(a);
  const mpz_class bx = valueOf(b);
  const std::array<std::function<Integer(const Integer&, const Integer&)>, 7> ops = {
      [](const Integer& p, const Integer& q) { return Integer(p + q); },
      [](const Integer& p, const Integer& q) { return Integer(p - q); },
      [](const Integer& p, const Integer& q) { return Integer(p * q); },
      [](const Integer& p, const Integer& q) { return Integer(p & q); },
      [](const Integer& p, const Integer& q) { return Integer(p | q); },
      [](const Integer& p, const Integer& q) { return Integer(p ^ q); },
      [](const Integer& p, const Integer& q) { return q == 0 ? p : Integer(p / q); },
  };
  const std::array<mpz_class, 7> exactResults = {
      ax + bx, ax - bx, ax * bx, ax & bx, ax | bx, ax ^ bx, bx == 0 ? ax : mpz_class(ax / bx)};
  int calls = 0;
  requireSame(run([&] {
                return quarvel::binop(
                    [&](const Integer& p, const Integer& q) {
                      ++calls;
                      return ops[static_cast<std::size_t>(pick)](p, q);
                    },
                    a, b);
              }),
              modelBits(exactResults[static_cast<std::size_t>(pick)]), "binop on Integer",
              where + ", operation " + std::to_string(pick));
  FUZZ_REQUIRE(calls == 1, "binop on Integer calls its operation other than once", where);

  // An operation giving a GMP expression, and one that fails.
  requireSame(run([&] {
                return quarvel::binop([](const Integer& p, const Integer& q) { return p - q; }, a,
                                      b);
              }),
              modelBits(ax - bx), "binop giving an expression", where);
  requireSame(run([&] {
                return quarvel::binop(
                    [](const Integer&, const Integer&) -> Integer {
                      throw Error(Error::Kind::NotAnAddress, "stfu vek");
                    },
                    a, b);
              }),
              Text(quarvel::support::stfuVek()), "binop does not pass its operation's failure on",
              where);
}

// ---------------------------------------------------------------------------
// Checks on bit strings alone.
// ---------------------------------------------------------------------------

void checkTexts(FuzzedDataProvider& in) {
  const std::string text = consumeText(in);
  const std::string where = "text \"" + printable(text) + "\"";
  const bool valid = isBits(text);
  requireSame(run([&] { return quarvel::mkBinary(text); }), valid ? Text(text) : invalidBits(),
              "mkBinary", where);
  const std::size_t padding = wholeOctets(text.size()) - text.size();
  requireSame(run([&] { return quarvel::fixets(text); }),
              valid ? Text(std::string(padding, '0') + text) : invalidBits(), "fixets", where);
  requireSame(run([&] { return quarvel::antifixets(text); }),
              valid ? Text(text + std::string(padding, '0')) : invalidBits(), "antifixets", where);
  if (!valid) return;
  const Binary b = quarvel::mkBinary(text);
  // modifyBinary checks what its function gives, and passes its failure on.
  const std::string tail = consumeText(in);
  requireSame(
      run([&] { return quarvel::modifyBinary([&](const std::string& s) { return s + tail; }, b); }),
      isBits(tail) ? Text(text + tail) : invalidBits(), "modifyBinary", where);
  requireSame(
      run([&] {
        return quarvel::modifyBinary(
            [](const std::string&) -> std::string { throw Error(Error::Kind::OutOfRange, "qwer"); },
            b);
      }),
      outOfRange(), "modifyBinary does not pass its function's failure on", where);
}

void checkPair(const Binary& a, const Binary& b) {
  const std::string where = context(a, b);
  const mpz_class x = valueOf(a);
  const mpz_class y = valueOf(b);
  requireSame(run([&] { return quarvel::andBits(a, b); }), modelCombine(a, b, true), "andBits",
              where);
  requireSame(run([&] { return a & b; }), modelCombine(a, b, true), "operator&", where);
  requireSame(run([&] { return quarvel::orBits(a, b); }), modelCombine(a, b, false), "orBits",
              where);
  requireSame(run([&] { return a | b; }), modelCombine(a, b, false), "operator|", where);
  requireSame(run([&] { return quarvel::plusBits(a, b); }), modelBits(x + y), "plusBits", where);
  requireSame(run([&] { return a + b; }), modelBits(x + y), "operator+", where);
  requireSame(run([&] { return quarvel::minusBits(a, b); }), modelBits(x - y), "minusBits", where);
  requireSame(run([&] { return a - b; }), modelBits(x - y), "operator-", where);
  requireSame(run([&] { return quarvel::addOne(a); }), modelBits(x + 1), "addOne", where);

  // Equality, ordering and hashing are those of the texts.
  const std::string& s = a.getBinary();
  const std::string& t = b.getBinary();
  FUZZ_REQUIRE((a == b) == (s == t) && (a < b) == (s < t) && (a <=> b) == (s.compare(t) <=> 0),
               "comparison differs from the texts'", where);
  FUZZ_REQUIRE(std::hash<Binary>{}(a) == std::hash<std::string>{}(s), "hash differs", where);
}

void checkForms(FuzzedDataProvider& in, const Binary& a, const Binary& b) {
  const std::string where = context(a, b);
  const int precedence = in.ConsumeIntegralInRange<int>(-1, 12);
  const std::string rest = in.ConsumeRandomLengthString(6);
  FUZZ_REQUIRE(
      quarvel::showsPrec(precedence, a, rest) == modelForm(precedence, a.getBinary()) + rest,
      "showsPrec", where + ", precedence " + std::to_string(precedence));
  FUZZ_REQUIRE(quarvel::show(a) == modelForm(0, a.getBinary()), "show", where);
  std::ostringstream out;
  out << a;
  FUZZ_REQUIRE(out.str() == modelForm(0, a.getBinary()), "operator<<", where);
  const std::vector<Binary> list = {a, b, a};
  const auto count = in.ConsumeIntegralInRange<std::size_t>(0, list.size());
  std::string want = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) want += ',';
    want += modelForm(0, list[i].getBinary());
  }
  want += ']';
  want += rest;
  FUZZ_REQUIRE(quarvel::showList(std::span<const Binary>(list.data(), count), rest) == want,
               "showList", where);
}

// base2 holds 2^0 to 2^63 in every type that can.
void checkPowers(FuzzedDataProvider& in) {
  const auto k = in.ConsumeIntegralInRange<unsigned>(0, 63);
  const std::size_t i = k;
  FUZZ_REQUIRE(mpz_class(quarvel::base2()[i]) == twoTo(k), "base2<Integer>", std::to_string(k));
  FUZZ_REQUIRE(mpzOf(quarvel::base2<std::uint64_t>()[i]) == twoTo(k), "base2<uint64_t>",
               std::to_string(k));
  FUZZ_REQUIRE(mpz_class(quarvel::base2<double>()[i]) == twoTo(k), "base2<double>",
               std::to_string(k));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  checkTexts(in);
  const Binary a = consumeBits(in);
  const Binary b = consumeBits(in);
  checkPair(a, b);
  checkForms(in, a, b);
  checkPowers(in);
  checkIntegers(in, a, b);
  checkWidths(in, a, b);
  return 0;
}
