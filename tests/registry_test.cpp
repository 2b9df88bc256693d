// Tests of the special-purpose registry. The rows are checked against the
// CSV itself, read here by its own small reader (so a changed CSV is a
// changed test); classification is checked against a walk over those rows,
// against well-known addresses, and against Python's ipaddress.
#include <quarvel/registry.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "registry_internal.hpp"
#include "support/run_process.hpp"

namespace quarvel {
namespace {

// The value of 255.255.255.255. Nothing follows it: adding one to the unsigned value wraps round
// to 0, so code that steps past a block must test for it first.
constexpr std::uint32_t kTop = std::numeric_limits<std::uint32_t>::max();

// CsvRow is one row of the registry's CSV as text, with its line number.
struct CsvRow {
  // Counted from 1 and taken where the row starts. A quoted line break makes it drift from the
  // row's index, so it is stored and not derived.
  int line = 0;
  std::vector<std::string> fields;
};

// readCsv reads RFC 4180 text: quoted fields may hold commas, line breaks
// and doubled quotes. Written apart from the build's generator on purpose.
std::vector<CsvRow> readCsv(const std::string& path) {
  // Binary mode hands over the bytes as they stand on disk. The loop below drops carriage returns
  // outside quotes and keeps them inside. A file that cannot be opened gives an empty text and so
  // no rows, which csvRows reports.
  std::ifstream file(path, std::ios::binary);
  std::stringstream buffer;
  buffer << file.rdbuf();
  const std::string text = buffer.str();
  std::vector<CsvRow> rows;
  // A row starts with one empty field, so fields.back() and fields[0] exist before the first
  // character is read.
  CsvRow row{1, {""}};
  int line = 1;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // The doubled quote has to be tested before the closing one, or it would end the field. The
      // field "a ""b""" yields a "b": two pairs give one quote each and the last quote closes. The
      // size check keeps the look ahead inside the text.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        row.fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        // A line break inside quotes belongs to the field and does not end the row, but it still
        // counts towards the line numbers of later rows.
        if (c == '\n') ++line;
        row.fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.fields.emplace_back();
    } else if (c == '\n') {
      ++line;
      // A blank line leaves a single empty field and is not stored. A line holding just a comma
      // has two fields and is kept.
      if (row.fields.size() > 1 || !row.fields[0].empty()) rows.push_back(row);
      // The line counter has already moved on, so the new row carries the number of the line it
      // begins on.
      row = {line, {""}};
    } else if (c != '\r') {
      row.fields.back() += c;
    }
  }
  // Stores a last row that has no line break after it. When the text does end in one, the row here
  // is the fresh empty one and is skipped.
  if (row.fields.size() > 1 || !row.fields[0].empty()) rows.push_back(row);
  return rows;
}

// ModelRow is a CSV row as the model needs it.
struct ModelRow {
  int line = 0;
  Prefix block;
  std::string name;
  std::string rfc;
  // Both dates stay as text, because the test compares them with what toString makes of the
  // library's dates, such as 1981-09.
  std::string allocated;
  std::string terminated;
  std::vector<std::string> flags;  // the five flag words as written
};

// The file is read once, on the first call. The static vector is never changed afterwards, so the
// pointers that modelHolding hands out stay valid between tests.
const std::vector<ModelRow>& csvRows() {
  static const std::vector<ModelRow> rows = [] {
    std::vector<CsvRow> csv = readCsv(QUARVEL_REGISTRY_CSV);
    std::vector<ModelRow> model;
    // EXPECT and not ASSERT, since ASSERT returns without a value and would not compile in a
    // lambda that returns the model. A failure here counts against whichever test asks for the
    // rows first.
    EXPECT_FALSE(csv.empty()) << "cannot read " << QUARVEL_REGISTRY_CSV;
    for (std::size_t i = 1; i < csv.size(); ++i) {  // row 0 is the header
      const std::vector<std::string>& f = csv[i].fields;
      EXPECT_EQ(f.size(), 10U) << "line " << csv[i].line;
      // A row of another width is reported and left out, because the indexes 0 to 4 and the range
      // from 5 to the end below rely on exactly ten fields.
      if (f.size() != 10) continue;
      model.push_back({csv[i].line, parsePrefix(f[0]), f[1], f[2], f[3], f[4],
                       std::vector<std::string>(f.begin() + 5, f.end())});
    }
    return model;
  }();
  return rows;
}

