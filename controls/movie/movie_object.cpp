/*
 * Makes movie objects that remember where they play from, either a file item they own or a path
 * string they hold a reference to. Each maker here sets one of the two sources, and
 * MovieSourcePath later turns whichever is present into a UTF-16 path.
 */
#include "controls/movie/movie_object.h"

#include "core/image/resource_table.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "files/items/file_system_item.h"
#include "files/resources/resource_readers.h"
#include "graphics/loading/picture_loading.h"

namespace {
void MoviePrivateDestruct(void* data, RuntimeObject*) {
  auto* p = static_cast<MoviePrivate*>(data);
  ItemDestroy(p->item);
  p->item = nullptr;
  StringRelease(p->path);
  p->path = nullptr;
}
const ClassDescriptorOperations kMovieOperations = {nullptr, MoviePrivateDestruct};
constexpr uint32_t kMovieType = 0x6D6F6F76;  // 'moov'
}  // namespace

RT_DEFINE_BUILTIN_CLASS(Movie, nullptr, nullptr, sizeof(RuntimeObject), MoviePrivate,
                        &kMovieOperations);

RT_ENTRY ClassRef* MovieClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "Movie", nullptr, 0);
}

MoviePrivate* MovieStateOf(RuntimeObject* movie) noexcept {
  return ClassPrivateDataIfInstance<MoviePrivate>(MovieDescriptor, movie);
}

RuntimeObject* MovieObjectFromItem(FileSystemItem* item) noexcept {
  if (!item) return nullptr;
  RuntimeObject* movie = nullptr;
  ClassNewInstance(&MovieDescriptor, &movie);
  MoviePrivate* p = MovieStateOf(movie);
  if (!p) {
    // The item is taken over even on failure, so a caller must not destroy it after this call,
    // whatever the result.
    ItemDestroy(item);
    if (movie) ObjectRelease(movie);
    return nullptr;
  }
  p->typeCode = kMovieType;
  p->item = item;
  return movie;
}

RT_ENTRY RuntimeObject* MovieFromFile(RuntimeObject* item) noexcept {
  FileSystemItem* file = DiskFileItemOf(item);
  if (!file || !file->Exists()) return nullptr;
  // The movie gets its own copy because it destroys its item when it ends, and the caller's item
  // must survive that.
  FileSystemItem* duplicate = file->Clone();
  return duplicate ? MovieObjectFromItem(duplicate) : nullptr;
}

RT_ENTRY RuntimeObject* MovieNew(StringRecordRef path) noexcept {
  if (!path) return nullptr;
  RuntimeObject* movie = nullptr;
  ClassNewInstance(&MovieDescriptor, &movie);
  MoviePrivate* p = MovieStateOf(movie);
  if (!p) {
    if (movie) ObjectRelease(movie);
    return nullptr;
  }
  p->typeCode = kMovieType;
  // Balances the StringRelease in MoviePrivateDestruct.
  StringRetainRecord(path);
  p->path = path;
  return movie;
}

RT_ENTRY RuntimeObject* MovieFromResource(int32_t index) noexcept {
  return ResourceMovieExtract(ResourceTableGet(), index);
}

std::u16string MovieSourcePath(RuntimeObject* movie) noexcept {
  MoviePrivate* p = MovieStateOf(movie);
  if (!p) return {};
  // An item takes precedence over a path. The string from NativePath is released here once its
  // units are copied into the result.
  if (p->item) {
    StringRecord* native = nullptr;
    p->item->NativePath(&native);
    std::u16string units = StringUnitsOf(native);
    StringRelease(native);
    return units;
  }
  return StringUnitsOf(p->path);
}
