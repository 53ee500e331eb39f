// The registry-key wrapper: one open registry key with the text naming it.
//
// Paths name a root by its long or short name (HKEY_CURRENT_USER or HKCU,
// HKEY_LOCAL_MACHINE or HKLM, HKEY_CLASSES_ROOT or HKCR, HKEY_USERS or HKU,
// HKEY_CURRENT_CONFIG or HKCC), then subkeys separated by backslashes.
// Names and texts are records in any encoding; text results are UTF-8.
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "core/strings/string_record.h"

struct RegistryKeyWrapper {
  void* key;             // the open HKEY; compiled code reads this word
  StringRecord* path;    // owned; the key's full path, long root name
  void* scratch;         // owned; the bytes RegistryKeyGetBytes gave last
};
static_assert(offsetof(RegistryKeyWrapper, key) == 0);
static_assert(sizeof(void*) != 4 || sizeof(RegistryKeyWrapper) == 12);

// Value type codes.
namespace RegistryValueType {
constexpr int32_t Text = 0;       // REG_SZ, REG_EXPAND_SZ
constexpr int32_t Int32 = 1;      // REG_DWORD, REG_DWORD_BIG_ENDIAN
constexpr int32_t Bytes = 2;      // REG_BINARY
constexpr int32_t TextList = 3;   // REG_MULTI_SZ, read as lines joined by CR LF
constexpr int32_t Other = 4;      // a missing value, REG_NONE and every other type
constexpr int32_t Int64 = 5;      // REG_QWORD
}  // namespace RegistryValueType

// A value read whole: its name, its type code and a copy of its bytes as the
// registry holds them. `owned` is 1 when the record owns name and data
// (RegistryValueRecordFree frees them).
struct RegistryValueRecord {
  StringRecord* name;
  uint8_t* data;
  uint32_t size;
  int32_t type;
  RtBool owned;
};

// Zeroes `memory` (12 bytes) into a wrapper that holds no key; returns it
// (null memory gives null).
RT_ENTRY RegistryKeyWrapper* RegistryKeyConstruct(void* memory) noexcept;
// Closes the key and frees what the wrapper owns; the caller frees the
// memory. Null does nothing.
RT_ENTRY void RegistryKeyWrapperDestruct(RegistryKeyWrapper* wrapper) noexcept;
// Destructs and frees a wrapper from RegistryKeyParent/OpenChild/CreateChild.
void RegistryWrapperFree(RegistryKeyWrapper* wrapper) noexcept;
// Makes `copy` (constructed, holding nothing) a second handle on the key of
// `source`, so each can be closed alone. Returns copy, or null when the key
// could not be opened again (copy then holds nothing).
RT_ENTRY RegistryKeyWrapper* RegistryKeyCopy(RegistryKeyWrapper* copy,
                                             RegistryKeyWrapper* source) noexcept;
// The key's path (a new reference), null when the wrapper holds none.
RT_ENTRY StringRecord* RegistryKeyPath(RegistryKeyWrapper* wrapper) noexcept;
// Opens the key that `path` (taken over) names, for reading and writing
// (reading only where writing is refused); `create` non-zero makes it when
// missing. Replaces what the wrapper held only on success. True when opened.
RT_ENTRY RtBool RegistryKeyOpenPath(RegistryKeyWrapper* wrapper, StringByValue path,
                                    int32_t create) noexcept;
// New heap wrappers (free with RegistryWrapperFree), or null: the parent key
// (none for a root), an existing subkey, or a subkey made when missing. The
// name is taken over; an empty name or one holding a backslash is refused.
RT_ENTRY RegistryKeyWrapper* RegistryKeyParent(RegistryKeyWrapper* wrapper) noexcept;
RT_ENTRY RegistryKeyWrapper* RegistryKeyOpenChild(RegistryKeyWrapper* wrapper,
                                                  StringByValue name) noexcept;
RT_ENTRY RegistryKeyWrapper* RegistryKeyCreateChild(RegistryKeyWrapper* wrapper,
                                                    StringByValue name) noexcept;
