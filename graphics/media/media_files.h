// Sound files opened by item: the sound object and the recognition of the
// file kinds the library can play (wave files loaded into memory, MIDI
// files and MPEG audio played from the file).
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "core/base/memory.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "graphics/media/media_sniff.h"

class ByteStream;
class FileSystemItem;

// A whole sound file held in memory.
struct MemorySound {
  RT_HEAP_ALLOCATED
  uint8_t* bytes;    // RtAlloc'd
  uint32_t length;
  int32_t owned;     // 1: freed with the sound
  int32_t wholeFile; // 1: the bytes are the file, headers and all
};

// The sound object's private data.
struct SoundPrivate {
  int32_t kind;          // a SoundKind
  FileSystemItem* item;  // owned: the file it plays from, or null
  MemorySound* data;     // owned, or null
};

RT_DECLARE_BUILTIN_CLASS(Sound);

// The class reference of the sound class.
RT_ENTRY ClassRef* SoundClassRef() noexcept;
// The sound's state (borrowed), null for null or another class.
SoundPrivate* SoundStateOf(RuntimeObject* sound) noexcept;

// The kind of the file behind `stream` (read from its start; the position
// is left anywhere): the magics of the first 4 bytes, then the MPEG name
// test on `name` (`length` bytes, borrowed), then the frame-header scan.
SoundKind SoundKindOfStream(ByteStream* stream, const char* name, size_t length) noexcept;
// Whether the stream (read from its start in blocks) holds an MPEG audio
// frame header at a multiple of 4 bytes; a failed or short read ends the
// scan.
bool MpegFrameScan(ByteStream* stream) noexcept;
// A new sound object (one reference) of `kind` playing from `item` (taken
// over; destroyed when nothing is made). A wave sound is read from
// `stream` whole first: a length beyond 32 bits raises
// InvalidArgumentException, and memory that cannot be had (a 32-bit
// process rarely has 2 GB in one piece) gives null.
RuntimeObject* SoundFromStream(SoundKind kind, ByteStream* stream, FileSystemItem* item) noexcept;

// A new sound object (one reference) for a file item, or null when its
// file is of no kind the library plays. An item that is not a file on a
// disk raises OperationFailedException.
RT_ENTRY RuntimeObject* SoundFromFile(RuntimeObject* item) noexcept;
// Whether the item is MPEG audio: by its name's extension, else by a frame
// header at a multiple of 4 bytes into the file. A null item or one that
// does not open answers 0.
RT_ENTRY RtBool MpegAudioSniff(RuntimeObject* item) noexcept;
