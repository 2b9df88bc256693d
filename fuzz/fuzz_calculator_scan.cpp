// fuzz_calculator_scan: arbitrary bytes through grep's scans of a log line,
// for IPv4 sets, IPv6 sets and sets of both: each fast scan (driven by the
// dots, the colons, or both) must find exactly the addresses its literal
// byte-by-byte scan finds, in order, over the whole line and over the line
// read in parts as grep reads a long one (the part sizes drawn from the
// input's first byte); the whole text must give what the scans of its
// lines give, as grep's batch reads a block of lines as one text.
#include "grep_scan.hpp"

#include <quarvel/quarvel.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_support.hpp"

namespace {

using quarvel::fuzz::fail;
using quarvel::fuzz::printable;
namespace cli = quarvel::cli;

enum class Families { v4, v6, both };

using Found = std::vector<std::pair<int, std::string>>;

// Collector gathers what a scan visits.
struct Collector {
  Found found;
  [[nodiscard]] auto four() {
    return [this](quarvel::Ipv4 a) {
      found.emplace_back(4, quarvel::toString(a));
      return false;
    };
  }
  [[nodiscard]] auto six() {
    return [this](quarvel::Ipv6 a) {
      found.emplace_back(6, quarvel::toString(a));
      return false;
    };
  }
};

[[nodiscard]] Found literal(std::string_view line, Families families) {
  Collector c;
  switch (families) {
    case Families::v4:
      (void)cli::forEachAddressByteByByte(line, c.four());
      break;
    case Families::v6:
      (void)cli::forEachAddress6ByteByByte(line, c.six());
      break;
    case Families::both:
      (void)cli::forEachEitherAddressByteByByte(line, c.four(), c.six());
      break;
  }
  return std::move(c.found);
}

// inParts scans the line in parts of at least kLookahead new bytes past
// what the scan before kept, plus up to `extra` more.
[[nodiscard]] Found inParts(std::string_view line, Families families, std::size_t extra) {
  Collector c;
  cli::Cursor cursor;
  std::size_t from = 0;
  std::size_t step = 0;
  while (true) {
    const std::size_t end = std::min(
        line.size(), from + cursor.at + cli::scan::kLookahead + (step++ * 7) % (extra + 1));
    const std::string_view part = line.substr(from, end - from);
    const cli::Part which = end == line.size() ? cli::Part::last : cli::Part::more;
    switch (families) {
      case Families::v4:
        (void)cli::forEachAddressInPart(part, which, cursor, c.four());
        break;
      case Families::v6:
        (void)cli::forEachAddress6InPart(part, which, cursor, c.six());
        break;
      case Families::both:
        (void)cli::forEachEitherAddressInPart(part, which, cursor, c.four(), c.six());
        break;
    }
    if (which == cli::Part::last) return std::move(c.found);
    if (part.size() - cursor.at >= cli::scan::kLookahead) {
      fail("a part kept more than the lookahead of \"" + printable(line) + "\"");
    }
    from += cursor.at;
    cursor.at = 0;
  }
}

[[nodiscard]] Found whole(std::string_view line, Families families) {
  Collector c;
  cli::Cursor cursor;
  switch (families) {
    case Families::v4:
      (void)cli::forEachAddress(line, c.four());
      break;
    case Families::v6:
      (void)cli::forEachAddress6(line, c.six());
      break;
    case Families::both:
      (void)cli::forEachEitherAddressInPart(line, cli::Part::last, cursor, c.four(), c.six());
      break;
  }
  return std::move(c.found);
}

// byLines is the literal scan of each line of text in turn, as grep's
// batch expects the scan of many lines as one text to find them.
[[nodiscard]] Found byLines(std::string_view text, Families families) {
  Found found;
  std::size_t from = 0;
  while (from <= text.size()) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    for (auto& one : literal(text.substr(from, end - from), families)) {
      found.push_back(std::move(one));
    }
    from = end + 1;
  }
  return found;
}

// startsInLine checks that forEachAddressOf gives each address a start that
// is in the text and no newline, where grep's batch looks for its line.
void startsInLine(std::string_view text, Families families) {
  // Built once: an index's tables cost more than a scan of the input.
  static const quarvel::AddressSet none4;
  static const quarvel::AddressSet6 none6;
  static const quarvel::AddressSetIndex v4(none4);
  static const quarvel::AddressSetIndex6 v6(none6);
  const cli::GrepSet set{families == Families::v6 ? nullptr : &v4,
                         families == Families::v4 ? nullptr : &v6};
  const auto check = [&](std::size_t start) {
    if (start >= text.size() || text[start] == '\n') {
      fail("an address's start is no place in a line of \"" + printable(text) + "\"");
    }
    return false;
  };
  cli::forEachAddressOf(
      text, set, [&](quarvel::Ipv4, std::size_t start) { return check(start); },
      [&](quarvel::Ipv6, std::size_t start) { return check(start); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t extra = size == 0 ? 0 : data[0] % 97;
  for (const Families families : {Families::v4, Families::v6, Families::both}) {
    const Found want = literal(text, families);
    if (whole(text, families) != want) {
      fail("the fast scan and the byte scan disagree on \"" + printable(text) + "\"");
    }
    if (inParts(text, families, extra) != want) {
      fail("the scan in parts and the byte scan disagree on \"" + printable(text) + "\"");
    }
    if (byLines(text, families) != want) {
      fail("the byte scan of each line and of the whole text disagree on \"" + printable(text) +
           "\"");
    }
    startsInLine(text, families);
  }
  return 0;
}
