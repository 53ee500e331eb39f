// Base behaviour of FileSystemItem and the item list.
#include "files/items/file_system_item.h"

#include <cstdlib>

#include "core/strings/string_core.h"
#include "files/streams/byte_stream.h"
#include "files/items/item_child_enumerator.h"
#include "files/items/item_factories.h"
#include "core/base/memory.h"

// ---- ItemList ---------------------------------------------------------------------

ItemList::~ItemList() {
  // Slots emptied by Take and holes left by a null Append are both null here, which ItemDestroy
  // ignores, so nothing handed over is destroyed twice.
  for (uint32_t i = 0; i < count_; ++i) ItemDestroy(items_[i]);
  RtFree(items_);
}

// The list owns the item from the moment of the call, whatever the result, so a caller that gets
// false must not touch or destroy the item again.
bool ItemList::Append(FileSystemItem* item) noexcept {
  if (count_ == capacity_) {
    // Capacity goes 0, 16, 32, 64: the 17th item finds count_ == capacity_ == 16 and makes room
    // for 32.
    const uint32_t capacity = capacity_ < 16 ? 16 : capacity_ * 2;
    // The result stays in a local until it is known to be non-null; on failure items_, count_ and
    // capacity_ still describe the old array, which the destructor walks.
    auto* grown = static_cast<FileSystemItem**>(RtRealloc(items_, capacity * sizeof *items_));
    if (!grown) {
      ItemDestroy(item);
      return false;
    }
    items_ = grown;
    capacity_ = capacity;
  }
  items_[count_++] = item;
  return true;
}

FileSystemItem* ItemList::Take(uint32_t index) noexcept {
  if (index >= count_) return nullptr;
  FileSystemItem* item = items_[index];
  // Only the slot is cleared: count_ and the other indexes stay put, so a loop up to count() can
  // take items as it goes, and a second Take of the same index gives null.
  items_[index] = nullptr;
  return item;
}

// ---- FileSystemItem -----------------------------------------------------------------

namespace {
StringRecord** EmptyText(StringRecord** out) noexcept {
  if (out) *out = nullptr;
  return out;
}
}  // namespace

FileSystemItem::~FileSystemItem() = default;

void FileSystemItem::Destroy(uint32_t flags) noexcept {
  // The destructor is virtual, so either branch runs the derived class's cleanup. After the first
  // branch the object's memory is gone, so nothing may use the item once this returns.
  if (flags & kItemDestroyFree)
    delete this;
  else
    this->~FileSystemItem();
}

void ItemResolveInPlace(FileSystemItem** item, int32_t flags) noexcept {
  if (!item || !*item) return;
  FileSystemItem* resolved = (*item)->ResolveAlias(flags);
  // The base ResolveAlias returns the item itself, and destroying it then would leave *item
  // dangling. A null result keeps the unresolved item, so a non-null *item never becomes null
  // here.
  if (resolved && resolved != *item) {
    ItemDestroy(*item);
    *item = resolved;
  }
}

bool FileSystemItem::IsAlias() noexcept { return false; }
bool FileSystemItem::IsVolumeEntry() noexcept { return false; }
bool FileSystemItem::IsTrash() noexcept { return false; }
bool FileSystemItem::Rename(OwnedString) noexcept { return false; }
// The call is virtual, so a kind that overrides only NativePath gets a matching AbsolutePath;
// DisplayName follows Name in the same way.
StringRecord** FileSystemItem::AbsolutePath(StringRecord** out) noexcept { return NativePath(out); }
StringRecord** FileSystemItem::DisplayName(StringRecord** out) noexcept { return Name(out); }
bool FileSystemItem::OptionFlag() noexcept { return false; }
bool FileSystemItem::SetOptionFlag(bool) noexcept { return false; }
bool FileSystemItem::SetNameProperty(OwnedString text) noexcept { return Rename(std::move(text)); }
StringRecord** FileSystemItem::NameProperty(StringRecord** out) noexcept { return EmptyText(out); }
bool FileSystemItem::SetTextPropertyB(OwnedString) noexcept { return false; }
StringRecord** FileSystemItem::TextPropertyB(StringRecord** out) noexcept { return EmptyText(out); }
bool FileSystemItem::Visible() noexcept { return false; }
bool FileSystemItem::SetVisible(bool) noexcept { return false; }
bool FileSystemItem::Locked() noexcept { return false; }
bool FileSystemItem::SetLocked(bool) noexcept { return false; }
StringRecord** FileSystemItem::SaveInfo(StringRecord** out, FileSystemItem*, int32_t) noexcept {
  return EmptyText(out);
}
StringRecord** FileSystemItem::ShortPath(StringRecord** out) noexcept { return EmptyText(out); }
StringRecord** FileSystemItem::URLPath(StringRecord** out) noexcept {
  return FileItemURLPath(this, out);
}
uint32_t FileSystemItem::TypeCode() noexcept { return kUnknownTypeCode; }
// ItemStreamCopy ignores this result and that of SetCreatorCode, so a kind without such codes can
// still be a copy target.
bool FileSystemItem::SetTypeCode(uint32_t) noexcept { return false; }
uint32_t FileSystemItem::CreatorCode() noexcept { return kUnknownTypeCode; }
bool FileSystemItem::SetCreatorCode(uint32_t) noexcept { return false; }
double FileSystemItem::CreationDate() noexcept { return 0.0; }
bool FileSystemItem::SetCreationDate(double) noexcept { return false; }
double FileSystemItem::ModificationDate() noexcept { return CreationDate(); }
bool FileSystemItem::SetModificationDate(double) noexcept { return false; }
int32_t FileSystemItem::IntegerProperty() noexcept { return -1; }
int32_t FileSystemItem::NumberPropertyB() noexcept { return 0; }
bool FileSystemItem::IsReadable() noexcept { return false; }
// This is not a passive query: an existing file has its first byte read and written back and its
// modification date restored, while a folder or a missing file is tested by creating a file and
// deleting it.
bool FileSystemItem::IsWriteable() noexcept { return ItemWriteProbe(this) != 0; }
int64_t FileSystemItem::Length() noexcept { return 0; }
bool FileSystemItem::SetLength(int64_t) noexcept { return false; }
int32_t FileSystemItem::ActionA() noexcept { return 0; }
// With this null, ItemStreamCopy gives up before it touches the destination.
ByteStream* FileSystemItem::OpenStream(int32_t) noexcept { return nullptr; }
ByteStream* FileSystemItem::OpenStreamExclusive(int32_t) noexcept { return nullptr; }
FileSystemItem* FileSystemItem::Parent() noexcept { return nullptr; }
FileSystemItem* FileSystemItem::Child(OwnedString, int32_t) noexcept { return nullptr; }

