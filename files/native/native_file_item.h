// NativeFileItem: the FileSystemItem for files and folders of the Windows
// file system. Paths are held in UTF-8 without a trailing backslash (a drive
// root is stored as "C:"), and go to Windows in UTF-16 with the long-path
// prefix when their UTF-8 form is 260 bytes or more.
#pragma once

#include <string>
#include <string_view>

#include "core/strings/utf8_wide.h"
#include "files/items/file_system_item.h"

struct _WIN32_FIND_DATAW;

class NativeFileItem final : public FileSystemItem {
 public:
  // The constructor's rules: a relative path (relative = true) is taken
  // inside the application's folder; the stored path is the path's long
  // name; the root flag comes from the path (\\server\share, C:, C:\) or
  // else from `root`; one trailing backslash is dropped. With `invalidOut`,
  // a path whose attributes cannot be read sets *invalidOut to 0 for "not
  // found" (2) and "device not ready" (21), to 1 for any other error, and
  // leaves it alone when they can.
  NativeFileItem(OwnedString path, bool relative, bool root, uint8_t* invalidOut) noexcept;
  // An item with no path and every flag clear (for saved references).
  NativeFileItem() noexcept;
  ~NativeFileItem() override;

  FileSystemItem* Clone() noexcept override;
  bool Exists() noexcept override;
  bool IsAlias() noexcept override;
  bool IsFolder() noexcept override;
  StringRecord** Name(StringRecord** out) noexcept override;
  bool Rename(OwnedString name) noexcept override;
  StringRecord** NativePath(StringRecord** out) noexcept override;
  StringRecord** ShortPath(StringRecord** out) noexcept override;
  StringRecord** URLPath(StringRecord** out) noexcept override;
  // True unless the user's settings hide file-name extensions.
  bool OptionFlag() noexcept override;
  // False only for an item found with the hidden attribute.
  bool Visible() noexcept override;
  // False when the item is not found or the attribute cannot be set.
  bool SetVisible(bool value) noexcept override;
  // The read-only attribute; false for a missing item, true for a drive
  // root (which has no attributes of its own to read).
  bool Locked() noexcept override;
  // False when the item is not found or the attribute cannot be set.
  bool SetLocked(bool value) noexcept override;
  // The saved reference (files/saved/saved_reference.h, SaveInfoBuild).
  StringRecord** SaveInfo(StringRecord** out, FileSystemItem* base, int32_t mode) noexcept override;
  // Seconds since 1904-01-01 local time; 0.0 when the item is not found.
  double CreationDate() noexcept override;
  double ModificationDate() noexcept override;
  // False when the time cannot be converted, the item cannot be opened for
  // writing or the system refuses the time.
  bool SetCreationDate(double seconds) noexcept override;
  bool SetModificationDate(double seconds) noexcept override;
  int32_t IntegerProperty() noexcept override;
  bool SetIntegerProperty(int32_t value) noexcept override;
  // The access checks against the file's security (NativeFileAccessCheck);
  // a read-only file is never writeable.
  bool IsReadable() noexcept override;
  bool IsWriteable() noexcept override;
  int64_t Length() noexcept override;
  ByteStream* OpenStream(int32_t mode) noexcept override;
  ByteStream* OpenStreamExclusive(int32_t mode) noexcept override;
  FileSystemItem* Parent() noexcept override;
  FileSystemItem* Child(OwnedString name, int32_t flags) noexcept override;
  // One scan of the folder (the base would scan it once per child).
  void ChildList(ItemList& out, int32_t flags) noexcept override;
  int32_t Count() noexcept override;
  FileSystemItem* ChildAt(int32_t index, int32_t flags) noexcept override;
  // Always a new item: the shortcut's target, or the same path.
  FileSystemItem* ResolveAlias(int32_t flags) noexcept override;
  bool CreateAsFolder() noexcept override;
  ByteStream* CreateStream(OwnedString type) noexcept override;
  // A folder that is the process's current directory (or holds it) is
  // stepped out of, to its own parent, before a second try; the current
  // directory is never changed for any other folder.
  bool Delete() noexcept override;
  // CopyFileW into the destination (into the child of the item's name when
  // the destination is a folder), never over an existing file (80); a
  // volume-entry destination gets a stream copy, whose failure leaves the
  // source's open error or 103. No memory for the target's path: 103.
  bool CopyTo(FileSystemItem* destination) noexcept override;
  // MoveFileW as CopyTo forms the target; the trash moves to the recycle
  // bin; a volume entry is copied and the item then deleted. The item keeps
  // its old path.
  bool MoveTo(FileSystemItem* destination) noexcept override;
  // Opens the item through the launch hook (files/native/native_shell_hooks.h);
  // empty parameters pass none. A launcher error of 32 or less is mapped as a
  // Windows error (0, out of memory, as 8).
  bool Launch(OwnedString parameters, bool activate) noexcept override;
  // The recycle bin through the file-operation hook; false when the shell
  // could not recycle the item (it never deletes it for good unasked). The
  // last error is left alone.
  bool MoveToTrash() noexcept override;
  bool SetPath(OwnedString path) noexcept override;
  bool SameFileAs(FileSystemItem* other) noexcept override;

