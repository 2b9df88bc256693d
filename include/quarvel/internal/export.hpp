// QUARVEL_API marks what the library exports. The library is built with
// hidden visibility, so a shared libquarvel exports the public operations
// and the few internal functions that public inline code calls, nothing
// else. The attribute means the same when building and when using the
// library, static or shared, so no definition is needed on either side.
#pragma once
// IWYU pragma: private, include a public quarvel header instead

#if defined(__GNUC__) || defined(__clang__)
#define QUARVEL_API __attribute__((visibility("default")))
#else
#define QUARVEL_API
#endif

// QUARVEL_LOCAL keeps a member of an exported class out of the exports:
// what only the library and its own tests call, such as a constructor that
// takes an internal type.
#if defined(__GNUC__) || defined(__clang__)
#define QUARVEL_LOCAL __attribute__((visibility("hidden")))
#else
#define QUARVEL_LOCAL
#endif
