// ItemServices: the picture, cursor and service operations of file items,
// which the drawing layer provides. The files layer owns the interface; the
// built-in service gives nothing (null, 0) until a higher layer installs one.
#pragma once

#include <cstdint>
#include <vector>

#include "core/objects/object.h"

class FileSystemItem;
class MouseCursorHandle;

// Items are borrowed; objects and handles that come back are the caller's.
class ItemServices {
 public:
  virtual ~ItemServices() = default;
  // A new cursor handle made from the item's file, or null.
  virtual MouseCursorHandle* CursorFromItem(FileSystemItem* item) noexcept;
  // Appends the item's service objects, one reference each.
  virtual void ObjectList(std::vector<RuntimeObject*>& out, FileSystemItem* item) noexcept;
  // A word the entry point hands back unchanged.
  virtual uint32_t FlagCall(FileSystemItem* item, int32_t flag) noexcept;
  // A new picture object from picture-file bytes, or null.
  virtual RuntimeObject* PictureFromBytes(const uint8_t* bytes, uint32_t size) noexcept;
  // A new picture object from the item's file, or null.
  virtual RuntimeObject* PictureFromItem(FileSystemItem* item) noexcept;
  virtual uint32_t Value(FileSystemItem* item) noexcept;
  // A new object with a native part for the item, or null.
  virtual RuntimeObject* Object(FileSystemItem* item) noexcept;
  // Writes the picture (borrowed) to the item's file; results handed back.
  virtual uint32_t PictureSave(FileSystemItem* item, RuntimeObject* picture) noexcept;
  virtual uint32_t PictureSaveAs(FileSystemItem* item, RuntimeObject* picture, int32_t format,
                                 uint32_t value) noexcept;
};

// The installed service, or the built-in one (never null).
ItemServices* ItemServicesGet() noexcept;
// Installs `services` (borrowed, lives for the process; null: the built-in
// one) and returns the one it replaces (null for the built-in one).
ItemServices* ItemServicesSet(ItemServices* services) noexcept;
