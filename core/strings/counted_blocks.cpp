// The three process-wide maps of counted raw text blocks.
#include "core/strings/counted_blocks.h"
#include "core/base/memory.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

namespace {

using BlockMap = std::unordered_map<const void*, int32_t>;

// Built on first use and never destroyed, so blocks released by static
// destructors of other files still find their map.
BlockMap& MapOf(int which) {
  // One allocation holds all three maps, so the first use of any family builds the others too;
  // `which` must be 0 to 2.
  static BlockMap* maps = new BlockMap[3];
  return maps[which];
}

enum { kCMap = 0, kWideMap = 1, kPascalMap = 2 };

// Looks the block up with find rather than operator[], which would enter an unknown address and
// make it look counted.
void Retain(int which, const void* block) {
  if (!block) return;
  BlockMap& map = MapOf(which);
  auto it = map.find(block);
  if (it != map.end()) ++it->second;
}

void Release(int which, void* block) {
  if (!block) return;
  BlockMap& map = MapOf(which);
  auto it = map.find(block);
  if (it == map.end()) return;
  // With a count of 2 the block stays at 1; with a count of 1 it falls through to be removed and
  // freed.
  if (--it->second > 0) return;
  // The entry goes before the memory, so the map never lists an address that the allocator may
  // hand out again.
  map.erase(it);
  RtFree(block);
}

// Takes ownership in either outcome for a non-null block: it ends up in the map or is freed, so a
// caller must not touch it after false. Adopting an address already in the map sets its count back
// to 1.
bool Adopt(int which, void* block) {
  if (!block) return false;
  // Inserting may throw when memory is short; the exception is caught here because the callers are
  // noexcept.
  try {
    MapOf(which)[block] = 1;
    return true;
  } catch (...) {
    RtFree(block);
    return false;
  }
}

int32_t CountOf(int which, const void* block) {
  const BlockMap& map = MapOf(which);
  auto it = map.find(block);
  return it == map.end() ? -1 : it->second;
}

}  // namespace

RT_ENTRY void CStringBlockRetain(char* block) noexcept { Retain(kCMap, block); }
RT_ENTRY void WideStringBlockRetain(char16_t* block) noexcept { Retain(kWideMap, block); }
RT_ENTRY void PascalStringBlockRetain(uint8_t* block) noexcept { Retain(kPascalMap, block); }

RT_ENTRY void CStringBlockRelease(char* block) noexcept { Release(kCMap, block); }
RT_ENTRY void WideStringBlockRelease(char16_t* block) noexcept { Release(kWideMap, block); }
RT_ENTRY void PascalStringBlockRelease(uint8_t* block) noexcept { Release(kPascalMap, block); }

// The order matters when both arguments are the same block: a count of 1 goes to 2 and back to 1,
// whereas releasing first would free the block that is being kept.
RT_ENTRY void CStringBlockAssign(char* newBlock, char* oldBlock) noexcept {
  CStringBlockRetain(newBlock);
  CStringBlockRelease(oldBlock);
}

RT_ENTRY void WideStringBlockAssign(char16_t* newBlock, char16_t* oldBlock) noexcept {
  WideStringBlockRetain(newBlock);
  WideStringBlockRelease(oldBlock);
}

RT_ENTRY void PascalStringBlockAssign(uint8_t* newBlock, uint8_t* oldBlock) noexcept {
  PascalStringBlockRetain(newBlock);
  PascalStringBlockRelease(oldBlock);
}

bool CStringBlockAdopt(char* block) noexcept { return Adopt(kCMap, block); }
bool WideStringBlockAdopt(char16_t* block) noexcept { return Adopt(kWideMap, block); }
bool PascalStringBlockAdopt(uint8_t* block) noexcept { return Adopt(kPascalMap, block); }

int32_t CStringBlockCount(const char* block) noexcept { return CountOf(kCMap, block); }
int32_t WideStringBlockCount(const char16_t* block) noexcept { return CountOf(kWideMap, block); }
int32_t PascalStringBlockCount(const uint8_t* block) noexcept {
  return CountOf(kPascalMap, block);
}

int32_t CountedBlockLiveCount() noexcept {
  return int32_t(MapOf(kCMap).size() + MapOf(kWideMap).size() + MapOf(kPascalMap).size());
}

RT_ENTRY char* CStringBlockDuplicate(const char* text) noexcept {
  const char* source = text ? text : "";
  size_t n = std::strlen(source);
  auto* block = static_cast<char*>(RtAlloc(n + 1));
  if (!block) return nullptr;
  // The extra byte carries the terminating zero along: "abc" takes 4 bytes.
  std::memcpy(block, source, n + 1);
  // A failed adopt has already freed the block, so nothing is left to release here.
  return CStringBlockAdopt(block) ? block : nullptr;
}

