// The character tests the calculator's own scanners share, so that every
// command agrees on what a digit is (ASCII only, never a locale's digit).
#pragma once

namespace quarvel::cli {

// isDigit tells whether c is '0' to '9'.
[[nodiscard]] constexpr bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

}  // namespace quarvel::cli
