// The doors that the library's own units use to make values, declared for
// the public classes that befriend them. Not part of the public API.
#pragma once
// IWYU pragma: private, include a public quarvel header instead

#include <quarvel/internal/export.hpp>

#include <cstdint>

namespace quarvel::internal {
struct BinaryAccess;
struct CanonicalAccess;
struct IpAccess;
struct RangeAccess;
}  // namespace quarvel::internal
