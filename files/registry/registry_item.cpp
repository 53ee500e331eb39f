/*
 * Gives runtime objects access to registry keys: each item owns one key wrapper, and the entry
 * points open, copy, walk, read and write through it. Most of them fetch the wrapper first and
 * raise if there is none; the parent and child calls then put the resulting wrapper into a new
 * item. Reading picks a getter by the stored type, and writing picks a setter by the variant's
 * kind. Access by index finds the name first and then works by name. Code goes on after a raise,
 * so each raise is followed by a plain return value.
 */
#include "files/registry/registry_item.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "core/base/memory.h"
#include "core/base/check.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/objects/class_ref.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "files/blocks/byte_block.h"
#include "values/variants/variant_kinds.h"
#include "values/variants/variant_services.h"

namespace {
struct RegistryItemPrivate {
  // Owned by the item: freed when another key replaces it and when the item is destroyed. Null
  // means that the item has no key.
  RegistryKeyWrapper* wrapper;
};

void RegistryItemDestroy(void* data, RuntimeObject*) {
  auto* p = static_cast<RegistryItemPrivate*>(data);
  RegistryWrapperFree(p->wrapper);
  p->wrapper = nullptr;
}
const ClassDescriptorOperations kRegistryItemOperations = {nullptr, RegistryItemDestroy};
}  // namespace

RT_DEFINE_BUILTIN_CLASS(RegistryItem, nullptr, nullptr, sizeof(RuntimeObject),
                        RegistryItemPrivate, &kRegistryItemOperations);

