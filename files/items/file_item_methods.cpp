/*
 * Entry points through which the runtime works with file item objects. They take the native item
 * out of an object, call it or a service, and give back a plain value, a text record or a new
 * object. ItemOf is the usual gate and decides whether a missing item is reported; the entry then
 * returns zero or null. Items reached from an object are wrapped in that object's class, while
 * those made from a path or saved reference get the default one. Calls that fill a control need a
 * hook installed first and do nothing without it.
 */
#include "files/items/file_item_methods.h"

#include <cstring>
#include <vector>

#include "core/base/check.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "files/system/mouse_cursor.h"
#include "files/items/file_item_object.h"
#include "files/items/item_factories.h"
#include "files/items/item_services.h"
#include "files/items/item_stream_objects.h"
#include "files/saved/saved_reference.h"
#include "files/folders/system_folder.h"
#include "files/stream_objects/text_streams.h"
#include "files/streams/buffered_stream.h"
#include "files/types/file_types.h"
#include "text/dates/date_text.h"
#include "values/arrays/array.h"

namespace {

constexpr char kNotAbsoluteMessage[] = "The path is not an absolute path.";
constexpr char kNoItemMessage[] = "The text names no file, folder or saved item.";

// Null until ItemToControlHookSet is called; the two control entries test it and do nothing while
// it is null.
ItemToControlHook g_toControl = nullptr;

// How an entry point treats an object whose item is missing.
enum class Missing { Neutral, Check, CheckObject, CheckBoth };

// Reporting does not replace the null result, so callers still have to test it. CheckObject
// reports a null object but stays quiet for an object that has no item; Check and CheckBoth report
// both cases, and Neutral reports neither.
FileSystemItem* ItemOf(RuntimeObject* object, Missing missing, const char* entry) {
  FileSystemItem* item = FileItemObjectItem(object);
  if (item) return item;
  const bool report = missing == Missing::Check || missing == Missing::CheckBoth ||
                      (missing == Missing::CheckObject && !object);
  if (report) CheckFailed(__FILE__, __LINE__, "file item object holds no item", entry, "");
  return nullptr;
}

// The slot starts as null, so an item call that writes nothing gives a null text, the same result
// as a missing item.
template <typename Op>
StringRecord* Text(RuntimeObject* object, Missing missing, const char* entry, Op op) {
  FileSystemItem* item = ItemOf(object, missing, entry);
  if (!item) return nullptr;
  StringRecord* out = nullptr;
  op(item, &out);
  return out;
}

// A new object of `cls` holding `item` (taken over); null for a null item.
RuntimeObject* WrapIn(RuntimeClass* cls, FileSystemItem* item) {
  if (!item) return nullptr;
  RuntimeObject* made = cls ? NewObject(cls) : nullptr;
  if (!made || !FileItemObjectItem(made)) {
    if (made && !ObjectIsStandIn(made)) {
      // From here the item belongs to the object. If it did not take hold, releasing the object is
      // the only cleanup left, and the item must not be destroyed a second time.
      FileItemObjectSetItem(made, item);
      if (FileItemObjectItem(made)) return made;
      ObjectRelease(made);
      return nullptr;
    }
    ItemDestroy(item);
    return nullptr;
  }
  return made;
}

// Keeps the receiver's class, so that a parent or child of a subclass object is of that subclass
// too. The receiver is read without a test: callers must have found it non-null first.
RuntimeObject* WrapLike(RuntimeObject* receiver, FileSystemItem* item) {
  return WrapIn(receiver->cls, item);
}

// Takes the address of the pointer because resolving may put another item in its place; callers
// must go on with the updated pointer.
void Resolve(FileSystemItem** item, bool resolve) {
  if (resolve && *item) ItemResolveInPlace(item, kResolveAliases);
}

// Packs text into a four-character code, first character in the highest byte. Short text is padded
// with spaces and long text cut: "abc" gives 0x61626320, and "abcde" the same code as "abcd".
uint32_t CodeOfText(StringRecord* text) {
  uint8_t code[4] = {' ', ' ', ' ', ' '};
  StringRetainRecord(text);
  OwnedString roman;
  // MacRoman has one byte per character, so four bytes are four characters; UTF-8 could cut an
  // accented letter in half.
  StringConvertEncoding(roman.out(), Encoding::MacRoman, text);
  // When the conversion gives nothing, the code stays four spaces, 0x20202020.
  if (roman.get()) std::memcpy(code, StringBytes(roman.get()), roman.get()->length < 4 ? roman.get()->length : 4);
  return uint32_t(code[0]) << 24 | uint32_t(code[1]) << 16 | uint32_t(code[2]) << 8 | code[3];
}

// The seconds go in unchanged, in the same measure that the date setters below read back with
// DateTotalSeconds. Null when no date object can be made.
RuntimeObject* DateOf(double seconds) {
  RuntimeObject* date = ClassRefNewInstance(DateClassRef());
  if (date) DateTotalSecondsSet(date, 0, seconds);
  return date;
}

// The item a path of `kind` makes (raw bytes tested for a saved reference
// before anything reads them as text), or null; sets *invalid for a path
// that is refused as such.
FileSystemItem* ItemFromPathKind(StringRecord* path, int32_t kind, bool resolve, bool* invalid) {
  FileSystemItem* item = nullptr;
  const uint8_t* bytes = path ? StringBytes(path) : nullptr;
  const uint32_t length = StringByteLength(path);
  // Kinds 0 and 3 accept a saved reference or a path and differ in the parser that reads the path.
  // Kind 1 insists on an absolute path and kind 2 takes a URL. Another kind gives null without
  // raising anything.
  switch (kind) {
    case 0:
    case 3:
      if (SaveInfoBlobTest(OwnedString::Share(path).release())) {
        item = FileItemFromSaveInfo(OwnedString::Share(path).release());
      } else if (StringIsValidPath(&path)) {
        uint8_t bad = 0;
        // Only the parser for kind 0 reports through the flag; for kind 3 it stays 0 and a null
        // item is the sole sign of failure.
        item = kind == 0 ? FileItemFromNativePath(OwnedString::Share(path).release(), &bad)
                         : FileItemFromPath(OwnedString::Share(path).release());
        // The parser can return an item and still mark the path as bad. Such an item is destroyed
        // so that the caller sees a plain null.
        if (bad) {
          ItemDestroy(item);
          item = nullptr;
        }
      }
      break;
    case 1: {
      // Passes C:\a by the colon in second place and \\server\share by its two backslashes, while
      // docs\a.txt is refused. The length is tested first, so that a one-byte path is not read
      // past its end.
      const bool absolute = (length >= 2 && bytes[1] == ':') ||
                            (length >= 2 && bytes[0] == '\\' && bytes[1] == '\\');
      if (!absolute) {
        *invalid = true;
        // The flag set above tells the caller that an exception has been raised already;
        // FileItemObjectAssignPath then leaves out its own general message.
        RaiseWithCMessage(&InvalidArgumentExceptionDescriptor, 0, kNotAbsoluteMessage);
        return nullptr;
      }
      item = FileItemFromAppRelativePath(OwnedString::Share(path).release());
      break;
    }
    case 2:
      item = FileItemFromURLPath(OwnedString::Share(path).release());
      break;
    default:
      return nullptr;
  }
  Resolve(&item, resolve);
  return item;
}

// Failure gives null. The invalid flag is not needed here: a relative path of kind 1 has raised
// its exception already, and other failures stay quiet.
RuntimeObject* FromPath(StringRecord** path, int32_t kind, bool resolve) {
  bool invalid = false;
  FileSystemItem* item = ItemFromPathKind(path ? *path : nullptr, kind, resolve, &invalid);
  return item ? FileItemObjectWrap(item) : nullptr;
}

RuntimeObject* ChildAt(RuntimeObject* object, int32_t index, bool resolve, const char* entry) {
  FileSystemItem* item = ItemOf(object, Missing::Check, entry);
  if (!item) return nullptr;
  // Callers count from 1 and items from 0, so index 1 asks for child 0. Only the lower bound is
  // tested here; beyond the last child the result depends on what the item returns, and a null
  // child gives a null object.
  if (index < 1) {
    RaiseOutOfBounds();
    return nullptr;
  }
  return WrapLike(object, item->ChildAt(index - 1, resolve ? kResolveAliases : 0));
}

RuntimeObject* Child(RuntimeObject* object, StringRecord** name, bool resolve, const char* entry) {
  FileSystemItem* item = ItemOf(object, Missing::Check, entry);
  if (!item) return nullptr;
  return WrapLike(object, item->Child(OwnedString::Share(name ? *name : nullptr),
                                      resolve ? kResolveAliases : 0));
}

// Sets the object's item to the native path's (the resolve flag as above);
// false when the path makes no valid item.
bool SetPath(RuntimeObject* object, StringRecord* path, bool resolve) {
  if (!object) {
    RT_CHECK_FAILED("FileItemObjectSetPath on a null object");
    return false;
  }
  uint8_t invalid = 0;
  FileSystemItem* item = FileItemFromNativePath(path, &invalid);
  // Both conditions count, because the parser may hand back an item along with the invalid mark.
  // Aliases are resolved only for an item that passed.
  const bool ok = item && !invalid;
  if (ok) Resolve(&item, resolve);
  // Done on failure too: the object loses its former item and holds whatever the parser gave,
  // perhaps nothing. FileItemObjectReset relies on this; callers that need a valid item must look
  // at the result.
  FileItemObjectSetItem(object, item);
  return ok;
}

}  // namespace

