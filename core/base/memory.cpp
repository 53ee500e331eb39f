/*
 * Wraps the C heap with a count of live blocks, a count of refused requests and a failure that can
 * be planned ahead. RtBlockKeep takes a block out of the live count; RtFreeKept and RtReallocKept
 * then handle it without touching that count, until RtBlockReuse adds it again.
 */
#include "core/base/memory.h"

#include <cstdlib>
#include <cstring>

namespace {
int32_t g_live = 0;
uint32_t g_refused = 0;
// Allocations left before the injected failure (0 = none asked for).
int32_t g_failCountdown = 0;
bool g_failLater = false;
bool g_failing = false;  // the injected failure happened and `andLater` holds
bool g_failureHit = false;

// True when this allocation is to fail on purpose.
bool InjectedFailure() noexcept {
  if (g_failing) return true;
  if (g_failCountdown == 0) return false;
  // With a countdown of 3, two requests pass and the third fails. The countdown then rests at 0,
  // so later ones pass unless g_failLater is set.
  if (--g_failCountdown != 0) return false;
  g_failureHit = true;
  g_failing = g_failLater;
  return true;
}

void* Refused() noexcept {
  ++g_refused;
  return nullptr;
}

// Every allocation function's result of a new block passes here.
void* Counted(void* block) noexcept {
  if (block)
    ++g_live;
  else
    ++g_refused;
  return block;
}
}  // namespace

void* RtAlloc(size_t size) noexcept {
  if (InjectedFailure()) return Refused();
  // A size of 0 asks for one byte, so null means failure and nothing else.
  return Counted(std::malloc(size ? size : 1));
}

void* RtCalloc(size_t count, size_t size) noexcept {
  // The division catches a product that would overflow, before the request can use up a step of
  // the countdown.
  if (size && count > SIZE_MAX / size) return Refused();
  if (InjectedFailure()) return Refused();
  return Counted(std::calloc(count ? count : 1, size ? size : 1));
}

void* RtRealloc(void* block, size_t size) noexcept {
  if (InjectedFailure()) return Refused();
  void* grown = std::realloc(block, size ? size : 1);
  // On failure the old block is still valid and still counted, so the caller must keep its
  // pointer.
  if (!grown) return Refused();
  if (!block) ++g_live;
  return grown;
}

void RtFree(void* block) noexcept {
  if (!block) return;
  --g_live;
  std::free(block);
}

char* RtStrDup(const char* text) noexcept {
  if (!text) text = "";
  const size_t size = std::strlen(text) + 1;
  char* copy = static_cast<char*>(RtAlloc(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

int32_t RtLiveBlockCount() noexcept { return g_live; }

// A kept block must end in RtFreeKept, as RtFree would lower the count a second time.
void RtBlockKeep(void* block) noexcept {
  if (block) --g_live;
}

void RtFreeKept(void* block) noexcept { std::free(block); }

void* RtBlockReuse(void* block) noexcept {
  // Null here does not free the block: it stays with the caller, uncounted.
  if (InjectedFailure()) return Refused();
  return Counted(block);
}

void* RtReallocKept(void* block, size_t size) noexcept {
  if (InjectedFailure()) return Refused();
  void* grown = std::realloc(block, size ? size : 1);
  return grown ? grown : Refused();
}

uint32_t RtAllocFailureCount() noexcept { return g_refused; }

void RtAllocFailNth(int32_t n, bool andLater) noexcept {
  g_failCountdown = n > 0 ? n : 0;
  g_failLater = andLater;
  g_failing = false;
  g_failureHit = false;
}

bool RtAllocFailureHit() noexcept { return g_failureHit; }
