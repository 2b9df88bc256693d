// The state that summarize's template drives. Not part of the public API.
#pragma once
// IWYU pragma: private, include a public quarvel header instead

#include <quarvel/internal/export.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quarvel {

class LogIp;
class SubnetMask;

namespace internal {

// Summary reads addresses one at a time and keeps the leading bits they
// share; summarize drives it so that it stops reading as soon as it can.
class Summary {
 public:
  // add reads one address; it returns false once the first bits differ,
  // after which the result is fixed and no further address is read.
  QUARVEL_API bool add(const LogIp& address);
  // addAll reads the addresses in order as add does, until one returns false.
  // The library's loop reads a run of ordinary quads with the kernel inline.
  QUARVEL_API void addAll(std::span<const LogIp> addresses);
  // mask returns the summary mask of the addresses read so far.
  [[nodiscard]] QUARVEL_API SubnetMask mask() const;

 private:
  // addOrdinary takes a 32-bit address while every address read was ordinary.
  bool addOrdinary(std::uint32_t value) noexcept;
  // addBits takes a bit string of any length, column by column.
  bool addBits(std::string_view bits);

  std::string leaders_;      // each column's first bit, once off the 32-bit state
  std::uint32_t first_ = 0;  // the first address, while every address was ordinary
  bool general_ = false;     // leaders_ holds the state
  bool any_ = false;         // an address was read
  bool stopped_ = false;     // the first column disagreed
  std::size_t run_ = 0;      // leading columns that agree (counted up to the longest string)
};

}  // namespace internal
}  // namespace quarvel
