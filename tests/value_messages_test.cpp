// The one vocabulary of the value API's messages: the helpers other units
// build their messages from give, word for word, what the block and
// interval readers say today, and the quoting rule escapes and cuts as one.
#include <gtest/gtest.h>
#include <quarvel/prefix.hpp>

#include <functional>
#include <string>

#include "value_messages.hpp"

namespace quarvel {
namespace {

using internal::message;

std::string thrown(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& e) {
    return e.message();
  }
  return "accepted";
}

TEST(ValueMessages, HelpersSayWhatTheReadersSay) {
  EXPECT_EQ(thrown([] { (void)parsePrefix("10.0.0.1/8"); }),
            message(internal::kNotACidrBlock, "10.0.0.1/8", internal::hostBitsFault("10.0.0.0/8")));
  EXPECT_EQ(thrown([] { (void)parsePrefix("10.0.0.0"); }),
            message(internal::kNotACidrBlock, "10.0.0.0", internal::kNoSlashFault));
  EXPECT_EQ(thrown([] { (void)parsePrefix("1.2.3.4/255.0.255.0"); }),
            message(internal::kNotAPrefixMask, "255.0.255.0", internal::kNotContiguousFault));
  EXPECT_EQ(thrown([] { (void)parseInterval("10.0.0.9-10.0.0.1"); }),
            message(internal::kNotAnInterval, "10.0.0.9-10.0.0.1",
                    internal::reversedFault("10.0.0.9", "10.0.0.1")));
  EXPECT_EQ(thrown([] { (void)parseInterval("10.0.0.1"); }),
            message(internal::kNotAnInterval, "10.0.0.1", internal::kNoDashFault));
  EXPECT_EQ(
      thrown([] { (void)subnets(parsePrefix("10.0.0.0/8"), 7); }),
      internal::lengthRangeError(internal::kNotASubnetLength, "10.0.0.0/8", 7, 8, 32).message());
  EXPECT_EQ(
      thrown([] { (void)parseIpv4("1.2.3.256"); }),
      message(internal::kNotAnIpv4Address, "1.2.3.256", "part 4 " + internal::aboveFault(255)));
}

TEST(ValueMessages, OneQuotingRule) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", R"("plain")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\t\r\x01\x7f", R"("\n\t\r\x01\x7f")"},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},             // valid UTF-8 kept
      {"\xc3", R"("\xc3")"},                          // truncated
      {"\xed\xa0\x80", R"("\xed\xa0\x80")"},          // a surrogate
      {"\xf4\x90\x80\x80", R"("\xf4\x90\x80\x80")"},  // above U+10FFFF
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(internal::quoteText(text), want) << want;
  // A long text keeps kQuotedBytes - 3 bytes, never half a character.
  const std::string cut = internal::quoteText(std::string(internal::kQuotedBytes + 1, 'a'));
  EXPECT_EQ(cut, "\"" + std::string(internal::kQuotedBytes - 3, 'a') + "...\" (101 bytes)");
  const std::string wide =
      std::string(internal::kQuotedBytes - 4, 'a') + "\xc3\xa9\xc3\xa9\xc3\xa9";
  EXPECT_EQ(internal::quoteText(wide),
            "\"" + std::string(internal::kQuotedBytes - 4, 'a') + "...\" (102 bytes)");
}

}  // namespace
}  // namespace quarvel
