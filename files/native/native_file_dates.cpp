// Creation and modification times of NativeFileItem, in seconds since
// 1904-01-01 local time, converted through a date record. Every call takes
// the long-path form, the folder branch of the getters included.
#include <windows.h>

#include "files/native/native_file_item.h"
#include "text/dates/date_record.h"

namespace {
enum class Which { Creation, Modification };

double SecondsOfFileTime(const FILETIME& time) {
  alignas(DateImpl) unsigned char storage[sizeof(DateImpl)];
  DateImpl* date = DateImplConstruct(storage);
  DateImplFromUtcFileTime(date, &time);
  const double seconds = DateImplTotalSeconds(date);
  date->~DateImpl();
  return seconds;
}

// The time of a folder, read through a handle (its find data may be that of
// the folder's parent entry on some systems).
bool FolderTime(const std::wstring& path, Which which, FILETIME* time) {
  HANDLE folder = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  const BOOL ok = which == Which::Creation ? GetFileTime(folder, time, nullptr, nullptr)
                                           : GetFileTime(folder, nullptr, nullptr, time);
  CloseHandle(folder);
  return ok != 0;
}

double ItemTime(NativeFileItem* item, Which which) {
  try {
    FILETIME time = {};
    if (item->IsFolder() && FolderTime(item->WindowsPath(), which, &time))
      return SecondsOfFileTime(time);
    WIN32_FIND_DATAW data;
    StringRetainRecord(item->pathRecord());
    if (!NativePathFindData(item->pathRecord(), &data)) return 0.0;
    return SecondsOfFileTime(which == Which::Creation ? data.ftCreationTime : data.ftLastWriteTime);
  } catch (...) {
    return 0.0;
  }
}

bool SetItemTime(NativeFileItem* item, Which which, double seconds) {
  try {
    alignas(DateImpl) unsigned char storage[sizeof(DateImpl)];
    DateImpl* date = DateImplConstruct(storage);
    DateImplTotalSecondsSet(date, seconds);
    FILETIME time = {};
    // A time the record cannot hold leaves it without a date.
    const bool valid = date->valid != 0;
    if (valid) DateImplToUtcFileTime(date, &time);
    date->~DateImpl();
    if (!valid || (time.dwLowDateTime == 0 && time.dwHighDateTime == 0)) return false;
    HANDLE file = CreateFileW(item->WindowsPath().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              item->IsFolder() ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const BOOL ok = which == Which::Creation ? SetFileTime(file, &time, nullptr, nullptr)
                                             : SetFileTime(file, nullptr, nullptr, &time);
    CloseHandle(file);
    return ok != 0;
  } catch (...) {
    return false;
  }
}
}  // namespace

double NativeFileItem::CreationDate() noexcept { return ItemTime(this, Which::Creation); }
double NativeFileItem::ModificationDate() noexcept { return ItemTime(this, Which::Modification); }

bool NativeFileItem::SetCreationDate(double seconds) noexcept {
  return SetItemTime(this, Which::Creation, seconds);
}

bool NativeFileItem::SetModificationDate(double seconds) noexcept {
  return SetItemTime(this, Which::Modification, seconds);
}
