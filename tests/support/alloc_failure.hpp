// An allocation-failure injector for tests. An executable that compiles
// support/replaced_new.cpp has operator new replaced with one that counts
// allocations while armed and fails the chosen one: a throwing form throws
// std::bad_alloc, a nothrow form returns null. The replacement allocates
// with malloc and frees with free, so the sanitizers still see every block.
// Under ThreadSanitizer (clang links its runtime whole, its own operator new
// included) nothing is replaced: QUARVEL_SKIP_UNLESS_REPLACED skips there.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <utility>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUARVEL_RUNTIME_OWNS_NEW 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QUARVEL_RUNTIME_OWNS_NEW 1
#endif

// QUARVEL_SKIP_UNLESS_REPLACED skips a test where operator new is the runtime's.
#ifdef QUARVEL_RUNTIME_OWNS_NEW
#define QUARVEL_SKIP_UNLESS_REPLACED() GTEST_SKIP() << "the sanitizer runtime owns operator new"
#else
#define QUARVEL_SKIP_UNLESS_REPLACED() static_cast<void>(0)
#endif

namespace quarvel::support {

// Injector: while armed, every allocation is counted and the one numbered
// failAt fails. Only the thread that armed it allocates while armed.
struct Injector {
  bool armed = false;
  std::size_t count = 0;
  std::size_t failAt = 0;
  bool threw = false;    // a throwing allocation failed
  bool refused = false;  // a nothrow allocation returned null
};
// The replacement's hook, one for the whole program.
inline Injector injector;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// arm starts counting allocations, failing the n-th (none for n = 0).
inline void arm(std::size_t n) noexcept { injector = {true, 0, n, false, false}; }

// FailingRun is what one run with an allocation made to fail gave.
struct FailingRun {
  std::string result;          // the operation's text, unless it threw std::bad_alloc
  bool threwBadAlloc = false;  // std::bad_alloc came out of the operation
  Injector seen;               // the injector as the run left it
};

// runFailing runs operation (giving a std::string) with the failAt-th
// allocation failing (0: none), and disarms the injector after.
template <class Operation>
FailingRun runFailing(std::size_t failAt, Operation&& operation) {
  FailingRun run;
  arm(failAt);
  try {
    run.result = std::forward<Operation>(operation)();
  } catch (const std::bad_alloc&) {
    run.threwBadAlloc = true;
  }
  run.seen = injector;
  injector.armed = false;
  return run;
}

}  // namespace quarvel::support