// Returns the former hook so that the caller can put it back later. Setting null turns the control
// entries off again.
ItemToControlHook ItemToControlHookSet(ItemToControlHook hook) noexcept {
  ItemToControlHook old = g_toControl;
  g_toControl = hook;
  return old;
}

// ---- Queries ---------------------------------------------------------------------

#define RT_ITEM_QUERY(Entry, Type, Missing_, expression)                  \
  RT_ENTRY Type Entry(RuntimeObject* object) noexcept {                   \
    FileSystemItem* item = ItemOf(object, Missing::Missing_, #Entry);     \
    return item ? Type(expression) : Type(0);                             \
  }

// The last argument is evaluated inside the generated function, where the name item is its local
// variable. A missing item reads as zero: a count of 0, a file that does not exist, a last error
// of 0. Callers who must tell these apart need another test.
RT_ITEM_QUERY(FileItemObjectCount, int32_t, Neutral, item->Count())
RT_ITEM_QUERY(FileItemObjectLength, int64_t, Neutral, item->Length())
RT_ITEM_QUERY(FileItemObjectExists, RtBool, Neutral, item->Exists())
RT_ITEM_QUERY(FileItemObjectIsFolder, RtBool, Neutral, item->IsFolder())
RT_ITEM_QUERY(FileItemObjectIsAlias, RtBool, Neutral, item->IsAlias())
RT_ITEM_QUERY(FileItemObjectIsReadable, RtBool, Neutral, item->IsReadable())
RT_ITEM_QUERY(FileItemObjectIsWriteable, RtBool, Neutral, item->IsWriteable())
RT_ITEM_QUERY(FileItemObjectLocked, RtBool, Neutral, item->Locked())
RT_ITEM_QUERY(FileItemObjectVisible, RtBool, Neutral, item->Visible())
RT_ITEM_QUERY(FileItemObjectOptionFlag, RtBool, Neutral, item->OptionFlag())
RT_ITEM_QUERY(FileItemObjectNumberPropertyA, int32_t, Neutral, item->IntegerProperty())
RT_ITEM_QUERY(FileItemObjectNumberPropertyB, int32_t, Neutral, item->NumberPropertyB())
RT_ITEM_QUERY(FileItemObjectActionA, int32_t, Neutral, item->ActionA())
RT_ITEM_QUERY(FileItemObjectActionB, int32_t, CheckBoth, item->ActionB())
RT_ITEM_QUERY(FileItemObjectLastError, int32_t, Neutral, item->lastError)

#define RT_ITEM_TEXT(Entry, Missing_, call)                                                   \
  RT_ENTRY StringRecord* Entry(RuntimeObject* object) noexcept {                             \
    return Text(object, Missing::Missing_, #Entry,                                           \
                [](FileSystemItem* item, StringRecord** out) { item->call(out); });          \
  }

RT_ITEM_TEXT(FileItemObjectName, Neutral, Name)
RT_ITEM_TEXT(FileItemObjectDisplayName, Neutral, DisplayName)
RT_ITEM_TEXT(FileItemObjectAbsolutePath, Neutral, AbsolutePath)
RT_ITEM_TEXT(FileItemObjectNativePath, Neutral, NativePath)
RT_ITEM_TEXT(FileItemObjectShortPath, CheckBoth, ShortPath)
RT_ITEM_TEXT(FileItemObjectURLPath, CheckBoth, URLPath)
RT_ITEM_TEXT(FileItemObjectTextPropertyA, CheckObject, NameProperty)
RT_ITEM_TEXT(FileItemObjectTextPropertyB, CheckObject, TextPropertyB)

RT_ENTRY RuntimeObject* FileItemObjectCreationDate(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Neutral, __func__);
  return item ? DateOf(item->CreationDate()) : nullptr;
}

