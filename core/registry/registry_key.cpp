/*
 * Wraps Win32 registry keys for callers that hold names and texts as string records. Each wrapper
 * pairs an open HKEY with the path text naming it; opening, copying and destructing swap that pair
 * through Adopt, and parents and children are found from the stored path. Strings are converted to
 * UTF-16 for the API and back to UTF-8 for results. The getters that return data read the raw
 * bytes through QueryRaw and then decode them by registry type, while the writers end in SetRaw.
 * Failures come back as 0, null or a neutral code, and a wrapper without a key is refused before
 * the API is called.
 */
#include "core/registry/registry_key.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/memory.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"

namespace {

// One predefined root under both its names. A path may start with either, but the wrapper stores
// the long one, so hkcu\A is kept as HKEY_CURRENT_USER\A.
struct RootName {
  const char16_t* longName;
  const char16_t* shortName;
  HKEY key;
};
const RootName kRoots[] = {
    {u"HKEY_CLASSES_ROOT", u"HKCR", HKEY_CLASSES_ROOT},
    {u"HKEY_CURRENT_USER", u"HKCU", HKEY_CURRENT_USER},
    {u"HKEY_LOCAL_MACHINE", u"HKLM", HKEY_LOCAL_MACHINE},
    {u"HKEY_USERS", u"HKU", HKEY_USERS},
    {u"HKEY_CURRENT_CONFIG", u"HKCC", HKEY_CURRENT_CONFIG},
};

// Compares root names without regard to case by raising a to z by 32, so 'h' (104) becomes 'H'
// (72). Other characters must match exactly, which is enough because the root names are plain
// ASCII.
bool EqualsFolded(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
    if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Borrowed strings arrive as a pointer to the caller's record pointer; a null holder is treated
// like a null record. The units are a copy, so the record itself is left alone.
std::u16string UnitsOfHolder(StringRecord** holder) {
  return StringUnitsOf(holder ? *holder : nullptr);
}

// The pointer belongs to `units` and dies with it. Passing a temporary works only inside a single
// call expression, since the temporary lives until that full expression ends.
const wchar_t* W(const std::u16string& units) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return reinterpret_cast<const wchar_t*>(units.c_str());
}

StringRecord* Utf8(std::u16string_view units) {
  return StringEncodeFromUTF16(units.data(), units.size(), Encoding::UTF8, nullptr);
}

// Gives null both for a null wrapper and for one that holds no key, so callers need just one test
// for the two cases.
HKEY KeyOf(const RegistryKeyWrapper* wrapper) {
  return wrapper ? static_cast<HKEY>(wrapper->key) : nullptr;
}

// Opens for reading and writing, falling back to reading alone.
LONG OpenKey(HKEY parent, const std::u16string& sub, bool create, HKEY* out) {
  *out = nullptr;
  // Only a refused access moves on to the read-only attempt; success or another error, such as a
  // missing key, is returned at once. A key opened by the second attempt can be read, but later
  // writes through it fail.
  for (REGSAM access : {REGSAM(KEY_READ | KEY_WRITE), REGSAM(KEY_READ)}) {
    LONG status = create ? RegCreateKeyExW(parent, W(sub), 0, nullptr, 0, access, nullptr, out,
                                           nullptr)
                         : RegOpenKeyExW(parent, W(sub), 0, access, out);
    if (status != ERROR_ACCESS_DENIED) return status;
  }
  return ERROR_ACCESS_DENIED;
}

// Replaces the wrapper's key and path (both taken over).
void Adopt(RegistryKeyWrapper* wrapper, HKEY key, StringRecord* path) {
  // The old key and path are given up here, so the caller must have the new ones ready, with a
  // path reference of its own to hand over. Nulls for both empty the wrapper.
  if (wrapper->key) RegCloseKey(KeyOf(wrapper));
  StringRelease(wrapper->path);
  wrapper->key = key;
  wrapper->path = path;
}

// Takes over `key`: when the allocation fails the handle is closed here, because the caller has no
// wrapper left to close it through. RtCalloc leaves the scratch field null.
RegistryKeyWrapper* NewWrapper(HKEY key, const std::u16string& path) {
  auto* wrapper = static_cast<RegistryKeyWrapper*>(RtCalloc(1, sizeof(RegistryKeyWrapper)));
  if (!wrapper) {
    RegCloseKey(key);
    return nullptr;
  }
  wrapper->key = key;
  wrapper->path = Utf8(path);
  return wrapper;
}

// Reads a whole value without knowing its size. The first pass offers no buffer and learns the
// size, and later passes offer that size plus 2 bytes. A 10-byte value gives got = 10, then a
// 12-byte buffer, and the data is cut back to 10. After eight passes without a fit it gives up and
// returns false.
bool QueryRaw(HKEY key, const std::u16string& name, DWORD* type, std::vector<uint8_t>& data) {
  if (!key) return false;
  DWORD size = 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    data.resize(size);
    DWORD got = size;
    const LONG status =
        RegQueryValueExW(key, W(name), nullptr, type, size ? data.data() : nullptr, &got);
    // A call without a buffer also reports success, with the needed size in `got`. It counts as a
    // finished read only if the value is empty; otherwise the loop must go round again with a
    // buffer.
    if (status == ERROR_SUCCESS && (size || got == 0) && got <= size) {
      data.resize(got);
      return true;
    }
    if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return false;
    size = got + 2;  // the value may grow between the calls
  }
  return false;
}