// Counted from zero in the order source, destination, forwardable, globally reachable, reserved by
// protocol, which RowsAreTheCsvRows checks against the library's rows.
constexpr std::size_t kGloballyReachableColumn = 3;  // of the five flags

// modelHolding returns the CSV rows holding address, longest block first.
std::vector<const ModelRow*> modelHolding(Ipv4 address) {
  std::vector<const ModelRow*> found;
  for (const ModelRow& r : csvRows()) {
    if (r.block.contains(address)) found.push_back(&r);
  }
  std::stable_sort(found.begin(), found.end(), [](const ModelRow* a, const ModelRow* b) {
    return a->block.length() > b->block.length();
  });
  return found;
}

bool modelGloballyReachable(Ipv4 address) {
  for (const ModelRow* r : modelHolding(address)) {
    const std::string& word = r->flags[kGloballyReachableColumn];
    if (!word.empty()) return word == "True";
  }
  return true;
}

bool modelInRowNamed(Ipv4 address, const std::function<bool(std::string_view)>& named) {
  const std::vector<const ModelRow*> holding = modelHolding(address);
  return std::any_of(holding.begin(), holding.end(),
                     [&](const ModelRow* r) { return named(r->name); });
}

// The returned function keeps a view and not a copy, so the text must outlive it. The callers here
// pass string literals, which live as long as the program.
std::function<bool(std::string_view)> nameIs(std::string_view want) {
  return [want](std::string_view name) { return name == want; };
}

// Predicate pairs each predicate with what the rows say about it.
struct Predicate {
  // WellKnownAddresses looks this name up in its lists, so the spelling must be the same in both
  // places.
  std::string_view name;
  // Since C++17 noexcept is part of the pointer's type, so a library predicate that lost it would
  // no longer compile in the table.
  bool (*library)(Ipv4) noexcept;
  std::function<bool(Ipv4)> model;
};

const std::vector<Predicate>& predicates() {
  static const std::vector<Predicate> table = {
      {"isGloballyReachable", isGloballyReachable, modelGloballyReachable},
      {"isPrivateUse", isPrivateUse,
       [](Ipv4 a) { return modelInRowNamed(a, nameIs("Private-Use")); }},
      {"isSharedAddressSpace", isSharedAddressSpace,
       [](Ipv4 a) { return modelInRowNamed(a, nameIs("Shared Address Space")); }},
      {"isLoopback", isLoopback, [](Ipv4 a) { return modelInRowNamed(a, nameIs("Loopback")); }},
      {"isLinkLocal", isLinkLocal, [](Ipv4 a) { return modelInRowNamed(a, nameIs("Link Local")); }},
      {"isDocumentation", isDocumentation,
       [](Ipv4 a) {
         // Matched by prefix because three rows carry this word, each followed by its own TEST-NET
         // label.
         return modelInRowNamed(a,
                                [](std::string_view n) { return n.starts_with("Documentation"); });
       }},
      {"isBenchmarking", isBenchmarking,
       [](Ipv4 a) { return modelInRowNamed(a, nameIs("Benchmarking")); }},
      {"isReserved", isReserved, [](Ipv4 a) { return modelInRowNamed(a, nameIs("Reserved")); }},
      {"isUnspecified", isUnspecified,
       [](Ipv4 a) { return modelInRowNamed(a, nameIs("This host on this network")); }},
      {"isLimitedBroadcast", isLimitedBroadcast,
       [](Ipv4 a) { return modelInRowNamed(a, nameIs("Limited Broadcast")); }},
      {"isMulticast", isMulticast, [](Ipv4 a) { return a.value() >> 28U == 0xEU; }},
  };
  return table;
}

// edges returns every row's first and last address and the addresses just
// outside it.
std::vector<Ipv4> edges() {
  std::vector<Ipv4> probes;
  for (const ModelRow& r : csvRows()) {
    const std::uint32_t first = r.block.network().value();
    const std::uint32_t last = r.block.last().value();
    probes.emplace_back(first);
    probes.emplace_back(last);
    if (first > 0) probes.emplace_back(first - 1);
    if (last < kTop) probes.emplace_back(last + 1);
  }
  return probes;
}

std::vector<Ipv4> randomAddresses(std::uint32_t seed, std::size_t count) {
  // The standard fixes the sequence of this engine, so a seed printed with a failure brings back
  // the same addresses.
  std::mt19937 random(seed);
  std::vector<Ipv4> addresses;
  for (std::size_t i = 0; i < count; ++i)
    addresses.emplace_back(static_cast<std::uint32_t>(random()));
  return addresses;
}

