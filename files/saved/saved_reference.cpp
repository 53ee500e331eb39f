/*
 * Turns a native item into a saved blob and back, and works out the relative path between an item
 * and a base in both directions. The two pairs of entry points share RelativeFrom and ResolveFrom,
 * which turn the base into UTF-8 text and leave the path arithmetic to platform-free code, so a
 * blob and a direct call agree for the same base. Exceptions stop at the entry points, where they
 * become a null record, an empty text or a null item.
 */
#include "files/saved/saved_reference.h"

#include <windows.h>

#include <new>

#include "core/strings/string_core.h"
#include "files/saved/save_info_format.h"

namespace {
// Case-insensitive as the file system compares names.
bool PathTextEqualNative(std::string_view a, std::string_view b) {
  // Both conversions may throw; a failed one counts as unequal, so the path code sees two
  // differing names instead of an exception.
  try {
    const std::wstring wa = WideFromUTF8(a), wb = WideFromUTF8(b);
    // Ordinal case folding maps one UTF-16 unit to one unit, so texts of different length cannot
    // match.
    if (wa.size() != wb.size()) return false;
    if (wa.empty()) return true;
    return CompareStringOrdinal(wa.data(), int(wa.size()), wb.data(), int(wb.size()), TRUE) ==
           CSTR_EQUAL;
  } catch (...) {
    return false;
  }
}

std::string NativePathUTF8(FileSystemItem* item) {
  OwnedString path;
  item->NativePath(path.holder());
  return PathTextUTF8(path.get());
}

std::string RelativeFrom(NativeFileItem* item, FileSystemItem* base) {
  return RelativePathBuildBytes(item->path(), item->IsFolder(), NativePathUTF8(base),
                                base->IsFolder(), &PathTextEqualNative);
}

std::string ResolveFrom(FileSystemItem* base, std::string_view relative) {
  return RelativePathResolveBytes(NativePathUTF8(base), base->IsFolder(), relative);
}

bool PathExists(std::string_view path) {
  NativeFileItem probe;
  // The probe takes its path through AssignPath, as the final item does, so the existence test and
  // the returned item read the text alike.
  probe.AssignPath(path);
  return probe.Exists();
}

StringRecord** Store(StringRecord** out, std::string_view utf8) {
  if (out) *out = PathRecordFromUTF8(utf8);
  return out;
}
}  // namespace

RT_ENTRY StringRecord** SaveInfoBuild(NativeFileItem* item, StringRecord** out,
                                      FileSystemItem* base, int32_t mode) noexcept {
  if (!out) return out;
  *out = nullptr;
  if (!item) return out;
  try {
    uint8_t m = base ? uint8_t(mode) : SaveInfoMode::AbsoluteOnly;
    std::string relative;
    if (m == SaveInfoMode::RelativeAndAbsolute || m == SaveInfoMode::RelativeOnly) {
      relative = RelativeFrom(item, base);
      // An empty relative record could never be resolved again.
      if (relative.empty()) m = SaveInfoMode::AbsoluteOnly;
    }
    // m, not the caller's mode, picks the records: after the fallback to AbsoluteOnly the empty
    // relative text is not written.
    const std::string blob = SaveInfoEncode(m, item->path(), relative, item->rootFlag, item->invalid);
    *out = StringMake(blob.data(), uint32_t(blob.size()), Encoding::Unknown);
  } catch (...) {
    *out = nullptr;
  }
  return out;
}

RT_ENTRY NativeFileItem* NativeFileItemFromSaveInfo(FileSystemItem* base,
                                                    StringByValue blob) noexcept {
  // Adopted before anything can fail, so each return below also gives up the blob.
  OwnedString owned = OwnedString::Adopt(blob);
  try {
    SaveInfoContents contents;
    if (!SaveInfoDecode(owned.bytes(), &contents)) return nullptr;
    const uint8_t mode = contents.mode;
    std::string path, absoluteCandidate, relativeCandidate;
    bool candidates = false;
    for (const SaveInfoContents::PathRecord& record : contents.paths) {
      if (!base || mode == SaveInfoMode::AbsoluteOnly) {
        // Each record overwrites the one before. A mode 0 blob holds relative, then absolute, so
        // without a base the absolute path is what remains.
        path = record.text;
      } else if (mode == SaveInfoMode::RelativeOnly) {
        path = ResolveFrom(base, record.text);
        if (path.empty()) return nullptr;
      } else if (mode == SaveInfoMode::RelativeAndAbsolute) {
        // Set even when the relative text fails to resolve, so that a blob whose candidates both
        // come out empty ends in null and not in an item without a path.
        candidates = true;
        if (record.type == SaveInfoRecord::AbsolutePath)
          absoluteCandidate = record.text;
        else
          relativeCandidate = ResolveFrom(base, record.text);
      }
    }
    if (candidates) {
      if (!relativeCandidate.empty() && PathExists(relativeCandidate))
        path = relativeCandidate;
      else if (!absoluteCandidate.empty() && PathExists(absoluteCandidate))
        path = absoluteCandidate;
      else if (!relativeCandidate.empty())
        path = relativeCandidate;
      else if (!absoluteCandidate.empty())
        path = absoluteCandidate;
      else
        return nullptr;
    }
    auto* item = new (std::nothrow) NativeFileItem();
    if (!item) return nullptr;
    item->AssignPath(path);
    item->rootFlag = contents.rootFlag;
    item->invalid = contents.invalidFlag;
    return item;
  } catch (...) {
    return nullptr;
  }
}

RT_ENTRY StringRecord** RelativePathBuild(NativeFileItem* item, StringRecord** out,
                                          FileSystemItem* base) noexcept {
  if (!item || !base) return Store(out, {});
  try {
    return Store(out, RelativeFrom(item, base));
  } catch (...) {
    return Store(out, {});
  }
}

RT_ENTRY StringRecord** RelativePathResolve(StringRecord** out, FileSystemItem* base,
                                            StringByValue relative) noexcept {
  // Adopted ahead of the base check, so the text is consumed even without a base.
  OwnedString owned = OwnedString::Adopt(relative);
  if (!base) return Store(out, {});
  try {
    return Store(out, ResolveFrom(base, PathTextUTF8(owned.get())));
  } catch (...) {
    return Store(out, {});
  }
}

StringRecord** NativeFileItem::SaveInfo(StringRecord** out, FileSystemItem* base,
                                        int32_t mode) noexcept {
  return SaveInfoBuild(this, out, base, mode);
}
