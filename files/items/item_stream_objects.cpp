/*
 * Turns the item held by a framework object into a stream object. The entry points share one
 * sequence: fetch the item or report a failed check, then let OpenInNew make an empty stream
 * object, open the file and hand over the buffered stream. They differ in the stream class and in
 * the open or create call they pass as a lambda, and the two that create also refuse a locked item
 * first.
 */
#include "files/items/item_stream_objects.h"

#include "core/base/check.h"
#include "core/strings/string_core.h"
#include "files/items/file_item_object.h"
#include "files/stream_objects/binary_stream.h"
#include "files/stream_objects/stream_object.h"
#include "files/stream_objects/text_streams.h"
#include "files/streams/buffered_stream.h"

namespace {

FileSystemItem* ItemOrReport(RuntimeObject* object) {
  FileSystemItem* item = FileItemObjectItem(object);
  if (!item) RT_CHECK_FAILED("item object holds no item");
  return item;
}

// A new object made by `make` over the stream `open` gives, buffered, or
// null. The object is made first, so that a create that empties the file
// is never followed by a failure to make it.
template <typename Open>
RuntimeObject* OpenInNew(RuntimeObject* (*make)(ByteStream*), Open open) {
  RuntimeObject* object = make(nullptr);
  if (!object) return nullptr;
  ByteStream* stream = open();
  if (!stream) {
    // No stream has been adopted yet, so releasing the empty object is all the clean-up needed.
    ObjectRelease(object);
    return nullptr;
  }
  StreamObjectAdopt(object, BufferedStreamOver(stream));
  return object;
}

}  // namespace

RT_ENTRY RuntimeObject* ItemObjectCreateTextOutput(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOrReport(object);
  // Tested before OpenInNew, so for a locked item neither the object is made nor CreateStream
  // called.
  if (!item || item->Locked()) return nullptr;
  return OpenInNew(&TextOutputStreamNew, [item] {
    return item->CreateStream(OwnedString::Adopt(StringMake("TEXT", 4, Encoding::ASCII)));
  });
}

RT_ENTRY RuntimeObject* ItemObjectOpenTextInput(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOrReport(object);
  if (!item) return nullptr;
  return OpenInNew(&TextInputStreamNew, [item] { return item->OpenStream(1); });
}

RT_ENTRY RuntimeObject* ItemObjectOpenBinary(RuntimeObject* object, RtBool readWrite) noexcept {
  FileSystemItem* item = ItemOrReport(object);
  if (!item) return nullptr;
  return OpenInNew(&BinaryStreamNew,
                   [item, readWrite] { return item->OpenStream(readWrite ? 3 : 1); });
}

RT_ENTRY RuntimeObject* ItemObjectCreateBinary(RuntimeObject* object, StringRecord** type) noexcept {
  FileSystemItem* item = ItemOrReport(object);
  if (!item || item->Locked()) return nullptr;
  return OpenInNew(&BinaryStreamNew, [item, type] {
    // The caller keeps its reference to the type, hence Share and not Adopt; a null holder is
    // passed on as a null type.
    return item->CreateStream(OwnedString::Share(type ? *type : nullptr));
  });
}
