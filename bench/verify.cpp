/*
 * Checks quarvel's answers against glibc-based baselines, and against Asio where it is compiled
 * in, on the same dataset the benchmarks use. verify() creates one Checker and hands it by
 * reference through the check functions, so a mismatch in one is counted and the rest still run.
 * Results are mostly compared as text, with quarvel's plain-text answers held against glibc first
 * and then reused as the expected values for other spellings and for Asio. An exception, unlike a
 * mismatch, ends the run at once.
 */
#include "verify.hpp"

#include <quarvel/quarvel.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "baseline.hpp"
#include "dataset.hpp"
#include "ip_internal.hpp"
#if QUARVEL_BENCH_ASIO
#include "baseline_asio.hpp"
#endif

namespace quarvel::bench {
namespace {

// Checker counts the failed comparisons and reports the first few.
class Checker {
 public:
  void equal(const std::string& what, const std::string& got, const std::string& want) {
    if (got == want) return;
    // Counting comes before the limit is tested, so failures 1 to 10 are printed and the 11th
    // onwards only add to the total.
    if (++failures_ <= kShown) {
      std::cerr << "quarvel_bench: " << what << ": got \"" << got << "\", want \"" << want
                << "\"\n";
    }
  }
  // Goes through equal() so that conditions share its count and print limit; a false one reads as
  // got "no", want "yes".
  void holds(const std::string& what, bool condition) {
    equal(what, condition ? "yes" : "no", "yes");
  }
  [[nodiscard]] std::size_t failures() const noexcept { return failures_; }

