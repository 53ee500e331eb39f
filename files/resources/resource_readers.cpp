/*
 * Looks up embedded resource records by id or by name and turns their bytes into runtime objects.
 * Texts become strings and pictures go to the item services, while databases and movies go to
 * maker functions that other layers install here. A movie first passes through a temporary file,
 * of which a clone of its item is kept on an exit clean-up node. The exported entries run the same
 * readers over the process's own table.
 */
#include "files/resources/resource_readers.h"

#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "core/startup/exit_cleanup.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "files/items/file_system_item.h"
#include "files/items/item_factories.h"
#include "files/items/item_services.h"
#include "files/native/native_file_item.h"
#include "files/resources/resource_formats.h"
#include "files/folders/system_folder.h"

namespace {

constexpr int32_t kTemporaryFolder = 1001;

// Deletes the temporary files at exit (a file still open elsewhere stays).
class MovieTempFilesNode final : public ExitCleanupNode {
 public:
  ~MovieTempFilesNode() override;
  std::vector<FileSystemItem*> items;
};
MovieTempFilesNode* g_tempFiles = nullptr;

// The global is cleared first, so the count reads 0 from here on and a dead node is not reached
// through it. The items are clones owned by this node; each deletes its file before it is itself
// destroyed, since the item is what names the file.
MovieTempFilesNode::~MovieTempFilesNode() {
  if (g_tempFiles == this) g_tempFiles = nullptr;
  for (FileSystemItem* item : items) {
    item->Delete();
    ItemDestroy(item);
  }
}

// The test is on the data pointer, not on the size. When it is null, *out keeps its earlier
// contents.
bool Found(const ResourceRecord& record, ResourceRecord* out) {
  if (!record.data) return false;
  *out = record;
  return true;
}

StringRecord* TextOf(const ResourceRecord& record) {
  return StringMake(record.data, record.size, Encoding::Unknown);
}

}  // namespace

bool ResourceRecordById(ResourceTable* table, uint32_t type, int32_t id, ResourceRecord* out) noexcept {
  ResourceRecord record;
  ResourceFind(&record, table, type, id);
  return out && Found(record, out);
}

bool ResourceRecordByName(ResourceTable* table, uint32_t type, StringRecord* name,
                          ResourceRecord* out) noexcept {
  if (!out) return false;
  const std::string utf8 = PathTextUTF8(name);
  // The lookup takes a C string, which would end at the first NUL: a name of ab, NUL, cd would
  // wrongly match a record named ab.
  if (utf8.find('\0') != std::string::npos) return false;
  ResourceRecord record;
  ResourceFindByName(&record, table, type, utf8.c_str());
  return Found(record, out);
}

StringRecord* ResourceTextGet(ResourceTable* table, int32_t id) noexcept {
  ResourceRecord record;
  return ResourceRecordById(table, ResourceType::Text, id, &record) ? TextOf(record) : nullptr;
}

// Lookups by name use another record type than lookups by id, here NamedText against Text, so a
// text stored under one is not found through the other. The movie and database pairs follow the
// same pattern.
StringRecord* ResourceTextGetByName(ResourceTable* table, StringRecord* name) noexcept {
  ResourceRecord record;
  return ResourceRecordByName(table, ResourceType::NamedText, name, &record) ? TextOf(record)
                                                                            : nullptr;
}

RT_ENTRY StringRecord* AppResourceText(int32_t id) noexcept {
  return ResourceTextGet(ResourceTableGet(), id);
}

RT_ENTRY StringRecord* AppResourceTextByName(StringRecord** name) noexcept {
  // A null holder is passed on as a null name; the other entries that take a name holder do the
  // same.
  return ResourceTextGetByName(ResourceTableGet(), name ? *name : nullptr);
}

// Takes the temporary folder's path, tries random names until a file can be created, writes the
// bytes, then makes two items: one for the caller and a clone for the exit clean-up. A file that
// cannot be tracked is not handed out.
FileSystemItem* ResourceTempFileExtract(const uint8_t* bytes, uint32_t size) noexcept {
  if (!bytes) return nullptr;
  FileSystemItem* folder = SpecialFolderItemGet(kTemporaryFolder);
  if (!folder) return nullptr;
  OwnedString folderPath;
  folder->NativePath(folderPath.out());
  // The folder item is needed for its path alone and is owned here, so it goes before the early
  // returns below.
  ItemDestroy(folder);
  std::string base = PathTextUTF8(folderPath.get());
  if (base.empty()) return nullptr;
  if (base.back() != '\\') base.push_back('\\');
  const char* extension = MovieExtensionSniff(bytes, size);

  // Seeded once, at the first extraction; later calls continue the same sequence. The tick count
  // and process id are mixed in so that two running instances are unlikely to start with the same
  // names.
  static std::minstd_rand generator{std::random_device{}() ^ GetTickCount() ^ GetCurrentProcessId()};
  for (int attempt = 0; attempt < 64; ++attempt) {
    const std::string path = base + std::to_string(generator()) + extension;
    const std::wstring wide = WindowsPathOf(path);
    // CREATE_NEW: an existing file of that name (another program's, another
    // instance's, a movie still playing) is never truncated.
    HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      // A name clash alone is worth another try, up to 64 in all. Other errors, such as a denied
      // folder or a full disk, would meet the next name too.
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return nullptr;
    }
    DWORD written = 0;
    // A write can report success with fewer bytes than asked, so the count is compared as well.
    const bool ok = WriteFile(file, bytes, size, &written, nullptr) && written == size;
    // The file was opened with no sharing, so it must be closed before the movie can open it or
    // the failure path below can delete it.
    CloseHandle(file);
    FileSystemItem* item = ok ? FileItemFromNativePath(PathRecordFromUTF8(path), nullptr) : nullptr;
    // The caller owns the returned item and may end it at any time, so the clean-up list needs an
    // item of its own.
    FileSystemItem* tracked = item ? item->Clone() : nullptr;
    if (!g_tempFiles && tracked) g_tempFiles = new (std::nothrow) MovieTempFilesNode;
    bool kept = false;
    if (g_tempFiles && tracked) {
      // Growing the list can throw, and an exception leaving this noexcept function would end the
      // process. It is caught, and kept stays false.
      try {
        g_tempFiles->items.push_back(tracked);
        kept = true;
      } catch (...) {
      }
    }
    // Reached when the write, an item, the node or the list entry failed. Both items and the file
    // are undone together, because an untracked file would outlive the process.
    if (!kept) {
      ItemDestroy(tracked);
      ItemDestroy(item);
      DeleteFileW(wide.c_str());
      return nullptr;
    }
    return item;
  }
  return nullptr;
}

