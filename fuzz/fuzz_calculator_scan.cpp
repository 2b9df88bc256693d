// fuzz_calculator_scan: arbitrary bytes through grep's scan of a log line:
// the dot-driven scan must find exactly the addresses the literal
// byte-by-byte scan finds, in order.
#include "grep_scan.hpp"

#include <quarvel/quarvel.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"

namespace {

using quarvel::fuzz::fail;
using quarvel::fuzz::printable;

[[nodiscard]] std::vector<std::uint32_t> addressesOf(std::string_view line, bool literal) {
  std::vector<std::uint32_t> found;
  const auto visit = [&](quarvel::Ipv4 address) {
    found.push_back(address.value());
    return false;
  };
  if (literal) {
    (void)quarvel::cli::forEachAddressByteByByte(line, visit);
  } else {
    (void)quarvel::cli::forEachAddress(line, visit);
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (addressesOf(text, false) != addressesOf(text, true)) {
    fail("the dot scan and the byte scan disagree on \"" + printable(text) + "\"");
  }
  return 0;
}
