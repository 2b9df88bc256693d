// fuzz_ipv6: arbitrary bytes as an IPv6 text, and as an address.
//
// The reader must agree with a literal model of the grammar and, where glibc
// sees the same text (no NUL byte), with inet_pton(AF_INET6) to the byte; the
// Result's fault must be the throwing parser's message and kind; every
// address must round-trip through the writer, which must equal the model and
// inet_ntop but for the compatible ::/96 form glibc writes dotted.
#include <quarvel/address.hpp>
#include <quarvel/ipv6.hpp>

#include <arpa/inet.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "support/ipv6_model.hpp"

namespace {

using quarvel::Error;
using quarvel::Ipv6;
using quarvel::ParseResult;
using quarvel::fuzz::printable;

void checkWriter(Ipv6 address) {
  std::array<char, quarvel::kMaxIpv6Text> out{};
  const std::string text(out.data(), quarvel::formatTo(address, out.data()));
  FUZZ_REQUIRE(text == quarvel::support::modelFormatIpv6(address.groups()),
               "formatTo differs from the model", text);
  FUZZ_REQUIRE(quarvel::toString(address) == text, "toString differs from formatTo", text);
  FUZZ_REQUIRE(quarvel::tryParseIpv6(text) == address, "the written text reads back otherwise",
               text);
  FUZZ_REQUIRE(quarvel::tryParseIpv6(quarvel::toExpanded(address)) == address,
               "the expanded text reads back otherwise", text);
  std::array<char, INET6_ADDRSTRLEN> theirs{};
  const std::array<std::uint8_t, 16> bytes = address.bytes();
  FUZZ_REQUIRE(inet_ntop(AF_INET6, bytes.data(), theirs.data(), theirs.size()) != nullptr,
               "inet_ntop failed", text);
  const bool glibcDotted =
      address.high() == 0 && (address.low() >> 32U) == 0 && (address.low() >> 16U) != 0;
  if (!glibcDotted) {
    FUZZ_REQUIRE(text == theirs.data(), "formatTo differs from inet_ntop",
                 text + " vs " + theirs.data());
  }
}

void checkReader(std::string_view text) {
  const std::optional<quarvel::support::Groups> model = quarvel::support::modelParseIpv6(text);
  const ParseResult<Ipv6> result = quarvel::parseIpv6Result(text);
  FUZZ_REQUIRE(result.has_value() == model.has_value(), "the reader and the model disagree",
               printable(text));
  FUZZ_REQUIRE(quarvel::tryParseIpv6(text).has_value() == model.has_value(),
               "tryParseIpv6 and the model disagree", printable(text));
  if (model) {
    FUZZ_REQUIRE(*result == Ipv6::fromGroups(*model), "the reader reads another address",
                 printable(text));
    FUZZ_REQUIRE(quarvel::parseIpv6(text) == *result, "parseIpv6 differs from its Result",
                 printable(text));
    checkWriter(*result);
  } else {
    FUZZ_REQUIRE(result.error().position <= text.size(), "the fault is past the text",
                 printable(text));
    FUZZ_REQUIRE(result.error().kind == Error::Kind::NotAnAddress, "the fault's kind",
                 printable(text));
    FUZZ_REQUIRE(result.error().message.rfind("not an IPv6 address: \"", 0) == 0,
                 "the message names no IPv6 text", result.error().message);
    bool threw = false;
    try {
      (void)quarvel::parseIpv6(text);
    } catch (const Error& e) {
      threw = true;
      FUZZ_REQUIRE(e.kind() == result.error().kind && e.message() == result.error().message,
                   "the Result's fault differs from the thrown one",
                   e.message() + " vs " + result.error().message);
    }
    FUZZ_REQUIRE(threw, "parseIpv6 accepted a refused text", printable(text));
  }
  // glibc reads a C string: a text with a NUL byte is another text to it.
  if (text.find('\0') == std::string_view::npos) {
    const std::string terminated(text);
    std::array<std::uint8_t, 16> bytes{};
    const bool glibc = inet_pton(AF_INET6, terminated.c_str(), bytes.data()) == 1;
    FUZZ_REQUIRE(glibc == result.has_value(), "the reader and inet_pton disagree", printable(text));
    if (glibc) {
      FUZZ_REQUIRE(Ipv6::fromBytes(bytes) == *result, "inet_pton reads another address",
                   printable(text));
    }
  }
  // The scoped reader reads the same address before a '%', and the
  // either-family reader gives the IPv6 reader's answer for a text with ':'.
  const ParseResult<quarvel::ScopedIpv6> scoped = quarvel::parseScopedIpv6Result(text);
  if (text.find('%') == std::string_view::npos) {
    FUZZ_REQUIRE(scoped.has_value() == result.has_value(), "the scoped reader disagrees",
                 printable(text));
    if (scoped) FUZZ_REQUIRE(scoped->address == *result && scoped->zone.empty(), "scoped", "");
  } else if (scoped) {
    FUZZ_REQUIRE(quarvel::parseScopedIpv6(quarvel::toString(*scoped)) == *scoped,
                 "a scoped address does not round-trip", printable(text));
  }
  if (text.find(':') != std::string_view::npos) {
    const std::optional<quarvel::IpAddress> either = quarvel::tryParseIpAddress(text);
    FUZZ_REQUIRE(either.has_value() == result.has_value() && (!either || either->ipv6() == *result),
                 "parseIpAddress differs from parseIpv6", printable(text));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkReader(text);
  if (size >= 16) {
    checkWriter(Ipv6::fromBytes(std::span<const std::uint8_t, 16>(data, 16)));
  }
  return 0;
}
