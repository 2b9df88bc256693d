// The calculator as a function: main calls it, and so do the tests and the
// fuzz target that run it in-process.
#pragma once

namespace quarvel::cli {

// runCalculator runs the command argv names on the standard streams (file
// descriptors 0, 1 and 2) and returns its exit status: 0 on success, 1 when
// the input is refused, 2 for a usage error; a command whose status is its
// answer (contains, grep, check) says in its row what a failure exits with.
// Never throws; out of memory is told as "quarvel: out of memory".
// Example: runCalculator(2, {"quarvel", "10.0.0.0/24"}) prints the report, returns 0.
[[nodiscard]] int runCalculator(int argc, const char* const* argv) noexcept;

}  // namespace quarvel::cli
