/*
 * Turns a file item into a sound object, and tells which playable kind a file is. SoundFromFile
 * opens the item, has the kind judged from the leading bytes, the name and a scan for frame
 * headers, then passes a clone of the item to SoundFromStream. Wave data is read whole into a
 * MemorySound, while the other kinds keep just the item. Both end up in the sound's SoundPrivate,
 * which frees them when the object is destroyed. The stream serves only while loading and stays
 * the caller's to destroy.
 */
#include "graphics/media/media_files.h"

#include <new>

#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/strings/owned_string.h"
#include "core/strings/string_core.h"
#include "files/items/file_item_object.h"
#include "files/items/file_system_item.h"
#include "files/streams/byte_stream.h"
#include "graphics/loading/picture_loading.h"

namespace {

void MemorySoundFree(MemorySound* data) {
  if (!data) return;
  // Bytes with owned at 0 belong to someone else, so only the record goes.
  if (data->owned) RtFree(data->bytes);
  delete data;
}

void SoundPrivateDestruct(void* privateData, RuntimeObject*) {
  auto* p = static_cast<SoundPrivate*>(privateData);
  ItemDestroy(p->item);
  p->item = nullptr;
  MemorySoundFree(p->data);
  p->data = nullptr;
}
const ClassDescriptorOperations kSoundOperations = {nullptr, SoundPrivateDestruct};

// Scans read this much at a time: a multiple of 4, so chunks stay aligned
// to the file's start across blocks.
constexpr uint32_t kScanBlock = 64 * 1024;
static_assert(kScanBlock % 4 == 0);

// Reads `length` bytes into a new buffer; null when memory or the read fails.
uint8_t* ReadWhole(ByteStream* stream, uint32_t length) {
  // An empty file still gets one byte, so that null can mean failure alone.
  auto* bytes = static_cast<uint8_t*>(RtAlloc(length ? length : 1));
  if (!bytes) return nullptr;
  uint32_t done = 0;
  // A read may deliver less than asked: if 100000 bytes are wanted and 65536 come, the next pass
  // asks for 34464. A read of 0 bytes before the end counts as failure, or the loop would never
  // finish.
  while (done < length) {
    uint32_t got = 0;
    if (!stream->Read(bytes + done, length - done, &got) || got == 0) {
      RtFree(bytes);
      return nullptr;
    }
    done += got;
  }
  return bytes;
}

SoundKind KindOfItem(FileSystemItem* item, ByteStream* stream) {
  OwnedString name;
  item->Name(name.holder());
  const char* bytes = name.get() ? reinterpret_cast<const char*>(StringBytes(name.get())) : "";
  const size_t length = name.get() ? StringByteLength(name.get()) : 0;
  return SoundKindOfStream(stream, bytes, length);
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(Sound, nullptr, nullptr, sizeof(RuntimeObject), SoundPrivate,
                        &kSoundOperations);

RT_ENTRY ClassRef* SoundClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "Sound", nullptr, 0);
}

SoundPrivate* SoundStateOf(RuntimeObject* sound) noexcept {
  return ClassPrivateDataIfInstance<SoundPrivate>(SoundDescriptor, sound);
}

bool MpegFrameScan(ByteStream* stream) noexcept {
  if (!stream || !stream->Seek(0)) return false;
  auto* block = static_cast<uint8_t*>(RtAlloc(kScanBlock));
  if (!block) return false;
  bool found = false;
  for (;;) {
    uint32_t got = 0;
    const bool ok = stream->Read(block, kScanBlock, &got);
    // A count larger than the block cannot be true; as 0 it keeps the check inside the buffer and
    // ends the loop.
    if (got > kScanBlock) got = 0;
    if (MpegFrameHeaderInChunks(block, got)) {
      found = true;
      break;
    }
    // A short block is the end of the file (or a failed read): its partial
    // chunk, if any, is not a header.
    if (!ok || got < kScanBlock) break;
  }
  RtFree(block);
  return found;
}