  // The stored path (UTF-8, no trailing backslash).
  std::string_view path() const noexcept;
  StringRecord* pathRecord() const noexcept { return path_; }
  // The path Windows gets: UTF-16, with the long-path prefix when needed
  // (a root-flagged drive as "C:\" so that it names the root, not the
  // drive's current folder).
  std::wstring WindowsPath() const;
  // The stored path in UTF-16 without the prefix (for the calls that take
  // the stored path as it is).
  std::wstring StoredWidePath() const;
  // Stores the framework code of a Windows error as the last error.
  void SetError(uint32_t win32) noexcept;

  // Stores the path as it is (no long-name step, flags untouched), as a
  // saved reference gives it; empty bytes leave the item without a path.
  // False, with the old path kept, when memory is short.
  bool AssignPath(std::string_view utf8) noexcept;

  int32_t integerProperty = 0;
  uint8_t rootFlag = 0;
  uint8_t streamMade = 0;
  uint8_t invalid = 0;

 private:
  // The child named `name` (UTF-8) of this folder.
  FileSystemItem* ChildNamed(std::string_view name, int32_t flags) noexcept;
  template <typename Visit>
  void ScanChildren(Visit visit) noexcept;

  StringRecord* path_ = nullptr;
};

// The item `memory` built in place (the caller's storage, ended with
// Destroy(0)). The path is consumed; *invalidOut as for the constructor.
RT_ENTRY NativeFileItem* NativeFileItemConstruct(void* memory, StringByValue path, uint8_t relative,
                                                 uint8_t root, uint8_t* invalidOut) noexcept;
// A new heap item of the UTF-8 path, or null when memory is short (also for
// the path's record: an item of the empty path would name another place).
NativeFileItem* NativeFileItemFromUTF8(std::string_view path, bool relative, bool root,
                                       uint8_t* invalidOut) noexcept;
// A new heap item, or null when memory is short.
NativeFileItem* NativeFileItemNew(OwnedString path, bool relative, bool root,
                                  uint8_t* invalidOut) noexcept;
// Stores FileErrorFromWin32(code) in the item's last error.
RT_ENTRY void NativeFileItemSetError(NativeFileItem* item, uint32_t code) noexcept;
// Whether the user may open the item with `desiredAccess` (generic rights),
// checked against the file's security descriptor with the thread's own
// token; a missing item is checked on its nearest existing ancestor. False
// for a null item, no existing ancestor, or any failing call.
RT_ENTRY RtBool NativeFileAccessCheck(NativeFileItem* item, uint32_t desiredAccess) noexcept;

// ---- Path services over string records (paths consumed, results in UTF-8) -

// Writes root, directory and leaf into the three out holders.
RT_ENTRY void NativePathSplit(StringByValue path, StringRecord** root, StringRecord** directory,
                              StringRecord** leaf) noexcept;
// Mode 1 = inside the base folder, 0 = beside the base's leaf. Returns out.
RT_ENTRY StringRecord** NativePathJoin(StringRecord** out, StringByValue base,
                                       StringByValue relative, uint8_t mode) noexcept;
RT_ENTRY StringRecord** PathStripTrailingBackslash(StringRecord** out, StringByValue path) noexcept;
// The path with the long-path prefix when its UTF-8 form is 260 bytes or more.
RT_ENTRY StringRecord** NativePathWithLongPrefix(StringByValue path, StringRecord** out) noexcept;
// The long form of the path (GetLongPathNameW), or the path when it has none.
RT_ENTRY StringRecord** NativeLongPathName(StringRecord** out, StringByValue path) noexcept;
// The application's folder: a pending override once, else the folder of the
// application's module. Returns out.
RT_ENTRY StringRecord** AppFolderPath(StringRecord** out) noexcept;
RT_ENTRY StringRecord** PathFolderPart(StringRecord** out, StringByValue path) noexcept;
// The target path of a shortcut item (UTF-8, long form), or the item's own
// path when it is none. With noResolve the stored target is read without
// asking the shell to repair a broken link; resolving never shows UI or
// searches the disk.
RT_ENTRY StringRecord** ShellLinkResolve(NativeFileItem* item, StringRecord** out,
                                         RtBool noResolve) noexcept;
// True when FindFirstFileW finds the path (long-path form); fills *data.
RT_ENTRY RtBool NativePathFindData(StringByValue path, _WIN32_FIND_DATAW* data) noexcept;
// out = the NUL-terminated UTF-16 text as a string; null stays null.
RT_ENTRY StringRecord** UTF16CStringToString(StringRecord** out, const char16_t* text) noexcept;

// Sets the one-shot override AppFolderPath gives next (consumed; empty clears).
void AppFolderOverrideSet(OwnedString folder) noexcept;
// The folder AppFolderPath would give, leaving a pending override in place.
std::string AppFolderPeekUTF8();

// ---- Conversions shared by the file code ------------------------------------

// The UTF-8 bytes of any string record, converted from its encoding (null:
// empty). The record is borrowed.
std::string PathTextUTF8(StringRecord* record);
// A new UTF-8 record of the bytes; empty bytes give null unless `keepEmpty`
// (then a record of length 0). Null also when memory is short.
StringRecord* PathRecordFromUTF8(std::string_view bytes, bool keepEmpty = false) noexcept;
// The Windows form of a UTF-8 path: long-path prefix rule, then UTF-16.
std::wstring WindowsPathOf(std::string_view utf8);
