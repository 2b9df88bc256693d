// Texts built to make the library slow, large or deep: a million dotted
// parts, a part of ten million digits, a million nested parentheses, a
// million dots. Each is answered with the right value or the right failure,
// in one pass over the text, on a thread whose stack is far too small for
// any recursion on the depth of the input.
#include <quarvel/quarvel.hpp>

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/outcome.hpp"
#include "support/text_model.hpp"

namespace {

using quarvel::Error;
using quarvel::support::Outcome;
using quarvel::support::repeat;

constexpr std::size_t kMillion = 1'000'000;
constexpr std::size_t kTenMegabytes = 10'000'000;
// Far below the default 8 MiB: a recursion of a million levels needs tens of
// megabytes, while a loop needs a few kilobytes even under the sanitizers.
constexpr std::size_t kSmallStack = 512 * 1024;

// onSmallStack returns f() computed on a thread with a small stack; an
// exception thrown there is thrown again here.
template <class F>
std::invoke_result_t<F&> onSmallStack(F f) {
  struct Call {
    F* body;
    std::optional<std::invoke_result_t<F&>> result;
    std::exception_ptr error;
  } call{&f, std::nullopt, nullptr};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kSmallStack);
  pthread_t thread;
  const int created = pthread_create(
      &thread, &attributes,
      [](void* argument) -> void* {
        auto* c = static_cast<Call*>(argument);
        try {
          c->result.emplace((*c->body)());
        } catch (...) {
          c->error = std::current_exception();
        }
        return nullptr;
      },
      &call);
  pthread_attr_destroy(&attributes);
  if (created != 0) throw std::runtime_error("pthread_create failed");
  pthread_join(thread, nullptr);
  if (call.error) std::rethrow_exception(call.error);
  return std::move(*call.result);
}

// answer returns f() computed on a small stack; a failure is reported with
// its message cut short (it may hold a text of megabytes) and gives nullopt.
template <class F>
std::optional<std::invoke_result_t<F&>> answer(F f) {
  try {
    return onSmallStack(std::move(f));
  } catch (const Error& e) {
    ADD_FAILURE() << "failed with \"" << std::string(e.what()).substr(0, 200) << "\"";
    return std::nullopt;
  }
}

// dotted joins the parts with '.'.
std::string dotted(const std::vector<std::string>& parts) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) out += '.';
    out += parts[i];
  }
  return out;
}

// millionParts returns a million parts "1", with the given parts replaced.
std::string millionParts(std::vector<std::pair<std::size_t, std::string>> replaced = {}) {
  std::vector<std::string> parts(kMillion, "1");
  for (auto& [at, part] : replaced) parts[at] = std::move(part);
  return dotted(parts);
}

std::string nested(std::string_view inner, std::size_t depth, std::string_view open = "(",
                   std::string_view close = ")") {
  return repeat(open, depth) + std::string(inner) + repeat(close, depth);
}

// ReadCase is a text and what readOctets must answer: bits, or a failure.
struct ReadCase {
  std::string name;
  std::string text;
  Outcome<std::string> want;
};

ReadCase value(std::string name, std::string text, std::string bits) {
  return {std::move(name), std::move(text), std::move(bits)};
}
ReadCase notAnInteger(std::string name, std::string text) {
  return {std::move(name), std::move(text), quarvel::support::notAnInteger()};
}
ReadCase outOfRange(std::string name, std::string text) {
  return {std::move(name), std::move(text), quarvel::support::qwer()};
}

// expectRead compares sizes before bits: the bits may be megabytes long,
// too long to print.
void expectRead(const ReadCase& c) {
  SCOPED_TRACE(c.name);
  const Outcome<std::string> got = onSmallStack(
      [&] { return quarvel::support::textOf([&] { return quarvel::readOctets(c.text); }); });
  if (got.ok() && c.want.ok()) {
    EXPECT_EQ(got.value().size(), c.want.value().size());
    EXPECT_TRUE(got.value() == c.want.value());
  } else if (got.ok()) {
    ADD_FAILURE() << "read " << got.value().size() << " bits, want " << c.want.failure();
  } else if (c.want.ok()) {
    ADD_FAILURE() << "failed with " << got.failure() << ", want " << c.want.value().size()
                  << " bits";
  } else {
    EXPECT_EQ(got.failure(), c.want.failure());
  }
}

