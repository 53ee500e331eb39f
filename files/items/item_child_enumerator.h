// ItemChildEnumerator: walks the children of a folder one by one.
//
// The child names are taken once, when the enumerator is made (shortcuts
// by their own names); each advance opens the next child by name and skips
// names that no longer exist. With nonzero flags a shortcut child is
// resolved to its target when it is reached.
#pragma once

#include "core/base/api.h"
#include "files/items/file_system_item.h"
#include "core/base/memory.h"

class ItemChildEnumerator {
 public:
  RT_HEAP_ALLOCATED
  // Keeps a Clone of `folder` (borrowed) and the names of its children.
  ItemChildEnumerator(FileSystemItem* folder, int32_t flags) noexcept;
  ItemChildEnumerator(const ItemChildEnumerator&) = delete;
  ItemChildEnumerator& operator=(const ItemChildEnumerator&) = delete;
  virtual ~ItemChildEnumerator();

  // True when a further existing child was opened; false at the end (and
  // every time after), and false with outOfMemory() set when memory ran
  // short: the position then stays, and the next advance tries again.
  bool Next() noexcept;
  // Whether the last advance (or, for every advance, the taking of the
  // names) ran short of memory.
  bool outOfMemory() const noexcept { return outOfMemory_ != 0; }
  // The current child (owned by the enumerator), null before the first
  // successful advance and after the end.
  FileSystemItem* current() const noexcept { return current_; }
  int32_t position() const noexcept { return position_; }
  int32_t nameCount() const noexcept { return int32_t(nameCount_); }

 private:
  void TakeNames(FileSystemItem* folder) noexcept;

  FileSystemItem* folder_ = nullptr;
  FileSystemItem* current_ = nullptr;
  int32_t position_ = -1;
  StringRecord** names_ = nullptr;
  uint32_t nameCount_ = 0;
  uint8_t flags_ = 0;
  uint8_t namesShort_ = 0;  // some name is missing: no walk would be whole
  uint8_t outOfMemory_ = 0;
};

// A new enumerator (heap), or null when memory is short (for the enumerator
// or for any child's name) or `folder` is null.
ItemChildEnumerator* ItemChildEnumeratorNew(FileSystemItem* folder, int32_t flags) noexcept;

// Builds an enumerator in `memory` (storage of the caller's, at least
// sizeof(ItemChildEnumerator) bytes, ended with ItemChildEnumeratorDestroy(e, 0)).
RT_ENTRY ItemChildEnumerator* ItemChildEnumeratorConstruct(void* memory, FileSystemItem* folder,
                                                           int32_t flags) noexcept;
RT_ENTRY RtBool ItemChildEnumeratorNext(ItemChildEnumerator* enumerator) noexcept;
// Ends the enumerator; bit 0 of `flags` also frees a heap enumerator.
void ItemChildEnumeratorDestroy(ItemChildEnumerator* enumerator, uint32_t flags) noexcept;
