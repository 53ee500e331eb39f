// RegistryItem: the framework object for one registry key, whose private
// data owns a registry-key wrapper; and its exported methods.
//
// Every method takes the item first; names are borrowed holders, values are
// borrowed dynamic values; results carry one reference for the caller. A
// null item (or one holding no key) raises NilObjectException and gives the
// neutral result, except where said. Failures of the registry raise
// RegistryFailureException (no message); the item keeps its key.
#pragma once

#include "core/objects/class_descriptor.h"
#include "core/registry/registry_key.h"
#include "values/variants/variant.h"

RT_DECLARE_BUILTIN_CLASS(RegistryItem);

// The wrapper an item owns (borrowed), null for none or another class.
RegistryKeyWrapper* RegistryItemWrapper(RuntimeObject* item) noexcept;

// Constructor: opens the key `path` names (`create` non-zero makes it when
// missing); failure raises RegistryFailureException and leaves the item empty.
RT_ENTRY void RegistryItemOpen(RuntimeObject* item, StringRecord** path, int32_t create) noexcept;
// Constructor: a second handle on the source's key. No memory raises
// OutOfMemoryException.
RT_ENTRY void RegistryItemCopy(RuntimeObject* item, RuntimeObject* source) noexcept;
// New items of the receiver's class for the parent, an existing child, a
// child made when missing, the child at a zero-based index (out of range:
// OutOfBoundsException). A key that cannot be opened raises
// RegistryFailureException.
RT_ENTRY RuntimeObject* RegistryItemParent(RuntimeObject* item) noexcept;
RT_ENTRY RuntimeObject* RegistryItemChild(RuntimeObject* item, StringRecord** name) noexcept;
RT_ENTRY RuntimeObject* RegistryItemCreateChild(RuntimeObject* item, StringRecord** name) noexcept;
RT_ENTRY RuntimeObject* RegistryItemChildAt(RuntimeObject* item, int32_t index) noexcept;
// Removes the value of that name, or else the subkey (when it has none of
// its own). Nothing is raised when neither goes.
RT_ENTRY void RegistryItemRemove(RuntimeObject* item, StringRecord** name) noexcept;
// The value as a dynamic value: texts as strings, numbers as Int32 or Int64,
// bytes as a new MemoryBlock; no value (nil) for other kinds or a missing
// value. A null item is a failed check (nil), not a raise.
RT_ENTRY VariantValue RegistryItemValue(RuntimeObject* item, StringRecord** name) noexcept;
// Writes Int32, Colour and Boolean (1/0) as 32-bit numbers, Int64 as 64-bit,
// Double, Date and String as text and a MemoryBlock as bytes; other kinds
// write nothing and raise nothing.
RT_ENTRY void RegistryItemSetValue(RuntimeObject* item, StringRecord** name,
                                   VariantValue value) noexcept;
// By zero-based index (outside 0..count-1: OutOfBoundsException).
RT_ENTRY VariantValue RegistryItemValueAt(RuntimeObject* item, int32_t index) noexcept;
RT_ENTRY void RegistryItemSetValueAt(RuntimeObject* item, int32_t index,
                                     VariantValue value) noexcept;
// The default (unnamed) value, read and written as the named ones are.
RT_ENTRY VariantValue RegistryItemDefaultValue(RuntimeObject* item) noexcept;
RT_ENTRY void RegistryItemSetDefaultValue(RuntimeObject* item, VariantValue value) noexcept;
RT_ENTRY int32_t RegistryItemValueCount(RuntimeObject* item) noexcept;
RT_ENTRY int32_t RegistryItemSubKeyCount(RuntimeObject* item) noexcept;
// The name at an index, unchecked (null past the end).
RT_ENTRY StringRecord* RegistryItemValueName(RuntimeObject* item, int32_t index) noexcept;
// The type code of the value at an index; a null item is a failed check (0).
RT_ENTRY int32_t RegistryItemValueTypeAt(RuntimeObject* item, int32_t index) noexcept;
RT_ENTRY StringRecord* RegistryItemPath(RuntimeObject* item) noexcept;