RT_ENTRY RuntimeObject* FileItemObjectModificationDate(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Neutral, __func__);
  return item ? DateOf(item->ModificationDate()) : nullptr;
}

RT_ENTRY StringRecord* FileItemObjectMacType(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Neutral, __func__);
  // The reverse of CodeOfText: the packed code goes back to text, so padding spaces put in by the
  // setter are part of the value read.
  return item ? FourCharCodeToString(item->TypeCode()) : nullptr;
}

RT_ENTRY StringRecord* FileItemObjectMacCreator(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Neutral, __func__);
  return item ? FourCharCodeToString(item->CreatorCode()) : nullptr;
}

RT_ENTRY StringRecord* FileItemObjectTypeName(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Neutral, __func__);
  if (!item) return nullptr;
  OwnedString path;
  item->NativePath(path.out());
  // The type comes from the path text and not from the file's contents. An item without a native
  // path, such as the recycle bin, passes a null name.
  return FileTypeForName(path.get());
}

RT_ENTRY StringRecord* FileItemObjectSaveInfo(RuntimeObject* object, RuntimeObject* base,
                                              int32_t mode) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  if (!item) return nullptr;
  StringRecord* blob = nullptr;
  // The base may be null or hold no item; the item then gets a null base and has to save itself
  // without one.
  item->SaveInfo(&blob, FileItemObjectItem(base), mode);
  // The blob is binary data. Marking its encoding unknown keeps it from being taken for text in
  // some encoding and converted, which would destroy it.
  if (blob) blob->encoding = Encoding::Unknown;
  return blob;
}

