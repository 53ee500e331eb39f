#include "shell/catalogues/catalogue_files.h"

#include <string>

#include "core/objects/object.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "files/items/file_item_object.h"
#include "files/items/file_system_item.h"
#include "files/streams/byte_stream.h"
#include "shell/app/app_executable.h"

namespace {

constexpr char kExecutableExtension[] = ".exe";
constexpr char kResourcesSuffix[] = " Resources";
constexpr char kResourcesName[] = "Resources";
constexpr char kCatalogueExtension[] = ".mo";
constexpr char kSeparator[] = "_";

OwnedString Utf8(const std::string& text) {
  return OwnedString::Adopt(StringMake(text.data(), uint32_t(text.size()), Encoding::UTF8));
}

// The child of `folder` of that name when it exists (the caller owns it).
FileSystemItem* ExistingChild(FileSystemItem* folder, const std::string& name) {
  FileSystemItem* child = folder->Child(Utf8(name), 0);
  if (child && child->Exists()) return child;
  ItemDestroy(child);
  return nullptr;
}

FileSystemItem* ResourcesFolder() {
  RuntimeObject* executable = AppExecutableFile(0);
  FileSystemItem* item = executable ? FileItemObjectItem(executable) : nullptr;
  FileSystemItem* parent = item ? item->Parent() : nullptr;
  FileSystemItem* folder = nullptr;
  if (parent) {
    OwnedString name;
    item->Name(name.out());
    std::string base(name.bytes());
    const size_t ext = sizeof kExecutableExtension - 1;
    if (base.size() >= ext) {
      std::string tail = base.substr(base.size() - ext);
      for (char& c : tail) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      if (tail == kExecutableExtension) base.resize(base.size() - ext);
    }
    folder = ExistingChild(parent, base + kResourcesSuffix);
    if (!folder) folder = ExistingChild(parent, kResourcesName);
  }
  ItemDestroy(parent);
  ObjectRelease(executable);
  return folder;
}

bool ReadWhole(FileSystemItem* file, std::vector<uint8_t>* bytes) {
  ByteStream* stream = file->OpenStream(1);
  if (!stream) return false;
  bool ok = false;
  const int64_t length = stream->Length();
  if (length >= 0 && length <= kCatalogueFileSizeLimit) {
    try {
      bytes->resize(size_t(length));
      uint32_t got = 0;
      ok = stream->Seek(0) && (length == 0 || stream->Read(bytes->data(), uint32_t(length), &got)) &&
           got == uint32_t(length);
    } catch (...) {
      ok = false;
    }
  }
  stream->Close();
  ByteStreamDestroy(stream);
  if (!ok) bytes->clear();
  return ok;
}

}  // namespace

bool MessageCatalogFileRead(StringRecord* language, StringRecord* country,
                            std::vector<uint8_t>* bytes) noexcept {
  if (!bytes) return false;
  const std::string lang(OwnedString::Share(language).bytes());
  const std::string ctry(OwnedString::Share(country).bytes());
  FileSystemItem* folder = ResourcesFolder();
  if (!folder) return false;
  bool ok = false;
  try {
    std::string candidates[3];
    if (!lang.empty() && !ctry.empty()) candidates[0] = lang + kSeparator + ctry;
    candidates[1] = lang;
    candidates[2] = ctry;
    for (const std::string& name : candidates) {
      if (name.empty()) continue;
      FileSystemItem* file = ExistingChild(folder, name + kCatalogueExtension);
      if (!file) continue;
      ok = ReadWhole(file, bytes);
      ItemDestroy(file);
      break;
    }
  } catch (...) {
    ok = false;
  }
  ItemDestroy(folder);
  return ok;
}