int32_t ResourceTempFileCount() noexcept {
  return g_tempFiles ? int32_t(g_tempFiles->items.size()) : 0;
}

namespace {
ResourceMovieMaker g_movieMaker = nullptr;
ResourceDatabaseMaker g_databaseMaker = nullptr;

RuntimeObject* MovieOf(const ResourceRecord& record) {
  // Checked before extraction, so no temporary file is written when nothing could play it.
  if (!g_movieMaker) return nullptr;
  FileSystemItem* item = ResourceTempFileExtract(record.data, record.size);
  // The maker takes over this item, even when it fails; the clone on the clean-up node still
  // removes the file at exit.
  return item ? g_movieMaker(item) : nullptr;
}

// The payload is passed as a pointer into the record's bytes, without a copy. The engine name is a
// new string whose reference is dropped on return, so the maker merely borrows it.
RuntimeObject* DatabaseOf(const ResourceRecord& record) {
  DatabaseResourceView view;
  if (!g_databaseMaker || !DatabaseResourceParse(record.data, record.size, &view)) return nullptr;
  OwnedString engine = OwnedString::Adopt(
      StringMake(view.engine.data(), uint32_t(view.engine.size()), Encoding::Unknown));
  if (!engine.get()) return nullptr;
  return g_databaseMaker(engine.get(), view.payload, view.payloadSize);
}
}  // namespace

// Returns the maker it replaces, so a caller can put the old one back; null uninstalls. The
// database setter works alike.
ResourceMovieMaker ResourceMovieMakerSet(ResourceMovieMaker maker) noexcept {
  ResourceMovieMaker old = g_movieMaker;
  g_movieMaker = maker;
  return old;
}

ResourceDatabaseMaker ResourceDatabaseMakerSet(ResourceDatabaseMaker maker) noexcept {
  ResourceDatabaseMaker old = g_databaseMaker;
  g_databaseMaker = maker;
  return old;
}

RuntimeObject* ResourceMovieExtract(ResourceTable* table, int32_t id) noexcept {
  ResourceRecord record;
  return ResourceRecordById(table, ResourceType::Movie, id, &record) ? MovieOf(record) : nullptr;
}

RuntimeObject* ResourceMovieExtractByName(ResourceTable* table, StringRecord* name) noexcept {
  ResourceRecord record;
  return ResourceRecordByName(table, ResourceType::NamedMovie, name, &record) ? MovieOf(record)
                                                                             : nullptr;
}

RuntimeObject* ResourceDatabaseGet(ResourceTable* table, int32_t id) noexcept {
  ResourceRecord record;
  return ResourceRecordById(table, ResourceType::Database, id, &record) ? DatabaseOf(record)
                                                                       : nullptr;
}

RuntimeObject* ResourceDatabaseGetByName(ResourceTable* table, StringRecord* name) noexcept {
  ResourceRecord record;
  return ResourceRecordByName(table, ResourceType::NamedDatabase, name, &record)
             ? DatabaseOf(record)
             : nullptr;
}

RT_ENTRY RuntimeObject* AppResourceMovieByName(StringRecord** name) noexcept {
  return ResourceMovieExtractByName(ResourceTableGet(), name ? *name : nullptr);
}

RT_ENTRY RuntimeObject* AppResourceDatabaseByName(StringRecord** name) noexcept {
  return ResourceDatabaseGetByName(ResourceTableGet(), name ? *name : nullptr);
}

RuntimeObject* ResourcePictureByNameFrom(ResourceTable* table, StringRecord* name) noexcept {
  ResourceRecord record;
  if (!ResourceRecordByName(table, ResourceType::NamedPicture, name, &record)) return nullptr;
  // The services get the record's own bytes and size, with no check of the picture format here.
  return ItemServicesGet()->PictureFromBytes(record.data, record.size);
}

RT_ENTRY RuntimeObject* ResourcePictureByName(StringRecord** name) noexcept {
  return ResourcePictureByNameFrom(ResourceTableGet(), name ? *name : nullptr);
}
