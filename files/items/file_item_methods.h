// The exported methods and constructors of the file-item class
// (FileSystemItemObject): queries, setters and actions, navigation,
// constructors from paths, special folders and saved references, streams,
// pictures, item services and controls.
//
// Conventions: the object comes first; text arguments are borrowed holders;
// results carry one reference for the caller. Property setters take (object,
// ignored word, value). An object whose item is missing gives the neutral
// result (null, 0, false); the entry points marked "check" report a failed
// check first, those marked "raise" raise NilObjectException.
#pragma once

#include "core/objects/object.h"
#include "core/strings/string_record.h"

struct RuntimeArray;
class FileSystemItem;

// ---- Queries ---------------------------------------------------------------------
RT_ENTRY int32_t FileItemObjectCount(RuntimeObject* object) noexcept;
RT_ENTRY StringRecord* FileItemObjectName(RuntimeObject* object) noexcept;
RT_ENTRY StringRecord* FileItemObjectDisplayName(RuntimeObject* object) noexcept;
RT_ENTRY StringRecord* FileItemObjectAbsolutePath(RuntimeObject* object) noexcept;
RT_ENTRY StringRecord* FileItemObjectNativePath(RuntimeObject* object) noexcept;
RT_ENTRY StringRecord* FileItemObjectShortPath(RuntimeObject* object) noexcept;   // check
RT_ENTRY StringRecord* FileItemObjectURLPath(RuntimeObject* object) noexcept;     // check
RT_ENTRY int64_t FileItemObjectLength(RuntimeObject* object) noexcept;
RT_ENTRY RtBool FileItemObjectExists(RuntimeObject* object) noexcept;
RT_ENTRY RtBool FileItemObjectIsFolder(RuntimeObject* object) noexcept;
RT_ENTRY RtBool FileItemObjectIsAlias(RuntimeObject* object) noexcept;
RT_ENTRY RtBool FileItemObjectIsReadable(RuntimeObject* object) noexcept;
RT_ENTRY RtBool FileItemObjectIsWriteable(RuntimeObject* object) noexcept;
RT_ENTRY RtBool FileItemObjectLocked(RuntimeObject* object) noexcept;
RT_ENTRY RtBool FileItemObjectVisible(RuntimeObject* object) noexcept;
RT_ENTRY RtBool FileItemObjectOptionFlag(RuntimeObject* object) noexcept;
RT_ENTRY int32_t FileItemObjectNumberPropertyA(RuntimeObject* object) noexcept;
RT_ENTRY int32_t FileItemObjectNumberPropertyB(RuntimeObject* object) noexcept;
// A null object is a failed check.
RT_ENTRY StringRecord* FileItemObjectTextPropertyA(RuntimeObject* object) noexcept;
RT_ENTRY StringRecord* FileItemObjectTextPropertyB(RuntimeObject* object) noexcept;
RT_ENTRY int32_t FileItemObjectActionA(RuntimeObject* object) noexcept;
RT_ENTRY int32_t FileItemObjectActionB(RuntimeObject* object) noexcept;           // check
// New date objects holding the item's dates.
RT_ENTRY RuntimeObject* FileItemObjectCreationDate(RuntimeObject* object) noexcept;
RT_ENTRY RuntimeObject* FileItemObjectModificationDate(RuntimeObject* object) noexcept;
// The codes as 4-byte Mac Roman texts.
RT_ENTRY StringRecord* FileItemObjectMacType(RuntimeObject* object) noexcept;
RT_ENTRY StringRecord* FileItemObjectMacCreator(RuntimeObject* object) noexcept;
// The registered file type that fits the item's path, or the empty text.
RT_ENTRY StringRecord* FileItemObjectTypeName(RuntimeObject* object) noexcept;
RT_ENTRY int32_t FileItemObjectLastError(RuntimeObject* object) noexcept;
// The saved reference of the item (relative to the base object's item when
// given), tagged 0xFFFF. Check.
RT_ENTRY StringRecord* FileItemObjectSaveInfo(RuntimeObject* object, RuntimeObject* base,
                                              int32_t mode) noexcept;
