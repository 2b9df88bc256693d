// fuzz_entry: arbitrary bytes as an entry of an address list.
//
// The first byte picks the spelling and whether host bits are allowed; the
// rest is the text. Each reader (parseEntry, parsePrefix, parseInterval)
// must throw exactly where its trying twin refuses, throw nothing but the
// library's Error, and agree with the others on the addresses; an accepted
// block or interval must come back from its own text. In every spelling the
// interval reader must agree with a literal model that tries the first dash
// and then each later one (only strict stops at the first).
#include <quarvel/quarvel.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"

namespace {

using quarvel::Error;
using quarvel::fuzz::fail;

// thrown runs f and returns whether it threw the library's Error, failing
// on anything else.
template <class F>
bool thrown(F&& f) {
  try {
    f();
    return false;
  } catch (const Error& e) {
    if (e.message().empty()) fail("an Error without a message");
    return true;
  } catch (...) {
    fail("an exception that is not the library's Error");
  }
}

std::string_view trimmedRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}
std::string_view trimmedLeft(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// modelInterval reads text split at each dash in turn, the first split
// whose halves read (blanks beside the dash dropped) and are in order wins.
std::optional<quarvel::Interval> modelInterval(std::string_view text, quarvel::Spelling spelling) {
  for (std::size_t at = text.find('-'); at != std::string_view::npos; at = text.find('-', at + 1)) {
    const auto first = quarvel::tryParseIpv4(trimmedRight(text.substr(0, at)), spelling);
    const auto last = quarvel::tryParseIpv4(trimmedLeft(text.substr(at + 1)), spelling);
    if (first && last && !(*last < *first)) return quarvel::Interval{*first, *last};
    if (spelling == quarvel::Spelling::strict) break;
  }
  return std::nullopt;
}

// kModelBytes keeps the quadratic model to short texts.
constexpr std::size_t kModelBytes = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const quarvel::Spelling spelling =
      (data[0] & 1U) != 0 ? quarvel::Spelling::lenient : quarvel::Spelling::strict;
  const quarvel::EntryOptions options{(data[0] & 2U) != 0 ? quarvel::HostBits::allow
                                                          : quarvel::HostBits::refuse};
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::optional<quarvel::Interval> entry = quarvel::tryParseEntry(text, spelling, options);
  if (thrown([&] { (void)quarvel::parseEntry(text, spelling, options); }) == entry.has_value()) {
    fail("parseEntry and tryParseEntry disagree", text);
  }
  if (entry && entry->last < entry->first) fail("an entry whose first is above its last", text);

  const std::optional<quarvel::Prefix> block = quarvel::tryParsePrefix(text, spelling);
  if (thrown([&] { (void)quarvel::parsePrefix(text, spelling); }) == block.has_value()) {
    fail("parsePrefix and tryParsePrefix disagree", text);
  }
  if (block) {
    if (!entry || *entry != block->interval()) fail("a block that is not its entry", text);
    if (quarvel::parsePrefix(quarvel::toString(*block)) != *block) {
      fail("a block that does not come back from its text", text);
    }
  }

  const std::optional<quarvel::Interval> interval = quarvel::tryParseInterval(text, spelling);
  if (thrown([&] { (void)quarvel::parseInterval(text, spelling); }) == interval.has_value()) {
    fail("parseInterval and tryParseInterval disagree", text);
  }
  if (interval) {
    const std::string back =
        quarvel::toString(interval->first) + "-" + quarvel::toString(interval->last);
    if (quarvel::parseInterval(back) != *interval) {
      fail("an interval that does not come back from its text", text);
    }
    if (text.find('/') == std::string::npos && (!entry || *entry != *interval) &&
        !quarvel::tryParseIpv4(text, spelling)) {
      fail("an interval that is not its entry", text);
    }
  }
  if (text.size() <= kModelBytes) {
    for (const quarvel::Spelling each : {quarvel::Spelling::strict, quarvel::Spelling::lenient,
                                         quarvel::Spelling::inetAton, quarvel::Spelling::url}) {
      if (quarvel::tryParseInterval(text, each) != modelInterval(text, each)) {
        fail("an interval that the model of every split reads otherwise", text);
      }
    }
  }
  return 0;
}