namespace {
// Yields null for an object that is not a registry item; callers treat that like an item without a
// key.
RegistryItemPrivate* PrivateOf(RuntimeObject* item) {
  return ClassPrivateDataIfInstance<RegistryItemPrivate>(RegistryItemDescriptor, item);
}

// The item's wrapper, raising NilObjectException when there is none.
RegistryKeyWrapper* WrapperOrRaise(RuntimeObject* item) {
  RegistryKeyWrapper* wrapper = RegistryItemWrapper(item);
  if (!wrapper) RaiseNilObject();
  return wrapper;
}

void RaiseFailure() { RaiseNewException(&RegistryFailureExceptionDescriptor); }

// A new item of the receiver's class owning `wrapper` (taken over); null
// wrappers raise RegistryFailureException.
RuntimeObject* Wrap(RuntimeObject* receiver, RegistryKeyWrapper* wrapper) {
  if (!wrapper) {
    RaiseFailure();
    return nullptr;
  }
  // Uses the receiver's class, so an item of a subclass hands out items of that same subclass.
  RuntimeObject* made = NewObject(receiver->cls);
  RegistryItemPrivate* p = PrivateOf(made);
  if (!p) {
    RegistryWrapperFree(wrapper);
    ObjectRelease(made);
    RaiseOutOfMemory();
    return nullptr;
  }
  // Whatever wrapper the new object already holds is freed before its field is overwritten.
  RegistryWrapperFree(p->wrapper);
  p->wrapper = wrapper;
  return made;
}

// Adds the reference that the key functions consume, so that the caller's holder keeps its own. A
// null holder gives a null record.
StringRecord* Retained(StringRecord** holder) {
  StringRecord* record = holder ? *holder : nullptr;
  StringRetainRecord(record);
  return record;
}

// Asks for one of the two counts by passing null for the other. The result of the query is not
// examined: when it fails, the count stays 0 and the index checks built on it reject every index.
int32_t InfoCount(RegistryKeyWrapper* wrapper, bool subKeys) {
  DWORD count = 0;
  if (!wrapper || !wrapper->key) return 0;
  RegQueryInfoKeyW(static_cast<HKEY>(wrapper->key), nullptr, nullptr, nullptr,
                   subKeys ? &count : nullptr, nullptr, nullptr, subKeys ? nullptr : &count,
                   nullptr, nullptr, nullptr, nullptr);
  return int32_t(count);
}

VariantValue ReadValue(RegistryKeyWrapper* wrapper, StringRecord** name) {
  // The type is looked up first, with a reference of its own, because the getters below borrow the
  // holder instead.
  switch (RegistryKeyValueType(wrapper, Retained(name))) {
    case RegistryValueType::Text:
    case RegistryValueType::TextList: {
      OwnedString text;
      RegistryKeyGetText(wrapper, text.out(), name, 1);
      return VariantMakeString(text.get());
    }
    case RegistryValueType::Int32:
      return VariantMakeInt32(RegistryKeyGetInt32(wrapper, name));
    case RegistryValueType::Int64:
      return VariantMakeInt64(RegistryKeyGetInt64(wrapper, name));
    case RegistryValueType::Bytes: {
      uint32_t size = 0;
      const uint8_t* bytes = RegistryKeyGetBytes(wrapper, name, &size);
      // The block's size is a signed 32-bit number, so a larger value cannot be held and reads as
      // 0, like a type with no case here.
      if (!bytes || size > 0x7FFFFFFFu) return 0;
      ByteBlock* block = ByteBlockNewZeroed(int32_t(size));
      if (!block) return 0;
      // The bytes are copied, so the block does not depend on the wrapper's data after this call.
      if (size) std::memcpy(block->data, bytes, size);
      // The value takes the block's only reference.
      const VariantValue value = VariantMakeObject(&block->header);
      ObjectRelease(&block->header);
      return value;
    }
    default:
      return 0;
  }
}

// Writes `value` under `name` (null holder: the default value). False when a
// writer failed; true when it succeeded or the kind writes nothing.
bool WriteValue(RegistryKeyWrapper* wrapper, StringRecord** name, VariantValue value) {
  // Starts as success, so kinds that write nothing do not make the caller raise.
  RtBool ok = 1;
  switch (VariantTypeCode(value, 0)) {
    case kTypeInt32:
      ok = name ? RegistryKeySetInt32(wrapper, name, VariantToInt32(value))
                : RegistryKeySetDefaultInt32(wrapper, VariantToInt32(value));
      break;
    case kTypeInt64: {
      // Int64 and byte values have no separate setter for the default value; a holder with a null
      // record serves as its name.
      StringRecord* empty = nullptr;
      ok = RegistryKeySetInt64(wrapper, name ? name : &empty, VariantToInt64(value));
      break;
    }
    case kTypeDouble:
    case kTypeDate:
    // Doubles and dates are stored as text, so reading them back gives a string and not the
    // original kind.
    case kTypeString: {
      OwnedString text = OwnedString::Adopt(VariantToString(value));
      ok = name ? RegistryKeySetText(wrapper, name, text.holder())
                : RegistryKeySetDefaultText(wrapper, text.holder());
      break;
    }
    case kTypeBoolean: {
      // Stored as the number 1 or 0, so it reads back as an Int32, not as a Boolean.
      const int32_t flag = VariantToBoolean(value) ? 1 : 0;
      ok = name ? RegistryKeySetInt32(wrapper, name, flag)
                : RegistryKeySetDefaultInt32(wrapper, flag);
      break;
    }
    case kTypeColour: {
      // The 32 bits are kept as they are: a word of 0x80000000 is passed on as -2147483648.
      const int32_t word = int32_t(VariantToWord32(value));
      ok = name ? RegistryKeySetInt32(wrapper, name, word)
                : RegistryKeySetDefaultInt32(wrapper, word);
      break;
    }
    case kTypeObject: {
      RuntimeObject* object = VariantObjectOf(value);
      // An object other than a byte block is skipped without an error, and the stored value stays
      // as it was.
      if (!object || !ClassRefIsInstance(object, ByteBlockClassRef())) break;
      auto* block = reinterpret_cast<ByteBlock*>(object);
      if (!block->bounded && block->size == 0) break;  // a wrapped address has no known size
      StringRecord* empty = nullptr;
      ok = RegistryKeySetBytes(wrapper, name ? name : &empty, block->data, uint32_t(block->size));
      break;
    }
    default:
      break;
  }
  return ok != 0;
}

// The name at a checked index into *name; false (OutOfBounds raised) outside.
bool NameAtChecked(RegistryKeyWrapper* wrapper, int32_t index, OwnedString& name) {
  // The count is asked for anew on each call. With 3 values, indexes 0 to 2 pass and 3 raises.
  if (index < 0 || index >= InfoCount(wrapper, false)) {
    RaiseOutOfBounds();
    return false;
  }
  RegistryKeyValueNameAt(wrapper, name.out(), index);
  return true;
}
}  // namespace

