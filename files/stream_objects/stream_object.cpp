/*
 * Manages the ownership of the ByteStream inside text input, text output and binary stream objects
 * through their common layout. StreamObjectOf guards the cast, StreamObjectAdopt installs a
 * stream, and StreamObjectCloseStream takes it away; a stream passed to the adopt or new functions
 * belongs to them even when they fail.
 */
#include "files/stream_objects/stream_object.h"
#include <initializer_list>

#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/objects/class_descriptor.h"
#include "files/stream_objects/binary_stream.h"
#include "files/stream_objects/text_streams.h"
#include "files/streams/buffered_stream.h"

StreamObject* StreamObjectOf(RuntimeObject* object) noexcept {
  if (!object) return nullptr;
  // A class whose linkedClass is still null is skipped.
  for (ClassDescriptor* d : {&TextInputStreamDescriptor, &TextOutputStreamDescriptor,
                             &BinaryStreamDescriptor})
    if (d->linkedClass && ObjectIsA(object, d->linkedClass))
      return reinterpret_cast<StreamObject*>(object);
  return nullptr;
}

void StreamObjectAdopt(RuntimeObject* object, ByteStream* stream) noexcept {
  StreamObject* self = StreamObjectOf(object);
  if (!self) {
    delete stream;
    return;
  }
  // Adopting the stream already held leaves it open; without the comparison it would be deleted
  // and then stored.
  if (self->stream && self->stream != stream) {
    self->stream->Close();
    delete self->stream;
  }
  self->stream = stream;
}

RuntimeObject* StreamObjectNew(ClassDescriptor* descriptor, ByteStream* stream) noexcept {
  // Taken before the object is made, so that an exception already pending from earlier code is not
  // blamed on this creation.
  const uint32_t mark = RaiseMark();
  RuntimeObject* object = nullptr;
  ClassNewInstance(descriptor, &object);
  // The out-of-memory stand-in is shared: it must never hold a stream.
  if (!object || object->count == 0) {
    delete stream;
    return nullptr;
  }
  // A real object whose set-up raised is refused, and not left behind.
  if (RaisedSince(mark)) {
    delete stream;
    ObjectRelease(object);
    return nullptr;
  }
  StreamObjectAdopt(object, stream);
  return object;
}

void StreamObjectCloseStream(StreamObject* object, int32_t* savedError) noexcept {
  ByteStream* stream = object->stream;
  if (!stream) return;
  // Forgotten before Close runs, so the object no longer points to a stream being torn down.
  object->stream = nullptr;
  // Close comes before the error is read, so a failure during closing is saved too, and the delete
  // comes last because the error lives in the stream.
  stream->Close();
  *savedError = stream->lastError;
  delete stream;
}

RT_ENTRY void StreamObjectFromNativeHandle(RuntimeObject* object, intptr_t value,
                                           int32_t kind) noexcept {
  ByteStream* stream = HandleStreamFromHandle(value, kind);
  if (!stream) {
    RaiseWithCMessage(&InvalidArgumentExceptionDescriptor, 0, "No stream on that native handle");
    return;
  }
  // Buffering is added around the handle's stream before the object takes it.
  StreamObjectAdopt(object, BufferedStreamOver(stream));
}

RT_ENTRY intptr_t StreamObjectNativeHandle(RuntimeObject* object, int32_t kind) noexcept {
  StreamObject* self = StreamObjectOf(object);
  if (!self || !self->stream) return 0;
  return self->stream->NativeHandle(kind);
}
