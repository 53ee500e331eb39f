// FileSystemItemObject and ItemEnumeratorObject, and the direct entry points
// over them.
#include "files/items/file_item_object.h"

#include "values/arrays/array.h"
#include "core/base/check.h"
#include "core/objects/class_descriptor.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"
#include "files/items/item_child_enumerator.h"
#include "files/items/item_factories.h"
#include "core/base/memory.h"

namespace {
// Runtime objects here act as owning shells round native file items and child enumerators. Callers
// pass an object in; its class is checked, the native pointer is read from its private data, the
// operation runs on that pointer, and a native item that comes back is wrapped in a new object. An
// item has one owner at a time, so it is handed over, cloned or destroyed, but not shared between
// two objects. Missing items end in a neutral value, a failed check or an exception, depending on
// the entry point. Memory failures in walks and listings are raised, since a shorter result would
// look complete.
struct FileItemPrivate {
  FileSystemItem* item;
};
struct EnumeratorPrivate {
  ItemChildEnumerator* enumerator;
};

// Ends the object's ownership of its item. The pointer may be null by then, because
// FileItemObjectTakeItem can have emptied the object first; clearing it leaves no dangling pointer
// in the private data.
void FileItemPrivateDestruct(void* data, RuntimeObject*) {
  auto* p = static_cast<FileItemPrivate*>(data);
  ItemDestroy(p->item);
  p->item = nullptr;
}

void EnumeratorPrivateDestruct(void* data, RuntimeObject*) {
  auto* p = static_cast<EnumeratorPrivate*>(data);
  ItemChildEnumeratorDestroy(p->enumerator, 1);
  p->enumerator = nullptr;
}

const ClassDescriptorOperations kFileItemOperations = {nullptr, FileItemPrivateDestruct};
const ClassDescriptorOperations kEnumeratorOperations = {nullptr, EnumeratorPrivateDestruct};

// The message of the exception an impossible assignment raises.
constexpr char kNoItemMessage[] = "The text names no file, folder or saved item.";
}  // namespace

RT_DEFINE_BUILTIN_CLASS(FileSystemItemObject, nullptr, nullptr, sizeof(RuntimeObject),
                        FileItemPrivate, &kFileItemOperations);
RT_DEFINE_BUILTIN_CLASS(ItemEnumeratorObject, nullptr, nullptr, sizeof(RuntimeObject),
                        EnumeratorPrivate, &kEnumeratorOperations);

namespace {
// The private data of an object of the descriptor's class, or null (no
// report) for null, a stand-in, or an object of another class.
template <typename Private>
Private* PrivateOf(ClassDescriptor* descriptor, RuntimeObject* object) {
  if (!object || ObjectIsStandIn(object) || !descriptor->linkedClass ||
      !ObjectIsA(object, descriptor->linkedClass))
    return nullptr;
  return static_cast<Private*>(ClassPrivateData(descriptor, object));
}

FileItemPrivate* ItemData(RuntimeObject* object) {
  return PrivateOf<FileItemPrivate>(&FileSystemItemObjectDescriptor, object);
}

// A new object of the descriptor's class, or null (a stand-in made when
// memory ran out counts as none).
RuntimeObject* NewInstance(ClassDescriptor* descriptor) {
  RuntimeObject* object = nullptr;
  ClassNewInstance(descriptor, &object);
  if (object && ObjectIsStandIn(object)) return nullptr;
  return object;
}

// A new text record from an operation's out holder.
template <typename Op>
StringRecord* TextResult(RuntimeObject* object, Op op) {
  // An object without an item returns before the operation is called. Otherwise the operation
  // fills the local holder, and the reference it puts there passes to the caller unreleased. An
  // operation that writes nothing gives null.
  FileSystemItem* item = FileItemObjectItem(object);
  if (!item) return nullptr;
  StringRecord* text = nullptr;
  op(item, &text);
  return text;
}

RtBool BoolResult(bool value) { return RtBoolOf(value); }
}  // namespace

FileSystemItem* FileItemObjectItem(RuntimeObject* object) noexcept {
  FileItemPrivate* p = ItemData(object);
  return p ? p->item : nullptr;
}

