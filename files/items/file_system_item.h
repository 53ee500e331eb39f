// FileSystemItem: a file, folder or virtual-volume entry behind one interface.
//
// Internal to the library: the application holds a FileSystemItemObject
// (files/file_item_object.h) whose private data owns one item.
//
// Ownership: an item has exactly one owner and is ended with Destroy.
// Operations that return an item (Clone, Parent, Child, ChildAt, a
// ResolveAlias that gives a different item, the factories) return a new item
// the caller owns. String arguments are consumed (OwnedString by value).
// Text results are written into a caller-supplied out holder, whose previous
// content is neither read nor released, and the holder is returned; the
// caller owns the reference.
//
// Last error: the file-changing operations (rename, create folder, delete,
// copy, move, launch) clear it first and leave a FileError code or an
// unmapped Windows code on failure; the native stream openers leave the
// failed stream's Windows code as it is; queries leave it alone.
//
// Alias flags: kResolveAliases asks Child, ChildAt, ChildList,
// ChildEnumerator and ResolveAlias to resolve shortcuts.
//
// Roles this library binds to the operations the interface leaves open:
//   OptionFlag / SetOptionFlag        the per-user option flag: native
//                                     items answer whether the user's
//                                     settings show file-name extensions;
//                                     the base gives false for both.
//   SetNameProperty / NameProperty    the item's name (the interface's
//                                     first text property): the setter
//                                     renames, the base getter gives the
//                                     empty text.
//   SetTextPropertyB / TextPropertyB  unbound: false / the empty text.
//   IntegerProperty / SetIntegerProperty
//                                     the native item's integer property
//                                     (the interface's first number
//                                     property; the base gives -1, "none").
//   NumberPropertyB                   the kind of a volume entry (0 for a
//                                     missing one); elsewhere unbound: 0.
//   ActionA, ActionB                  unbound: 0.
//   SetPath                           makes the item refer to a changed path.
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "files/items/file_error.h"
#include "core/strings/owned_string.h"
#include "core/base/memory.h"

class ByteStream;
class ItemChildEnumerator;
class FileSystemItem;

constexpr int32_t kResolveAliases = 64;
constexpr uint32_t kItemDestroyFree = 1;
constexpr uint32_t kUnknownTypeCode = 0x3F3F3F3F;  // '????'

// A growable list of items that owns the items it still holds: taking an
// item out (Take) hands it over; whatever is left is destroyed with the list.
class ItemList {
 public:
  ItemList() noexcept = default;
  ItemList(const ItemList&) = delete;
  ItemList& operator=(const ItemList&) = delete;
  ~ItemList();
  // False (and the item destroyed) when memory is short. Null is kept as a
  // hole so that indexes stay those of the source.
  bool Append(FileSystemItem* item) noexcept;
  uint32_t count() const noexcept { return count_; }
  FileSystemItem* at(uint32_t index) const noexcept { return index < count_ ? items_[index] : nullptr; }
  FileSystemItem* Take(uint32_t index) noexcept;

 private:
  FileSystemItem** items_ = nullptr;
  uint32_t count_ = 0, capacity_ = 0;
};

class FileSystemItem {
 public:
  RT_HEAP_ALLOCATED
  FileSystemItem() noexcept = default;
  FileSystemItem(const FileSystemItem&) = delete;
  FileSystemItem& operator=(const FileSystemItem&) = delete;
  virtual ~FileSystemItem();

  // Ends the item; with kItemDestroyFree the memory is freed as well (items
  // made with new), without it only the destructor runs (items built in
  // storage of the caller's).
  void Destroy(uint32_t flags = kItemDestroyFree) noexcept;