// Several registry types share a code, so the exact type cannot be recovered from the result:
// REG_SZ and REG_EXPAND_SZ both give Text.
int32_t CodeOfType(DWORD type) {
  switch (type) {
    case REG_SZ: case REG_EXPAND_SZ: return RegistryValueType::Text;
    case REG_DWORD: case REG_DWORD_BIG_ENDIAN: return RegistryValueType::Int32;
    case REG_BINARY: return RegistryValueType::Bytes;
    case REG_MULTI_SZ: return RegistryValueType::TextList;
    case REG_QWORD: return RegistryValueType::Int64;
    default: return RegistryValueType::Other;
  }
}

// The text of string data (not necessarily terminated), up to its first NUL.
std::u16string TextOfData(const std::vector<uint8_t>& data) {
  // Works in whole 16-bit units, so an odd last byte is dropped: 7 bytes give 3 units.
  std::u16string text(data.size() / 2, u'\0');
  std::memcpy(text.data(), data.data(), text.size() * 2);
  const size_t end = text.find(u'\0');
  if (end != std::u16string::npos) text.resize(end);
  return text;
}

// Decodes the three number types and returns false for other types or data that is too short,
// leaving *value untouched. Bytes beyond the number's width are ignored.
bool NumberOfData(DWORD type, const std::vector<uint8_t>& data, int64_t* value) {
  if (type == REG_DWORD && data.size() >= 4) {
    // Going through a signed 32-bit variable extends the sign: the bytes FF FF FF FF give -1, not
    // 4294967295.
    int32_t v;
    std::memcpy(&v, data.data(), 4);
    *value = v;
    return true;
  }
  // The most significant byte is stored first, so the bytes 00 00 01 02 give 1 * 256 + 2 = 258.
  if (type == REG_DWORD_BIG_ENDIAN && data.size() >= 4) {
    *value = int32_t(uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 |
                     data[3]);
    return true;
  }
  if (type == REG_QWORD && data.size() >= 8) {
    std::memcpy(value, data.data(), 8);
    return true;
  }
  return false;
}

// The common end of the writers: a wrapper without a key gives 0, and the API's status is reduced
// to true or false. `size` counts bytes, including the terminator for text.
RtBool SetRaw(RegistryKeyWrapper* wrapper, const std::u16string& name, DWORD type,
              const void* data, uint32_t size) {
  HKEY key = KeyOf(wrapper);
  if (!key) return 0;
  return RtBoolOf(RegSetValueExW(key, W(name), 0, type, static_cast<const BYTE*>(data), size) ==
                  ERROR_SUCCESS);
}

RtBool SetText(RegistryKeyWrapper* wrapper, const std::u16string& name, StringRecord** text) {
  const std::u16string units = UnitsOfHolder(text);
  // The registry expects the terminating NUL to be counted in string data: "ab" is written as (2 +
  // 1) * 2 = 6 bytes.
  return SetRaw(wrapper, name, REG_SZ, units.c_str(), uint32_t((units.size() + 1) * 2));
}

// Keeps a child exactly one level below its parent. An empty name would reopen the parent itself,
// and a backslash would reach deeper levels.
bool ValidChildName(const std::u16string& name) {
  return !name.empty() && name.find(u'\\') == std::u16string::npos;
}

