// Pictures as database values, over the picture byte blocks and the
// picture files of the graphics layer.
#include "databases/objects/db_pictures.h"

#include <cstring>

#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "files/blocks/byte_block.h"
#include "files/items/file_item_object.h"
#include "files/items/file_system_item.h"
#include "files/items/temporary_item.h"
#include "graphics/loading/picture_loading.h"
#include "graphics/objects/picture_blocks.h"
#include "graphics/saving/picture_save.h"
#include "databases/objects/db_fields.h"

namespace {

constexpr const char* kTooLargeMessage =
    "The encoded picture file is 4 GiB or larger and isn't stored.";
static_assert(sizeof("The encoded picture file is 4 GiB or larger and isn't stored.") - 1 == 61);

// An empty value is no picture: it reads as nil like a null one rather than
// as the empty block the block decoder refuses with an exception.
RuntimeObject* DecodeThroughBlock(const uint8_t* bytes, uint32_t length) {
  if (length == 0 || length > uint32_t(INT32_MAX)) return nullptr;
  ByteBlock* block = ByteBlockNew(int32_t(length), 0);
  if (!block) {
    RaiseOutOfMemory();
    return nullptr;
  }
  std::memcpy(block->data, bytes, length);
  RuntimeObject* picture = PictureFromByteBlock(block);
  ObjectRelease(&block->header);
  return picture;
}

// File readers know formats the byte decoder does not (metafiles among
// them), hence the detour through a file.
RuntimeObject* DecodeThroughFile(const uint8_t* bytes, uint32_t length) {
  if (length == 0) return nullptr;
  RuntimeObject* item = TemporaryFileItemNew();
  if (!item) return nullptr;
  FileSystemItem* file = FileItemObjectItem(item);
  ByteStream* stream = file ? file->OpenStream(2) : nullptr;
  bool written = stream && stream->Write(bytes, length);
  if (stream) written = stream->Close() && written;
  ByteStreamDestroy(stream);
  RuntimeObject* picture = written ? PictureOpen(item, 0) : nullptr;
  if (file) file->Delete();
  ObjectRelease(item);
  return picture;
}

// The outcome of encoding a picture into a value text.
struct Encoded {
  bool ok = false;            // false: raised, nothing to store
  OwnedString text;           // the bytes (empty text when too large)
};

// The plain save into a temporary file, whose bytes become the text. The
// save may give the file its format's extension and the item follows it,
// so the file first made is deleted as well as the one written.
Encoded EncodeThroughFile(RuntimeObject* picture) {
  Encoded out;
  RuntimeObject* item = TemporaryFileItemNew();
  if (!item) {
    RaiseWithCMessage(&OperationFailedExceptionDescriptor, 0,
                      "No temporary file could be made for the picture.");
    return out;
  }
  FileSystemItem* made = FileItemObjectItem(item) ? FileItemObjectItem(item)->Clone() : nullptr;
  if (PictureSaveDefault(item, picture)) {
    FileSystemItem* file = FileItemObjectItem(item);
    ByteStream* stream = file ? file->OpenStream(1) : nullptr;
    StringRecord* text = nullptr;
    switch (stream ? DbEncodedFileText(stream, &text) : EncodedFileRead::kFailed) {
      case EncodedFileRead::kRead:
        out.ok = true;
        out.text = OwnedString::Adopt(text);
        break;
      case EncodedFileRead::kTooLarge:
        RaiseWithCMessage(&InvalidArgumentExceptionDescriptor, 0, kTooLargeMessage);
        out.ok = true;
        out.text = OwnedString::Adopt(StringMake(nullptr, 0, Encoding::Unknown));
        break;
      case EncodedFileRead::kFailed:
        RaiseWithCMessage(&OperationFailedExceptionDescriptor, 0,
                          "The picture's file could not be read back.");
        break;
    }
    ByteStreamDestroy(stream);
  }
  if (FileSystemItem* file = FileItemObjectItem(item)) file->Delete();
  if (made) made->Delete();
  ItemDestroy(made);
  ObjectRelease(item);
  return out;
}

Encoded EncodeThroughBlock(RuntimeObject* picture, StringRecord** format, int32_t quality) {
  Encoded out;
  ByteBlock* block = PictureToByteBlock(picture, format, quality);
  if (!block) return out;
  out.text = OwnedString::Adopt(StringMake(block->data, uint32_t(block->size), Encoding::Unknown));
  ObjectRelease(&block->header);
  out.ok = out.text.get() != nullptr;
  if (!out.ok) RaiseOutOfMemory();
  return out;
}

void StorePending(DbField* field, Encoded encoded) {
  if (!encoded.ok) return;
  StringRecord* text = encoded.text.get();
  DbFieldSetPending(field, &text, 255);
}

void StoreColumn(RuntimeObject* builder, StringRecord** name, Encoded encoded) {
  if (!encoded.ok) return;
  StringRecord* text = encoded.text.get();
  DbRowBuilderSet(builder, name, &text, 5);
}

}  // namespace

