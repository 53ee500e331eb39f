// The library's one allocator. Every heap block the library makes for its
// own records goes through these calls, so that a lack of memory can be
// produced on purpose (a test fails the Nth allocation) and so that blocks
// still alive can be counted the way records and objects are.
//
// The blocks are the C run time's own (no header is added): a block from
// RtAlloc may be handed to code that frees it with free(), and the only cost
// of such a mismatch is a live count that drifts, never a damaged heap.
// Nothing is locked: the library runs on cooperative threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// A block of `size` bytes (at least one byte is reserved for 0), or null
// when memory is short or a failure was asked for.
void* RtAlloc(size_t size) noexcept;

// `count` blocks of `size` bytes, zero-filled; null when memory is short,
// asked to fail, or when count * size does not fit in a size_t.
void* RtCalloc(size_t count, size_t size) noexcept;

// `block` (null = a new block) resized to `size` bytes. Null on failure, and
// then `block` is untouched and still the caller's.
void* RtRealloc(void* block, size_t size) noexcept;

// Frees a block of the calls above; null is ignored.
void RtFree(void* block) noexcept;

// A copy of the NUL-terminated `text` (null is read as ""), or null.
char* RtStrDup(const char* text) noexcept;

// `count` elements of a trivially destructible type, value-initialised
// (zero for scalars); null on failure or on an overflowing count. Free with
// RtFree.
template <typename T>
T* RtAllocArray(size_t count) noexcept {
  return static_cast<T*>(RtCalloc(count ? count : 1, sizeof(T)));
}

// Allocations refused so far (injected or real). A step whose result is
// empty cannot always tell an empty text from one it had no memory for;
// comparing this count before and after tells it.
uint32_t RtAllocFailureCount() noexcept;

// Blocks made and not yet freed since the process started.
int32_t RtLiveBlockCount() noexcept;

// Takes a block that lives as long as the process (a cache made on first
// use) out of the live count, so that the test that happened to make it
// does not see a leak. Free such a block, if ever, with RtFreeKept.
void RtBlockKeep(void* block) noexcept;
void RtFreeKept(void* block) noexcept;
// Puts a block that its owner kept back for reuse (RtBlockKeep) into the
// live count again, as a new allocation: failures are injected as for
// RtAlloc. The block, or null (the block still kept) when this allocation
// is to fail.
void* RtBlockReuse(void* block) noexcept;
// RtRealloc for such a kept block (null = a new kept block): failures are
// injected as for any allocation, the live count is left alone.
void* RtReallocKept(void* block, size_t size) noexcept;

// Failure injection. After RtAllocFailNth(n), n >= 1, the nth allocation
// from now fails; with `andLater` every allocation after it fails too.
// n = 0 stops the injection. RtAllocFailureHit tells whether the injected
// failure has happened since the last RtAllocFailNth.
void RtAllocFailNth(int32_t n, bool andLater = false) noexcept;
bool RtAllocFailureHit() noexcept;

// Class-specific allocation for the library's heap classes: `new T(...)`
// and `new (std::nothrow) T(...)` both go through the seam and give null
// when memory is short (the allocation functions are non-throwing, so the
// constructor is then not run), and `delete` (also through a virtual
// destructor) gives the block back. Place it in the public part of a class.
#define RT_HEAP_ALLOCATED                                                              \
  static void* operator new(size_t size) noexcept { return RtAlloc(size); }            \
  static void* operator new(size_t size, const std::nothrow_t&) noexcept {             \
    return RtAlloc(size);                                                              \
  }                                                                                    \
  static void* operator new(size_t, void* place) noexcept { return place; }            \
  static void operator delete(void* block) noexcept { RtFree(block); }                 \
  static void operator delete(void* block, const std::nothrow_t&) noexcept {           \
    RtFree(block);                                                                     \
  }                                                                                    \
  static void operator delete(void*, void*) noexcept {}

// As RT_HEAP_ALLOCATED for objects that live until the process ends (exit
// clean-ups, registries): their blocks are kept out of the live count, so
// that whoever made one first does not see it as a leak.
#define RT_HEAP_ALLOCATED_KEPT                                                         \
  static void* operator new(size_t size) noexcept {                                    \
    void* block = RtAlloc(size);                                                       \
    if (block) RtBlockKeep(block);                                                     \
    return block;                                                                      \
  }                                                                                    \
  static void* operator new(size_t size, const std::nothrow_t&) noexcept {             \
    return operator new(size);                                                         \
  }                                                                                    \
  static void* operator new(size_t, void* place) noexcept { return place; }            \
  static void operator delete(void* block) noexcept { RtFreeKept(block); }             \
  static void operator delete(void* block, const std::nothrow_t&) noexcept {           \
    RtFreeKept(block);                                                                 \
  }                                                                                    \
  static void operator delete(void*, void*) noexcept {}
