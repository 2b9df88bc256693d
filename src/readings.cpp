// explain and the words of its readings. A reading's refusal is the very
// message parseIpv4 throws: both come from parseIpv4Result.
#include <quarvel/ipv4.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "value_messages.hpp"

namespace quarvel {
namespace {

// Exactly one half of the result carries the outcome: an address with an empty message, or no
// address and the parser's own message.
[[nodiscard]] Reading readAs(std::string_view text, Spelling spelling) {
  ParseResult<Ipv4> read = parseIpv4Result(text, spelling);
  if (read) return {*read, {}};
  return {std::nullopt, read.error().message};
}

// readerName names the software that reads a text a spelling's way, for the
// line of describeAmbiguity.
[[nodiscard]] std::string_view readerName(Spelling spelling) noexcept {
  switch (spelling) {
    case Spelling::strict:
      return "strict parsers";
    case Spelling::lenient:
      return "this library";
    case Spelling::inetAton:
      return "inet_aton";
    case Spelling::url:
      return "URL parsers";
  }
  return "?";
}

}  // namespace

std::string_view spellingName(Spelling spelling) noexcept {
  switch (spelling) {
    case Spelling::strict:
      return "strict";
    case Spelling::lenient:
      return "lenient";
    case Spelling::inetAton:
      return "inetAton";
    case Spelling::url:
      return "url";
  }
  return "?";
}

// Refusals are skipped, so one accepted spelling among refusals is not ambiguous. Comparing each
// address with the first accepted one is enough: if none differs from it, all are equal.
bool Readings::ambiguous() const noexcept {
  const Reading* first = nullptr;
  for (const Reading& reading : bySpelling) {
    if (!reading.address) continue;
    if (first == nullptr) {
      first = &reading;
    } else if (*reading.address != *first->address) {
      return true;
    }
  }
  return false;
}

bool Readings::canonical() const noexcept { return (*this)[Spelling::strict].address.has_value(); }

bool Readings::refused() const noexcept {
  return std::none_of(bySpelling.begin(), bySpelling.end(),
                      [](const Reading& reading) { return reading.address.has_value(); });
}

Readings explain(std::string_view text) {
  Readings readings;
  readings.text = std::string(text);
  for (const Spelling spelling : kSpellings) {
    // The enumerator's value is the index into bySpelling, so renumbering Spelling moves the
    // slots.
    readings.bySpelling[static_cast<std::size_t>(spelling)] = readAs(text, spelling);
  }
  return readings;
}

std::string describeAmbiguity(const Readings& readings) {
  // Past this guard two readings hold different addresses, so at least one differs from the
  // lenient one and the text after "but" is not left empty.
  if (!readings.ambiguous()) return {};
  // This may be empty even for an ambiguous text, when the lenient reading refuses it and two
  // others disagree.
  const std::optional<Ipv4> here = readings[Spelling::lenient].address;
  std::string line = internal::quoteText(readings.text) + " is " +
                     (here ? toString(*here) : std::string("not an address")) + " here, but ";
  // The other readings, grouped by address in the order they first appear.
  std::vector<Ipv4> addresses;
  for (const Spelling spelling : kSpellings) {
    const std::optional<Ipv4> address = readings[spelling].address;
    // An empty here equals no accepted address, so every other accepted reading is then listed.
    if (spelling == Spelling::lenient || !address || address == here) continue;
    if (std::find(addresses.begin(), addresses.end(), *address) == addresses.end()) {
      addresses.push_back(*address);
    }
  }
  for (std::size_t group = 0; group < addresses.size(); ++group) {
    // With three groups, group 1 is preceded by a comma and group 2 by "and"; with two, group 1
    // gets "and".
    if (group != 0) line += group + 1 == addresses.size() ? " and " : ", ";
    line += toString(addresses[group]) + " for ";
    bool named = false;
    for (const Spelling spelling : kSpellings) {
      // A refused reading compares unequal to any address, so it is never named in a group.
      if (spelling == Spelling::lenient || readings[spelling].address != addresses[group]) continue;
      if (named) line += " and ";
      line += readerName(spelling);
      named = true;
    }
  }
  return line;
}

}  // namespace quarvel
