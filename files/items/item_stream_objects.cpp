#include "files/items/item_stream_objects.h"

#include "core/base/check.h"
#include "core/strings/string_core.h"
#include "files/items/file_item_object.h"
#include "files/stream_objects/binary_stream.h"
#include "files/stream_objects/text_streams.h"
#include "files/streams/buffered_stream.h"

namespace {

FileSystemItem* ItemOrReport(RuntimeObject* object) {
  FileSystemItem* item = FileItemObjectItem(object);
  if (!item) RT_CHECK_FAILED("item object holds no item");
  return item;
}

// The stream, buffered, in a new object made by `make`, or null (the stream
// destroyed).
RuntimeObject* Wrap(ByteStream* stream, RuntimeObject* (*make)(ByteStream*)) {
  return stream ? make(BufferedStreamOver(stream)) : nullptr;
}

}  // namespace

RT_ENTRY RuntimeObject* ItemObjectCreateTextOutput(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOrReport(object);
  if (!item || item->Locked()) return nullptr;
  return Wrap(item->CreateStream(OwnedString::Adopt(StringMake("TEXT", 4, Encoding::ASCII))),
              &TextOutputStreamNew);
}

RT_ENTRY RuntimeObject* ItemObjectOpenTextInput(RuntimeObject* object) noexcept {
  FileSystemItem* item = ItemOrReport(object);
  if (!item) return nullptr;
  return Wrap(item->OpenStream(1), &TextInputStreamNew);
}

RT_ENTRY RuntimeObject* ItemObjectOpenBinary(RuntimeObject* object, RtBool readWrite) noexcept {
  FileSystemItem* item = ItemOrReport(object);
  if (!item) return nullptr;
  return Wrap(item->OpenStream(readWrite ? 3 : 1), &BinaryStreamNew);
}

RT_ENTRY RuntimeObject* ItemObjectCreateBinary(RuntimeObject* object, StringRecord** type) noexcept {
  FileSystemItem* item = ItemOrReport(object);
  if (!item || item->Locked()) return nullptr;
  return Wrap(item->CreateStream(OwnedString::Share(type ? *type : nullptr)), &BinaryStreamNew);
}