 private:
  static constexpr std::size_t kShown = 10;
  std::size_t failures_ = 0;
};

std::string pairName(const char* operation, const LogIp& address, const SubnetMask& mask) {
  return std::string(operation) + "(" + address.getLogIp() + ", " + mask.getSubnetMask() + ")";
}

// The pair operations against each baseline, and made from the plain texts.
void checkPairOperations(Checker& c, const Dataset& d, std::size_t i) {
  const LogIp& a = d.addresses[i];
  const SubnetMask& m = d.masks[i];
  const std::string& at = d.addressTexts[i];
  const std::string& mt = d.maskTexts[i];
  // Later labels and baseline calls use the objects' own text, so it must first match the
  // dataset's.
  c.equal("the text of " + at, a.getLogIp(), at);
  c.equal("the text of " + mt, m.getSubnetMask(), mt);
  const std::string net = network(a, m).getLogIp();
  const std::string last = broadcast(a, m).getLogIp();
  const std::string next = nextNetwork(a, m).getLogIp();
  c.equal(pairName("network", a, m), net, glibc::network(at, mt));
  c.equal(pairName("broadcast", a, m), last, glibc::broadcast(at, mt));
  c.equal(pairName("nextNetwork", a, m), next, glibc::nextNetwork(at, mt));
  // The objects are built afresh from text here, so reading and operation are covered together;
  // the expected values were compared with glibc just above.
  c.equal(pairName("network from texts", a, m), network(mkLogIp(at), mkSubnetMask(mt)).getLogIp(),
          net);
  c.equal(pairName("broadcast from texts", a, m),
          broadcast(mkLogIp(at), mkSubnetMask(mt)).getLogIp(), last);
  c.equal(pairName("nextNetwork from texts", a, m),
          nextNetwork(mkLogIp(at), mkSubnetMask(mt)).getLogIp(), next);
  // Ties the dataset's numeric values to its texts; checkPairs relies on those numbers for its
  // fast path check.
  c.holds("inet_pton reads " + at, glibc::parse(at) == d.addressValues[i]);
#if QUARVEL_BENCH_ASIO
  // Here quarvel supplies the expected value, so "got" in a message is Asio's answer.
  c.equal(pairName("Asio's network", a, m), asio::network(at, mt), net);
  c.equal(pairName("Asio's broadcast", a, m), asio::broadcast(at, mt), last);
  c.equal(pairName("Asio's next network", a, m), asio::nextNetwork(at, mt), next);
  c.holds("make_address_v4 reads " + at, asio::parse(at) == d.addressValues[i]);
#endif
}

void checkPairs(Checker& c, const Dataset& d) {
  // Entry i of each indexed container must describe the same pair, and each needs at least kPairs
  // entries, as the indexing is not bounds-checked.
  for (std::size_t i = 0; i < kPairs; ++i) {
    checkPairOperations(c, d, i);
    const LogIp& a = d.addresses[i];
    const SubnetMask& m = d.masks[i];
    const std::string& at = a.getLogIp();
    const std::string net = network(a, m).getLogIp();

    const Binary bits = readLogIp(a);
    c.equal("readLogIp(" + at + ")", bits.getBinary(), glibc::bits(at));
    // The input is the dataset's own bits, not those just read, so a fault in readLogIp cannot
    // carry over into this check; only the label shows the bits just read.
    c.equal("showLogIp(" + bits.getBinary() + ")", showLogIp(d.addressBits[i]).getLogIp(), at);
    c.equal("mkLogIp(" + at + ")", mkLogIp(at).getLogIp(), at);
    if (d.addressValues[i] != 0xFFFFFFFFU) {
      c.equal("addOneLogIp(" + at + ")", addOneLogIp(a).getLogIp(), glibc::addOne(at));
    }
    // Comparing optionals makes a refusal fail just as a wrong value does.
    c.holds("the fast path takes " + at,
            internal::parseOrdinaryQuad(at) == std::optional(d.addressValues[i]));

    const std::vector<LogIp>* oddAddresses[] = {&d.zerosAddresses, &d.blanksAddresses,
                                                &d.hexAddresses};
    const std::vector<SubnetMask>* oddMasks[] = {&d.zerosMasks, &d.blanksMasks, &d.hexMasks};
    // s picks the same odd spelling from both arrays, so their order must match. Each odd pair has
    // to give the same results as plain pair i.
    for (std::size_t s = 0; s < 3; ++s) {
      const LogIp& oa = (*oddAddresses[s])[i];
      const SubnetMask& om = (*oddMasks[s])[i];
      c.equal(pairName("network", oa, om), network(oa, om).getLogIp(), net);
      c.equal(pairName("broadcast", oa, om), broadcast(oa, om).getLogIp(),
              broadcast(a, m).getLogIp());
      c.equal(pairName("nextNetwork", oa, om), nextNetwork(oa, om).getLogIp(),
              nextNetwork(a, m).getLogIp());
      c.equal("readLogIp(" + oa.getLogIp() + ")", readLogIp(oa).getBinary(), bits.getBinary());
      // An empty optional is the right answer here: the fast path must take plain quads only and
      // leave these spellings to the general reading.
      c.holds("the fast path leaves " + oa.getLogIp(),
              !internal::parseOrdinaryQuad(oa.getLogIp()).has_value());
      c.holds("the fast path leaves " + om.getSubnetMask(),
              !internal::parseOrdinaryQuad(om.getSubnetMask()).has_value());
    }
  }
}

void checkFixedMasks(Checker& c, const Dataset& d) {
  // The two masks sit far apart in block size: 16,777,216 addresses against 4.
  for (const char* maskText : {"255.0.0.0", "255.255.255.252"}) {
    const SubnetMask m = mkSubnetMask(maskText);
    for (const LogIp& a : d.belowTop) {
      c.equal(pairName("nextNetwork", a, m), nextNetwork(a, m).getLogIp(),
              glibc::nextNetwork(a.getLogIp(), maskText));
      c.equal(pairName("broadcast", a, m), broadcast(a, m).getLogIp(),
              glibc::broadcast(a.getLogIp(), maskText));
    }
  }
}

void checkSummaries(Checker& c, const Dataset& d) {
  for (const std::vector<LogIp>& batch : d.batches) {
    // The label takes the batch's first address, so a batch must not be empty.
    c.equal("summarize of a batch from " + batch.front().getLogIp(),
            summarize(batch).getSubnetMask(), glibc::summarize(batch));
  }
}

// The /16 element by element against inet_ntop; the /8 at its ends only.
void checkIteration(Checker& c) {
  for (const Walk& walk : {kIterate16, kIterate8}) {
    const std::uint32_t mask = glibc::parse(walk.mask);
    const std::uint32_t first = glibc::parse(walk.address) & mask;
    // Widened to 64 bits before adding, so that even a zero mask would give 2^32 instead of
    // wrapping to 0. For a /16, ~mask is 65535 and the size 65536.
    const std::uint64_t size = std::uint64_t{~mask} + 1;
    const AddressRange range = allInSubnet(mkLogIp(walk.address), mkSubnetMask(walk.mask));
    const std::string name = std::string("allInSubnet of the /") + walk.name;
    c.equal(name + ", size", std::to_string(range.size()), std::to_string(size));
    // The wrong size is already counted, and the ends of such a range would tell nothing more.
    if (range.size() != size) continue;
    c.equal(name + ", front", range.front().getLogIp(), glibc::render(first));
    c.equal(name + ", back", range.back().getLogIp(),
            glibc::render(static_cast<std::uint32_t>(first + size - 1)));
    // The test is strict, so a /16 with exactly 65536 addresses is walked while a /8 stops here.
    if (size > (1U << 16U)) continue;
    std::uint32_t value = first;
    for (const LogIp& element : range) {
      c.equal(name + ", element", element.getLogIp(), glibc::render(value++));
    }
  }
}

#if QUARVEL_BENCH_ASIO
// Asio's hosts() against quarvel's hosts(): the /16 element by element, the
// /8 by its size and ends.
void checkAsioHosts(Checker& c) {
  for (const Walk& walk : {kIterate16, kIterate8}) {
    const AddressRange ours = hosts(mkLogIp(walk.address), mkSubnetMask(walk.mask));
    const boost::asio::ip::address_v4_range theirs =
        asio::networkOf(walk.address, walk.mask).hosts();
    const std::string name = std::string("Asio's hosts of the /") + walk.name;
    c.equal(name + ", size", std::to_string(theirs.size()), std::to_string(ours.size()));
    // An empty range has no front or back, and the paired walk below needs equal sizes.
    if (ours.empty() || theirs.size() != ours.size()) continue;
    c.equal(name + ", front", theirs.begin()->to_string(), ours.front().getLogIp());
    auto last = theirs.end();  // its iterators step down too, though tagged input iterators
    --last;
    c.equal(name + ", back", last->to_string(), ours.back().getLogIp());
    if (ours.size() > (1U << 16U)) continue;
    // Asio's range drives the loop and this iterator follows; the equal sizes keep it from passing
    // the end of ours.
    auto element = ours.begin();
    for (const boost::asio::ip::address_v4& host : theirs) {
      c.equal(name + ", element", host.to_string(), (*element++).getLogIp());
    }
  }
}
#endif

void checkStepping(Checker& c) {
  const LogIp address = mkLogIp(kStep24.address);
  const SubnetMask mask = mkSubnetMask(kStep24.mask);
  // The expected value is quarvel's own nextNetwork, for this single pair.
  c.equal(pairName("the stepping model's nextNetwork", address, mask),
          stepping::nextNetwork(address, mask).getLogIp(), nextNetwork(address, mask).getLogIp());
}

// The value API's strict reading and its renderings against glibc's.
void checkIpv4(Checker& c, const Dataset& d) {
  for (std::size_t i = 0; i < kPairs; ++i) {
    const std::string& text = d.addressTexts[i];
    const std::uint32_t value = glibc::parse(text);
    c.holds("parseIpv4(" + text + ") is inet_pton's value", parseIpv4(text).value() == value);
    c.equal("toString of " + text, toString(Ipv4(value)), glibc::render(value));
    std::array<char, kMaxIpv4Text> ours{};
    std::array<char, 16> theirs{};
    c.equal("formatTo of " + text, std::string(ours.data(), formatTo(Ipv4(value), ours.data())),
            std::string(theirs.data(), glibc::renderTo(value, theirs.data())));
  }
}

}  // namespace

bool verify() {
  Checker c;
  try {
    // Fetched inside the try, so a std::exception thrown while the dataset is being built is
    // reported too.
    const Dataset& d = dataset();
    checkPairs(c, d);
    checkFixedMasks(c, d);
    checkSummaries(c, d);
    checkIteration(c);
#if QUARVEL_BENCH_ASIO
    checkAsioHosts(c);
#endif
    checkStepping(c);
    checkIpv4(c, d);
  } catch (const std::exception& error) {
    std::cerr << "quarvel_bench: a check threw: " << error.what() << "\n";
    // Fails even if no comparison had, since the checks after the throw never ran.
    return false;
  }
  if (c.failures() != 0) {
    std::cerr << "quarvel_bench: " << c.failures() << " checks failed; nothing was timed\n";
    return false;
  }
  return true;
}

}  // namespace quarvel::bench