SoundKind SoundKindOfStream(ByteStream* stream, const char* name, size_t length) noexcept {
  if (!stream) return SoundKind::None;
  uint8_t first[4] = {};
  uint32_t got = 0;
  if (stream->Seek(0) && stream->Read(first, 4, &got) && got <= 4) {
    const SoundKind kind = SoundMagicKind(first, got);
    if (kind != SoundKind::None) return kind;
  }
  // Reached only without a known magic, so a RIFF file named a.mp3 is still Wave. The name goes
  // first because the scan may read the whole file.
  if (MpegAudioNameMatches(name, length) || MpegFrameScan(stream)) return SoundKind::Mpeg;
  return SoundKind::None;
}

RuntimeObject* SoundFromStream(SoundKind kind, ByteStream* stream, FileSystemItem* item) noexcept {
  if (kind == SoundKind::None) {
    ItemDestroy(item);
    return nullptr;
  }
  MemorySound* data = nullptr;
  if (kind == SoundKind::Wave) {
    const int64_t length = stream ? stream->Length() : -1;
    // Checked before the cast to 32 bits, which would turn 4294967296 into 0. A null stream's -1
    // stops here too, so the code below can use stream unchecked.
    if (length < 0 || length > int64_t(UINT32_MAX)) {
      RaiseWithCMessage(&InvalidArgumentExceptionDescriptor, 0,
                        "The sound file is too large to be loaded into memory.");
      ItemDestroy(item);
      return nullptr;
    }
    uint8_t* bytes = stream->Seek(0) ? ReadWhole(stream, uint32_t(length)) : nullptr;
    data = bytes ? new (std::nothrow) MemorySound{bytes, uint32_t(length), 1, 1} : nullptr;
    if (!data) {
      RtFree(bytes);
      ItemDestroy(item);
      return nullptr;
    }
  }
  RuntimeObject* sound = nullptr;
  ClassNewInstance(&SoundDescriptor, &sound);
  SoundPrivate* p = SoundStateOf(sound);
  // Nothing owns data and item yet, so both are freed here; once stored, they go with the sound.
  if (!p) {
    MemorySoundFree(data);
    ItemDestroy(item);
    if (sound) ObjectRelease(sound);
    return nullptr;
  }
  p->kind = int32_t(kind);
  p->item = item;
  if (data) {
    if (p->data) {
      RT_CHECK_FAILED("a new sound already has data");
      MemorySoundFree(data);
    } else {
      p->data = data;
    }
  }
  return sound;
}

RT_ENTRY RuntimeObject* SoundFromFile(RuntimeObject* item) noexcept {
  FileSystemItem* file = DiskFileItemOf(item);
  if (!file) return nullptr;
  ByteStream* stream = file->OpenStream(1);
  if (!stream) return nullptr;
  RuntimeObject* sound = nullptr;
  const SoundKind kind = KindOfItem(file, stream);
  if (kind != SoundKind::None) {
    // The sound plays from a copy of the item: the caller's may change.
    FileSystemItem* duplicate = file->Clone();
    // The duplicate passes to SoundFromStream, which destroys it on failure, so it is not freed
    // here.
    if (duplicate) sound = SoundFromStream(kind, stream, duplicate);
  }
  ByteStreamDestroy(stream);
  return sound;
}

RT_ENTRY RtBool MpegAudioSniff(RuntimeObject* item) noexcept {
  FileSystemItem* file = item ? FileItemObjectItem(item) : nullptr;
  if (!file) return 0;
  OwnedString name;
  file->Name(name.holder());
  // A matching name answers without opening the file, whatever its bytes are.
  if (name.get() && MpegAudioNameMatches(reinterpret_cast<const char*>(StringBytes(name.get())),
                                         StringByteLength(name.get())))
    return 1;
  ByteStream* stream = file->OpenStream(1);
  const bool found = MpegFrameScan(stream);
  ByteStreamDestroy(stream);
  return RtBoolOf(found);
}