// Asks whether the item is a volume entry and gives false whatever the
// answer. Check.
RT_ENTRY RtBool FileItemObjectVolumeProbe(RuntimeObject* object) noexcept;

// ---- Setters and actions ------------------------------------------------------------
RT_ENTRY RtBool FileItemObjectNameSet(RuntimeObject* object, int32_t ignored, StringRecord** name) noexcept;
RT_ENTRY RtBool FileItemObjectLockedSet(RuntimeObject* object, int32_t ignored, RtBool value) noexcept;
// A missing item: nothing happens (no check).
RT_ENTRY RtBool FileItemObjectVisibleSet(RuntimeObject* object, int32_t ignored, RtBool value) noexcept;
RT_ENTRY RtBool FileItemObjectOptionFlagSet(RuntimeObject* object, int32_t ignored, RtBool value) noexcept;
// A null text does nothing; a null object is a failed check.
RT_ENTRY RtBool FileItemObjectTextPropertyASet(RuntimeObject* object, int32_t ignored,
                                               StringRecord** text) noexcept;
RT_ENTRY RtBool FileItemObjectTextPropertyBSet(RuntimeObject* object, int32_t ignored,
                                               StringRecord** text) noexcept;
// A null date object does nothing.
RT_ENTRY RtBool FileItemObjectCreationDateSet(RuntimeObject* object, int32_t ignored,
                                              RuntimeObject* date) noexcept;
RT_ENTRY RtBool FileItemObjectModificationDateSet(RuntimeObject* object, int32_t ignored,
                                                  RuntimeObject* date) noexcept;
// The text's first four Mac Roman bytes over spaces; a null text does nothing.
RT_ENTRY RtBool FileItemObjectMacTypeSet(RuntimeObject* object, int32_t ignored,
                                         StringRecord** text) noexcept;
RT_ENTRY RtBool FileItemObjectMacCreatorSet(RuntimeObject* object, int32_t ignored,
                                            StringRecord** text) noexcept;
// Raise for a null object or a missing item.
RT_ENTRY void FileItemObjectLastErrorSet(RuntimeObject* object, int32_t value) noexcept;
RT_ENTRY RtBool FileItemObjectDelete(RuntimeObject* object) noexcept;
RT_ENTRY RtBool FileItemObjectCreateAsFolder(RuntimeObject* object) noexcept;
RT_ENTRY RtBool FileItemObjectLaunch(RuntimeObject* object, RtBool activate) noexcept;
RT_ENTRY RtBool FileItemObjectLaunchWith(RuntimeObject* object, StringRecord** parameters,
                                         RtBool activate) noexcept;
// A null destination raises NilObjectException before anything else; a
// destination without an item is a failed check.
RT_ENTRY RtBool FileItemObjectCopyTo(RuntimeObject* object, RuntimeObject* destination) noexcept;
RT_ENTRY RtBool FileItemObjectMoveTo(RuntimeObject* object, RuntimeObject* destination) noexcept;