// Removes the value `name` (borrowed): true on success.
RT_ENTRY RtBool RegistryKeyRemoveA(RegistryKeyWrapper* wrapper, StringRecord** name) noexcept;
// Removes the subkey `name` (borrowed) when it has no subkeys of its own.
RT_ENTRY void RegistryKeyRemoveB(RegistryKeyWrapper* wrapper, StringRecord** name) noexcept;

// The number of values of the key (0 when it cannot be read).
RT_ENTRY int32_t RegistryKeyValueCount(RegistryKeyWrapper* wrapper) noexcept;
// The name of the value / subkey at a zero-based index into *out (released
// first; null when there is none). Return out.
RT_ENTRY StringRecord** RegistryKeyValueNameAt(RegistryKeyWrapper* wrapper, StringRecord** out,
                                               int32_t index) noexcept;
RT_ENTRY StringRecord** RegistryKeySubKeyNameAt(RegistryKeyWrapper* wrapper, StringRecord** out,
                                                int32_t index) noexcept;
// Name taken over (empty: the default value).
RT_ENTRY RtBool RegistryKeyValueExists(RegistryKeyWrapper* wrapper, StringByValue name) noexcept;
RT_ENTRY int32_t RegistryKeyValueType(RegistryKeyWrapper* wrapper, StringByValue name) noexcept;
// The value as text into *out: texts as they are (`expand` non-zero expands
// the environment references of an expandable text), lists as lines joined
// by CR LF, numbers in decimal; null when missing or of another type.
RT_ENTRY StringRecord** RegistryKeyGetText(RegistryKeyWrapper* wrapper, StringRecord** out,
                                           StringRecord** name, int32_t expand) noexcept;
// Numbers (either width, truncated or widened); 0 when missing or not a number.
RT_ENTRY int32_t RegistryKeyGetInt32(RegistryKeyWrapper* wrapper, StringRecord** name) noexcept;
RT_ENTRY int64_t RegistryKeyGetInt64(RegistryKeyWrapper* wrapper, StringRecord** name) noexcept;
// The value's bytes, valid until the next call on the wrapper, with their
// count in *size; null (size 0) when missing.
RT_ENTRY const uint8_t* RegistryKeyGetBytes(RegistryKeyWrapper* wrapper, StringRecord** name,
                                            uint32_t* size) noexcept;
// Writers (names and texts borrowed): true on success.
RT_ENTRY RtBool RegistryKeySetText(RegistryKeyWrapper* wrapper, StringRecord** name,
                                   StringRecord** text) noexcept;
RT_ENTRY RtBool RegistryKeySetInt32(RegistryKeyWrapper* wrapper, StringRecord** name,
                                    int32_t value) noexcept;
RT_ENTRY RtBool RegistryKeySetInt64(RegistryKeyWrapper* wrapper, StringRecord** name,
                                    int64_t value) noexcept;
RT_ENTRY RtBool RegistryKeySetBytes(RegistryKeyWrapper* wrapper, StringRecord** name,
                                    const void* data, uint32_t size) noexcept;
RT_ENTRY RtBool RegistryKeySetDefaultText(RegistryKeyWrapper* wrapper, StringRecord** text) noexcept;
RT_ENTRY RtBool RegistryKeySetDefaultInt32(RegistryKeyWrapper* wrapper, int32_t value) noexcept;
// A new owned record of the value `name` (borrowed), or null when missing.
RT_ENTRY RegistryValueRecord* RegistryKeyValueRead(RegistryKeyWrapper* wrapper,
                                                   StringRecord** name) noexcept;
// Writes a record's bytes under its name and type: true on success.
RT_ENTRY RtBool RegistryKeyValueWrite(RegistryKeyWrapper* wrapper,
                                      const RegistryValueRecord* value) noexcept;
// Frees a record from RegistryKeyValueRead (what it owns, then itself).
void RegistryValueRecordFree(RegistryValueRecord* value) noexcept;
