// Every public operation called from eight threads at once on shared values:
// each thread's results must equal the ones computed by one thread alone.
// The threads run first, so that the library's constants are first used
// while eight threads race for them; under ThreadSanitizer (the tsan preset)
// any data race fails the test as well.
#include <quarvel/quarvel.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace quarvel;

constexpr std::size_t kThreads = 8;
// Each thread runs the whole list 40 times and keeps every result, so the test holds kThreads *
// kRounds * count strings until it ends.
constexpr std::size_t kRounds = 40;

// Inputs are made once, before the threads start, and only read after.
struct Inputs {
  LogIp address = mkLogIp("192.168.1.77");
  // The literal is split before the 3 because a hex escape takes every hex digit that follows it:
  // in one piece, \xA0 and 3 would be read as the single escape \xA03. The bytes C2 A0 are a
  // no-break space in UTF-8.
  LogIp odd = mkLogIp(
      "( 10 ).0x1.0o2.\xC2\xA0"
      "3 ");
  LogIp wide = mkLogIp("1.2.3.256");
  LogIp top = mkLogIp("255.255.255.255");
  LogIp unreadable = mkLogIp("x.1.1.1");
  // The split keeps the 9 out of the escape \xA9, as in odd. \x0E needs no split, since H is not a
  // hex digit. The byte FF never occurs in valid UTF-8, so quotes, control bytes, a whole two-byte
  // character and a stray byte meet in one text.
  LogIp escaped = mkLogIp(
      "\"1\".\x0EH.\xC3\xA9"
      "9.\xFF\x7F");
  SubnetMask mask = mkSubnetMask("255.255.255.0");
  SubnetMask small = mkSubnetMask("255.255.255.248");
  SubnetMask sparse = mkSubnetMask("255.0.255.0");
  SubnetMask zero = mkSubnetMask("0.0.0.0");
  // The 32 bits of address, octet by octet: 11000000 is 192, 10101000 is 168, 00000001 is 1 and
  // 01001101 is 77. The 72 digits of ones stand for a number that no 64-bit integer can hold.
  Binary bits = mkBinary("11000000101010000000000101001101");
  Binary shortBits = mkBinary("101");
  Binary ones = mkBinary(std::string(72, '1'));
  // The third parts 0, 4, 8 and 12 are 00000000, 00000100, 00001000 and 00001100 in binary, so
  // these addresses have their first 16 + 4 = 20 bits in common.
  std::vector<LogIp> summarized = {mkLogIp("172.16.0.0"), mkLogIp("172.16.4.0"),
                                   mkLogIp("172.16.8.0"), mkLogIp("172.16.12.0")};
  // The first two addresses already differ in their first bit, ahead of an element whose first
  // part is no number.
  std::vector<LogIp> stopping = {mkLogIp("0.0.0.0"), mkLogIp("128.0.0.0"), mkLogIp("x.1.1.1")};
  // Members are initialized in the order of their declaration, so address and small must stay
  // above this line. All threads iterate and index this one object, while other operations build a
  // range of their own.
  AddressRange range = allInSubnet(address, small);
};