void FileItemObjectSetItem(RuntimeObject* object, FileSystemItem* item) noexcept {
  FileItemPrivate* p = ItemData(object);
  // The item was handed over with the call, so it must be destroyed even when there is nowhere to
  // keep it; otherwise it would leak.
  if (!p) {
    ItemDestroy(item);
    return;
  }
  // Setting the item already held must stop here: going on would store the pointer and then
  // destroy the same item, leaving the object with a dangling one.
  if (p->item == item) return;
  // The new item is in place before the old one is destroyed, so the object never points at a
  // destroyed item.
  FileSystemItem* old = p->item;
  p->item = item;
  ItemDestroy(old);
}

FileSystemItem* FileItemObjectTakeItem(RuntimeObject* object) noexcept {
  FileItemPrivate* p = ItemData(object);
  if (!p) return nullptr;
  FileSystemItem* item = p->item;
  // Clearing the slot makes the caller the sole owner; without it the object's destructor would
  // destroy the item a second time.
  p->item = nullptr;
  return item;
}

RT_ENTRY RuntimeObject* FileItemObjectWrap(FileSystemItem* item) noexcept {
  // Null passes straight through, so callers can wrap the result of Parent, Child or Clone without
  // testing it first.
  if (!item) return nullptr;
  RuntimeObject* object = NewInstance(&FileSystemItemObjectDescriptor);
  FileItemPrivate* p = ItemData(object);
  // Reached when no object could be made or when its private data cannot be found. The item is
  // already owned here, so it is destroyed and the caller must not use it after a null result.
  if (!p) {
    ItemDestroy(item);
    ObjectRelease(object);
    return nullptr;
  }
  p->item = item;
  return object;
}

// ---- Construction and assignment ---------------------------------------------------------

RT_ENTRY RuntimeObject* ItemObjectFromText(int32_t kind, StringByValue text) noexcept {
  // Adopted before the kind is tested, so the consumed text is released on the early returns as
  // well.
  OwnedString owned = OwnedString::Adopt(text);
  if (kind != 3) return nullptr;
  FileSystemItem* item = nullptr;
  // The magic is tested on the raw bytes, before any conversion.
  if (SaveInfoBlobTest(OwnedString::Share(owned.get()).release())) {
    item = FileItemFromSaveInfo(owned.release());
  } else if (StringIsValidPath(owned.holder())) {
    item = FileItemFromPath(owned.release());
  }
  if (!item) return nullptr;
  // Passed by address because resolving a shortcut can replace the item by its target; only the
  // pointer left afterwards may be wrapped.
  ItemResolveInPlace(&item, kResolveAliases);
  return FileItemObjectWrap(item);
}

RT_ENTRY void ItemObjectAssignFromText(RuntimeObject* object, StringRecord** text,
                                       int32_t kind) noexcept {
  if (!object) {
    RT_CHECK_FAILED("assignment to a null file item object");
    return;
  }
  // ItemObjectFromText consumes its text while this holder is only borrowed. The extra reference
  // is the one consumed, so the caller's own count ends as it began.
  StringRecord* mine = text ? *text : nullptr;
  StringRetainRecord(mine);
  RuntimeObject* made = ItemObjectFromText(kind, mine);
  // Nothing in the receiver has been touched yet, which is how a failed assignment keeps the old
  // item.
  if (!made) {
    RaiseWithMessage(&InvalidArgumentExceptionDescriptor, 0,
                     StringMake(kNoItemMessage, sizeof kNoItemMessage - 1, Encoding::ASCII));
    return;
  }
  // The item moves out of the temporary object before that object is released. Released first, the
  // temporary would destroy the item the receiver is about to own.
  FileItemObjectSetItem(object, FileItemObjectTakeItem(made));
  ObjectRelease(made);
}

RT_ENTRY void ItemObjectAssignCopy(RuntimeObject* receiver, RuntimeObject* source) noexcept {
  FileSystemItem* from = FileItemObjectItem(source);
  // All conditions are tested before the self-assignment shortcut, so assigning an object without
  // an item to itself still raises.
  if (!receiver || !from || !ItemData(receiver)) {
    RaiseNilObject();
    return;
  }
  if (receiver == source) return;
  // Cloned before the old item goes: the source may share nothing with it,
  // but it must never be read after being destroyed.
  FileItemObjectSetItem(receiver, from->Clone());
}