RT_ENTRY RtBool FileItemObjectVolumeProbe(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  if (item) item->IsVolumeEntry();
  return 0;
}

// ---- Setters and actions -----------------------------------------------------------

RT_ENTRY RtBool FileItemObjectNameSet(RuntimeObject* object, int32_t, StringRecord** name) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  // As in the other setters with an unnamed integer, that argument is ignored. The result is 0
  // both for a missing item and for a rename that the item refused; the item's last error can only
  // be asked for in the second case.
  return item ? RtBoolOf(item->Rename(OwnedString::Share(name ? *name : nullptr))) : 0;
}

RT_ENTRY RtBool FileItemObjectLockedSet(RuntimeObject* object, int32_t, RtBool value) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  return item ? RtBoolOf(item->SetLocked(value != 0)) : 0;
}

RT_ENTRY RtBool FileItemObjectVisibleSet(RuntimeObject* object, int32_t, RtBool value) noexcept {
  // Quiet for a missing item, unlike the locked setter above, which reports it.
  FileSystemItem* item = ItemOf(object, Missing::Neutral, __func__);
  return item ? RtBoolOf(item->SetVisible(value != 0)) : 0;
}

RT_ENTRY RtBool FileItemObjectOptionFlagSet(RuntimeObject* object, int32_t, RtBool value) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  return item ? RtBoolOf(item->SetOptionFlag(value != 0)) : 0;
}

