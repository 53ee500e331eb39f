// The application's view of file items: FileSystemItemObject, a framework
// object whose private data owns one FileSystemItem, and
// ItemEnumeratorObject, which owns an ItemChildEnumerator; with the direct
// entry points over them.
//
// Entry-point conventions: the object comes first; text arguments are
// borrowed holders (StringRecord**) except where marked consumed; a text
// result is a record with one reference owned by the caller; an object
// result is a new reference owned by the caller. An object with no item
// gives the neutral result listed beside each entry point and never
// reaches an item operation.
#pragma once

#include "core/objects/class_descriptor.h"
#include "core/objects/object.h"
#include "files/items/file_system_item.h"

struct RuntimeArray;

// ---- Internal access -------------------------------------------------------

// The two built-in classes: FileSystemItemObjectClass / ...Descriptor and
// ItemEnumeratorObjectClass / ...Descriptor. An application class of the
// same name takes their place at the link pass.
RT_DECLARE_BUILTIN_CLASS(FileSystemItemObject);
RT_DECLARE_BUILTIN_CLASS(ItemEnumeratorObject);

// The item an object owns (borrowed), null for none or for an object that is
// no FileSystemItemObject.
FileSystemItem* FileItemObjectItem(RuntimeObject* object) noexcept;
// Gives the object `item` (taken over) and destroys the item it held. An
// object that is no FileSystemItemObject destroys `item` and keeps nothing.
void FileItemObjectSetItem(RuntimeObject* object, FileSystemItem* item) noexcept;
// Takes the item out of the object (the object then holds none).
FileSystemItem* FileItemObjectTakeItem(RuntimeObject* object) noexcept;

// A new FileSystemItemObject that owns `item`; null for a null item (or
// when no object can be made, in which case the item is destroyed).
RT_ENTRY RuntimeObject* FileItemObjectWrap(FileSystemItem* item) noexcept;

// ---- Entry points --------------------------------------------------------------

// Kind 3 only (other kinds give null): a saved reference (first bytes
// 00 F1 D1 73) or a path without zero bytes, made into an item, wrapped,
// and resolved if it is a shortcut. The text is consumed.
RT_ENTRY RuntimeObject* ItemObjectFromText(int32_t kind, StringByValue text) noexcept;
// Replaces the object's item by the one ItemObjectFromText makes; when none
// can be made, raises InvalidArgumentException and keeps the old item. A
// null object is a failed check.
RT_ENTRY void ItemObjectAssignFromText(RuntimeObject* object, StringRecord** text,
                                       int32_t kind) noexcept;
// The receiver's item becomes a Clone of the source's item (assigning an
// object to itself changes nothing). A null object or a source with no item
// raises NilObjectException; the receiver is then unchanged.
RT_ENTRY void ItemObjectAssignCopy(RuntimeObject* receiver, RuntimeObject* source) noexcept;

RT_ENTRY int32_t ItemObjectLastError(RuntimeObject* object) noexcept;            // no item: 0
RT_ENTRY StringRecord* ItemObjectName(RuntimeObject* object) noexcept;           // null
RT_ENTRY StringRecord* ItemObjectDisplayName(RuntimeObject* object) noexcept;    // null
RT_ENTRY RtBool ItemObjectExists(RuntimeObject* object) noexcept;                // false
RT_ENTRY RtBool ItemObjectIsAlias(RuntimeObject* object) noexcept;               // false
RT_ENTRY RtBool ItemObjectIsFolder(RuntimeObject* object) noexcept;              // false
RT_ENTRY RtBool ItemObjectIsReadable(RuntimeObject* object) noexcept;            // false
RT_ENTRY RtBool ItemObjectIsWriteable(RuntimeObject* object) noexcept;           // false
RT_ENTRY RtBool ItemObjectLocked(RuntimeObject* object) noexcept;                // false
RT_ENTRY RtBool ItemObjectVisible(RuntimeObject* object) noexcept;               // false
RT_ENTRY RtBool ItemObjectOptionFlag(RuntimeObject* object) noexcept;            // true
RT_ENTRY RtBool ItemObjectSetOptionFlag(RuntimeObject* object, RtBool value) noexcept;  // true
RT_ENTRY RtBool ItemObjectSetLocked(RuntimeObject* object, RtBool value) noexcept;      // false
RT_ENTRY RtBool ItemObjectSetVisible(RuntimeObject* object, RtBool value) noexcept;     // false
// The alias target in a new object, or the receiver itself with one more
// reference when the item is its own target. No item: null.
RT_ENTRY RuntimeObject* ItemObjectResolveAlias(RuntimeObject* object) noexcept;
// Kind 1: ShortPath; 2: URLPath; any other: AbsolutePath. No item: null.
RT_ENTRY StringRecord* ItemObjectPath(RuntimeObject* object, int32_t kind) noexcept;
RT_ENTRY int64_t ItemObjectLength(RuntimeObject* object) noexcept;               // 0
RT_ENTRY RuntimeObject* ItemObjectParent(RuntimeObject* object) noexcept;        // null
// Resolve flag set: the child is resolved if it is a shortcut. No item:
// failed check, null.
RT_ENTRY RuntimeObject* ItemObjectChild(RuntimeObject* object, StringRecord** name,
                                        RtBool resolve) noexcept;
// A one-dimensional object array of the children (upper bound count - 1),
// each element holding the only reference to its object. No item: failed
// check, null.
RT_ENTRY RuntimeArray* ItemObjectChildren(RuntimeObject* object, RtBool resolve) noexcept;
// A new ItemEnumeratorObject over the children (its enumerator is null for
// an item that is no folder). No item: failed check, null. No memory for
// the enumerator or the children's names: OutOfMemoryException, null.
RT_ENTRY RuntimeObject* ItemObjectEnumerator(RuntimeObject* object) noexcept;
RT_ENTRY RtBool ItemObjectCreateAsFolder(RuntimeObject* object) noexcept;        // false
RT_ENTRY RtBool ItemObjectDelete(RuntimeObject* object) noexcept;                // false
// The destination object's item (none: the item's null-destination error).
RT_ENTRY RtBool ItemObjectCopyTo(RuntimeObject* object, RuntimeObject* destination) noexcept;
RT_ENTRY RtBool ItemObjectMoveTo(RuntimeObject* object, RuntimeObject* destination) noexcept;
RT_ENTRY RtBool ItemObjectRename(RuntimeObject* object, StringRecord** name) noexcept;  // false
RT_ENTRY RtBool ItemObjectSetLength(RuntimeObject* object, int64_t length) noexcept;  // false
RT_ENTRY RtBool ItemObjectLaunch(RuntimeObject* object, StringRecord** parameters,
                                 RtBool activate) noexcept;                       // false

// Advances the enumerator of an ItemEnumeratorObject; false at the end and
// for an object with no enumerator. When memory runs short it raises
// OutOfMemoryException and stays where it was (the next call tries again).
RT_ENTRY RtBool ChildEnumeratorNext(RuntimeObject* object) noexcept;
// A new FileSystemItemObject for a Clone of the current child; null before
// the first advance, after the end and without an enumerator, and null
// after OutOfMemoryException when none can be made.
RT_ENTRY RuntimeObject* ChildEnumeratorItem(RuntimeObject* object) noexcept;

// The enumerator an ItemEnumeratorObject owns (borrowed), or null.
ItemChildEnumerator* ItemEnumeratorObjectEnumerator(RuntimeObject* object) noexcept;
