// The movie object: a framework object whose private data holds the movie's
// four-character type and the file item it plays from (owned).
#pragma once

#include <cstdint>

#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"

class FileSystemItem;

RT_DECLARE_BUILTIN_CLASS(Movie);

struct MoviePrivate {
  uint32_t typeCode;     // 'moov' for movies made from files
  FileSystemItem* item;  // owned, or null
};

// The class reference of the movie class.
RT_ENTRY ClassRef* MovieClassRef() noexcept;
// The movie's state (borrowed), null for null or another class.
MoviePrivate* MovieStateOf(RuntimeObject* movie) noexcept;
// A new movie of type 'moov' owning `item` (taken over; ended when no movie
// can be made, which gives null).
RuntimeObject* MovieObjectFromItem(FileSystemItem* item) noexcept;

// A new movie (one reference) playing the file item's file, holding a
// duplicate of the item; null when the item's file does not exist. An item
// that is not a file on a disk raises OperationFailedException.
RT_ENTRY RuntimeObject* MovieFromFile(RuntimeObject* item) noexcept;
