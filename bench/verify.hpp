// The check run before anything is timed: every benchmarked operation gives
// the same answer as its baseline on the shared inputs, and the odd
// spellings really miss the fast path.
#pragma once

namespace quarvel::bench {

// verify returns whether every check passed; it writes each failure to stderr.
[[nodiscard]] bool verify();

}  // namespace quarvel::bench