TEST(ScaleTest, MillionPartDottedText) {
  const std::vector<ReadCase> cases = {
      value("a million parts of 1", millionParts(), repeat("00000001", kMillion)),
      value("a million parts, one of them wide", millionParts({{kMillion / 2, "65536"}}),
            repeat("00000001", kMillion / 2) + "000000010000000000000000" +
                repeat("00000001", kMillion / 2 - 1)),
      // The last part decides only when every part before it reads.
      notAnInteger("the last part is not an integer", millionParts({{kMillion - 1, "x"}})),
      notAnInteger("the first part is not an integer", millionParts({{0, "x"}})),
      // The first failing part from the left decides, whatever follows it.
      outOfRange("a negative part before an unreadable one",
                 millionParts({{kMillion / 2, "-1"}, {kMillion - 2, "x"}})),
      notAnInteger("an empty part in the middle", millionParts({{kMillion / 3, ""}})),
  };
  for (const ReadCase& c : cases) expectRead(c);

  const std::string text = millionParts();
  const std::vector<std::string> parts =
      answer([&] { return quarvel::readIp(text); }).value_or(std::vector<std::string>{});
  EXPECT_EQ(parts.size(), kMillion);
  EXPECT_TRUE(quarvel::showIp(parts) == text);
  try {
    (void)onSmallStack([&] { return quarvel::mkLogIp(text); });
    ADD_FAILURE() << "mkLogIp accepted a million parts";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), Error::Kind::NotAnAddress);
    EXPECT_STREQ(e.what(), "stfu vek");
  }
}

TEST(ScaleTest, TenMegabytePartOfDigits) {
  const std::string zeros = repeat("0", kTenMegabytes);
  const std::vector<ReadCase> cases = {
      // Ten million digits after a 1 are far beyond 2^64.
      outOfRange("ten million digits", "1" + zeros + ".2.3.4"),
      outOfRange("ten million digits in the last part", "1.2.3.1" + zeros),
      // Leading zeros carry no weight, however many.
      value("ten million leading zeros", "1.2.3." + zeros + "7",
            "00000001000000100000001100000111"),
      value("ten million hexadecimal zeros", "0x" + zeros + "ff", "11111111"),
      value("ten million octal zeros", "0o" + zeros + "377", "11111111"),
      value("minus ten million zeros", "-" + zeros, "00000000"),
      // The part is no integer at all, which is decided before its size.
      notAnInteger("ten million digits and a letter", "1" + zeros + "x.2.3.4"),
      notAnInteger("ten million digits and a blank inside", "1" + zeros + " 1"),
  };
  for (const ReadCase& c : cases) expectRead(c);

  const quarvel::LogIp address = quarvel::mkLogIp("1.2.3.1" + zeros);
  const quarvel::SubnetMask mask = quarvel::mkSubnetMask("255.255.255.0");
  // Every operation that reads the address meets the part first.
  const std::vector<std::pair<std::string, std::function<void()>>> calls = {
      {"readLogIp", [&] { (void)quarvel::readLogIp(address); }},
      {"addOneLogIp", [&] { (void)quarvel::addOneLogIp(address); }},
      {"network", [&] { (void)quarvel::network(address, mask); }},
      {"broadcast", [&] { (void)quarvel::broadcast(address, mask); }},
      {"summarize", [&] { (void)quarvel::summarize({address}); }},
  };
  for (const auto& call : calls) {
    SCOPED_TRACE(call.first);
    try {
      onSmallStack([&] {
        call.second();
        return 0;
      });
      ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
      EXPECT_EQ(e.kind(), Error::Kind::OutOfRange);
      EXPECT_STREQ(e.what(), "qwer");
    }
  }
}