// The text overloads turn each result into a string that can be kept and compared after the
// threads have ended. The type name in front tells a LogIp from a plain string with the same
// characters.
std::string text(const Binary& b) { return "Binary " + b.getBinary(); }
std::string text(const LogIp& a) { return "LogIp " + a.getLogIp(); }
std::string text(const SubnetMask& m) { return "SubnetMask " + m.getSubnetMask(); }
std::string text(const Integer& n) { return "Integer " + n.get_str(); }
std::string text(const std::string& s) { return s; }
std::string text(bool b) { return b ? "true" : "false"; }
// A bool matches this template and text(bool) equally well, and then the non-template wins. For an
// int or a hash value the template is the exact match and beats the conversion to bool. to_string
// widens a uint8_t to int, so it prints as a number, not as a character.
template <class T>
requires std::integral<T> std::string text(T n) { return "int " + std::to_string(n); }
std::string text(std::strong_ordering o) { return o < 0 ? "less" : o > 0 ? "greater" : "equal"; }
std::string text(const AddressRange& r) {
  std::string out = "range of " + std::to_string(r.size());
  if (!r.empty()) out += " from " + r.front().getLogIp() + " to " + r.back().getLogIp();
  return out;
}
// The semicolon follows every element, so the number of elements shows: no element gives "[]", one
// empty string gives "[;]", and "1" with "2" gives "[1;2;]".
template <class T>
std::string text(const std::vector<T>& values) {
  std::string out = "[";
  for (const T& v : values) out += text(v) + ";";
  return out + "]";
}
// The stream is local to the call, so threads that print the same value share no stream state.
template <class T>
std::string streamed(const T& value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

using Operation = std::function<std::string(const Inputs&)>;

// op wraps a call so that a failure becomes a result of its own.
template <class F>
Operation op(F f) {
  // f is copied into the returned function, which therefore outlives op's argument. Only Error is
  // caught: another exception in a worker thread would end the whole program through
  // std::terminate.
  return [f](const Inputs& in) -> std::string {
    try {
      return text(f(in));
    } catch (const Error& e) {
      // The kind and the wording are both part of the result, so a message that came out
      // differently in one thread fails the comparison too.
      return "error " + std::to_string(static_cast<int>(e.kind())) + " " + e.what();
    }
  };
}

std::string reversed(const std::string& s) { return {s.rbegin(), s.rend()}; }

// Each lambda gets the shared inputs by const reference or starts from a literal, and none writes
// to anything outside its own call. That lets any thread run any entry in any order.
std::vector<Operation> bitStringOperations() {
  return {
      op([](const Inputs&) { return mkBinary("0101"); }),
      op([](const Inputs&) { return mkBinary("0120"); }),
      op([](const Inputs& in) { return modifyBinary(reversed, in.bits); }),
      op([](const Inputs& in) { return in.bits.getBinary(); }),
      op([](const Inputs& in) { return in.bits == in.shortBits; }),
      op([](const Inputs& in) { return in.bits <=> in.shortBits; }),
      op([](const Inputs& in) { return showsPrec(11, in.bits, "rest"); }),
      op([](const Inputs& in) { return show(in.shortBits); }),
      op([](const Inputs& in) {
        // A span does not own its elements, so the array is a named local that lives until
        // showList has returned.
        const std::array<Binary, 2> values = {in.bits, in.shortBits};
        return showList(std::span<const Binary>(values), "!");
      }),
      op([](const Inputs& in) { return streamed(in.bits); }),
      op([](const Inputs& in) { return std::hash<Binary>{}(in.bits); }),
      op([](const Inputs&) { return base2<Integer>()[63]; }),
      op([](const Inputs&) { return base2<std::uint64_t>()[40]; }),
      op([](const Inputs&) { return std::to_string(base2<double>()[52]); }),
      op([](const Inputs&) { return toBinary(Integer("1099511627781")); }),
      op([](const Inputs&) { return toBinary(Integer("18446744073709551616")); }),
      op([](const Inputs&) { return toBinary(-1); }),
      op([](const Inputs&) { return toBinary(std::uint64_t{0xFFFFFFFFFFFFFFFFU}); }),
      op([](const Inputs& in) { return fromBinary(in.ones); }),
      op([](const Inputs& in) { return fromBinary<std::uint8_t>(in.bits); }),
      op([](const Inputs& in) { return fromBinary<int>(in.shortBits); }),
      op([](const Inputs&) { return fixets("101"); }),
      op([](const Inputs&) { return antifixets("101"); }),
      op([](const Inputs&) { return fixets("12"); }),
      op([](const Inputs&) { return octet(Integer(65536)); }),
      op([](const Inputs& in) { return andBits(in.bits, in.shortBits); }),
      op([](const Inputs& in) { return orBits(in.bits, in.ones); }),
      op([](const Inputs& in) { return in.bits & in.ones; }),
      op([](const Inputs& in) { return in.bits | in.shortBits; }),
      op([](const Inputs& in) {
        // The product is wrapped in Integer so that the lambda returns an Integer whatever type
        // the multiplication itself yields.
        return binop([](const Integer& x, const Integer& y) { return Integer(x * y); }, in.bits,
                     in.shortBits);
      }),
      op([](const Inputs& in) { return plusBits(in.bits, in.shortBits); }),
      op([](const Inputs& in) { return minusBits(in.shortBits, in.bits); }),
      op([](const Inputs& in) { return in.bits + in.ones; }),
      op([](const Inputs& in) { return in.bits - in.shortBits; }),
      op([](const Inputs& in) { return addInt(5, in.bits); }),
      op([](const Inputs& in) { return addInt(Integer(-1), in.bits); }),
      op([](const Inputs& in) { return addOne(in.shortBits); }),
      op([](const Inputs& in) { return addOne(in.ones); }),
  };
}

// The inputs reach the edges: wide has a part of 256, one above the largest octet, top is the
// highest 32-bit address, and unreadable starts with a letter. Whether such a call returns or
// throws Error, op makes a comparable string of it.
std::vector<Operation> addressOperations() {
  return {
      op([](const Inputs& in) { return readIp(in.odd.getLogIp()); }),
      op([](const Inputs& in) {
        const std::vector<std::string> parts = readIp(in.escaped.getLogIp());
        return showIp(parts);
      }),
      op([](const Inputs& in) { return readOctets(in.odd.getLogIp()); }),
      op([](const Inputs& in) { return showOctets(in.ones); }),
      op([](const Inputs&) { return mkLogIp("1.2.3"); }),
      op([](const Inputs& in) { return in.odd.getLogIp(); }),
      op([](const Inputs& in) { return readLogIp(in.address); }),
      op([](const Inputs& in) { return readLogIp(in.odd); }),
      op([](const Inputs& in) { return readLogIp(in.wide); }),
      op([](const Inputs& in) { return readLogIp(in.unreadable); }),
      op([](const Inputs& in) { return showLogIp(in.bits); }),
      op([](const Inputs& in) { return showLogIp(in.shortBits); }),
      op([](const Inputs& in) { return modifyLogIp(reversed, in.address); }),
      op([](const Inputs& in) { return addOneLogIp(in.address); }),
      op([](const Inputs& in) { return addOneLogIp(in.odd); }),
      op([](const Inputs& in) { return addOneLogIp(in.top); }),
      op([](const Inputs& in) { return addOneLogIp(in.wide); }),
      op([](const Inputs&) { return mkSubnetMask("255.255.255"); }),
      op([](const Inputs& in) { return in.sparse.getSubnetMask(); }),
      op([](const Inputs& in) { return readSubnetMask(in.sparse); }),
      op([](const Inputs& in) { return showSubnetMask(in.bits); }),
      op([](const Inputs& in) { return showSubnetMask(in.ones); }),
      op([](const Inputs& in) { return showsPrec(11, in.escaped, "rest"); }),
      op([](const Inputs& in) { return show(in.escaped); }),
      op([](const Inputs& in) {
        const std::array<LogIp, 2> values = {in.address, in.escaped};
        return showList(std::span<const LogIp>(values), "!");
      }),
      op([](const Inputs& in) { return streamed(in.escaped); }),
      op([](const Inputs& in) { return showsPrec(11, in.mask, "rest"); }),
      op([](const Inputs& in) { return show(in.sparse); }),
      op([](const Inputs& in) {
        const std::array<SubnetMask, 2> values = {in.mask, in.sparse};
        return showList(std::span<const SubnetMask>(values));
      }),
      op([](const Inputs& in) { return streamed(in.mask); }),
      op([](const Inputs& in) { return in.address == in.odd; }),
      op([](const Inputs& in) { return in.address <=> in.odd; }),
      op([](const Inputs& in) { return in.mask <=> in.sparse; }),
      op([](const Inputs& in) { return std::hash<LogIp>{}(in.address); }),
      op([](const Inputs& in) { return std::hash<SubnetMask>{}(in.mask); }),
  };
}

std::vector<Operation> networkOperations() {
  return {
      op([](const Inputs& in) { return network(in.address, in.mask); }),
      op([](const Inputs& in) { return network(in.odd, in.sparse); }),
      op([](const Inputs& in) { return network(in.wide, in.mask); }),
      op([](const Inputs& in) { return network(in.unreadable, in.mask); }),
      op([](const Inputs& in) { return nextNetwork(in.address, in.mask); }),
      op([](const Inputs& in) { return nextNetwork(in.odd, in.sparse); }),
      op([](const Inputs& in) { return nextNetwork(in.top, in.mask); }),
      op([](const Inputs& in) { return allInSubnet(in.address, in.mask); }),
      op([](const Inputs& in) { return allInSubnet(in.top, in.zero); }),
      op([](const Inputs& in) { return allInSubnet(in.wide, in.mask); }),
      op([](const Inputs& in) {
        // This range is made anew in each call, unlike in.range, which the threads share. The
        // vector holds LogIp values of its own, so it can be returned after the range is gone.
        const AddressRange all = allInSubnet(in.address, in.small);
        return std::vector<LogIp>(all.begin(), all.end());
      }),
      op([](const Inputs& in) { return std::vector<LogIp>(in.range.begin(), in.range.end()); }),
      op([](const Inputs& in) { return in.range[5]; }),
      op([](const Inputs& in) { return broadcast(in.address, in.mask); }),
      op([](const Inputs& in) { return broadcast(in.top, in.mask); }),
      op([](const Inputs& in) { return hosts(in.address, in.mask); }),
      op([](const Inputs& in) { return hosts(in.odd, in.sparse); }),
      op([](const Inputs& in) { return summarize(in.summarized); }),
      op([](const Inputs& in) { return summarize(in.stopping); }),
      op([](const Inputs& in) {
        return summarize({in.address, in.odd});
      }),
      op([](const Inputs& in) {
        // The same address twice, with a part of 256 in it: duplicates and an octet out of range
        // in one call.
        return summarize({in.wide, in.wide});
      }),
  };
}

// The order of the three groups fixes the operation number that a failed comparison prints:
// numbering runs through the bit string group, then the address group, then the network group.
std::vector<Operation> everyOperation() {
  std::vector<Operation> all = bitStringOperations();
  // The elements of an initializer list are const, so the functions are copied into all, not
  // moved.
  for (auto&& group : {addressOperations(), networkOperations()}) {
    all.insert(all.end(), group.begin(), group.end());
  }
  return all;
}

TEST(ThreadTest, EveryOperationFromEightThreadsAtOnceGivesTheResultsOfOne) {
  const Inputs inputs;
  const std::vector<Operation> operations = everyOperation();
  const std::size_t count = operations.size();

  // Each thread starts at its own operation, so that different operations
  // meet; results[t][r * count + i] is thread t's result of operation i in
  // round r.
  std::vector<std::vector<std::string>> results(kThreads,
                                                std::vector<std::string>(kRounds * count));
  // Holds each thread until all eight have arrived, so that the early ones do not finish their
  // first calls before the last is created.
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it while the thread runs.
    // Everything captured by reference is declared before the threads and outlives them, as they
    // are joined below.
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (std::size_t r = 0; r < kRounds; ++r) {
        for (std::size_t k = 0; k < count; ++k) {
          // Spreads the starting points evenly and wraps at the end. With a count of 94, thread 1
          // starts at 94 / 8 = 11 and thread 7 at 658 / 8 = 82; each thread still runs every
          // operation once a round.
          const std::size_t i = (k + t * count / kThreads) % count;
          // Thread t writes only to results[t], whose strings exist before the start, so no vector
          // grows and no two threads touch the same string. This needs no lock.
          results[t][r * count + i] = operations[i](inputs);
        }
      }
    });
  }
  // Joining makes the threads' writes visible to the comparison below. A std::thread destroyed
  // while still joinable would end the program.
  for (std::thread& thread : threads) thread.join();

  for (std::size_t i = 0; i < count; ++i) {
    // Computed after the joins, when only this thread is left; computing it earlier would use the
    // library's constants before the race for them.
    const std::string alone = operations[i](inputs);
    for (std::size_t t = 0; t < kThreads; ++t) {
      for (std::size_t r = 0; r < kRounds; ++r) {
        // ASSERT_EQ leaves the test at the first difference, which is possible here without
        // cleanup because no thread is still running.
        ASSERT_EQ(results[t][r * count + i], alone)
            << "operation " << i << ", thread " << t << ", round " << r;
      }
    }
  }
}

}  // namespace