// Does not raise, which lets callers choose between an exception and a failed check.
RegistryKeyWrapper* RegistryItemWrapper(RuntimeObject* item) noexcept {
  RegistryItemPrivate* p = PrivateOf(item);
  return p ? p->wrapper : nullptr;
}

RT_ENTRY void RegistryItemOpen(RuntimeObject* item, StringRecord** path, int32_t create) noexcept {
  RegistryItemPrivate* p = PrivateOf(item);
  if (!p) {
    RaiseNilObject();
    return;
  }
  auto* wrapper = RegistryKeyConstruct(RtAlloc(sizeof(RegistryKeyWrapper)));
  // The path gets its extra reference only once a wrapper exists to consume it; otherwise the test
  // stops before Retained runs.
  if (!wrapper || !RegistryKeyOpenPath(wrapper, Retained(path), create)) {
    RegistryWrapperFree(wrapper);
    RaiseFailure();
    return;
  }
  // The old key is given up only after the new one is open, so a failed open leaves the item as it
  // was.
  RegistryWrapperFree(p->wrapper);
  p->wrapper = wrapper;
}

RT_ENTRY void RegistryItemCopy(RuntimeObject* item, RuntimeObject* source) noexcept {
  RegistryItemPrivate* p = PrivateOf(item);
  RegistryKeyWrapper* from = RegistryItemWrapper(source);
  if (!p || !from) {
    RaiseNilObject();
    return;
  }
  // Copying an item onto itself must stop here, as there is nothing to change.
  if (p->wrapper == from) return;
  auto* wrapper = RegistryKeyConstruct(RtAlloc(sizeof(RegistryKeyWrapper)));
  if (!wrapper) {
    RaiseOutOfMemory();
    return;
  }
  if (!RegistryKeyCopy(wrapper, from)) {
    RegistryWrapperFree(wrapper);
    RaiseFailure();
    return;
  }
  // Replaced last, so the item keeps its former key when the allocation or the copy fails.
  RegistryWrapperFree(p->wrapper);
  p->wrapper = wrapper;
}

RT_ENTRY RuntimeObject* RegistryItemParent(RuntimeObject* item) noexcept {
  RegistryKeyWrapper* wrapper = WrapperOrRaise(item);
  // A null parent wrapper makes Wrap raise RegistryFailureException.
  return wrapper ? Wrap(item, RegistryKeyParent(wrapper)) : nullptr;
}

RT_ENTRY RuntimeObject* RegistryItemChild(RuntimeObject* item, StringRecord** name) noexcept {
  RegistryKeyWrapper* wrapper = WrapperOrRaise(item);
  return wrapper ? Wrap(item, RegistryKeyOpenChild(wrapper, Retained(name))) : nullptr;
}

RT_ENTRY RuntimeObject* RegistryItemCreateChild(RuntimeObject* item, StringRecord** name) noexcept {
  RegistryKeyWrapper* wrapper = WrapperOrRaise(item);
  return wrapper ? Wrap(item, RegistryKeyCreateChild(wrapper, Retained(name))) : nullptr;
}

RT_ENTRY RuntimeObject* RegistryItemChildAt(RuntimeObject* item, int32_t index) noexcept {
  RegistryKeyWrapper* wrapper = WrapperOrRaise(item);
  if (!wrapper) return nullptr;
  if (index < 0 || index >= InfoCount(wrapper, true)) {
    RaiseOutOfBounds();
    return nullptr;
  }
  OwnedString name;
  RegistryKeySubKeyNameAt(wrapper, name.out(), index);
  // The child is opened by the name found at the index, and release passes on the reference that
  // the open consumes. If no wrapper comes back, Wrap raises.
  return Wrap(item, RegistryKeyOpenChild(wrapper, name.release()));
}

RT_ENTRY void RegistryItemRemove(RuntimeObject* item, StringRecord** name) noexcept {
  RegistryKeyWrapper* wrapper = WrapperOrRaise(item);
  // The second removal runs only if the first reports failure. Its own result is ignored, so a
  // name that neither removes raises nothing.
  if (wrapper && !RegistryKeyRemoveA(wrapper, name)) RegistryKeyRemoveB(wrapper, name);
}