TEST(ScaleTest, MillionNestedParentheses) {
  const std::vector<ReadCase> cases = {
      value("a million pairs", nested("7", kMillion), "00000111"),
      value("a million pairs with blanks inside", nested("-0", kMillion, "( ", " )"), "00000000"),
      value("a million pairs with no-break spaces inside",
            nested("0x1F", kMillion, "(\xC2\xA0", "\xC2\xA0)"), "00011111"),
      outOfRange("a million pairs around -1", nested("-1", kMillion)),
      notAnInteger("one closing parenthesis short",
                   repeat("(", kMillion) + "7" + repeat(")", kMillion - 1)),
      notAnInteger("one closing parenthesis too many",
                   repeat("(", kMillion) + "7" + repeat(")", kMillion + 1)),
      notAnInteger("a million pairs around nothing", nested("", kMillion)),
      notAnInteger("a minus sign outside a million pairs", repeat("-", 1) + nested("7", kMillion)),
  };
  for (const ReadCase& c : cases) expectRead(c);

  const std::string text = "1.2.3." + nested("7", kMillion);
  const quarvel::LogIp address = quarvel::mkLogIp(text);
  const quarvel::SubnetMask mask = quarvel::mkSubnetMask("255.255.255." + nested("0", kMillion));
  EXPECT_EQ(answer([&] { return quarvel::readLogIp(address).getBinary(); }).value_or(""),
            "00000001000000100000001100000111");
  EXPECT_EQ(answer([&] { return quarvel::addOneLogIp(address).getLogIp(); }).value_or(""),
            "1.2.3.8");
  EXPECT_EQ(answer([&] { return quarvel::network(address, mask).getLogIp(); }).value_or(""),
            "1.2.3.0");
  EXPECT_EQ(answer([&] { return quarvel::broadcast(address, mask).getLogIp(); }).value_or(""),
            "1.2.3.255");
  EXPECT_EQ(answer([&] { return quarvel::nextNetwork(address, mask).getLogIp(); }).value_or(""),
            "1.2.4.0");
  EXPECT_EQ(answer([&] { return quarvel::allInSubnet(address, mask).size(); }).value_or(0), 256U);
  EXPECT_EQ(answer([&] {
              return quarvel::summarize({address, quarvel::mkLogIp("1.2.3.6")}).getSubnetMask();
            }).value_or(""),
            "255.255.255.254");
  // Parentheses and digits stand for themselves in the text form.
  EXPECT_TRUE(answer([&] { return quarvel::show(address); }).value_or("") ==
              "LogIp {getLogIp = \"" + text + "\"}");
}

TEST(ScaleTest, MillionDots) {
  const std::string dots = repeat(".", kMillion);
  const std::vector<ReadCase> cases = {
      // A million and one empty parts: the first one is no integer.
      notAnInteger("a million dots", dots),
      notAnInteger("a number and a million dots", "1" + dots),
      notAnInteger("a million dots and a number", dots + "1"),
  };
  for (const ReadCase& c : cases) expectRead(c);

  const std::vector<std::string> parts =
      answer([&] { return quarvel::readIp(dots); }).value_or(std::vector<std::string>{});
  EXPECT_EQ(parts.size(), kMillion + 1);
  EXPECT_TRUE(quarvel::showIp(parts) == dots);

  try {
    (void)onSmallStack([&] { return quarvel::mkLogIp(dots); });
    ADD_FAILURE() << "mkLogIp accepted a million dots";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), Error::Kind::NotAnAddress);
    EXPECT_STREQ(e.what(), "stfu vek");
  }
  try {
    (void)onSmallStack([&] { return quarvel::mkSubnetMask(dots); });
    ADD_FAILURE() << "mkSubnetMask accepted a million dots";
  } catch (const Error& e) {
    EXPECT_EQ(e.kind(), Error::Kind::NotAMask);
    EXPECT_TRUE(std::string(e.what()) == dots + " NOT A SUBNETMASK VEK");
  }
}

}  // namespace
