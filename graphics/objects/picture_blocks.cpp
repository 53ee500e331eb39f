#include "graphics/objects/picture_blocks.h"

#include <cstring>

#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "files/items/file_item_object.h"
#include "files/items/item_services.h"
#include "files/items/temporary_item.h"
#include "files/streams/byte_stream.h"
#include "graphics/objects/picture_object.h"
#include "graphics/saving/picture_save.h"

RT_ENTRY RuntimeObject* PictureFromByteBlock(ByteBlock* block) noexcept {
  if (!block) {
    RaiseNilObject();
    return nullptr;
  }
  // A wrapped address has no size; handing the decoder "as many bytes as
  // it likes" would let it read past whatever lies there.
  if (!block->bounded) {
    RaiseWithCMessage(&OperationFailedExceptionDescriptor, 0,
                      "The memory block has no known size.");
    return nullptr;
  }
  if (block->size <= 0 || !block->data) {
    RaiseWithCMessage(&OperationFailedExceptionDescriptor, 0, "The memory block is empty.");
    return nullptr;
  }
  return ItemServicesGet()->PictureFromBytes(block->data, uint32_t(block->size));
}

namespace {

// The item's whole file in a new block, or null.
ByteBlock* FileBytes(FileSystemItem* item) {
  ByteStream* stream = item ? item->OpenStream(1) : nullptr;
  if (!stream) return nullptr;
  const int64_t length = stream->Length();
  ByteBlock* block = length > 0 && length <= INT32_MAX ? ByteBlockNewZeroed(int32_t(length))
                                                       : nullptr;
  uint32_t got = 0;
  if (block && !(stream->Read(block->data, uint32_t(length), &got) && got == uint32_t(length))) {
    ObjectRelease(&block->header);
    block = nullptr;
  }
  ByteStreamDestroy(stream);
  return block;
}

}  // namespace

RT_ENTRY ByteBlock* PictureToByteBlock(RuntimeObject* picture, StringRecord** format,
                                       int32_t value) noexcept {
  const int32_t code = format ? PictureFormatCode(*format) : 0;
  if (code == 0) {
    RaiseWithCMessage(&InvalidArgumentExceptionDescriptor, 0,
                      "The picture format must be image/bmp, image/png, image/jpeg, image/gif or "
                      "image/tiff.");
    return nullptr;
  }
  if (!picture) {
    RaiseNilObject();
    return nullptr;
  }
  RuntimeObject* item = TemporaryFileItemNew();
  if (!item) return nullptr;
  ByteBlock* block = nullptr;
  // The save may give the file its format's extension, and the item follows
  // it: the file made first is deleted as well as the one written.
  FileSystemItem* made = FileItemObjectItem(item) ? FileItemObjectItem(item)->Clone() : nullptr;
  if (PictureSave(item, picture, code, value)) block = FileBytes(FileItemObjectItem(item));
  if (FileSystemItem* file = FileItemObjectItem(item)) file->Delete();
  if (made) made->Delete();
  ItemDestroy(made);
  ObjectRelease(item);
  return block;
}
