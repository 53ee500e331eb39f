// Pictures as database values: a field's or a row builder's bytes decoded
// into a picture, and a picture encoded into the bytes of its file for a
// pending edit or a row builder's column.
//
// Reads decode the bytes of the value types 5, 14, 15 and 16 and of type
// 18 (its string's bytes); any other type, a null or empty value, and
// bytes no decoder reads give nil without raising. Like the other field
// reads they give nil at beginning or end, on a closed cursor and without
// the engine's column-value entry, and the engine's release entry follows
// the value it handed out. Pictures come back with one reference for the
// caller; pictures passed in are borrowed, text arguments borrowed holders.
//
// Writes store the bytes as a text of unknown encoding (0xFFFF): through a
// temporary file saved in the plain save's format (JPEG, the encoder's
// default quality), or with a format name ("image/png", ...) and a quality
// through PictureToByteBlock. A field is written only while its cursor is
// open and editing, and a nil picture stores the null value there; a row
// builder ignores a nil picture. An encoding that fails has raised and
// changes nothing; a file of 4 GiB or more raises InvalidArgumentException
// and stores the empty text. A null field or builder raises
// NilObjectException.
#pragma once

#include <cstdint>

#include "core/objects/object.h"
#include "core/strings/string_record.h"
#include "files/streams/byte_stream.h"
#include "databases/objects/database.h"

// ---- Reading ------------------------------------------------------------------------

// The current row's value of the field (a pending edit first) decoded
// through a memory block.
RT_ENTRY RuntimeObject* DbFieldPictureValue(DbField* field) noexcept;
// The same, the bytes written into a new temporary file that the picture is
// opened from; the file is deleted afterwards, whatever the outcome.
RT_ENTRY RuntimeObject* DbFieldPictureValueViaFile(DbField* field) noexcept;
// The named column's value decoded through a memory block; nil when the
// column is missing or null.
RT_ENTRY RuntimeObject* DbRowBuilderGetPicture(RuntimeObject* builder, StringRecord** name) noexcept;

// ---- Writing ------------------------------------------------------------------------

// The field's pending edit (type 255): the picture's plain-save file bytes.
RT_ENTRY void DbFieldSetPicture(DbField* field, RuntimeObject* picture) noexcept;
// The same in the named format, `quality` for JPEG (-1: the default).
RT_ENTRY void DbFieldSetPictureAs(DbField* field, RuntimeObject* picture, StringRecord** format,
                                  int32_t quality) noexcept;
// The named column (type 5) of a row builder, as the field setters encode.
RT_ENTRY void DbRowBuilderSetPicture(RuntimeObject* builder, StringRecord** name,
                                     RuntimeObject* picture) noexcept;
RT_ENTRY void DbRowBuilderSetPictureAs(RuntimeObject* builder, StringRecord** name,
                                       RuntimeObject* picture, StringRecord** format,
                                       int32_t quality) noexcept;

// ---- Internal -------------------------------------------------------------------------

enum class EncodedFileRead { kRead, kTooLarge, kFailed };
// Reads the whole stream (borrowed, at its start) into a new text of
// unknown encoding (*out, the caller's). kTooLarge, without reading, for a
// length of 4 GiB or more; kFailed for an unknown length, a short read, or
// no memory (OutOfMemoryException raised). *out is null unless kRead.
EncodedFileRead DbEncodedFileText(ByteStream* stream, StringRecord** out) noexcept;