// ---- Queries ------------------------------------------------------------------------------

RT_ENTRY int32_t ItemObjectLastError(RuntimeObject* object) noexcept {
  FileSystemItem* item = FileItemObjectItem(object);
  return item ? item->lastError : 0;
}

RT_ENTRY StringRecord* ItemObjectName(RuntimeObject* object) noexcept {
  return TextResult(object, [](FileSystemItem* item, StringRecord** out) { item->Name(out); });
}

RT_ENTRY StringRecord* ItemObjectDisplayName(RuntimeObject* object) noexcept {
  return TextResult(object,
                    [](FileSystemItem* item, StringRecord** out) { item->DisplayName(out); });
}

// Makes one entry point per yes/no operation. The last argument is the answer for an object that
// holds no item; it is 0 except for OptionFlag, which answers 1. CreateAsFolder and Delete use the
// same shape although they act on the disk, so their 0 can mean either a refusal or no item.
#define RT_ITEM_BOOL_QUERY(Entry, Operation, neutral)              \
  RT_ENTRY RtBool Entry(RuntimeObject* object) noexcept {          \
    FileSystemItem* item = FileItemObjectItem(object);             \
    return item ? BoolResult(item->Operation()) : RtBool(neutral); \
  }

RT_ITEM_BOOL_QUERY(ItemObjectExists, Exists, 0)
RT_ITEM_BOOL_QUERY(ItemObjectIsAlias, IsAlias, 0)
RT_ITEM_BOOL_QUERY(ItemObjectIsFolder, IsFolder, 0)
RT_ITEM_BOOL_QUERY(ItemObjectIsReadable, IsReadable, 0)
RT_ITEM_BOOL_QUERY(ItemObjectIsWriteable, IsWriteable, 0)
RT_ITEM_BOOL_QUERY(ItemObjectLocked, Locked, 0)
RT_ITEM_BOOL_QUERY(ItemObjectVisible, Visible, 0)
RT_ITEM_BOOL_QUERY(ItemObjectOptionFlag, OptionFlag, 1)
RT_ITEM_BOOL_QUERY(ItemObjectCreateAsFolder, CreateAsFolder, 0)
RT_ITEM_BOOL_QUERY(ItemObjectDelete, Delete, 0)
#undef RT_ITEM_BOOL_QUERY

RT_ENTRY RtBool ItemObjectSetOptionFlag(RuntimeObject* object, RtBool value) noexcept {
  FileSystemItem* item = FileItemObjectItem(object);
  // Without an item the answer is 1, matching the neutral value of ItemObjectOptionFlag and unlike
  // the other setters.
  return item ? BoolResult(item->SetOptionFlag(value != 0)) : 1;
}

RT_ENTRY RtBool ItemObjectSetLocked(RuntimeObject* object, RtBool value) noexcept {
  FileSystemItem* item = FileItemObjectItem(object);
  return item ? BoolResult(item->SetLocked(value != 0)) : 0;
}

RT_ENTRY RtBool ItemObjectSetVisible(RuntimeObject* object, RtBool value) noexcept {
  FileSystemItem* item = FileItemObjectItem(object);
  return item ? BoolResult(item->SetVisible(value != 0)) : 0;
}

RT_ENTRY RuntimeObject* ItemObjectResolveAlias(RuntimeObject* object) noexcept {
  FileSystemItem* item = FileItemObjectItem(object);
  if (!item) return nullptr;
  FileSystemItem* resolved = item->ResolveAlias(1);
  if (!resolved) return nullptr;
  // An item that is its own target is still owned by this object. Wrapping it again would give it
  // two owners and destroy it twice, so the receiver is returned with one more reference, which
  // the caller releases like that of a new object.
  if (resolved == item) {
    ObjectRetain(object);
    return object;
  }
  return FileItemObjectWrap(resolved);
}

RT_ENTRY StringRecord* ItemObjectPath(RuntimeObject* object, int32_t kind) noexcept {
  return TextResult(object, [kind](FileSystemItem* item, StringRecord** out) {
    if (kind == 1)
      item->ShortPath(out);
    else if (kind == 2)
      item->URLPath(out);
    else
      item->AbsolutePath(out);
  });
}