RT_ENTRY RtBool FileItemObjectTextPropertyASet(RuntimeObject* object, int32_t,
                                               StringRecord** text) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::CheckObject, __func__);
  // A null text changes nothing and returns 0, so it cannot be used to clear the property; an
  // empty record is passed on to the item.
  if (!item || !text || !*text) return 0;
  return RtBoolOf(item->SetNameProperty(OwnedString::Share(*text)));
}

RT_ENTRY RtBool FileItemObjectTextPropertyBSet(RuntimeObject* object, int32_t,
                                               StringRecord** text) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::CheckObject, __func__);
  if (!item || !text || !*text) return 0;
  return RtBoolOf(item->SetTextPropertyB(OwnedString::Share(*text)));
}

RT_ENTRY RtBool FileItemObjectCreationDateSet(RuntimeObject* object, int32_t,
                                              RuntimeObject* date) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  // A null date is refused quietly with 0; no exception is raised for it.
  if (!item || !date) return 0;
  return RtBoolOf(item->SetCreationDate(DateTotalSeconds(date)));
}

RT_ENTRY RtBool FileItemObjectModificationDateSet(RuntimeObject* object, int32_t,
                                                  RuntimeObject* date) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  if (!item || !date) return 0;
  return RtBoolOf(item->SetModificationDate(DateTotalSeconds(date)));
}

RT_ENTRY RtBool FileItemObjectMacTypeSet(RuntimeObject* object, int32_t,
                                         StringRecord** text) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  // Null text is stopped before CodeOfText, which would otherwise be handed a null record to
  // convert.
  if (!item || !text || !*text) return 0;
  return RtBoolOf(item->SetTypeCode(CodeOfText(*text)));
}

RT_ENTRY RtBool FileItemObjectMacCreatorSet(RuntimeObject* object, int32_t,
                                            StringRecord** text) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  if (!item || !text || !*text) return 0;
  return RtBoolOf(item->SetCreatorCode(CodeOfText(*text)));
}

RT_ENTRY void FileItemObjectLastErrorSet(RuntimeObject* object, int32_t value) noexcept {
  // Goes past ItemOf because a missing item raises an exception here, whereas reading the last
  // error of such an object just gives 0.
  FileSystemItem* item = FileItemObjectItem(object);
  if (!item) {
    RaiseNilObject();
    return;
  }
  item->lastError = value;
}

RT_ENTRY RtBool FileItemObjectDelete(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  return item ? RtBoolOf(item->Delete()) : 0;
}

RT_ENTRY RtBool FileItemObjectCreateAsFolder(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  return item ? RtBoolOf(item->CreateAsFolder()) : 0;
}

RT_ENTRY RtBool FileItemObjectLaunch(RuntimeObject* object, RtBool activate) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  return item ? RtBoolOf(item->Launch(OwnedString::Adopt(StringMakeEmpty()), activate != 0)) : 0;
}

RT_ENTRY RtBool FileItemObjectLaunchWith(RuntimeObject* object, StringRecord** parameters,
                                         RtBool activate) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  if (!item) return 0;
  return RtBoolOf(item->Launch(OwnedString::Share(parameters ? *parameters : nullptr), activate != 0));
}

