/*
 * Turns a language and a country into the bytes of one catalogue file. Both parts are checked
 * first, then the resources folder is found from the executable's own location, candidate names
 * are tried from the most to the least specific, and the first existing file is read into one
 * block. File items are held by raw pointer, so each one obtained here has to reach ItemDestroy.
 * The outputs are written only after a complete read, and no state is kept here between calls.
 */
#include "shell/catalogues/catalogue_files.h"

#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "core/base/memory.h"
#include "core/objects/object.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "files/items/file_item_object.h"
#include "files/items/file_system_item.h"
#include "files/streams/byte_stream.h"
#include "shell/app/app_executable.h"
#include "text/catalogues/catalogue_table.h"

namespace {

constexpr std::string_view kExecutableExtension = ".exe";
constexpr std::string_view kResourcesSuffix = " Resources";
constexpr std::string_view kResourcesName = "Resources";
constexpr std::string_view kCatalogueExtension = ".mo";
constexpr std::string_view kSeparator = "_";

// A UTF-8 name of the parts in order (null when memory is short). Records
// rather than standard strings: a lack of memory must show in the library's
// own allocator, where the catalogue's reader looks for it.
OwnedString Name(std::initializer_list<std::string_view> parts) {
  // Summed in 64 bits so that the total cannot wrap before the limit test, which in turn keeps the
  // cast to uint32_t exact.
  uint64_t length = 0;
  for (std::string_view part : parts) length += part.size();
  if (length > 0x7FFFFFF0u) return OwnedString();
  OwnedString name = OwnedString::Adopt(StringMake(nullptr, uint32_t(length), Encoding::UTF8));
  if (name.get()) {
    uint8_t* at = StringBytes(name.get());
    for (std::string_view part : parts) {
      // An empty view may carry a null pointer, which memcpy must not be given even for zero
      // bytes.
      if (!part.empty()) std::memcpy(at, part.data(), part.size());
      at += part.size();
    }
  }
  return name;
}

// The child of `folder` of that name when it exists (the caller owns it).
FileSystemItem* ExistingChild(FileSystemItem* folder, OwnedString name) {
  // A name that could not be allocated counts as a child that does not exist.
  if (!name.get()) return nullptr;
  FileSystemItem* child = folder->Child(std::move(name), 0);
  if (child && child->Exists()) return child;
  ItemDestroy(child);
  return nullptr;
}

// Folds only ASCII letters of `text`, so `tail` must already be lower case: "App.EXE" is cut to
// ".EXE", which folds to ".exe" and matches.
bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
  if (text.size() < tail.size()) return false;
  text.remove_prefix(text.size() - tail.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
    if (c != tail[i]) return false;
  }
  return true;
}

FileSystemItem* ResourcesFolder() {
  RuntimeObject* executable = AppExecutableFile(0);
  FileSystemItem* item = executable ? FileItemObjectItem(executable) : nullptr;
  FileSystemItem* parent = item ? item->Parent() : nullptr;
  FileSystemItem* folder = nullptr;
  if (parent) {
    OwnedString name;
    item->Name(name.out());
    // `base` points into the bytes of `name`, which must therefore outlive both lookups. A name
    // without the extension is used whole: "Tool" gives "Tool Resources".
    std::string_view base = name.bytes();
    if (EndsWithIgnoringCase(base, kExecutableExtension))
      base.remove_suffix(kExecutableExtension.size());
    folder = ExistingChild(parent, Name({base, kResourcesSuffix}));
    if (!folder) folder = ExistingChild(parent, Name({kResourcesName}));
  }
  ItemDestroy(parent);
  ObjectRelease(executable);
  return folder;
}

bool ReadWhole(FileSystemItem* file, uint8_t** bytes, size_t* size) {
  ByteStream* stream = file->OpenStream(1);
  if (!stream) return false;
  uint8_t* block = nullptr;
  const int64_t length = stream->Length();
  // The range test comes before the casts below: a negative length or one over the limit leaves
  // the block null and the read fails.
  if (length >= 0 && length <= kCatalogueFileSizeLimit) {
    block = static_cast<uint8_t*>(RtAlloc(size_t(length)));
    uint32_t got = 0;
    // A short read is a failure too, as `got` must equal the length. An empty file skips Read and
    // passes with 0 equal to 0.
    const bool read = block && stream->Seek(0) &&
                      (length == 0 || stream->Read(block, uint32_t(length), &got)) &&
                      got == uint32_t(length);
    if (!read) {
      RtFree(block);
      block = nullptr;
    }
  }
  stream->Close();
  ByteStreamDestroy(stream);
  if (!block) return false;
  *bytes = block;
  *size = size_t(length);
  return true;
}

}  // namespace

bool MessageCatalogFileRead(StringRecord* language, StringRecord* country, uint8_t** bytes,
                            size_t* size) noexcept {
  if (!bytes || !size) return false;
  // The one place a catalogue's file name is made: whatever road the
  // language and country took, they pass the lookup's own filter here.
  if (!MessageCatalogTagPartIsPlain(language) || !MessageCatalogTagPartIsPlain(country))
    return false;
  const OwnedString lang = OwnedString::Share(language), ctry = OwnedString::Share(country);
  const std::string_view l = lang.bytes(), c = ctry.bytes();
  FileSystemItem* folder = ResourcesFolder();
  if (!folder) return false;
  FileSystemItem* file = nullptr;
  if (!l.empty() && !c.empty())
    file = ExistingChild(folder, Name({l, kSeparator, c, kCatalogueExtension}));
  if (!file && !l.empty()) file = ExistingChild(folder, Name({l, kCatalogueExtension}));
  if (!file && !c.empty()) file = ExistingChild(folder, Name({c, kCatalogueExtension}));
  // Only existence moves the search on. A file that exists but cannot be read ends it with false,
  // without trying a less specific name.
  const bool ok = file && ReadWhole(file, bytes, size);
  ItemDestroy(file);
  ItemDestroy(folder);
  return ok;
}