RT_ENTRY int64_t ItemObjectLength(RuntimeObject* object) noexcept {
  FileSystemItem* item = FileItemObjectItem(object);
  return item ? item->Length() : 0;
}

// ---- Navigation ------------------------------------------------------------------------------

RT_ENTRY RuntimeObject* ItemObjectParent(RuntimeObject* object) noexcept {
  FileSystemItem* item = FileItemObjectItem(object);
  // An item with no parent gives a null item, which FileItemObjectWrap turns into a null object.
  return item ? FileItemObjectWrap(item->Parent()) : nullptr;
}

RT_ENTRY RuntimeObject* ItemObjectChild(RuntimeObject* object, StringRecord** name,
                                        RtBool resolve) noexcept {
  FileSystemItem* item = FileItemObjectItem(object);
  if (!item) {
    RT_CHECK_FAILED("child of a file item object that holds no item");
    return nullptr;
  }
  // A null holder and a holder of null both reach the item as a null name. The child returned is
  // new and owned by its wrapper; no child gives null.
  return FileItemObjectWrap(
      item->Child(OwnedString::Share(name ? *name : nullptr), resolve ? kResolveAliases : 0));
}

RT_ENTRY RuntimeArray* ItemObjectChildren(RuntimeObject* object, RtBool resolve) noexcept {
  FileSystemItem* item = FileItemObjectItem(object);
  if (!item) {
    RT_CHECK_FAILED("children of a file item object that holds no item");
    return nullptr;
  }
  ItemList children;
  // The failure counter is compared before and after the scan, because ChildList reports nothing
  // through a result here.
  const uint32_t refused = RtAllocFailureCount();
  item->ChildList(children, resolve ? kResolveAliases : 0);
  // A child that could not be made would be missing from the array as if
  // it had vanished: without memory there is no array.
  if (RtAllocFailureCount() != refused) {
    RaiseOutOfMemory();
    return nullptr;
  }
  // Holes (children that vanished during the scan) are left out.
  int32_t present = 0;
  // Counted first because the array gets its size once. With three entries of which the second is
  // a hole, present is 2, the upper bound is 1, and the children land in slots 0 and 1. With no
  // children the bound is -1, an empty array.
  for (uint32_t i = 0; i < children.count(); ++i)
    if (children.at(i)) ++present;
  RuntimeArray* array = ArrayNew1(kArrayKindObject, present - 1);
  if (!array) return nullptr;
  using SetSlot = void (*)(RuntimeArray*, RuntimeObject*, int32_t);
  // The table holds the setter under a general type; the cast gives it the signature for object
  // elements, which fits because the array was made with kArrayKindObject.
  auto set = reinterpret_cast<SetSlot>(array->table->set);
  int32_t index = 0;
  // Two counters run here: i walks the list with its holes, while index advances only when a slot
  // is filled, so the array has no gaps.
  for (uint32_t i = 0; i < children.count(); ++i) {
    if (!children.at(i)) continue;
    const uint32_t mark = RaiseMark();
    // Take moves the item out of the list, so list and wrapper never both own it. If wrapping
    // fails, FileItemObjectWrap has already destroyed it.
    RuntimeObject* wrapper = FileItemObjectWrap(children.Take(i));
    if (!wrapper) {
      // The mark taken before the wrap tells whether the failure has already raised an exception;
      // a second one is not raised on top. The partly filled array is then dropped instead of
      // returned short.
      if (!RaisedSince(mark)) RaiseOutOfMemory();
      ObjectRelease(&array->header);
      return nullptr;
    }
    set(array, wrapper, index++);
    ObjectRelease(wrapper);  // the array holds the only reference
  }
  return array;
}