RegistryKeyWrapper* Child(RegistryKeyWrapper* wrapper, StringRecord* name, bool create) {
  // The name is adopted before any check, so the reference handed in is also settled on the early
  // returns.
  OwnedString owned = OwnedString::Adopt(name);
  const std::u16string sub = StringUnitsOf(owned.get());
  if (!KeyOf(wrapper) || !ValidChildName(sub)) return nullptr;
  HKEY key = nullptr;
  if (OpenKey(KeyOf(wrapper), sub, create, &key) != ERROR_SUCCESS) return nullptr;
  // The child's path is built from the parent's stored path, which is what later lets
  // RegistryKeyParent find the way back by cutting the last part.
  return NewWrapper(key, StringUnitsOf(wrapper->path) + u"\\" + sub);
}

}  // namespace

RT_ENTRY RegistryKeyWrapper* RegistryKeyConstruct(void* memory) noexcept {
  if (!memory) return nullptr;
  std::memset(memory, 0, sizeof(RegistryKeyWrapper));
  return static_cast<RegistryKeyWrapper*>(memory);
}

RT_ENTRY void RegistryKeyWrapperDestruct(RegistryKeyWrapper* wrapper) noexcept {
  if (!wrapper) return;
  // Closes the key, drops the path and leaves both fields null, so the wrapper is back in its
  // constructed state once scratch is cleared too.
  Adopt(wrapper, nullptr, nullptr);
  RtFree(wrapper->scratch);
  wrapper->scratch = nullptr;
}

void RegistryWrapperFree(RegistryKeyWrapper* wrapper) noexcept {
  RegistryKeyWrapperDestruct(wrapper);
  RtFree(wrapper);
}

RT_ENTRY RegistryKeyWrapper* RegistryKeyCopy(RegistryKeyWrapper* copy,
                                             RegistryKeyWrapper* source) noexcept {
  if (!copy || !KeyOf(source)) return nullptr;
  HKEY key = nullptr;
  // An empty subkey opens a new handle on the same key.
  if (OpenKey(KeyOf(source), std::u16string(), false, &key) != ERROR_SUCCESS) return nullptr;
  // The path is shared, not duplicated, so the copy needs its own reference. It is taken before
  // Adopt, which releases the copy's old path and would otherwise be able to free a record both
  // wrappers use.
  StringRetainRecord(source->path);
  Adopt(copy, key, source->path);
  return copy;
}

RT_ENTRY StringRecord* RegistryKeyPath(RegistryKeyWrapper* wrapper) noexcept {
  if (!KeyOf(wrapper)) return nullptr;
  StringRetainRecord(wrapper->path);
  return wrapper->path;
}

RT_ENTRY RtBool RegistryKeyOpenPath(RegistryKeyWrapper* wrapper, StringByValue path,
                                    int32_t create) noexcept {
  OwnedString owned = OwnedString::Adopt(path);
  if (!wrapper) return 0;
  std::u16string units = StringUnitsOf(owned.get());
  while (!units.empty() && units.back() == u'\\') units.pop_back();
  // Splits off the root name. Without a backslash `slash` is npos, and the whole text is taken as
  // the root name. For HKCU\A\B the root is HKCU and the subkey A\B.
  const size_t slash = units.find(u'\\');
  const std::u16string_view rootName = std::u16string_view(units).substr(0, slash);
  const RootName* root = nullptr;
  for (const RootName& r : kRoots)
    if (EqualsFolded(rootName, r.longName) || EqualsFolded(rootName, r.shortName)) root = &r;
  if (!root) return 0;
  const std::u16string sub = slash == std::u16string::npos ? std::u16string() : units.substr(slash + 1);
  // An empty part between two backslashes is refused, so the stored path has one separator between
  // levels.
  if (sub.find(u"\\\\") != std::u16string::npos) return 0;
  HKEY key = nullptr;
  // Creation is asked for only below a root, as the roots themselves always exist. The wrapper is
  // still unchanged at this point, so a failure keeps its former key.
  if (OpenKey(root->key, sub, create != 0 && !sub.empty(), &key) != ERROR_SUCCESS) return 0;
  std::u16string full = root->longName;
  if (!sub.empty()) full += u"\\" + sub;
  Adopt(wrapper, key, Utf8(full));
  return 1;
}

