// Each QUARVEL_CASE is a use of a view of a temporary set, which would read
// freed memory; tests/compile_fail_check.cmake compiles each alone and
// expects it refused as a deleted function. Case 0 is the same use on a named
// set, which must compile: it shows the others fail for that reason alone.
#include <quarvel/prefix.hpp>
#include <quarvel/set.hpp>

int main() {
  const quarvel::AddressSet named = quarvel::complement(quarvel::AddressSet{});
  int count = 0;
#if QUARVEL_CASE == 0
  for (const quarvel::Prefix block : named.prefixes()) count += block.length();
  for (const quarvel::Interval interval : named.intervals())
    count += interval.first < interval.last;
  const quarvel::AddressSetIndex index(named);
  const quarvel::IpSet both(named);
  for (const quarvel::IpPrefix& block : both.prefixes()) count += static_cast<int>(block.index());
  count += index.contains(quarvel::Ipv4()) ? 1 : 0;
#elif QUARVEL_CASE == 1
  for (const quarvel::Prefix block : quarvel::complement(named).prefixes()) count += block.length();
#elif QUARVEL_CASE == 2
  for (const quarvel::Interval interval : quarvel::complement(named).intervals()) {
    count += interval.first < interval.last;
  }
#elif QUARVEL_CASE == 3
  const quarvel::AddressSetIndex index(quarvel::complement(named));
  count += index.contains(quarvel::Ipv4()) ? 1 : 0;
#elif QUARVEL_CASE == 4
  const quarvel::AddressSetIndex6 index(quarvel::AddressSet6::all());
  count += index.contains(quarvel::Ipv6()) ? 1 : 0;
#elif QUARVEL_CASE == 5
  for (const quarvel::IpPrefix& block : quarvel::IpSet(named).prefixes()) {
    count += static_cast<int>(block.index());
  }
#elif QUARVEL_CASE == 6
  for (const quarvel::Interval6 interval : quarvel::AddressSet6::all().intervals()) {
    count += interval.first < interval.last;
  }
#endif
  return count == -1 ? 1 : 0;
}
