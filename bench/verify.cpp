#include "verify.hpp"

#include <quarvel/quarvel.hpp>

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

namespace quarvel::bench {
namespace {

// Checker counts the failed comparisons and reports the first few.
class Checker {
 public:
  void equal(const std::string& what, const std::string& got, const std::string& want) {
    if (got == want) return;
    if (++failures_ <= kShown) {
      std::cerr << "quarvel_bench: " << what << ": got \"" << got << "\", want \"" << want
                << "\"\n";
    }
  }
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

void checkPairs(Checker& c, const Dataset& d) {
  for (std::size_t i = 0; i < kPairs; ++i) {
    const LogIp& a = d.addresses[i];
    const SubnetMask& m = d.masks[i];
    const std::string& at = a.getLogIp();
    const std::string& mt = m.getSubnetMask();
    const std::string net = network(a, m).getLogIp();
    c.equal(pairName("network", a, m), net, glibc::network(at, mt));
    c.equal(pairName("broadcast", a, m), broadcast(a, m).getLogIp(), glibc::broadcast(at, mt));
    c.equal(pairName("nextNetwork", a, m), nextNetwork(a, m).getLogIp(),
            glibc::nextNetwork(at, mt));

    const Binary bits = readLogIp(a);
    c.equal("readLogIp(" + at + ")", bits.getBinary(), glibc::bits(at));
    c.equal("showLogIp(" + bits.getBinary() + ")", showLogIp(d.addressBits[i]).getLogIp(), at);
    c.equal("mkLogIp(" + at + ")", mkLogIp(at).getLogIp(), at);
    if (d.addressValues[i] != 0xFFFFFFFFU) {
      c.equal("addOneLogIp(" + at + ")", addOneLogIp(a).getLogIp(), glibc::addOne(at));
    }
    c.holds("the fast path takes " + at,
            internal::parseOrdinaryQuad(at) == std::optional(d.addressValues[i]));

    const std::vector<LogIp>* oddAddresses[] = {&d.zerosAddresses, &d.blanksAddresses,
                                                &d.hexAddresses};
    const std::vector<SubnetMask>* oddMasks[] = {&d.zerosMasks, &d.blanksMasks, &d.hexMasks};
    for (std::size_t s = 0; s < 3; ++s) {
      const LogIp& oa = (*oddAddresses[s])[i];
      const SubnetMask& om = (*oddMasks[s])[i];
      c.equal(pairName("network", oa, om), network(oa, om).getLogIp(), net);
      c.equal("readLogIp(" + oa.getLogIp() + ")", readLogIp(oa).getBinary(), bits.getBinary());
      c.holds("the fast path leaves " + oa.getLogIp(),
              !internal::parseOrdinaryQuad(oa.getLogIp()).has_value());
      c.holds("the fast path leaves " + om.getSubnetMask(),
              !internal::parseOrdinaryQuad(om.getSubnetMask()).has_value());
    }
  }
}

void checkFixedMasks(Checker& c, const Dataset& d) {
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
    c.equal("summarize of a batch from " + batch.front().getLogIp(),
            summarize(batch).getSubnetMask(), glibc::summarize(batch));
  }
}

// The /16 element by element against inet_ntop; the /8 at its ends only.
void checkIteration(Checker& c) {
  for (const Walk& walk : {kIterate16, kIterate8}) {
    const std::uint32_t mask = glibc::parse(walk.mask);
    const std::uint32_t first = glibc::parse(walk.address) & mask;
    const std::uint64_t size = std::uint64_t{~mask} + 1;
    const AddressRange range = allInSubnet(mkLogIp(walk.address), mkSubnetMask(walk.mask));
    const std::string name = std::string("allInSubnet of the /") + walk.name;
    c.equal(name + ", size", std::to_string(range.size()), std::to_string(size));
    if (range.size() != size) continue;
    c.equal(name + ", front", range.front().getLogIp(), glibc::render(first));
    c.equal(name + ", back", range.back().getLogIp(),
            glibc::render(static_cast<std::uint32_t>(first + size - 1)));
    if (size > (1U << 16U)) continue;
    std::uint32_t value = first;
    for (const LogIp& element : range) {
      c.equal(name + ", element", element.getLogIp(), glibc::render(value++));
    }
  }
}

void checkStepping(Checker& c) {
  const LogIp address = mkLogIp(kStep24.address);
  const SubnetMask mask = mkSubnetMask(kStep24.mask);
  c.equal(pairName("the stepping model's nextNetwork", address, mask),
          stepping::nextNetwork(address, mask).getLogIp(), nextNetwork(address, mask).getLogIp());
}

}  // namespace

bool verify() {
  Checker c;
  try {
    const Dataset& d = dataset();
    checkPairs(c, d);
    checkFixedMasks(c, d);
    checkSummaries(c, d);
    checkIteration(c);
    checkStepping(c);
  } catch (const std::exception& error) {
    std::cerr << "quarvel_bench: a check threw: " << error.what() << "\n";
    return false;
  }
  if (c.failures() != 0) {
    std::cerr << "quarvel_bench: " << c.failures() << " checks failed; nothing was timed\n";
    return false;
  }
  return true;
}

}  // namespace quarvel::bench