// Opens the parent afresh from the stored path rather than from the handle: HKEY_CURRENT_USER\A\B
// leads to HKEY_CURRENT_USER\A.
RT_ENTRY RegistryKeyWrapper* RegistryKeyParent(RegistryKeyWrapper* wrapper) noexcept {
  if (!KeyOf(wrapper)) return nullptr;
  const std::u16string path = StringUnitsOf(wrapper->path);
  const size_t slash = path.rfind(u'\\');
  if (slash == std::u16string::npos) return nullptr;  // a root has no parent
  auto* parent = static_cast<RegistryKeyWrapper*>(RtCalloc(1, sizeof(RegistryKeyWrapper)));
  if (!parent) return nullptr;
  if (!RegistryKeyOpenPath(parent, Utf8(std::u16string_view(path).substr(0, slash)), 0)) {
    // A failed open has put nothing into the new wrapper, so freeing the memory alone is enough.
    RtFree(parent);
    return nullptr;
  }
  return parent;
}

RT_ENTRY RegistryKeyWrapper* RegistryKeyOpenChild(RegistryKeyWrapper* wrapper,
                                                  StringByValue name) noexcept {
  return Child(wrapper, name, false);
}

RT_ENTRY RegistryKeyWrapper* RegistryKeyCreateChild(RegistryKeyWrapper* wrapper,
                                                    StringByValue name) noexcept {
  return Child(wrapper, name, true);
}

RT_ENTRY RtBool RegistryKeyRemoveA(RegistryKeyWrapper* wrapper, StringRecord** name) noexcept {
  if (!KeyOf(wrapper)) return 0;
  return RtBoolOf(RegDeleteValueW(KeyOf(wrapper), W(UnitsOfHolder(name))) == ERROR_SUCCESS);
}

RT_ENTRY void RegistryKeyRemoveB(RegistryKeyWrapper* wrapper, StringRecord** name) noexcept {
  const std::u16string sub = UnitsOfHolder(name);
  if (!KeyOf(wrapper) || !ValidChildName(sub)) return;
  // The outcome is not reported. RegDeleteKeyW refuses a key that still has subkeys, and the
  // caller sees no difference.
  RegDeleteKeyW(KeyOf(wrapper), W(sub));
}

