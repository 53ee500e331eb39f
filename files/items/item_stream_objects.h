// The item object's four stream entry points: each opens or creates the
// item's file and wraps the ByteStream in a new framework stream object,
// which owns it from then on. A missing item is a failed check; a locked
// item cannot be created over; every failure gives null (the item keeps
// the platform's error).
#pragma once

#include "core/objects/object.h"
#include "core/strings/string_record.h"

// A new TextOutputStream on a new (emptied) file of type 'TEXT'.
RT_ENTRY RuntimeObject* ItemObjectCreateTextOutput(RuntimeObject* object) noexcept;
// A new TextInputStream on the file, opened for reading.
RT_ENTRY RuntimeObject* ItemObjectOpenTextInput(RuntimeObject* object) noexcept;
// A new BinaryStream on the file, for reading and writing when `readWrite`
// is set, else for reading.
RT_ENTRY RuntimeObject* ItemObjectOpenBinary(RuntimeObject* object, RtBool readWrite) noexcept;
// A new BinaryStream on a new (emptied) file of the type (borrowed holder).
RT_ENTRY RuntimeObject* ItemObjectCreateBinary(RuntimeObject* object, StringRecord** type) noexcept;