void FileSystemItem::ChildList(ItemList& out, int32_t flags) noexcept {
  // The caller's flags decide whether shortcuts are resolved.
  const int32_t count = Count();
  // A null from ChildAt is appended as a hole and does not end the loop; only a failed Append
  // does. Nothing is returned, so callers that need the full list compare RtAllocFailureCount
  // before and after, as FolderDeleteRecursive does.
  for (int32_t i = 0; i < count; ++i)
    if (!out.Append(ChildAt(i, flags))) break;
}

ItemChildEnumerator* FileSystemItem::ChildEnumerator(int32_t flags) noexcept {
  // The enumerator works on its own clone of the folder and on names taken at construction, so it
  // does not depend on this item staying alive. Null can also mean that memory ran short while the
  // names were gathered.
  return IsFolder() ? ItemChildEnumeratorNew(this, flags) : nullptr;
}

int32_t FileSystemItem::Count() noexcept { return 0; }
FileSystemItem* FileSystemItem::ChildAt(int32_t, int32_t) noexcept { return nullptr; }
FileSystemItem* FileSystemItem::ResolveAlias(int32_t) noexcept { return this; }
int32_t FileSystemItem::ActionB() noexcept { return 0; }
bool FileSystemItem::CreateAsFolder() noexcept { return false; }
ByteStream* FileSystemItem::CreateStream(OwnedString) noexcept { return nullptr; }
bool FileSystemItem::Delete() noexcept { return false; }
// An item that is not a folder gives false and is left in place. For a folder, the tree is listed
// first and then deleted from the deepest items up, ending with the folder itself.
bool FileSystemItem::DeleteAll() noexcept { return FolderDeleteRecursive(this) != 0; }

bool FileSystemItem::CopyTo(FileSystemItem* destination) noexcept {
  if (!destination) {
    lastError = FileError::InvalidArgument;
    return false;
  }
  // A folder as destination receives a child with the source's name. The data moves in chunks of
  // up to 4096 bytes, so 10000 bytes go as 4096, 4096 and 1808.
  return ItemStreamCopy(this, destination) != 0;
}

bool FileSystemItem::MoveTo(FileSystemItem* destination) noexcept {
  if (!destination) {
    lastError = FileError::InvalidArgument;
    return false;
  }
  // Moving a file onto itself is done: deleting the "source" would lose it.
  if (SameFileAs(destination)) return true;
  if (!CopyTo(destination)) return false;
  return Delete();
}

bool FileSystemItem::Launch(OwnedString, bool) noexcept { return false; }
bool FileSystemItem::MoveToTrash() noexcept { return false; }
bool FileSystemItem::SetPath(OwnedString) noexcept { return false; }
// Two objects naming one file compare unequal here. ItemStreamCopy deletes its target before
// writing and relies on this answer to spare the source, so a kind whose items can share a file
// has to override it.
bool FileSystemItem::SameFileAs(FileSystemItem* other) noexcept { return other == this; }
bool FileSystemItem::SetIntegerProperty(int32_t) noexcept { return false; }