RT_ENTRY int32_t RegistryKeyValueCount(RegistryKeyWrapper* wrapper) noexcept {
  DWORD count = 0;
  if (!KeyOf(wrapper) ||
      RegQueryInfoKeyW(KeyOf(wrapper), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       &count, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return 0;
  return int32_t(count);
}

namespace {
// Shared by the value and subkey listings, which differ only in the enumeration call passed in.
// Indexes refer to the key's current contents, so adding or removing entries during a listing can
// shift them.
template <typename Enumerate>
StringRecord** NameAt(RegistryKeyWrapper* wrapper, StringRecord** out, int32_t index,
                      Enumerate enumerate) {
  if (!out) return out;
  StringRelease(*out);
  *out = nullptr;
  if (!KeyOf(wrapper) || index < 0) return out;
  // Value names reach 16383 characters, key names 255.
  std::u16string name(16384, u'\0');
  // On entry the length is the buffer's capacity with room for the NUL, and on success it is the
  // name's length without it. The result is therefore cut to `length` units.
  DWORD length = DWORD(name.size());
  if (enumerate(KeyOf(wrapper), DWORD(index), reinterpret_cast<wchar_t*>(name.data()), &length) !=
      ERROR_SUCCESS)
    return out;
  *out = Utf8(std::u16string_view(name).substr(0, length));
  return out;
}
}  // namespace

RT_ENTRY StringRecord** RegistryKeyValueNameAt(RegistryKeyWrapper* wrapper, StringRecord** out,
                                               int32_t index) noexcept {
  return NameAt(wrapper, out, index, [](HKEY key, DWORD i, wchar_t* name, DWORD* length) {
    return RegEnumValueW(key, i, name, length, nullptr, nullptr, nullptr, nullptr);
  });
}

RT_ENTRY StringRecord** RegistryKeySubKeyNameAt(RegistryKeyWrapper* wrapper, StringRecord** out,
                                                int32_t index) noexcept {
  return NameAt(wrapper, out, index, [](HKEY key, DWORD i, wchar_t* name, DWORD* length) {
    return RegEnumKeyExW(key, i, name, length, nullptr, nullptr, nullptr, nullptr);
  });
}

RT_ENTRY RtBool RegistryKeyValueExists(RegistryKeyWrapper* wrapper, StringByValue name) noexcept {
  OwnedString owned = OwnedString::Adopt(name);
  if (!KeyOf(wrapper)) return 0;
  // Passing no type, data or size buffers asks only whether the value is there, so its contents
  // are not read.
  return RtBoolOf(RegQueryValueExW(KeyOf(wrapper), W(StringUnitsOf(owned.get())), nullptr, nullptr,
                                   nullptr, nullptr) == ERROR_SUCCESS);
}

RT_ENTRY int32_t RegistryKeyValueType(RegistryKeyWrapper* wrapper, StringByValue name) noexcept {
  OwnedString owned = OwnedString::Adopt(name);
  DWORD type = REG_NONE;
  if (!KeyOf(wrapper) || RegQueryValueExW(KeyOf(wrapper), W(StringUnitsOf(owned.get())), nullptr, &type,
                                          nullptr, nullptr) != ERROR_SUCCESS)
    return RegistryValueType::Other;
  return CodeOfType(type);
}

RT_ENTRY StringRecord** RegistryKeyGetText(RegistryKeyWrapper* wrapper, StringRecord** out,
                                           StringRecord** name, int32_t expand) noexcept {
  if (!out) return out;
  StringRelease(*out);
  *out = nullptr;
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
  if (!QueryRaw(KeyOf(wrapper), UnitsOfHolder(name), &type, data)) return out;
  int64_t number = 0;
  if (type == REG_SZ || type == REG_EXPAND_SZ) {
    std::u16string text = TextOfData(data);
    if (type == REG_EXPAND_SZ && expand) {
      // The first call returns the needed length including the NUL. If the second call reports
      // another length, for instance because a variable changed in between, the unexpanded text is
      // kept.
      const DWORD need = ExpandEnvironmentStringsW(W(text), nullptr, 0);
      std::u16string expanded(need, u'\0');
      if (need && ExpandEnvironmentStringsW(W(text), reinterpret_cast<wchar_t*>(expanded.data()),
                                            need) == need) {
        expanded.resize(need - 1);
        text = expanded;
      }
    }
    *out = Utf8(text);
  } else if (type == REG_MULTI_SZ) {
    std::u16string all(data.size() / 2, u'\0');
    std::memcpy(all.data(), data.data(), all.size() * 2);
    std::u16string joined;
    size_t start = 0;
    // The list is a run of NUL-terminated strings closed by an empty one, so a NUL at the start of
    // an item ends it. The units a, NUL, b, NUL, NUL become a, CR LF, b. A last item without its
    // NUL runs to the end of the data.
    while (start < all.size() && all[start] != 0) {
      size_t end = all.find(u'\0', start);
      if (end == std::u16string::npos) end = all.size();
      if (!joined.empty()) joined += u"\r\n";
      joined.append(all, start, end - start);
      start = end + 1;
    }
    *out = Utf8(joined);
  } else if (NumberOfData(type, data, &number)) {
    const std::string digits = std::to_string(number);
    *out = StringMake(digits.data(), uint32_t(digits.size()), Encoding::UTF8);
  }
  return out;
}

RT_ENTRY int64_t RegistryKeyGetInt64(RegistryKeyWrapper* wrapper, StringRecord** name) noexcept {
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
  int64_t value = 0;
  if (QueryRaw(KeyOf(wrapper), UnitsOfHolder(name), &type, data) &&
      NumberOfData(type, data, &value))
    return value;
  return 0;
}

RT_ENTRY int32_t RegistryKeyGetInt32(RegistryKeyWrapper* wrapper, StringRecord** name) noexcept {
  // Keeps the low 32 bits of the 64-bit result: a stored 4294967301 (2^32 + 5) comes back as 5.
  return int32_t(RegistryKeyGetInt64(wrapper, name));
}

RT_ENTRY const uint8_t* RegistryKeyGetBytes(RegistryKeyWrapper* wrapper, StringRecord** name,
                                            uint32_t* size) noexcept {
  if (size) *size = 0;
  if (!wrapper) return nullptr;
  // The previous result is freed before the new read, so an earlier pointer becomes invalid even
  // if this call finds nothing.
  RtFree(wrapper->scratch);
  wrapper->scratch = nullptr;
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
  if (!QueryRaw(KeyOf(wrapper), UnitsOfHolder(name), &type, data)) return nullptr;
  // At least one byte is allocated so that an empty value gives a non-null pointer with size 0,
  // distinct from the null of a missing value.
  wrapper->scratch = RtAlloc(data.size() ? data.size() : 1);
  if (!wrapper->scratch) return nullptr;
  if (!data.empty()) std::memcpy(wrapper->scratch, data.data(), data.size());
  if (size) *size = uint32_t(data.size());
  return static_cast<const uint8_t*>(wrapper->scratch);
}

RT_ENTRY RtBool RegistryKeySetText(RegistryKeyWrapper* wrapper, StringRecord** name,
                                   StringRecord** text) noexcept {
  return SetText(wrapper, UnitsOfHolder(name), text);
}

RT_ENTRY RtBool RegistryKeySetInt32(RegistryKeyWrapper* wrapper, StringRecord** name,
                                    int32_t value) noexcept {
  return SetRaw(wrapper, UnitsOfHolder(name), REG_DWORD, &value, 4);
}

RT_ENTRY RtBool RegistryKeySetInt64(RegistryKeyWrapper* wrapper, StringRecord** name,
                                    int64_t value) noexcept {
  return SetRaw(wrapper, UnitsOfHolder(name), REG_QWORD, &value, 8);
}

RT_ENTRY RtBool RegistryKeySetBytes(RegistryKeyWrapper* wrapper, StringRecord** name,
                                    const void* data, uint32_t size) noexcept {
  // Null data is accepted with size 0, which stores an empty binary value.
  if (!data && size) return 0;
  return SetRaw(wrapper, UnitsOfHolder(name), REG_BINARY, data, size);
}

RT_ENTRY RtBool RegistryKeySetDefaultText(RegistryKeyWrapper* wrapper, StringRecord** text) noexcept {
  // An empty value name addresses the key's default value.
  return SetText(wrapper, std::u16string(), text);
}

RT_ENTRY RtBool RegistryKeySetDefaultInt32(RegistryKeyWrapper* wrapper, int32_t value) noexcept {
  return SetRaw(wrapper, std::u16string(), REG_DWORD, &value, 4);
}

RT_ENTRY RegistryValueRecord* RegistryKeyValueRead(RegistryKeyWrapper* wrapper,
                                                   StringRecord** name) noexcept {
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
  if (!QueryRaw(KeyOf(wrapper), UnitsOfHolder(name), &type, data)) return nullptr;
  auto* value = static_cast<RegistryValueRecord*>(RtCalloc(1, sizeof(RegistryValueRecord)));
  if (!value) return nullptr;
  // As in RegistryKeyGetBytes, an empty value still gets a block, so `data` is non-null in each
  // record returned.
  value->data = static_cast<uint8_t*>(RtAlloc(data.size() ? data.size() : 1));
  if (!value->data) {
    RtFree(value);
    return nullptr;
  }
  if (!data.empty()) std::memcpy(value->data, data.data(), data.size());
  value->size = uint32_t(data.size());
  value->type = CodeOfType(type);
  value->name = name ? *name : nullptr;
  // The record shares the caller's name string and needs a reference of its own, which
  // RegistryValueRecordFree later releases.
  StringRetainRecord(value->name);
  value->owned = 1;
  return value;
}

RT_ENTRY RtBool RegistryKeyValueWrite(RegistryKeyWrapper* wrapper,
                                      const RegistryValueRecord* value) noexcept {
  if (!value || (!value->data && value->size)) return 0;
  // Indexed by the RegistryValueType codes, so the order must follow them: code 3 gives
  // REG_MULTI_SZ and code 5 REG_QWORD. Codes outside 0 to 5 are written as REG_NONE.
  static const DWORD kTypes[] = {REG_SZ, REG_DWORD, REG_BINARY, REG_MULTI_SZ, REG_NONE, REG_QWORD};
  const DWORD type = value->type >= 0 && value->type <= 5 ? kTypes[value->type] : REG_NONE;
  return SetRaw(wrapper, StringUnitsOf(value->name), type, value->data, value->size);
}

void RegistryValueRecordFree(RegistryValueRecord* value) noexcept {
  if (!value) return;
  // A record with `owned` 0 only borrows its name and data, so just the record's memory is freed.
  if (value->owned) {
    StringRelease(value->name);
    RtFree(value->data);
  }
  RtFree(value);
}