namespace {
// Shared by copy and move, so that both refuse bad arguments in the same order. A null destination
// raises an exception even when the source is missing as well; a source or destination object
// without an item is only reported. The operation therefore runs with two real items.
template <typename Op>
RtBool Transfer(RuntimeObject* object, RuntimeObject* destination, const char* entry, Op op) {
  if (!destination) {
    RaiseNilObject();
    return 0;
  }
  FileSystemItem* item = ItemOf(object, Missing::Check, entry);
  if (!item) return 0;
  FileSystemItem* target = FileItemObjectItem(destination);
  if (!target) {
    RT_CHECK_FAILED("destination file item object holds no item");
    return 0;
  }
  return RtBoolOf(op(item, target));
}
}  // namespace

RT_ENTRY RtBool FileItemObjectCopyTo(RuntimeObject* object, RuntimeObject* destination) noexcept {
  // The entry's own name is passed along, since __func__ inside Transfer would make reports name
  // the helper.
  return Transfer(object, destination, __func__,
                  [](FileSystemItem* item, FileSystemItem* to) { return item->CopyTo(to); });
}

RT_ENTRY RtBool FileItemObjectMoveTo(RuntimeObject* object, RuntimeObject* destination) noexcept {
  return Transfer(object, destination, __func__,
                  [](FileSystemItem* item, FileSystemItem* to) { return item->MoveTo(to); });
}

// ---- Navigation and constructors -----------------------------------------------------

RT_ENTRY RuntimeObject* FileItemObjectParent(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Neutral, __func__);
  // An item without a parent gives null here, the same as an object without an item.
  return item ? WrapLike(object, item->Parent()) : nullptr;
}

RT_ENTRY RuntimeObject* FileItemObjectChildResolved(RuntimeObject* object, StringRecord** name) noexcept {
  // The resolved and unresolved entries differ only in whether kResolveAliases or 0 reaches the
  // item.
  return Child(object, name, true, __func__);
}

RT_ENTRY RuntimeObject* FileItemObjectChildUnresolved(RuntimeObject* object,
                                                      StringRecord** name) noexcept {
  return Child(object, name, false, __func__);
}

RT_ENTRY RuntimeObject* FileItemObjectChildAtResolved(RuntimeObject* object, int32_t index) noexcept {
  return ChildAt(object, index, true, __func__);
}

RT_ENTRY RuntimeObject* FileItemObjectChildAtUnresolved(RuntimeObject* object, int32_t index) noexcept {
  return ChildAt(object, index, false, __func__);
}

RT_ENTRY RuntimeObject* FileItemObjectFromPathResolved(StringRecord** path, int32_t kind) noexcept {
  return FromPath(path, kind, true);
}

RT_ENTRY RuntimeObject* FileItemObjectFromPathUnresolved(StringRecord** path, int32_t kind) noexcept {
  return FromPath(path, kind, false);
}

RT_ENTRY RuntimeObject* FileItemObjectFromCString(const char* path) noexcept {
  RuntimeObject* object = nullptr;
  ClassNewInstance(&FileSystemItemObjectDescriptor, &object);
  if (!object || ObjectIsStandIn(object)) return nullptr;
  StringRecord* text =
      path ? StringMake(path, uint32_t(std::strlen(path)), Encoding::ASCII) : nullptr;
  // The object was made before the path was tried, so a path that fails must give it back;
  // otherwise a half-made object would leak.
  if (!SetPath(object, text, true)) {
    ObjectRelease(object);
    return nullptr;
  }
  return object;
}

RT_ENTRY RuntimeObject* FileItemObjectSpecialFolder(RuntimeObject* templateObject, int32_t code) noexcept {
  FileSystemItem* item = SpecialFolderItemGet(code);
  if (!item) return nullptr;
  // Only the template's class is used; whether it holds an item does not matter. A folder the
  // system does not have returned null above, without an exception.
  return templateObject ? WrapLike(templateObject, item) : FileItemObjectWrap(item);
}

