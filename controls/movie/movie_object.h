// The movie object: a framework object whose private data holds the movie's
// four-character type and where it plays from: a file item (owned) or a
// path (one reference).
#pragma once

#include <cstdint>
#include <string>

#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"

class FileSystemItem;

RT_DECLARE_BUILTIN_CLASS(Movie);

struct MoviePrivate {
  uint32_t typeCode;     // 'moov' for movies made from files
  FileSystemItem* item;  // owned, or null
  StringRecord* path;    // owned, or null: movies made from a path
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

// A new movie (one reference) that plays from `path` (borrowed; the movie
// keeps a reference of its own) and has no file item. Null for a null path.
RT_ENTRY RuntimeObject* MovieNew(StringRecordRef path) noexcept;
// The application's embedded movie resource `index` over a temporary file
// of its own; null when there is none.
RT_ENTRY RuntimeObject* MovieFromResource(int32_t index) noexcept;
// The file the movie plays from, as UTF-16: its item's path, else its own
// path; empty when it has neither (or `movie` is no movie).
std::u16string MovieSourcePath(RuntimeObject* movie) noexcept;
