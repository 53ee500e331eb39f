#include "files/items/item_child_enumerator.h"
#include "core/base/memory.h"

#include <cstdlib>
#include <new>

ItemChildEnumerator::ItemChildEnumerator(FileSystemItem* folder, int32_t flags) noexcept {
  const uint32_t refused = RtAllocFailureCount();
  flags_ = flags != 0 ? 1 : 0;
  TakeNames(folder);
  // A child whose item or name memory ran short for would be skipped as
  // if it had vanished.
  namesShort_ = RtAllocFailureCount() != refused ? 1 : 0;
  outOfMemory_ = namesShort_;
}

void ItemChildEnumerator::TakeNames(FileSystemItem* folder) noexcept {
  folder_ = folder ? folder->Clone() : nullptr;
  if (!folder_) return;
  // The names are the children's own: a shortcut is listed as itself, and
  // the flags apply when it is reached.
  ItemList children;
  folder_->ChildList(children, 0);
  if (children.count() == 0) return;
  names_ = static_cast<StringRecord**>(RtCalloc(children.count(), sizeof *names_));
  if (!names_) return;
  for (uint32_t i = 0; i < children.count(); ++i) {
    // A child that vanished between the count and the scan leaves no name.
    if (FileSystemItem* child = children.at(i)) child->Name(&names_[nameCount_++]);
  }
}

ItemChildEnumerator::~ItemChildEnumerator() {
  ItemDestroy(current_);
  ItemDestroy(folder_);
  for (uint32_t i = 0; i < nameCount_; ++i) StringRelease(names_[i]);
  RtFree(names_);
}

bool ItemChildEnumerator::Next() noexcept {
  ItemDestroy(current_);
  current_ = nullptr;
  outOfMemory_ = namesShort_;
  if (!folder_ || namesShort_) return false;
  while (position_ < int32_t(nameCount_)) {
    ++position_;
    if (position_ >= int32_t(nameCount_)) break;
    const uint32_t refused = RtAllocFailureCount();
    FileSystemItem* child =
        folder_->Child(OwnedString::Share(names_[position_]), flags_ ? kResolveAliases : 0);
    const bool there = child && child->Exists();
    if (RtAllocFailureCount() != refused) {
      // Whether this child is there is not known: it is not skipped.
      ItemDestroy(child);
      --position_;
      outOfMemory_ = 1;
      return false;
    }
    if (there) {
      current_ = child;
      return true;
    }
    ItemDestroy(child);
  }
  position_ = int32_t(nameCount_);
  return false;
}

ItemChildEnumerator* ItemChildEnumeratorNew(FileSystemItem* folder, int32_t flags) noexcept {
  if (!folder) return nullptr;
  auto* enumerator = new (std::nothrow) ItemChildEnumerator(folder, flags);
  if (enumerator && enumerator->outOfMemory()) {
    delete enumerator;
    return nullptr;
  }
  return enumerator;
}

RT_ENTRY ItemChildEnumerator* ItemChildEnumeratorConstruct(void* memory, FileSystemItem* folder,
                                                           int32_t flags) noexcept {
  if (!memory) return nullptr;
  return new (memory) ItemChildEnumerator(folder, flags);
}

RT_ENTRY RtBool ItemChildEnumeratorNext(ItemChildEnumerator* enumerator) noexcept {
  return RtBoolOf(enumerator && enumerator->Next());
}

void ItemChildEnumeratorDestroy(ItemChildEnumerator* enumerator, uint32_t flags) noexcept {
  if (!enumerator) return;
  if (flags & 1)
    delete enumerator;
  else
    enumerator->~ItemChildEnumerator();
}