// An item without a key is a failed check here and reads as 0, whereas RegistryItemValueAt raises
// for it.
RT_ENTRY VariantValue RegistryItemValue(RuntimeObject* item, StringRecord** name) noexcept {
  RegistryKeyWrapper* wrapper = RegistryItemWrapper(item);
  if (!wrapper) {
    RT_CHECK_FAILED("RegistryItemValue on an item without a key");
    return 0;
  }
  return ReadValue(wrapper, name);
}

RT_ENTRY void RegistryItemSetValue(RuntimeObject* item, StringRecord** name,
                                   VariantValue value) noexcept {
  RegistryKeyWrapper* wrapper = WrapperOrRaise(item);
  if (!wrapper) return;
  StringRecord* empty = nullptr;
  // A null holder is replaced by one with a null record, so WriteValue takes its named setters;
  // its default setters are reached through RegistryItemSetDefaultValue.
  if (!WriteValue(wrapper, name ? name : &empty, value)) RaiseFailure();
}

RT_ENTRY VariantValue RegistryItemValueAt(RuntimeObject* item, int32_t index) noexcept {
  RegistryKeyWrapper* wrapper = WrapperOrRaise(item);
  OwnedString name;
  // Both failures have already raised by this point, so the 0 is only a filler result.
  if (!wrapper || !NameAtChecked(wrapper, index, name)) return 0;
  return ReadValue(wrapper, name.holder());
}

RT_ENTRY void RegistryItemSetValueAt(RuntimeObject* item, int32_t index,
                                     VariantValue value) noexcept {
  RegistryKeyWrapper* wrapper = WrapperOrRaise(item);
  OwnedString name;
  if (!wrapper || !NameAtChecked(wrapper, index, name)) return;
  // Only the name comes from the index: the kind of the new value decides the stored type, which
  // may differ from the former one.
  if (!WriteValue(wrapper, name.holder(), value)) RaiseFailure();
}

RT_ENTRY VariantValue RegistryItemDefaultValue(RuntimeObject* item) noexcept {
  RegistryKeyWrapper* wrapper = WrapperOrRaise(item);
  if (!wrapper) return 0;
  StringRecord* empty = nullptr;
  // The holder itself is valid but its record is null, which names the default value.
  return ReadValue(wrapper, &empty);
}

RT_ENTRY void RegistryItemSetDefaultValue(RuntimeObject* item, VariantValue value) noexcept {
  RegistryKeyWrapper* wrapper = WrapperOrRaise(item);
  // The null holder, unlike a holder with a null record, selects the default-value setters in
  // WriteValue.
  if (wrapper && !WriteValue(wrapper, nullptr, value)) RaiseFailure();
}

RT_ENTRY int32_t RegistryItemValueCount(RuntimeObject* item) noexcept {
  RegistryKeyWrapper* wrapper = WrapperOrRaise(item);
  // InfoCount accepts the null wrapper left after a raise and gives 0.
  return InfoCount(wrapper, false);
}

RT_ENTRY int32_t RegistryItemSubKeyCount(RuntimeObject* item) noexcept {
  RegistryKeyWrapper* wrapper = WrapperOrRaise(item);
  return InfoCount(wrapper, true);
}

RT_ENTRY StringRecord* RegistryItemValueName(RuntimeObject* item, int32_t index) noexcept {
  RegistryKeyWrapper* wrapper = WrapperOrRaise(item);
  if (!wrapper) return nullptr;
  StringRecord* name = nullptr;
  // The index goes on without a range check of its own, so no OutOfBounds is raised here; the name
  // stays null unless the call sets it.
  RegistryKeyValueNameAt(wrapper, &name, index);
  return name;
}

RT_ENTRY int32_t RegistryItemValueTypeAt(RuntimeObject* item, int32_t index) noexcept {
  RegistryKeyWrapper* wrapper = RegistryItemWrapper(item);
  if (!wrapper) {
    RT_CHECK_FAILED("RegistryItemValueTypeAt on an item without a key");
    return 0;
  }
  OwnedString name;
  RegistryKeyValueNameAt(wrapper, name.out(), index);
  // The type lookup consumes the name, so the reference is released to it instead of being dropped
  // here.
  return RegistryKeyValueType(wrapper, name.release());
}

RT_ENTRY StringRecord* RegistryItemPath(RuntimeObject* item) noexcept {
  RegistryKeyWrapper* wrapper = WrapperOrRaise(item);
  return wrapper ? RegistryKeyPath(wrapper) : nullptr;
}