void expectClassifiedAsTheRowsSay(Ipv4 address) {
  SCOPED_TRACE(toString(address));
  const std::vector<const ModelRow*> holding = modelHolding(address);
  const std::vector<SpecialPurposeRow> got = rowsHolding(address);
  // The loop below indexes both lists by the same i, so a difference in size has to stop here.
  // ASSERT leaves just this helper, and the caller goes on with its next address.
  ASSERT_EQ(got.size(), holding.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].block, holding[i]->block);
    EXPECT_EQ(got[i].name, holding[i]->name);
  }
  const SpecialPurposeRow* best = mostSpecificRow(address);
  // The library must answer null exactly when no row holds the address.
  EXPECT_EQ(best == nullptr, holding.empty());
  // The EXPECT above does not stop the function, so both sides are tested again before either is
  // dereferenced.
  if (best != nullptr && !holding.empty()) {
    EXPECT_EQ(best->block, holding[0]->block);
  }
  for (const Predicate& p : predicates()) EXPECT_EQ(p.library(address), p.model(address)) << p.name;

  const AddressSpace space = addressSpace(address);
  if (!holding.empty()) {
    EXPECT_EQ(space.name, holding[0]->name);
    EXPECT_EQ(space.rfc, holding[0]->rfc);
  } else if (address.value() >> 28U == 0xEU) {
    EXPECT_EQ(toString(space), "Multicast (RFC 5771)");
  } else {
    EXPECT_EQ(toString(space), "Global unicast");
  }
}

TEST(Registry, RowsAreTheCsvRows) {
  const std::vector<ModelRow>& csv = csvRows();
  const std::span<const SpecialPurposeRow> rows = specialPurposeRows();
  // Rows are paired by index, which demands the CSV's order from the library as well as its
  // content. Equal sizes keep csv[i] in range.
  ASSERT_EQ(rows.size(), csv.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SpecialPurposeRow& r = rows[i];
    SCOPED_TRACE("line " + std::to_string(csv[i].line));
    EXPECT_EQ(r.block, csv[i].block);
    EXPECT_EQ(r.name, csv[i].name);
    EXPECT_EQ(r.rfc, csv[i].rfc);
    EXPECT_EQ(toString(r.allocated), csv[i].allocated);
    // The library holds a missing termination date as an empty optional, where the CSV writes N/A.
    EXPECT_EQ(r.terminated ? toString(*r.terminated) : "N/A", csv[i].terminated);
    // The order must follow the CSV's columns, as the loop below pairs the two by index.
    const Flag flags[] = {r.source, r.destination, r.forwardable, r.globallyReachable,
                          r.reservedByProtocol};
    for (std::size_t f = 0; f < 5; ++f) {
      const std::string& word = csv[i].flags[f];
      // An empty cell is expected as Flag::absent, which prints as none, so a missing flag cannot
      // pass for False.
      EXPECT_EQ(toString(flags[f]), word.empty() ? "none" : word) << "flag " << f;
    }
  }
}

TEST(Registry, EveryRowEdgeIsClassifiedAsTheRowsSay) {
  for (Ipv4 address : edges()) expectClassifiedAsTheRowsSay(address);
}

