// Every form of operator new and delete, replaced for the allocation-failure
// injector of support/alloc_failure.hpp. Linked into the executables that
// sweep allocation failures; left out where the sanitizer runtime owns them.
#include <cstddef>
#include <cstdlib>
#include <new>

#include "support/alloc_failure.hpp"

#ifndef QUARVEL_RUNTIME_OWNS_NEW
// NOLINTBEGIN(misc-new-delete-overloads, cppcoreguidelines-no-malloc)
namespace {

using quarvel::support::injector;

// Both allocateOrThrow and allocateOrNull end here once the injector lets a request through; a
// null from the C allocator becomes std::bad_alloc, so a normal return is never null.
void* allocate(std::size_t size, std::size_t alignment) {
  // malloc(0) may return null, which would be taken for exhaustion below, while operator new must
  // give a non-null pointer even for zero bytes.
  if (size == 0) size = 1;
  // The size is rounded up because aligned_alloc may demand a multiple of the alignment: 100 bytes
  // at alignment 64 become 163 / 64 * 64 = 128.
  void* block = alignment <= alignof(std::max_align_t)
                    ? std::malloc(size)
                    : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// Counts only while armed, since && stops before the increment otherwise. Equality makes one
// request fail, not all later ones: with count at 0 and failAt at 3, the third call returns true
// and the fourth false.
[[nodiscard]] bool failsNow() noexcept {
  return injector.armed && ++injector.count == injector.failAt;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
  if (failsNow()) {
    // Set only for an injected failure; a bad_alloc from allocate leaves it alone.
    injector.threw = true;
    throw std::bad_alloc();
  }
  return allocate(size, alignment);
}

void* allocateOrNull(std::size_t size, std::size_t alignment) noexcept {
  if (failsNow()) {
    injector.refused = true;
    return nullptr;
  }
  // An exception leaving this noexcept function would end the program, so real exhaustion is
  // turned into null, with refused left unset.
  try {
    return allocate(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

// Alignment 0 marks a form without an alignment argument and always selects malloc.
void* operator new(std::size_t size) { return allocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return allocateOrThrow(size, static_cast<std::size_t>(a));
}
// The nothrow forms advance the same count as the throwing ones, so failAt indexes one common
// sequence.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, 0);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, static_cast<std::size_t>(a));
}
// free releases blocks from malloc and aligned_alloc alike and ignores null, so every delete form
// can drop its size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
// A nothrow new expression calls these forms when the constructor throws.
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
// NOLINTEND(misc-new-delete-overloads, cppcoreguidelines-no-malloc)
#endif