RT_ENTRY RuntimeObject* FileItemObjectFromSaveInfo(RuntimeObject* object, StringRecord** info) noexcept {
  if (!object) {
    RT_CHECK_FAILED("FileItemObjectFromSaveInfo on a null object");
    return nullptr;
  }
  if (!FileItemObjectItem(object)) {
    RaiseNilObject();
    return nullptr;
  }
  // The receiver has to hold an item, yet that item is not used: the reference is read with no
  // base, and the new object gets the default class instead of the receiver's.
  return FileItemObjectWrap(
      NativeFileItemFromSaveInfo(nullptr, OwnedString::Share(info ? *info : nullptr).release()));
}

RT_ENTRY void FileItemObjectAssignPath(RuntimeObject* object, StringRecord** path, int32_t kind) noexcept {
  if (!object) {
    RT_CHECK_FAILED("FileItemObjectAssignPath on a null object");
    return;
  }
  bool invalid = false;
  FileSystemItem* item = ItemFromPathKind(path ? *path : nullptr, kind, true, &invalid);
  if (!item) {
    // Raised only when ItemFromPathKind has not raised already. The object keeps its former item
    // after a failure, which is where this differs from SetPath.
    if (!invalid) RaiseWithCMessage(&InvalidArgumentExceptionDescriptor, 0, kNoItemMessage);
    return;
  }
  FileItemObjectSetItem(object, item);
}

RT_ENTRY void FileItemObjectAssignCopy(RuntimeObject* object, RuntimeObject* source) noexcept {
  ItemObjectAssignCopy(object, source);
}

RT_ENTRY void FileItemObjectReset(RuntimeObject* object) noexcept {
  if (!object) {
    RT_CHECK_FAILED("FileItemObjectReset on a null object");
    return;
  }
  // The result is ignored on purpose: a null path need not make a valid item, and SetPath replaces
  // the old item either way.
  SetPath(object, nullptr, true);
}

RT_ENTRY int32_t FileItemObjectNilCheck(RuntimeObject* object) noexcept {
  // The result is 0 in both cases, so only the raised exception tells a null object from a good
  // one.
  if (!object) RaiseNilObject();
  return 0;
}

// ---- Streams, pictures, item services and controls ----------------------------------

RT_ENTRY RuntimeObject* FileItemObjectOpenBinaryStream(RuntimeObject* object, RtBool writable) noexcept {
  // ItemOf serves as a test here, so that a missing item is reported under this entry's name
  // before the helper gets the object.
  return ItemOf(object, Missing::Check, __func__) ? ItemObjectOpenBinary(object, writable) : nullptr;
}

RT_ENTRY RuntimeObject* FileItemObjectCreateBinaryStream(RuntimeObject* object,
                                                         StringRecord** type) noexcept {
  return ItemOf(object, Missing::Check, __func__) ? ItemObjectCreateBinary(object, type) : nullptr;
}

RT_ENTRY RuntimeObject* FileItemObjectCreateTextFile(RuntimeObject* object) noexcept {
  return ItemOf(object, Missing::Check, __func__) ? ItemObjectCreateTextOutput(object) : nullptr;
}

RT_ENTRY RuntimeObject* FileItemObjectAppendToTextFile(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  if (!item || item->Locked()) return nullptr;
  // Asked before opening, because a failed open alone does not tell a missing file from one that
  // could not be opened.
  const bool existed = item->Exists();
  ByteStream* stream = item->OpenStream(3);
  // Only a file that was not there is created. An existing file that fails to open gives null, so
  // its contents are not replaced by a new, empty file.
  if (!stream) return existed ? nullptr : ItemObjectCreateTextOutput(object);
  // Moves to the end before the buffer is put on top, so that the first text written lands after
  // the existing contents: in a file of 120 bytes, at offset 120.
  stream->Seek(stream->Length());
  return TextOutputStreamNew(BufferedStreamOver(stream));
}

RT_ENTRY RuntimeObject* FileItemObjectOpenTextFile(RuntimeObject* object) noexcept {
  return ItemOf(object, Missing::Check, __func__) ? ItemObjectOpenTextInput(object) : nullptr;
}

