// The doors that the library's own units use to make values, declared for
// the public classes that befriend them, and addressAt, which only the
// library's units call. Not part of the public API.
#pragma once
// IWYU pragma: private, include a public quarvel header instead

#include <quarvel/internal/export.hpp>

#include <cstdint>

namespace quarvel {

class LogIp;

namespace internal {
struct BinaryAccess;
struct CanonicalAccess;
struct IpAccess;
struct RangeAccess;

// addressAt returns the LogIp of a 32-bit value in canonical text.
[[nodiscard]] QUARVEL_API LogIp addressAt(std::uint32_t value);
}  // namespace internal
}  // namespace quarvel
