// What the framework's stream objects share: the text input, text output
// and binary stream objects each hold their ByteStream as the first field
// after the object header, so one constructor from a native handle and one
// native-handle query serve all three.
#pragma once

#include "core/objects/object.h"
#include "files/streams/byte_stream.h"

struct StreamObject {
  RuntimeObject header;
  ByteStream* stream;  // owned; null after Close
};
static_assert(sizeof(void*) != 4 || offsetof(StreamObject, stream) == 24);

// The object as a stream object, or null when it is null or of none of the
// three stream classes.
StreamObject* StreamObjectOf(RuntimeObject* object) noexcept;
// Gives `stream` (taken over) to the object; a stream it held is closed
// and destroyed first. An object that is no stream object destroys `stream`.
void StreamObjectAdopt(RuntimeObject* object, ByteStream* stream) noexcept;
// A new object of the descriptor's class holding `stream` (taken over); null
// (the stream destroyed) when no object can be made.
RuntimeObject* StreamObjectNew(ClassDescriptor* descriptor, ByteStream* stream) noexcept;
// Close: the stream's Close, its last error saved in *savedError, the
// stream destroyed and forgotten. Nothing happens without a stream.
void StreamObjectCloseStream(StreamObject* object, int32_t* savedError) noexcept;

// The constructor from a native handle (HandleStreamFromHandle kinds: 1
// Windows handle, 2 FILE, 3 descriptor): the object takes the new stream,
// which takes over the handle. No stream raises InvalidArgumentException.
RT_ENTRY void StreamObjectFromNativeHandle(RuntimeObject* object, intptr_t value,
                                           int32_t kind) noexcept;
// The stream's NativeHandle(kind); 0 for a null object, an object of
// another class or one without a stream.
RT_ENTRY intptr_t StreamObjectNativeHandle(RuntimeObject* object, int32_t kind) noexcept;
