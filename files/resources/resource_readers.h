// Readers of the application's embedded resources that the files layer can
// make: texts, and the temporary files that movies play from. (Pictures,
// movies and database connections are made by the layers that own those
// objects, over these.)
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "core/image/resource_table.h"
#include "core/strings/string_record.h"

class FileSystemItem;
struct RuntimeObject;

// The record of `type` named `name` (borrowed, compared byte for byte in
// its UTF-8 form) into *out; false when there is none, the name holds a
// NUL, or the record has no bytes.
bool ResourceRecordByName(ResourceTable* table, uint32_t type, StringRecord* name,
                          ResourceRecord* out) noexcept;
// The same by id.
bool ResourceRecordById(ResourceTable* table, uint32_t type, int32_t id, ResourceRecord* out) noexcept;

// A new string of a 'TEXT' resource's bytes (encoding 0xFFFF), null when the
// record is missing or has no bytes.
StringRecord* ResourceTextGet(ResourceTable* table, int32_t id) noexcept;
StringRecord* ResourceTextGetByName(ResourceTable* table, StringRecord* name) noexcept;
// Over the process's table; the name holder is borrowed.
RT_ENTRY StringRecord* AppResourceText(int32_t id) noexcept;
RT_ENTRY StringRecord* AppResourceTextByName(StringRecord** name) noexcept;

// Writes `bytes` to a new file of the temporary folder with a name of its
// own (random digits and the extension sniffed from the bytes; a name that
// exists is never reused, so no other file is overwritten) and returns an
// item for it (the caller's). The file is deleted when the exit-cleanup list
// runs. Null when the folder, the file or the write fails (nothing is left).
FileSystemItem* ResourceTempFileExtract(const uint8_t* bytes, uint32_t size) noexcept;
// The number of temporary files waiting for the exit clean-up (tests).
int32_t ResourceTempFileCount() noexcept;

// ---- Objects the layers above make ------------------------------------------------

// The movie layer's maker of a movie object over a file item (taken over:
// the movie owns it afterwards, and ends it when it cannot be made). Null
// until that layer installs itself.
using ResourceMovieMaker = RuntimeObject* (*)(FileSystemItem* item);
ResourceMovieMaker ResourceMovieMakerSet(ResourceMovieMaker maker) noexcept;
// The plug-in host's database factory: the connection the engine named
// `engine` (borrowed) makes from the payload, marked connected, or null.
// Null until the host installs itself.
using ResourceDatabaseMaker = RuntimeObject* (*)(StringRecord* engine, const uint8_t* payload,
                                                 uint32_t size);
ResourceDatabaseMaker ResourceDatabaseMakerSet(ResourceDatabaseMaker maker) noexcept;

// A new movie object over a temporary file of a 'moov' resource (by id) or
// a type-6 resource (by name); null when the record is missing or a step
// fails (the temporary file is then removed at exit like the others).
RuntimeObject* ResourceMovieExtract(ResourceTable* table, int32_t id) noexcept;
RuntimeObject* ResourceMovieExtractByName(ResourceTable* table, StringRecord* name) noexcept;
// A new database connection from a 'DBAS' resource (by id) or a type-11
// resource (by name); null when the record is missing, its lengths run past
// its bytes, or no engine of its name makes one.
RuntimeObject* ResourceDatabaseGet(ResourceTable* table, int32_t id) noexcept;
RuntimeObject* ResourceDatabaseGetByName(ResourceTable* table, StringRecord* name) noexcept;
// A new picture object from the type-3 record named `name` (borrowed),
// made by the item services from its bytes; null when the record is missing
// or no picture comes of it.
RuntimeObject* ResourcePictureByNameFrom(ResourceTable* table, StringRecord* name) noexcept;
// Over the process's table; the name holders are borrowed.
RT_ENTRY RuntimeObject* ResourcePictureByName(StringRecord** name) noexcept;
RT_ENTRY RuntimeObject* AppResourceMovieByName(StringRecord** name) noexcept;
RT_ENTRY RuntimeObject* AppResourceDatabaseByName(StringRecord** name) noexcept;
