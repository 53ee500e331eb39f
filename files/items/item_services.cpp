/*
 * Holds the do-nothing defaults of the service interface and the process-wide pointer that decides
 * whether callers get them or an installed replacement.
 */
#include "files/items/item_services.h"

MouseCursorHandle* ItemServices::CursorFromItem(FileSystemItem*) noexcept { return nullptr; }
void ItemServices::ObjectList(std::vector<RuntimeObject*>&, FileSystemItem*) noexcept {}
uint32_t ItemServices::FlagCall(FileSystemItem*, int32_t) noexcept { return 0; }
RuntimeObject* ItemServices::PictureFromBytes(const uint8_t*, uint32_t) noexcept { return nullptr; }
RuntimeObject* ItemServices::PictureFromItem(FileSystemItem*) noexcept { return nullptr; }
uint32_t ItemServices::Value(FileSystemItem*) noexcept { return 0; }
RuntimeObject* ItemServices::Object(FileSystemItem*) noexcept { return nullptr; }
uint32_t ItemServices::PictureSave(FileSystemItem*, RuntimeObject*) noexcept { return 0; }
uint32_t ItemServices::PictureSaveAs(FileSystemItem*, RuntimeObject*, int32_t, uint32_t) noexcept {
  return 0;
}

namespace {
ItemServices g_builtIn;
ItemServices* g_installed = nullptr;
}  // namespace

ItemServices* ItemServicesGet() noexcept { return g_installed ? g_installed : &g_builtIn; }

// The result is the raw pointer, not what ItemServicesGet gave before: the first install returns
// null, and passing that null back later brings the built-in service into use again.
ItemServices* ItemServicesSet(ItemServices* services) noexcept {
  ItemServices* old = g_installed;
  g_installed = services;
  return old;
}