// ---- Navigation and constructors -------------------------------------------------
// Children and parents are objects of the receiver's class.
RT_ENTRY RuntimeObject* FileItemObjectParent(RuntimeObject* object) noexcept;
RT_ENTRY RuntimeObject* FileItemObjectChildResolved(RuntimeObject* object, StringRecord** name) noexcept;
RT_ENTRY RuntimeObject* FileItemObjectChildUnresolved(RuntimeObject* object, StringRecord** name) noexcept;
// One-based; below 1 raises OutOfBoundsException; past the end gives null.
RT_ENTRY RuntimeObject* FileItemObjectChildAtResolved(RuntimeObject* object, int32_t index) noexcept;
RT_ENTRY RuntimeObject* FileItemObjectChildAtUnresolved(RuntimeObject* object, int32_t index) noexcept;
// Kind 0 native path or saved reference, 1 absolute path (a relative one
// raises InvalidArgumentException), 2 file URL, 3 saved reference or path;
// others give null. A saved reference is recognised on its raw bytes.
RT_ENTRY RuntimeObject* FileItemObjectFromPathResolved(StringRecord** path, int32_t kind) noexcept;
RT_ENTRY RuntimeObject* FileItemObjectFromPathUnresolved(StringRecord** path, int32_t kind) noexcept;
RT_ENTRY RuntimeObject* FileItemObjectFromCString(const char* path) noexcept;
// An object of the template's class (null: the file-item class).
RT_ENTRY RuntimeObject* FileItemObjectSpecialFolder(RuntimeObject* templateObject, int32_t code) noexcept;
RT_ENTRY RuntimeObject* FileItemObjectFromSaveInfo(RuntimeObject* object, StringRecord** info) noexcept;
// Replaces the item by the one the path makes; failure raises
// InvalidArgumentException and keeps the old item.
RT_ENTRY void FileItemObjectAssignPath(RuntimeObject* object, StringRecord** path, int32_t kind) noexcept;
// Self-assignment changes nothing.
RT_ENTRY void FileItemObjectAssignCopy(RuntimeObject* object, RuntimeObject* source) noexcept;
RT_ENTRY void FileItemObjectReset(RuntimeObject* object) noexcept;
RT_ENTRY int32_t FileItemObjectNilCheck(RuntimeObject* object) noexcept;

// ---- Streams, pictures, item services and controls ----------------------------------
RT_ENTRY RuntimeObject* FileItemObjectOpenBinaryStream(RuntimeObject* object, RtBool writable) noexcept;
RT_ENTRY RuntimeObject* FileItemObjectCreateBinaryStream(RuntimeObject* object, StringRecord** type) noexcept;
RT_ENTRY RuntimeObject* FileItemObjectCreateTextFile(RuntimeObject* object) noexcept;
// Appends to the file (made when missing); null when locked or when an
// existing file cannot be opened.
RT_ENTRY RuntimeObject* FileItemObjectAppendToTextFile(RuntimeObject* object) noexcept;
RT_ENTRY RuntimeObject* FileItemObjectOpenTextFile(RuntimeObject* object) noexcept;
RT_ENTRY RuntimeObject* FileItemObjectOpenPicture(RuntimeObject* object) noexcept;
// A null picture raises NilObjectException.
RT_ENTRY uint32_t FileItemObjectSavePicture(RuntimeObject* object, RuntimeObject* picture) noexcept;
RT_ENTRY uint32_t FileItemObjectSavePictureAs(RuntimeObject* object, RuntimeObject* picture,
                                              int32_t format, uint32_t value) noexcept;
// A new cursor object, or null (also for a missing item).
RT_ENTRY RuntimeObject* FileItemObjectCursor(RuntimeObject* object) noexcept;
RT_ENTRY RuntimeArray* FileItemObjectServiceList(RuntimeObject* object) noexcept;
RT_ENTRY uint32_t FileItemObjectServiceFlagOff(RuntimeObject* object) noexcept;
RT_ENTRY uint32_t FileItemObjectServiceFlagOn(RuntimeObject* object) noexcept;
RT_ENTRY uint32_t FileItemObjectServiceValue(RuntimeObject* object) noexcept;
RT_ENTRY RuntimeObject* FileItemObjectServiceObject(RuntimeObject* object) noexcept;
// Hands the item (borrowed) to the control's native peer, when it has one.
RT_ENTRY void FileItemObjectToControl(RuntimeObject* object, RuntimeObject* control) noexcept;
RT_ENTRY void FileItemObjectToControlFlagged(RuntimeObject* object, RuntimeObject* control) noexcept;

// The controls layer's delivery of an item to a control's native peer
// (flagged: the second peer operation with 1). Until it is installed nothing
// is delivered.
using ItemToControlHook = void (*)(RuntimeObject* control, FileSystemItem* item, bool flagged);
ItemToControlHook ItemToControlHookSet(ItemToControlHook hook) noexcept;
