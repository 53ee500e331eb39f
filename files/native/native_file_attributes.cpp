// The attributes and access checks of NativeFileItem: hidden and read-only,
// the user's extension setting, the integer property, and the read and
// write checks against the file's security descriptor.
//
// Long paths: the attributes are read and set through the long-path form,
// so that hidden and read-only work, and report their result, at any length.
#include <windows.h>

#include <vector>

#include "files/native/native_file_item.h"

namespace {
// The rights of files that the generic rights stand for.
constexpr GENERIC_MAPPING kFileAccessMapping = {0x120089, 0x120116, 0x1200A0, 0x1F01FF};

// The user's Explorer setting that hides file-name extensions (1 = hidden).
constexpr wchar_t kExtensionSettingKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
constexpr wchar_t kExtensionSettingValue[] = L"HideFileExt";

bool FindDataOf(NativeFileItem* item, WIN32_FIND_DATAW* data) {
  StringRetainRecord(item->pathRecord());
  return NativePathFindData(item->pathRecord(), data) != 0;
}

// The attributes with `bit` set or cleared; the folder bit cannot be set,
// and no bits at all is "normal".
DWORD WithBit(DWORD attributes, DWORD bit, bool set) {
  attributes = set ? attributes | bit : attributes & ~bit;
  attributes &= ~DWORD(FILE_ATTRIBUTE_DIRECTORY);
  return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool SetAttributeBit(NativeFileItem* item, DWORD bit, bool set) {
  WIN32_FIND_DATAW data;
  if (!FindDataOf(item, &data)) return false;
  try {
    return SetFileAttributesW(item->WindowsPath().c_str(), WithBit(data.dwFileAttributes, bit, set));
  } catch (...) {
    return false;
  }
}

// The security descriptor (owner, group and DACL) of a Windows path.
bool FileSecurity(const std::wstring& path, std::vector<uint8_t>* descriptor) {
  const SECURITY_INFORMATION what =
      OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
  DWORD needed = 0;
  GetFileSecurityW(path.c_str(), what, nullptr, 0, &needed);
  if (needed == 0) return false;
  descriptor->assign(needed, 0);
  return GetFileSecurityW(path.c_str(), what, descriptor->data(), needed, &needed) != 0;
}

bool AccessGranted(PSECURITY_DESCRIPTOR descriptor, DWORD desired) {
  if (!ImpersonateSelf(SecurityImpersonation)) return false;
  bool granted = false;
  HANDLE token = nullptr;
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
    GENERIC_MAPPING mapping = kFileAccessMapping;
    MapGenericMask(&desired, &mapping);
    PRIVILEGE_SET privileges;
    DWORD privilegesLength = sizeof privileges;
    DWORD grantedAccess = 0;
    BOOL status = FALSE;
    granted = AccessCheck(descriptor, token, desired, &mapping, &privileges, &privilegesLength,
                          &grantedAccess, &status) &&
              status;
    CloseHandle(token);
  }
  RevertToSelf();
  return granted;
}
}  // namespace

bool NativeFileItem::Visible() noexcept {
  WIN32_FIND_DATAW data;
  return !(FindDataOf(this, &data) && (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN));
}

bool NativeFileItem::SetVisible(bool value) noexcept {
  return SetAttributeBit(this, FILE_ATTRIBUTE_HIDDEN, !value);
}

bool NativeFileItem::Locked() noexcept {
  if (!Exists()) return false;
  WIN32_FIND_DATAW data;
  if (!FindDataOf(this, &data)) return true;
  return (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool NativeFileItem::SetLocked(bool value) noexcept {
  if (!Exists()) return false;
  return SetAttributeBit(this, FILE_ATTRIBUTE_READONLY, value);
}

bool NativeFileItem::OptionFlag() noexcept {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kExtensionSettingKey, 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS)
    return true;
  DWORD value = 0, type = 0, size = sizeof value;
  const LONG status = RegQueryValueExW(key, kExtensionSettingValue, nullptr, &type,
                                       reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return !(status == ERROR_SUCCESS && type == REG_DWORD && value == 1);
}

int32_t NativeFileItem::IntegerProperty() noexcept { return integerProperty; }

bool NativeFileItem::SetIntegerProperty(int32_t value) noexcept {
  integerProperty = value;
  return true;
}

bool NativeFileItem::IsReadable() noexcept {
  return NativeFileAccessCheck(this, GENERIC_READ) != 0;
}

bool NativeFileItem::IsWriteable() noexcept {
  // The security check alone ignores the read-only attribute, which refuses
  // every write to a file whatever its security says.
  if (!IsFolder() && Locked()) return false;
  return NativeFileAccessCheck(this, GENERIC_READ | GENERIC_WRITE) != 0;
}

RT_ENTRY RtBool NativeFileAccessCheck(NativeFileItem* item, uint32_t desiredAccess) noexcept {
  if (!item) return 0;
  try {
    std::wstring path;
    if (item->Exists()) {
      path = item->WindowsPath();
    } else {
      // The nearest existing ancestor decides whether the item could be made.
      FileSystemItem* level = item->Parent();
      while (level && !level->Exists()) {
        FileSystemItem* up = level->Parent();
        ItemDestroy(level);
        level = up;
      }
      if (!level) return 0;
      OwnedString native;
      level->NativePath(native.holder());
      ItemDestroy(level);
      path = WindowsPathOf(PathTextUTF8(native.get()));
    }
    std::vector<uint8_t> descriptor;
    if (path.empty() || !FileSecurity(path, &descriptor)) return 0;
    return RtBoolOf(AccessGranted(descriptor.data(), desiredAccess));
  } catch (...) {
    return 0;
  }
}