  virtual FileSystemItem* Clone() noexcept = 0;
  virtual bool Exists() noexcept = 0;
  // A shortcut whose target path differs from its own path. Base: false.
  virtual bool IsAlias() noexcept;
  virtual bool IsFolder() noexcept = 0;
  virtual bool IsVolumeEntry() noexcept;  // base: false
  virtual bool IsTrash() noexcept;        // base: false
  virtual StringRecord** Name(StringRecord** out) noexcept = 0;
  virtual bool Rename(OwnedString name) noexcept;                 // base: false
  virtual StringRecord** AbsolutePath(StringRecord** out) noexcept;  // base: NativePath
  // The platform path; a folder's ends with the separator.
  virtual StringRecord** NativePath(StringRecord** out) noexcept = 0;
  virtual StringRecord** DisplayName(StringRecord** out) noexcept;  // base: Name
  virtual bool OptionFlag() noexcept;
  virtual bool SetOptionFlag(bool value) noexcept;
  virtual bool SetNameProperty(OwnedString text) noexcept;  // base: Rename
  virtual StringRecord** NameProperty(StringRecord** out) noexcept;
  virtual bool SetTextPropertyB(OwnedString text) noexcept;
  virtual StringRecord** TextPropertyB(StringRecord** out) noexcept;
  virtual bool Visible() noexcept;
  virtual bool SetVisible(bool value) noexcept;
  virtual bool Locked() noexcept;
  virtual bool SetLocked(bool value) noexcept;
  // The saved reference. Base: the empty text (base item and mode ignored).
  virtual StringRecord** SaveInfo(StringRecord** out, FileSystemItem* base, int32_t mode) noexcept;
  virtual StringRecord** ShortPath(StringRecord** out) noexcept;  // base: the empty text
  // The file URL in UTF-8. Base: built from the parent chain (FileItemURLPath).
  virtual StringRecord** URLPath(StringRecord** out) noexcept;
  virtual uint32_t TypeCode() noexcept;      // base: '????'
  virtual bool SetTypeCode(uint32_t code) noexcept;
  virtual uint32_t CreatorCode() noexcept;   // base: '????'
  virtual bool SetCreatorCode(uint32_t code) noexcept;
  // Dates are seconds since 1904-01-01. Base: 0.0; the modification date
  // falls back to the creation date.
  virtual double CreationDate() noexcept;
  virtual bool SetCreationDate(double seconds) noexcept;
  virtual double ModificationDate() noexcept;
  virtual bool SetModificationDate(double seconds) noexcept;
  virtual int32_t IntegerProperty() noexcept;  // base: -1
  virtual int32_t NumberPropertyB() noexcept;  // base: 0
  virtual bool IsReadable() noexcept;
  virtual bool IsWriteable() noexcept;  // base: ItemWriteProbe
  virtual int64_t Length() noexcept;    // base: 0
  virtual bool SetLength(int64_t length) noexcept;
  virtual int32_t ActionA() noexcept;
  // A new stream on the item's file (mode 1 read, any other read and write),
  // or null. Base: null.
  virtual ByteStream* OpenStream(int32_t mode) noexcept;
  // The same, opened without sharing. Base: null.
  virtual ByteStream* OpenStreamExclusive(int32_t mode) noexcept;
  virtual FileSystemItem* Parent() noexcept;  // base: null
  // The child of that name, whether or not it exists. Base: null.
  virtual FileSystemItem* Child(OwnedString name, int32_t flags) noexcept;
  // Appends Count children, each from ChildAt(i, flags), in index order.
  virtual void ChildList(ItemList& out, int32_t flags) noexcept;
  // A new enumerator over the children when IsFolder, else null.
  virtual ItemChildEnumerator* ChildEnumerator(int32_t flags) noexcept;
  virtual int32_t Count() noexcept;  // base: 0
  virtual FileSystemItem* ChildAt(int32_t index, int32_t flags) noexcept;  // base: null
  // The item itself, or a new item for the alias target (which the caller
  // owns; the caller then destroys the old one). Base: this.
  virtual FileSystemItem* ResolveAlias(int32_t flags) noexcept;
  virtual int32_t ActionB() noexcept;
  virtual bool CreateAsFolder() noexcept;
  // A new writable stream on a new (emptied) file, or null. Base: null.
  virtual ByteStream* CreateStream(OwnedString type) noexcept;
  virtual bool Delete() noexcept;
  virtual bool DeleteAll() noexcept;  // base: FolderDeleteRecursive
  // Base: ItemStreamCopy. A null destination leaves 100 and gives false.
  virtual bool CopyTo(FileSystemItem* destination) noexcept;
  // Base: CopyTo, then Delete when that worked; the source is never deleted
  // after a failed copy. A null destination leaves 100.
  virtual bool MoveTo(FileSystemItem* destination) noexcept;
  virtual bool Launch(OwnedString parameters, bool activate) noexcept;  // base: false
  virtual bool MoveToTrash() noexcept;
  // Makes the item refer to a changed path. Base: false.
  virtual bool SetPath(OwnedString path) noexcept;
  // True when `other` names the same file as this item (not merely the
  // same object). Base: identity of the objects.
  virtual bool SameFileAs(FileSystemItem* other) noexcept;
  // Stores the integer property IntegerProperty gives. Base: false.
  virtual bool SetIntegerProperty(int32_t value) noexcept;

  int32_t lastError = 0;
};

// Ends an item owned by the caller; null is ignored.
inline void ItemDestroy(FileSystemItem* item) noexcept {
  if (item) item->Destroy(kItemDestroyFree);
}

// Replaces *item by its ResolveAlias(flags) when that gives a different,
// non-null item (the old one is destroyed).
void ItemResolveInPlace(FileSystemItem** item, int32_t flags) noexcept;
