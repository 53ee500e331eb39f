// Saved references of native items: the blob SaveInfo writes, the item it
// resolves to again (optionally against a base item, so that a file and the
// document that refers to it can move together), and the relative paths
// between them. The byte layout is files/saved/save_info_format.h.
#pragma once

#include "core/base/api.h"
#include "files/native/native_file_item.h"

// out = the blob of `item` (a new record of unknown encoding, 0xFFFF): mode
// 0 holds the relative and the absolute path, 1 the relative path only, 2
// the absolute path only. A null base forces mode 2; so does a base from
// which no relative path exists (another drive or server), so that a saved
// blob always names the item. The base is borrowed. Returns out; null for a
// null item or when memory is short.
RT_ENTRY StringRecord** SaveInfoBuild(NativeFileItem* item, StringRecord** out,
                                      FileSystemItem* base, int32_t mode) noexcept;

// A new item for the blob (consumed), or null: for a blob without the
// magic; in mode 1 against a base, for a relative path that climbs above
// the base's root; in mode 0 against a base, when neither path is usable.
// The item takes its root and invalid flags from the blob, its path as the
// blob holds it (no long-name step); a blob without path records gives an
// item without a path. Mode 0 against a base prefers, in order: the
// relative path when it exists, the absolute path when it exists, the
// relative path, the absolute path. The base is borrowed.
RT_ENTRY NativeFileItem* NativeFileItemFromSaveInfo(FileSystemItem* base,
                                                    StringByValue blob) noexcept;

// out = the relative path from `base` to `item` (UTF-8), the empty text
// when none exists; "." when the item is the base folder itself. Both
// items are borrowed. Returns out.
RT_ENTRY StringRecord** RelativePathBuild(NativeFileItem* item, StringRecord** out,
                                          FileSystemItem* base) noexcept;

// out = the absolute path the relative text (consumed) names from `base`
// (borrowed), the empty text when it names none. Returns out.
RT_ENTRY StringRecord** RelativePathResolve(StringRecord** out, FileSystemItem* base,
                                            StringByValue relative) noexcept;
