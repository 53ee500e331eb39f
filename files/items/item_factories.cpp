// Items from paths, file URLs and saved references, and the file-URL form of items.
#include "files/items/item_factories.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "files/native/native_file_item.h"
#include "files/native/native_path.h"
#include "files/saved/saved_reference.h"
#include "files/saved/save_info_format.h"

namespace {
// The UTF-8 text of an item's Name.
std::string NameUTF8(FileSystemItem* item) {
  OwnedString name;
  item->Name(name.holder());
  return PathTextUTF8(name.get());
}

// The percent-encoded form of UTF-8 bytes.
std::string PercentEncoded(std::string_view utf8) {
  StringRecord* encoded = nullptr;
  StringPercentEncode(&encoded, PathRecordFromUTF8(utf8), 0);
  OwnedString owned = OwnedString::Adopt(encoded);
  return std::string(owned.bytes());
}

// The URL of the components (root first): the scheme, then each component
// followed by a slash, the last one only when the item is a folder.
StringRecord** JoinURL(StringRecord** out, const std::vector<std::string>& components,
                       bool folder) {
  std::string url(FileURLLiteral::Scheme);
  url.append(FileURLLiteral::Slash);
  for (size_t i = 0; i < components.size(); ++i) {
    url.append(components[i]);
    if (i + 1 < components.size() || folder) url.append(FileURLLiteral::Slash);
  }
  if (out) *out = PathRecordFromUTF8(url);
  return out;
}

// Walks from `item` up its parents, collecting one component per level
// (root first); `component` (level, has parent) gives a level's component,
// or false to leave the level out. Parents made here are destroyed.
template <typename Component>
std::vector<std::string> CollectComponents(FileSystemItem* item, Component component) {
  std::vector<std::string> components;
  FileSystemItem* level = item;
  while (level) {
    FileSystemItem* parent = level->Parent();
    std::string piece;
    if (component(level, parent != nullptr, piece)) components.insert(components.begin(), piece);
    if (level != item) ItemDestroy(level);
    level = parent;
  }
  return components;
}

StringRecord** EmptyOut(StringRecord** out) {
  if (out) *out = nullptr;
  return out;
}
}  // namespace

// ---- Factories ---------------------------------------------------------------------

RT_ENTRY FileSystemItem* FileItemFromNativePath(StringByValue path, uint8_t* invalidOut) noexcept {
  OwnedString owned = OwnedString::Adopt(path);
  try {
    std::string utf8 = PathTextUTF8(owned.get());
    bool absolute = NativePathIsAbsolute(utf8);
    if (!absolute && !utf8.empty() && utf8[0] == '\\') {
      // "\foo" is rooted on the current drive, here the application's: never
      // "<app folder>\\foo".
      const std::string appBytes = AppFolderPeekUTF8();
      if (appBytes.size() >= 2 && appBytes[1] == ':') {
        std::string rooted = appBytes.substr(0, 2);
        rooted += utf8;
        utf8.swap(rooted);
        absolute = true;
      }
    }
    return NativeFileItemFromUTF8(utf8, !absolute, false,
                             invalidOut);
  } catch (...) {
    return nullptr;
  }
}

RT_ENTRY FileSystemItem* FileItemFromPath(StringByValue path) noexcept {
  return FileItemFromNativePath(path, nullptr);
}

RT_ENTRY FileSystemItem* FileItemFromAppRelativePath(StringByValue path) noexcept {
  return NativeFileItemNew(OwnedString::Adopt(path), true, false, nullptr);
}

RT_ENTRY FileSystemItem* FileItemFromURLPath(StringByValue url) noexcept {
  StringRecord* path = nullptr;
  URLPathToNativePath(&path, '\\', url);
  OwnedString owned = OwnedString::Adopt(path);
  if (owned.empty()) return nullptr;
  return NativeFileItemNew(std::move(owned), false, false, nullptr);
}

RT_ENTRY FileSystemItem* FileItemFromSaveInfo(StringByValue info) noexcept {
  return NativeFileItemFromSaveInfo(nullptr, info);
}

RT_ENTRY RtBool SaveInfoBlobTest(StringByValue text) noexcept {
  OwnedString owned = OwnedString::Adopt(text);
  // The raw bytes, before any encoding conversion.
  return RtBoolOf(SaveInfoHasMagic(owned.bytes()));
}

RT_ENTRY RtBool StringIsValidPath(StringRecord** text) noexcept {
  if (!text || !*text) return 1;
  try {
    return RtBoolOf(NativePathBytesValid(PathTextUTF8(*text)));
  } catch (...) {
    return 0;
  }
}

// ---- File URLs -----------------------------------------------------------------------

RT_ENTRY StringRecord** URLPathToNativePath(StringRecord** out, uint8_t separator,
                                            StringByValue url) noexcept {
  OwnedString owned = OwnedString::Adopt(url);
  try {
    std::string text = PathTextUTF8(owned.get());
    const std::string_view scheme = FileURLLiteral::Scheme;
    if (text.size() < scheme.size() + 1 || text.compare(0, scheme.size(), scheme) != 0 ||
        text[scheme.size()] != '/')
      return EmptyOut(out);
    text.erase(0, scheme.size() + 1);
    if (separator != '/') std::replace(text.begin(), text.end(), '/', char(separator));
    StringRecord* decoded = nullptr;
    StringPercentDecode(&decoded, Encoding::UTF8, PathRecordFromUTF8(text));
    if (out)
      *out = decoded;
    else
      StringRelease(decoded);
    return out;
  } catch (...) {
    return EmptyOut(out);
  }
}

RT_ENTRY StringRecord** FileItemURLPath(FileSystemItem* item, StringRecord** out) noexcept {
  if (!item) return EmptyOut(out);
  try {
    const auto components = CollectComponents(item, [](FileSystemItem* level, bool, std::string& piece) {
      const std::string name = NameUTF8(level);
      if (name == FileURLLiteral::Slash) return false;
      piece = PercentEncoded(name);
      return true;
    });
    return JoinURL(out, components, item->IsFolder());
  } catch (...) {
    return EmptyOut(out);
  }
}

RT_ENTRY StringRecord** NativeFileItemURLPath(FileSystemItem* item, StringRecord** out) noexcept {
  if (!item) return EmptyOut(out);
  try {
    const auto components =
        CollectComponents(item, [](FileSystemItem* level, bool hasParent, std::string& piece) {
          if (hasParent) {
            piece = PercentEncoded(NameUTF8(level));
            return true;
          }
          OwnedString native;
          level->NativePath(native.holder());
          std::string path = PathTextUTF8(native.get());
          if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
            // A share root: //server/share, unencoded.
            path.pop_back();
            std::replace(path.begin(), path.end(), '\\', '/');
            piece = path;
          } else {
            piece = NameUTF8(level);  // a drive such as C:, unencoded
          }
          return true;
        });
    return JoinURL(out, components, item->IsFolder());
  } catch (...) {
    return EmptyOut(out);
  }
}