RT_ENTRY RuntimeObject* FileItemObjectOpenPicture(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  return item ? ItemServicesGet()->PictureFromItem(item) : nullptr;
}

RT_ENTRY uint32_t FileItemObjectSavePicture(RuntimeObject* object, RuntimeObject* picture) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  if (!item) return 0;
  // A null picture raises an exception, but only once the item is known to exist; a missing item
  // is reported first and returns 0.
  if (!picture) {
    RaiseNilObject();
    return 0;
  }
  return ItemServicesGet()->PictureSave(item, picture);
}

RT_ENTRY uint32_t FileItemObjectSavePictureAs(RuntimeObject* object, RuntimeObject* picture,
                                              int32_t format, uint32_t value) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  return item ? ItemServicesGet()->PictureSaveAs(item, picture, format, value) : 0;
}

RT_ENTRY RuntimeObject* FileItemObjectCursor(RuntimeObject* object) noexcept {
  // A missing item gives no cursor rather than reaching the service.
  FileSystemItem* item = ItemOf(object, Missing::Neutral, __func__);
  if (!item) return nullptr;
  MouseCursorHandle* handle = ItemServicesGet()->CursorFromItem(item);
  if (!handle) return nullptr;
  RuntimeObject* cursor = ClassRefNewInstance(MouseCursorClassRef());
  MouseCursorHandleSet(cursor, handle);
  // Reading the handle back covers two failures at once: no cursor object was made, or it did not
  // take the handle. Both give null in place of a cursor without a handle.
  if (!MouseCursorHandleOf(cursor)) {
    if (cursor) ObjectRelease(cursor);
    return nullptr;
  }
  return cursor;
}

RT_ENTRY RuntimeArray* FileItemObjectServiceList(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  if (!item) return nullptr;
  std::vector<RuntimeObject*> list;
  try {
    // An exception must not leave this noexcept function. Objects gathered before it was thrown
    // stay in the list and are still returned.
    ItemServicesGet()->ObjectList(list, item);
  } catch (...) {
  }
  // The second argument is the last index, not the count: three objects pass 2, and an empty list
  // passes -1 for an array with no elements.
  RuntimeArray* array = ArrayNew1(kArrayKindObject, int32_t(list.size()) - 1);
  using SetSlot = void (*)(RuntimeArray*, RuntimeObject*, int32_t);
  // Runs over the whole list even when no array could be made, since the references held by the
  // list must be released in that case too.
  for (size_t i = 0; i < list.size(); ++i) {
    // The array takes its own reference; the list's goes.
    if (array) reinterpret_cast<SetSlot>(array->table->set)(array, list[i], int32_t(i));
    ObjectRelease(list[i]);
  }
  return array;
}

RT_ENTRY uint32_t FileItemObjectServiceFlagOff(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  // Differs from the next entry only in the 0 or 1 given to the service. A result of 0 may also
  // mean that the item was missing.
  return item ? ItemServicesGet()->FlagCall(item, 0) : 0;
}

RT_ENTRY uint32_t FileItemObjectServiceFlagOn(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  return item ? ItemServicesGet()->FlagCall(item, 1) : 0;
}

RT_ENTRY uint32_t FileItemObjectServiceValue(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  return item ? ItemServicesGet()->Value(item) : 0;
}

RT_ENTRY RuntimeObject* FileItemObjectServiceObject(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  return item ? ItemServicesGet()->Object(item) : nullptr;
}

RT_ENTRY void FileItemObjectToControl(RuntimeObject* object, RuntimeObject* control) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  // A missing item is reported, but a null control or a hook not yet set is passed over in
  // silence. The last argument is all that separates this entry from the flagged one.
  if (item && control && g_toControl) g_toControl(control, item, false);
}

RT_ENTRY void FileItemObjectToControlFlagged(RuntimeObject* object, RuntimeObject* control) noexcept {
  FileSystemItem* item = ItemOf(object, Missing::Check, __func__);
  if (item && control && g_toControl) g_toControl(control, item, true);
}
