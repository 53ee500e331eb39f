// Items from paths, file URLs and saved references; the file-URL form of an
// item; and the algorithms every item kind inherits (stream copy, recursive
// delete, write probe).
#pragma once

#include <string>
#include <string_view>

#include "core/base/api.h"
#include "core/containers/dyn_array.h"
#include "files/items/file_system_item.h"

namespace FileURLLiteral {
constexpr std::string_view Scheme = "file://";  // seven bytes, compared exactly
constexpr std::string_view Slash = "/";
constexpr std::string_view ProbeName = "writetst";  // eight bytes
constexpr std::string_view ProbeType = "TEXT";      // four bytes
}  // namespace FileURLLiteral

// Every factory consumes its path and returns a new item owned by the
// caller, or null when none can be made; none raises.

// An absolute path (second byte ':' or a leading pair of backslashes) is
// taken as it is; any other path inside the application's folder. A path
// with a single leading backslash is rooted on the application folder's
// drive. *invalidOut as for the NativeFileItem constructor (may be null).
RT_ENTRY FileSystemItem* FileItemFromNativePath(StringByValue path, uint8_t* invalidOut) noexcept;
RT_ENTRY FileSystemItem* FileItemFromPath(StringByValue path) noexcept;
// The path taken relative to the application's folder.
RT_ENTRY FileSystemItem* FileItemFromAppRelativePath(StringByValue path) noexcept;
// The native path of a file URL; null for a text that is no file URL.
RT_ENTRY FileSystemItem* FileItemFromURLPath(StringByValue url) noexcept;
// The item a saved reference (consumed) names, read without a base item
// (NativeFileItemFromSaveInfo); null when the text is none.
RT_ENTRY FileSystemItem* FileItemFromSaveInfo(StringByValue info) noexcept;

// out = the native path of a file URL (UTF-8), slashes turned into
// `separator`; null when the URL does not start with the scheme and a slash.
// The URL is consumed. Returns out.
RT_ENTRY StringRecord** URLPathToNativePath(StringRecord** out, uint8_t separator,
                                            StringByValue url) noexcept;
// out = the file URL of any item, built from its parent chain (each name
// percent-encoded). Returns out.
RT_ENTRY StringRecord** FileItemURLPath(FileSystemItem* item, StringRecord** out) noexcept;
// out = the file URL of a native item: its root unencoded (a drive "C:" or,
// for a share, "//server/share"), the names below it percent-encoded; a
// folder's URL ends with a slash. Returns out.
RT_ENTRY StringRecord** NativeFileItemURLPath(FileSystemItem* item, StringRecord** out) noexcept;

// Copies the bytes (and type and creator codes) of `source` into
// `destination`, or into the child of that name when the destination is a
// folder. Copying a file onto itself (the same item or another item for the
// same file) succeeds without touching it. False when a stream cannot be
// opened or made, memory is short at any step, or a read, write or close
// fails (a read that gives no byte before the end counts as failed); a
// target the copy made is then deleted again.
RT_ENTRY RtBool ItemStreamCopy(FileSystemItem* source, FileSystemItem* destination) noexcept;
// Deletes a folder and everything below it. False for an item that is no
// folder (left alone). Everything below is listed first: when memory is
// short for that, nothing is deleted and the folder's last error is 103.
// At the first child that cannot be deleted the folder's last error
// becomes the child's and the walk stops; the folder itself is then still
// tried.
RT_ENTRY RtBool FolderDeleteRecursive(FileSystemItem* folder) noexcept;
// Whether the item can be written: an existing file is opened for writing
// and its first byte written back (modification date restored); for a
// folder or a missing file a probe file is made in the folder and deleted
// (a delete that fails is retried by a timer until it works).
RT_ENTRY RtBool ItemWriteProbe(FileSystemItem* item) noexcept;
// True when the first four bytes of the text are 00 F1 D1 73 (the magic of
// a saved reference). The text is consumed.
RT_ENTRY RtBool SaveInfoBlobTest(StringByValue text) noexcept;
// True when the UTF-8 form of the text holds no zero byte (the empty text is
// valid). The text is borrowed.
RT_ENTRY RtBool StringIsValidPath(StringRecord** text) noexcept;


// The period (timer units) at which a failed probe delete is retried.
constexpr int32_t kDeferredDeletePeriod = 200;
// Number of deferred deletes still waiting (tests).
int32_t DeferredDeletePending() noexcept;