// ---- Reading ------------------------------------------------------------------------

RT_ENTRY RuntimeObject* DbFieldPictureValue(DbField* field) noexcept {
  return DbFieldPictureRead(field, &DecodeThroughBlock);
}

RT_ENTRY RuntimeObject* DbFieldPictureValueViaFile(DbField* field) noexcept {
  return DbFieldPictureRead(field, &DecodeThroughFile);
}

RT_ENTRY RuntimeObject* DbRowBuilderGetPicture(RuntimeObject* builder, StringRecord** name) noexcept {
  if (!DbRowBuilderChecked(builder)) return nullptr;
  OwnedString value = OwnedString::Adopt(DbRowBuilderGet(builder, name));
  return value.get() ? DecodeThroughBlock(StringBytes(value.get()), value.get()->length) : nullptr;
}

// ---- Writing ------------------------------------------------------------------------

RT_ENTRY void DbFieldSetPicture(DbField* field, RuntimeObject* picture) noexcept {
  if (!DbFieldWritable(field)) return;
  if (!picture) {
    DbFieldSetPending(field, nullptr, 255);
    return;
  }
  StorePending(field, EncodeThroughFile(picture));
}

RT_ENTRY void DbFieldSetPictureAs(DbField* field, RuntimeObject* picture, StringRecord** format,
                                  int32_t quality) noexcept {
  if (!DbFieldWritable(field)) return;
  if (!picture) {
    DbFieldSetPending(field, nullptr, 255);
    return;
  }
  StorePending(field, EncodeThroughBlock(picture, format, quality));
}

RT_ENTRY void DbRowBuilderSetPicture(RuntimeObject* builder, StringRecord** name,
                                     RuntimeObject* picture) noexcept {
  if (DbRowBuilderChecked(builder) && picture) StoreColumn(builder, name, EncodeThroughFile(picture));
}

RT_ENTRY void DbRowBuilderSetPictureAs(RuntimeObject* builder, StringRecord** name,
                                       RuntimeObject* picture, StringRecord** format,
                                       int32_t quality) noexcept {
  if (DbRowBuilderChecked(builder) && picture)
    StoreColumn(builder, name, EncodeThroughBlock(picture, format, quality));
}

// ---- Internal -------------------------------------------------------------------------

EncodedFileRead DbEncodedFileText(ByteStream* stream, StringRecord** out) noexcept {
  *out = nullptr;
  const int64_t length = stream->Length();
  if (length < 0) return EncodedFileRead::kFailed;
  // A text's length is 32 bits: a longer file cannot be held, only cut.
  if (length > int64_t(UINT32_MAX)) return EncodedFileRead::kTooLarge;
  StringRecord* text = StringRecordAllocate(uint32_t(length));
  if (!text) {
    RaiseOutOfMemory();
    return EncodedFileRead::kFailed;
  }
  text->encoding = Encoding::Unknown;
  uint8_t* at = StringBytes(text);
  uint32_t left = uint32_t(length);
  while (left > 0) {
    uint32_t got = 0;
    if (!stream->Read(at, left, &got) || got == 0) {
      StringRelease(text);
      return EncodedFileRead::kFailed;
    }
    at += got;
    left -= got;
  }
  *out = text;
  return EncodedFileRead::kRead;
}