TEST(Registry, RandomAddressesAreClassifiedAsTheRowsSay) {
  constexpr std::uint32_t kSeed = 20261221;
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  for (Ipv4 address : randomAddresses(kSeed, 20'000)) expectClassifiedAsTheRowsSay(address);
}

// The segment lookup is a shortcut of the walk over every row; they agree on
// both sides of every segment edge and on random addresses.
TEST(Registry, SegmentLookupEqualsTheWalkOverTheRows) {
  std::vector<Ipv4> probes;
  for (std::uint32_t start : internal::segmentStarts()) {
    probes.emplace_back(start);
    // The address before a start is the last one of the previous segment. A start of 0 has none
    // before it.
    if (start > 0) probes.emplace_back(start - 1);
  }
  // The end of the last segment, which no start minus one can reach.
  probes.emplace_back(kTop);
  constexpr std::uint32_t kSeed = 7;
  for (Ipv4 address : randomAddresses(kSeed, 200'000)) probes.push_back(address);
  for (Ipv4 address : probes) {
    // ASSERT ends the test at the first mismatch, since one wrong segment could otherwise print
    // thousands of failures.
    ASSERT_EQ(internal::segmentOf(address), internal::literalSegmentOf(address))
        << toString(address) << " (seed " << kSeed << ")";
  }
}

// Well-known addresses, as network engineers know them.
TEST(Registry, WellKnownAddresses) {
  struct Case {
    std::string address;
    std::vector<std::string_view> holds;  // the predicates that are true
    std::string space;
  };
  const std::vector<Case> cases = {
      {"0.0.0.0", {"isUnspecified"}, "This host on this network (RFC 1122, Section 3.2.1.3)"},
      {"0.0.0.1", {}, "This network (RFC 791, Section 3.2)"},
      {"1.1.1.1", {"isGloballyReachable"}, "Global unicast"},
      {"9.255.255.255", {"isGloballyReachable"}, "Global unicast"},
      {"10.0.0.0", {"isPrivateUse"}, "Private-Use (RFC 1918)"},
      {"10.255.255.255", {"isPrivateUse"}, "Private-Use (RFC 1918)"},
      {"100.63.255.255", {"isGloballyReachable"}, "Global unicast"},
      {"100.64.1.1", {"isSharedAddressSpace"}, "Shared Address Space (RFC 6598)"},
      {"100.127.255.255", {"isSharedAddressSpace"}, "Shared Address Space (RFC 6598)"},
      {"100.128.0.0", {"isGloballyReachable"}, "Global unicast"},
      {"127.0.0.1", {"isLoopback"}, "Loopback (RFC 1122, Section 3.2.1.3)"},
      {"169.254.169.254", {"isLinkLocal"}, "Link Local (RFC 3927)"},
      {"172.15.255.255", {"isGloballyReachable"}, "Global unicast"},
      {"172.31.255.255", {"isPrivateUse"}, "Private-Use (RFC 1918)"},
      {"172.32.0.0", {"isGloballyReachable"}, "Global unicast"},
      // 192.0.0.0/24 is not reachable, but two of its /32s are.
      {"192.0.0.9", {"isGloballyReachable"}, "Port Control Protocol Anycast (RFC 7723)"},
      {"192.0.0.10",
       {"isGloballyReachable"},
       "Traversal Using Relays around NAT Anycast (RFC 8155)"},
      {"192.0.0.11", {}, "IETF Protocol Assignments (RFC 6890, Section 2.1)"},
      {"192.0.0.171", {}, "NAT64/DNS64 Discovery (RFC 8880; RFC 7050, Section 2.2)"},
      {"192.0.2.1", {"isDocumentation"}, "Documentation (TEST-NET-1) (RFC 5737)"},
      {"192.31.196.1", {"isGloballyReachable"}, "AS112-v4 (RFC 7535)"},
      // The deprecated 6to4 relay row has no flags: it decides nothing.
      {"192.88.99.1", {"isGloballyReachable"}, "Deprecated (6to4 Relay Anycast) (RFC 7526)"},
      {"192.88.99.2", {}, "6a44-relay anycast address (RFC 6751)"},
      {"192.168.1.77", {"isPrivateUse"}, "Private-Use (RFC 1918)"},
      {"198.18.0.0", {"isBenchmarking"}, "Benchmarking (RFC 2544)"},
      {"198.19.255.255", {"isBenchmarking"}, "Benchmarking (RFC 2544)"},
      {"198.20.0.0", {"isGloballyReachable"}, "Global unicast"},
      {"198.51.100.7", {"isDocumentation"}, "Documentation (TEST-NET-2) (RFC 5737)"},
      {"203.0.113.255", {"isDocumentation"}, "Documentation (TEST-NET-3) (RFC 5737)"},
      {"223.255.255.255", {"isGloballyReachable"}, "Global unicast"},
      // Multicast has its own registry; no special-purpose row holds it.
      {"224.0.0.0", {"isGloballyReachable", "isMulticast"}, "Multicast (RFC 5771)"},
      {"239.255.255.255", {"isGloballyReachable", "isMulticast"}, "Multicast (RFC 5771)"},
      {"240.0.0.0", {"isReserved"}, "Reserved (RFC 1112, Section 4)"},
      {"255.255.255.254", {"isReserved"}, "Reserved (RFC 1112, Section 4)"},
      {"255.255.255.255",
       {"isReserved", "isLimitedBroadcast"},
       "Limited Broadcast (RFC 8190; RFC 919, Section 7)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const Ipv4 address = parseIpv4(c.address);
    for (const Predicate& p : predicates()) {
      const bool want = std::find(c.holds.begin(), c.holds.end(), p.name) != c.holds.end();
      EXPECT_EQ(p.library(address), want) << p.name;
    }
    EXPECT_EQ(toString(addressSpace(address)), c.space);
  }
}

TEST(Registry, RowsOverlappingABlockAreMostSpecificFirst) {
  struct Case {
    std::string block;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"192.0.0.8/31", {"192.0.0.8/32", "192.0.0.9/32", "192.0.0.0/24"}},
      {"192.0.0.0/29", {"192.0.0.0/29", "192.0.0.0/24"}},
      {"192.88.99.0/25", {"192.88.99.2/32", "192.88.99.0/24"}},
      {"100.64.0.0/16", {"100.64.0.0/10"}},
      {"100.0.0.0/8", {"100.64.0.0/10"}},
      {"224.0.0.0/4", {}},
      {"8.8.8.8/32", {}},
      {"255.255.255.255/32", {"255.255.255.255/32", "240.0.0.0/4"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    for (const SpecialPurposeRow& r : rowsOverlapping(parsePrefix(c.block))) {
      got.push_back(toString(r.block));
    }
    // Comparing whole vectors checks the order and the number of rows along with their blocks.
    EXPECT_EQ(got, c.want) << c.block;
  }
}

// rowsOverlapping of random blocks against the CSV rows, longest first,
// then in the CSV's order.
TEST(Registry, RowsOverlappingRandomBlocks) {
  constexpr std::uint32_t kSeed = 1221;
  std::mt19937 random(kSeed);
  std::vector<Prefix> blocks = {Prefix()};
  for (int i = 0; i < 5'000; ++i) {
    // The remainder by 33 gives lengths from 0 to 32, the full range of an IPv4 prefix.
    blocks.push_back(Prefix::containing(Ipv4(static_cast<std::uint32_t>(random())),
                                        static_cast<int>(random() % 33)));
  }
  for (const Prefix& block : blocks) {
    std::vector<const ModelRow*> want;
    for (const ModelRow& r : csvRows()) {
      if (r.block.overlaps(block)) want.push_back(&r);
    }
    // Stability matters here, unlike in modelHolding: a wide block can overlap several separate
    // rows of one length, and those must keep the CSV's order.
    std::stable_sort(want.begin(), want.end(), [](const ModelRow* a, const ModelRow* b) {
      return a->block.length() > b->block.length();
    });
    const std::vector<SpecialPurposeRow> got = rowsOverlapping(block);
    ASSERT_EQ(got.size(), want.size()) << toString(block) << " (seed " << kSeed << ")";
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].block, want[i]->block) << toString(block) << " (seed " << kSeed << ")";
    }
  }
}

TEST(Registry, Texts) {
  EXPECT_EQ(toString(Flag::yes), "True");
  EXPECT_EQ(toString(Flag::no), "False");
  EXPECT_EQ(toString(Flag::absent), "none");
  // A month of one digit is padded to two, as the CSV writes it.
  EXPECT_EQ(toString(RegistryDate{1981, 9}), "1981-09");
  EXPECT_EQ(toString(RegistryDate{2015, 12}), "2015-12");
  // With an empty RFC text the parentheses are left out as well.
  EXPECT_EQ(toString(AddressSpace{"Global unicast", "", nullptr}), "Global unicast");
  std::ostringstream out;
  out << addressSpace(Ipv4(10, 0, 0, 1));
  EXPECT_EQ(out.str(), "Private-Use (RFC 1918)");
}

// The oracle: Python's ipaddress.

// PythonAnswer is what ipaddress says of one address.
struct PythonAnswer {
  // The order is that of the digits in the oracle's answer lines, because the test fills this
  // struct by position.
  bool isPrivate, isGlobal, isLoopback, isLinkLocal, isMulticast, isReserved, isUnspecified;
};

// KnownDifference is a block where Python's answer to one question is
// known to differ from the registry's, and why.
struct KnownDifference {
  std::string block;
  // Just the value is_private/is_global loosens a comparison in the test below. An entry with
  // another question would change nothing there.
  std::string_view question;  // "is_private/is_global" or one attribute
  std::string_view why;
};

// Python's is_private and is_global come from tables typed into ipaddress,
// not from the registry's Globally Reachable flags, and those tables have
// changed between releases (CVE-2024-4032). Seen with Python 3.11.7, where
// they say otherwise than the registry. Everywhere else, the registry's
// own exceptions included (192.0.0.9/32 and 192.0.0.10/32 globally
// reachable inside 192.0.0.0/24; AS112 in 192.31.196.0/24 and
// 192.175.48.0/24, AMT in 192.52.193.0/24; the 6to4 relay row, which has
// no flag and leaves its addresses globally reachable), Python must agree.
const std::vector<KnownDifference>& knownDifferences() {
  // The blocks do not overlap, so an address matches one entry at most. The search in the test
  // relies on that, since it keeps the last match.
  static const std::vector<KnownDifference> table = {
      {"192.0.0.0/24", "is_private/is_global",
       "Python 3.11 holds only 192.0.0.0/29 and 192.0.0.170/31 of this block private and "
       "calls the rest global; the registry marks the whole block not globally reachable "
       "but for 192.0.0.9/32 and 192.0.0.10/32. Pythons with the CVE-2024-4032 fix take "
       "the whole block with those two excepted, as the registry does."},
      {"192.88.99.2/32", "is_private/is_global",
       "the 6a44 relay anycast address is not globally reachable in the registry; Python's "
       "tables have no entry for it, so it is global there."},
  };
  return table;
}

TEST(RegistryOracle, AgreesWithPythonIpaddress) {
  // Runs an empty program to see whether the interpreter works. Any status but 0 skips the test
  // and does not fail it.
  if (test_support::runProcess({"python3", "-c", ""}).status != 0) GTEST_SKIP() << "no python3";
  constexpr std::uint32_t kSeed = 4032;
  std::vector<Ipv4> addresses = edges();
  for (Ipv4 a : randomAddresses(kSeed, 20'000)) addresses.push_back(a);
  std::string input;
  // One address to a line. The answers carry no address of their own and are paired with the
  // questions by position, so the order must stay the same.
  for (Ipv4 a : addresses) input += toString(a) + '\n';
  const test_support::Outcome run =
      test_support::runProcess({"python3", QUARVEL_REGISTRY_ORACLE}, input);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream out(run.out);
  std::string version;
  // The first line of output is the version and has to be taken off before the answers are read.
  std::getline(out, version);
  RecordProperty("python", version);
  std::cout << "Python " << version << " ipaddress, seed " << kSeed << '\n';

  std::map<std::string, int> differencesSeen;
  for (Ipv4 a : addresses) {
    std::string bits;
    // Takes one line for each address, in step with the loop. Running out of lines ends the test,
    // as nothing after that could be paired.
    ASSERT_TRUE(std::getline(out, bits)) << "no answer for " << toString(a);
    // Seven digits, one for each question; the check keeps the indexes 0 to 6 below in range.
    ASSERT_EQ(bits.size(), 7U) << bits;
    const PythonAnswer py{bits[0] == '1', bits[1] == '1', bits[2] == '1', bits[3] == '1',
                          bits[4] == '1', bits[5] == '1', bits[6] == '1'};
    SCOPED_TRACE(toString(a) + " (Python " + version + ", seed " + std::to_string(kSeed) + ")");
    const KnownDifference* known = nullptr;
    for (const KnownDifference& d : knownDifferences()) {
      if (parsePrefix(d.block).contains(a)) known = &d;
    }
    // is_private: not globally reachable, and not shared space, which
    // Python counts as neither private nor global.
    const bool registryPrivate = !isGloballyReachable(a) && !isSharedAddressSpace(a);
    if (known != nullptr && known->question == "is_private/is_global") {
      // A difference in a listed block is counted and not required, so a Python whose tables agree
      // with the registry passes too.
      if (py.isPrivate != registryPrivate || py.isGlobal != isGloballyReachable(a)) {
        ++differencesSeen[known->block];
      }
    } else {
      EXPECT_EQ(py.isPrivate, registryPrivate) << "is_private";
      EXPECT_EQ(py.isGlobal, isGloballyReachable(a)) << "is_global";
    }
    // These five questions are compared for each address, inside the listed blocks as well.
    EXPECT_EQ(py.isLoopback, isLoopback(a)) << "is_loopback";
    EXPECT_EQ(py.isLinkLocal, isLinkLocal(a)) << "is_link_local";
    EXPECT_EQ(py.isMulticast, isMulticast(a)) << "is_multicast";
    EXPECT_EQ(py.isReserved, isReserved(a)) << "is_reserved";
    EXPECT_EQ(py.isUnspecified, isUnspecified(a)) << "is_unspecified";
  }
  for (const auto& [block, count] : differencesSeen) {
    std::cout << "  known difference in " << block << ": " << count << " addresses\n";
  }
}

}  // namespace
}  // namespace quarvel
