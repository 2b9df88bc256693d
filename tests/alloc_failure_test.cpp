// Allocation failure: this executable replaces operator new with one that
// counts allocations and throws std::bad_alloc at the N-th, and sweeps N over
// every allocation an operation makes. Each run must end with the operation's
// right result (or its own failure) or with std::bad_alloc, never anything
// else; the inputs must be left as they were, and the operation must give the
// right result afterwards. A leak on any failure path shows under
// LeakSanitizer (the Debug preset); the replacement allocates with malloc, so
// the sanitizers still see every block. Under ThreadSanitizer nothing is
// replaced and the sweep is skipped.
//
// Each operation is one row of a table: a name and a function that runs it
// on inputs held by the fixture and renders its result as text.
#include <quarvel/quarvel.hpp>

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <new>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/alloc_failure.hpp"

namespace quarvel {
namespace {

// ---------------------------------------------------------------------------
// Rendering results as text.
// ---------------------------------------------------------------------------

std::string render(const Binary& b) { return "Binary " + b.getBinary(); }
std::string render(const LogIp& a) { return "LogIp " + a.getLogIp(); }
std::string render(const SubnetMask& m) { return "SubnetMask " + m.getSubnetMask(); }
std::string render(const std::string& s) { return "text " + s; }
std::string render(const Integer& n) { return "Integer " + n.get_str(); }
std::string render(std::uint64_t n) { return "number " + std::to_string(n); }
std::string render(double x) { return "double " + std::to_string(x); }
template <class T>
std::string render(const std::vector<T>& values) {
  std::string out = "[";
  for (const T& v : values) out += render(v) + ";";
  return out + "]";
}
// A range renders as its size and, for a small one, every address.
std::string render(const AddressRange& range) {
  std::string out = "range of " + std::to_string(range.size());
  if (range.size() <= 16) {
    for (const LogIp& a : range) out += " " + a.getLogIp();
  } else {
    out += " " + range.front().getLogIp() + " ... " + range.back().getLogIp() + " [" +
           range[range.size() / 2].getLogIp() + "]";
  }
  return out;
}

// streamed returns what operator<< writes of value, on a stream that passes a
// failed allocation on rather than only setting badbit and keeping what it
// wrote. libstdc++ rethrows the std::bad_alloc itself; libc++ throws
// std::ios_base::failure in its place, which is turned back into the
// std::bad_alloc it stands for: nothing else can fail while writing here.
template <class T>
std::string streamed(const T& value) {
  std::ostringstream out;
  out.exceptions(std::ios::badbit);
  try {
    out << value;
  } catch (const std::ios_base::failure&) {
    throw std::bad_alloc();
  }
  return out.str();
}

// Row is one operation: a name and a call on the fixture's inputs.
struct Row {
  std::string name;
  std::function<std::string()> run;
};

// outcome runs a row and renders its value, or the library's failure.
// std::bad_alloc goes through.
std::string outcome(const Row& row) {
  try {
    return row.run();
  } catch (const Error& e) {
    return "Error " + std::to_string(static_cast<int>(e.kind())) + " " + e.message();
  }
}

// ---------------------------------------------------------------------------
// The inputs, made before any allocation is made to fail.
// ---------------------------------------------------------------------------

struct Inputs {
  Binary bits = mkBinary("11000000101010000000000100000001");
  Binary shortBits = mkBinary("101");
  Binary longBits = mkBinary(std::string(70, '1') + "0101");
  Binary ones64 = mkBinary(std::string(64, '1'));
  LogIp address = mkLogIp("192.168.1.77");
  LogIp oddAddress = mkLogIp(" 0xC0 .(0250). 0o1 .\u00A0077");
  LogIp longAddress = mkLogIp("1.2.3.300");
  LogIp top = mkLogIp("255.255.255.255");
  LogIp unreadable = mkLogIp("1.2.x.4");
  LogIp wide = mkLogIp("1.2.3.-5");
  SubnetMask mask = mkSubnetMask("255.255.255.0");
  SubnetMask oddMask = mkSubnetMask("0xff.(255).255.0o374");
  SubnetMask nonContiguous = mkSubnetMask("255.0.255.0");
  SubnetMask zero = mkSubnetMask("0.0.0.0");
  std::vector<LogIp> many = {mkLogIp("10.1.2.3"), mkLogIp("10.1.3.4"), mkLogIp(" 10.1.2.255 "),
                             mkLogIp("10.1.0.0")};
  std::vector<std::string> parts = {"192", "168", "", "longer part text"};
  std::string escapes = "1.2.3.\x01\xE2\x82\xAC\xFF\"\\";
};

// rows lists every public operation of the text API on a few inputs each.
std::vector<Row> rows(const Inputs& in) {
  using V = std::vector<Row>;
  V r;
  const auto add = [&r](std::string name, std::function<std::string()> run) {
    r.push_back({std::move(name), std::move(run)});
  };
  // Bit strings.
  add("mkBinary", [] { return render(mkBinary("0101")); });
  add("mkBinary long", [] { return render(mkBinary(std::string(300, '1'))); });
  add("mkBinary invalid", [] { return render(mkBinary(std::string(40, '1') + "2")); });
  add("modifyBinary",
      [&] { return render(modifyBinary([](const std::string& s) { return s + s; }, in.bits)); });
  add("showsPrec Binary", [&] { return showsPrec(11, in.longBits, " and a rest of some length"); });
  add("show Binary", [&] { return show(in.bits); });
  add("showList Binary", [&] {
    const std::vector<Binary> list = {in.bits, in.shortBits, in.longBits};
    return showList(list, " rest");
  });
  add("operator<< Binary", [&] { return streamed(in.longBits); });
  add("base2", [] { return render(base2()[63]) + render(base2<double>()[40]); });
  add("toBinary Integer", [] { return render(toBinary(Integer("123456789012345"))); });
  add("toBinary expression", [] { return render(toBinary(Integer(7) * Integer(9) - 1)); });
  add("toBinary uint64", [] { return render(toBinary(std::uint64_t{0xFFFFFFFFFFFFFFFF})); });
  add("toBinary negative", [] { return render(toBinary(-1)); });
  add("toBinary 2^64", [] { return render(toBinary(Integer("18446744073709551616"))); });
  add("fromBinary Integer", [&] { return render(fromBinary(in.longBits)); });
  add("fromBinary uint64", [&] { return render(fromBinary<std::uint64_t>(in.bits)); });
  add("fromBinary too narrow",
      [&] { return render(std::uint64_t{fromBinary<std::uint8_t>(in.bits)}); });
  add("fromBinary double", [&] { return render(fromBinary<double>(in.bits)); });
  add("fixets", [] { return render(fixets("101")); });
  add("fixets invalid", [] { return render(fixets("10a1")); });
  add("antifixets", [] { return render(antifixets(std::string(61, '1'))); });
  add("octet", [] { return render(octet(std::uint64_t{0x0102030405060708})); });
  add("octet Integer", [] { return render(octet(Integer(258))); });
  add("andBits", [&] { return render(andBits(in.bits, in.longBits)); });
  add("orBits", [&] { return render(in.longBits | in.bits); });
  add("binop", [&] {
    return render(
        binop([](const Integer& x, const Integer& y) { return x * y; }, in.bits, in.shortBits));
  });
  add("binop uint64", [&] {
    return render(binop<std::uint64_t>([](std::uint64_t x, std::uint64_t y) { return x + y; },
                                       in.bits, in.shortBits));
  });
  add("plusBits", [&] { return render(in.bits + in.longBits); });
  add("plusBits overflow", [&] { return render(plusBits(in.ones64, in.shortBits)); });
  add("minusBits", [&] { return render(in.bits - in.shortBits); });
  add("minusBits negative", [&] { return render(minusBits(in.shortBits, in.bits)); });
  add("addInt", [&] { return render(addInt(1000, in.bits)); });
  add("addInt Integer", [&] { return render(addInt(Integer(5) + 6, in.longBits)); });
  add("addInt negative", [&] { return render(addInt(-1, in.bits)); });
  add("addOne", [&] { return render(addOne(in.shortBits)); });
  add("addOne overflow", [&] { return render(addOne(in.ones64)); });

  // Dotted text, addresses, masks.
  add("readIp", [&] { return render(readIp(in.oddAddress.getLogIp() + ".more.parts")); });
  add("showIp", [&] { return showIp(in.parts); });
  add("readOctets", [&] { return render(readOctets(in.address.getLogIp())); });
  add("readOctets spelled", [&] { return render(readOctets(in.oddAddress.getLogIp())); });
  add("readOctets long", [] { return render(readOctets("1.99999999999.0x1F.0.7.8")); });
  add("readOctets not an integer", [] { return render(readOctets("1.2.(3.4")); });
  add("readOctets out of range", [] { return render(readOctets("1.-2.3.4")); });
  add("showOctets", [&] { return showOctets(in.bits); });
  add("showOctets long", [&] { return showOctets(in.longBits); });
  add("mkLogIp", [&] { return render(mkLogIp(in.oddAddress.getLogIp())); });
  add("mkLogIp invalid", [] { return render(mkLogIp("1.2.3")); });
  add("readLogIp", [&] { return render(readLogIp(in.address)); });
  add("readLogIp spelled", [&] { return render(readLogIp(in.oddAddress)); });
  add("readLogIp unreadable", [&] { return render(readLogIp(in.unreadable)); });
  add("showLogIp", [&] { return render(showLogIp(in.bits)); });
  add("showLogIp long", [&] { return render(showLogIp(in.longBits)); });
  add("modifyLogIp", [&] {
    return render(modifyLogIp([](const std::string& s) { return s + "9"; }, in.address));
  });
  add("addOneLogIp", [&] { return render(addOneLogIp(in.address)); });
  add("addOneLogIp spelled", [&] { return render(addOneLogIp(in.oddAddress)); });
  add("addOneLogIp long", [&] { return render(addOneLogIp(in.longAddress)); });
  add("addOneLogIp top", [&] { return render(addOneLogIp(in.top)); });
  add("mkSubnetMask", [&] { return render(mkSubnetMask(in.oddMask.getSubnetMask())); });
  add("mkSubnetMask invalid", [] { return render(mkSubnetMask("a text that is no mask at all")); });
  add("readSubnetMask", [&] { return render(readSubnetMask(in.oddMask)); });
  add("showSubnetMask", [&] { return render(showSubnetMask(in.bits)); });
  add("showSubnetMask short", [&] { return render(showSubnetMask(in.shortBits)); });
  add("showsPrec LogIp", [&] { return showsPrec(11, mkLogIp(in.escapes), " rest"); });
  add("show LogIp", [&] { return show(in.oddAddress); });
  add("showList LogIp", [&] { return showList(in.many, " rest"); });
  add("operator<< LogIp", [&] { return streamed(in.oddAddress); });
  add("showsPrec SubnetMask", [&] { return showsPrec(11, in.oddMask, " rest"); });
  add("show SubnetMask", [&] { return show(in.mask); });
  add("showList SubnetMask", [&] {
    const std::vector<SubnetMask> list = {in.mask, in.oddMask, in.zero};
    return showList(list);
  });
  add("operator<< SubnetMask", [&] { return streamed(in.nonContiguous); });

  // Network calculations.
  add("network", [&] { return render(network(in.address, in.mask)); });
  add("network spelled", [&] { return render(network(in.oddAddress, in.oddMask)); });
  add("network long", [&] { return render(network(in.longAddress, in.mask)); });
  add("network unreadable", [&] { return render(network(in.address, mkSubnetMask("1.2.3.x"))); });
  add("nextNetwork", [&] { return render(nextNetwork(in.address, in.nonContiguous)); });
  add("nextNetwork spelled", [&] { return render(nextNetwork(in.oddAddress, in.oddMask)); });
  add("nextNetwork long", [&] { return render(nextNetwork(in.longAddress, in.mask)); });
  add("nextNetwork last", [&] { return render(nextNetwork(in.top, in.mask)); });
  add("allInSubnet", [&] { return render(allInSubnet(in.address, in.oddMask)); });
  add("allInSubnet large", [&] { return render(allInSubnet(in.oddAddress, in.zero)); });
  add("allInSubnet negative", [&] { return render(allInSubnet(in.wide, in.mask)); });
  add("broadcast", [&] { return render(broadcast(in.oddAddress, in.nonContiguous)); });
  add("broadcast long", [&] { return render(broadcast(in.longAddress, in.mask)); });
  add("hosts", [&] { return render(hosts(in.address, in.oddMask)); });
  add("hosts spelled", [&] { return render(hosts(in.oddAddress, in.mask)); });
  add("summarize", [&] { return render(summarize(in.many)); });
  add("summarize span",
      [&] { return render(summarize(std::span<const LogIp>(in.many).subspan(0, 2))); });
  add("summarize braced", [&] { return render(summarize({in.address, in.oddAddress})); });
  add("summarize long", [&] { return render(summarize({in.longAddress, in.longAddress})); });
  add("summarize unreadable", [&] { return render(summarize({in.address, in.unreadable})); });
  return r;
}

// table returns the rows on inputs that live as long as the program.
const std::vector<Row>& table() {
  static const Inputs held;
  static const std::vector<Row> all = rows(held);
  return all;
}

class AllocationFailure : public testing::TestWithParam<std::size_t> {};

// armedOutcome runs a row with the failAt-th allocation failing (0: none),
// and tells how many allocations it made and whether one failed.
struct Armed {
  std::string result;
  bool threwBadAlloc = false;
  std::size_t allocations = 0;
  bool failed = false;
};

Armed armedOutcome(const Row& row, std::size_t failAt) {
  const support::FailingRun run = support::runFailing(failAt, [&] { return outcome(row); });
  return {run.result, run.threwBadAlloc, run.seen.count, run.seen.threw || run.seen.refused};
}

TEST_P(AllocationFailure, EveryAllocationMayFail) {
  QUARVEL_SKIP_UNLESS_REPLACED();
  const Row& row = table()[GetParam()];
  const std::string before = outcome(row);
  const Armed clean = armedOutcome(row, 0);
  ASSERT_FALSE(clean.threwBadAlloc);
  ASSERT_EQ(clean.result, before) << row.name << " differs between two clean runs";
  for (std::size_t n = 1; n <= clean.allocations; ++n) {
    const Armed run = armedOutcome(row, n);
    EXPECT_TRUE(run.failed) << row.name << ": allocation " << n << " of " << clean.allocations
                            << " never happened";
    if (!run.threwBadAlloc) {
      EXPECT_EQ(run.result, before) << row.name << " with allocation " << n << " failing";
    }
    EXPECT_EQ(outcome(row), before) << row.name << " after allocation " << n << " failed";
  }
}

std::string rowName(const testing::TestParamInfo<std::size_t>& info) {
  std::string name;
  for (const char c : table()[info.param].name) {
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(TextApi, AllocationFailure, testing::Range<std::size_t>(0, table().size()),
                         rowName);

// The sweep only means something if the injector does fail allocations.
TEST(AllocationInjector, FailsTheChosenAllocation) {
  QUARVEL_SKIP_UNLESS_REPLACED();
  const Row row{"two strings", [] { return std::string(100, 'a') + std::string(100, 'b'); }};
  const Armed clean = armedOutcome(row, 0);
  ASSERT_GE(clean.allocations, 2U);
  const Armed second = armedOutcome(row, 2);
  EXPECT_TRUE(second.threwBadAlloc);
  EXPECT_TRUE(second.failed);
}

}  // namespace
}  // namespace quarvel
