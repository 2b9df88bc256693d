// fuzz_pg_state: arbitrary bytes as the PostgreSQL extension's aggregate
// state (postgresql/state_format.hpp).
//
// The reader must never read outside the bytes; a refusal must name a fault
// and leave the view empty; and a state it accepts must be canonical and be
// exactly the bytes the writers make of what it read, so that no two
// accepted states stand for one set.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "state_format.hpp"

namespace {

using namespace quarvel::pg;  // NOLINT(google-build-using-namespace)

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "fuzz_pg_state: %s\n", what);
  std::abort();
}

std::vector<std::uint8_t> rewrite(const StateView& view) {
  std::vector<std::uint8_t> out(stateSize(view.n4, view.n6));
  std::uint8_t* at = writeHeader(
      out.data(),
      static_cast<std::uint8_t>((view.n4 > 0 ? kHasIpv4 : 0) | (view.n6 > 0 ? kHasIpv6 : 0)));
  if (view.n4 > 0) {
    at = writeSection(at, kTagIpv4, view.n4);
    for (std::size_t i = 0; i < std::size_t{view.n4} * 2; ++i) {
      at = writeAddress4(at, readAddress4(view.ipv4 + 4 * i));
    }
  }
  if (view.n6 > 0) {
    at = writeSection(at, kTagIpv6, view.n6);
    std::uint64_t previousHigh = 0;
    std::uint64_t previousLow = 0;
    for (std::size_t i = 0; i < std::size_t{view.n6} * 2; ++i) {
      const std::uint64_t high = readHigh6(view.ipv6 + 16 * i);
      const std::uint64_t low = readLow6(view.ipv6 + 16 * i);
      // first <= last within a pair, and a gap before the next pair's first.
      if (i > 0 && (high < previousHigh || (high == previousHigh && low < previousLow))) {
        broken("accepted IPv6 intervals out of order");
      }
      previousHigh = high;
      previousLow = low;
      at = writeAddress6(at, high, low);
    }
  }
  if (at != out.data() + out.size()) broken("stateSize disagrees with the writers");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A copy of exactly size bytes, so that ASan sees any read past them.
  const std::vector<std::uint8_t> bytes(data, data + size);
  StateView view;
  const std::string why = decodeState(std::span(bytes.data(), bytes.size()), view);
  if (!why.empty()) {
    if (view.n4 != 0 || view.n6 != 0 || view.ipv4 != nullptr || view.ipv6 != nullptr) {
      broken("a refused state left a view");
    }
    return 0;
  }
  for (std::size_t i = 0; i < view.n4; ++i) {
    const std::uint32_t first = readAddress4(view.ipv4 + 8 * i);
    const std::uint32_t last = readAddress4(view.ipv4 + 8 * i + 4);
    if (first > last) broken("an accepted IPv4 interval runs backwards");
    if (i > 0 && std::uint64_t{first} <= std::uint64_t{readAddress4(view.ipv4 + 8 * i - 4)} + 1) {
      broken("accepted IPv4 intervals touch or overlap");
    }
  }
  if (rewrite(view) != bytes) broken("an accepted state is not the writers' bytes for its set");
  return 0;
}