RT_ENTRY RuntimeObject* ItemObjectEnumerator(RuntimeObject* object) noexcept {
  FileSystemItem* item = FileItemObjectItem(object);
  if (!item) {
    RT_CHECK_FAILED("enumerator of a file item object that holds no item");
    return nullptr;
  }
  // The object is made before the enumerator, so a failure here leaves no enumerator to clean up.
  RuntimeObject* made = NewInstance(&ItemEnumeratorObjectDescriptor);
  auto* p = PrivateOf<EnumeratorPrivate>(&ItemEnumeratorObjectDescriptor, made);
  if (!p) {
    ObjectRelease(made);
    return nullptr;
  }
  // A null enumerator has two meanings: the item is no folder, which is a normal result, or memory
  // was refused. Only a change in the failure count tells them apart.
  const uint32_t refused = RtAllocFailureCount();
  ItemChildEnumerator* enumerator = item->ChildEnumerator(1);
  // A folder's enumerator that could not be made would walk no child.
  if (!enumerator && RtAllocFailureCount() != refused) {
    ObjectRelease(made);
    RaiseOutOfMemory();
    return nullptr;
  }
  // The slot is emptied before it is overwritten, so an enumerator already there does not leak.
  ItemChildEnumeratorDestroy(p->enumerator, 1);
  p->enumerator = enumerator;
  return made;
}

// ---- File operations --------------------------------------------------------------------------

RT_ENTRY RtBool ItemObjectCopyTo(RuntimeObject* object, RuntimeObject* destination) noexcept {
  FileSystemItem* item = FileItemObjectItem(object);
  // A destination that is null or holds no item arrives as a null item; the item's own CopyTo
  // deals with that case, so it is not tested here.
  return item ? BoolResult(item->CopyTo(FileItemObjectItem(destination))) : 0;
}

RT_ENTRY RtBool ItemObjectMoveTo(RuntimeObject* object, RuntimeObject* destination) noexcept {
  FileSystemItem* item = FileItemObjectItem(object);
  return item ? BoolResult(item->MoveTo(FileItemObjectItem(destination))) : 0;
}

RT_ENTRY RtBool ItemObjectRename(RuntimeObject* object, StringRecord** name) noexcept {
  FileSystemItem* item = FileItemObjectItem(object);
  return item ? BoolResult(item->Rename(OwnedString::Share(name ? *name : nullptr))) : 0;
}

RT_ENTRY RtBool ItemObjectSetLength(RuntimeObject* object, int64_t length) noexcept {
  FileSystemItem* item = FileItemObjectItem(object);
  return item ? BoolResult(item->SetLength(length)) : 0;
}

RT_ENTRY RtBool ItemObjectLaunch(RuntimeObject* object, StringRecord** parameters,
                                 RtBool activate) noexcept {
  FileSystemItem* item = FileItemObjectItem(object);
  // A null holder and a holder of null are both passed on as a null parameter text; the caller's
  // text stays borrowed. The 0 for a missing item looks the same as a failed launch.
  return item ? BoolResult(item->Launch(OwnedString::Share(parameters ? *parameters : nullptr),
                                        activate != 0))
              : 0;
}

// ---- The enumerator object ------------------------------------------------------------------

ItemChildEnumerator* ItemEnumeratorObjectEnumerator(RuntimeObject* object) noexcept {
  auto* p = PrivateOf<EnumeratorPrivate>(&ItemEnumeratorObjectDescriptor, object);
  return p ? p->enumerator : nullptr;
}

RT_ENTRY RtBool ChildEnumeratorNext(RuntimeObject* object) noexcept {
  ItemChildEnumerator* enumerator = ItemEnumeratorObjectEnumerator(object);
  if (!enumerator) return 0;
  // A 0 from this entry point means the end, no enumerator, or memory shortage; only the last
  // comes with an exception, so a caller that must tell them apart has to look for one.
  if (enumerator->Next()) return 1;
  // Without the exception the walk would look finished.
  if (enumerator->outOfMemory()) RaiseOutOfMemory();
  return 0;
}

RT_ENTRY RuntimeObject* ChildEnumeratorItem(RuntimeObject* object) noexcept {
  ItemChildEnumerator* enumerator = ItemEnumeratorObjectEnumerator(object);
  // A null current child covers the time before the first advance and after the end, and gives
  // null without an exception.
  if (!enumerator || !enumerator->current()) return nullptr;
  const uint32_t mark = RaiseMark();
  // The enumerator keeps its current child, so the new object gets a clone it can own; it stays
  // usable after the enumerator advances or is destroyed. A clone that could not be made is null,
  // comes back from the wrap as null, and is raised as a memory failure unless something was
  // already raised.
  RuntimeObject* child = FileItemObjectWrap(enumerator->current()->Clone());
  if (!child && !RaisedSince(mark)) RaiseOutOfMemory();
  return child;
}
