// The algorithms every item kind inherits: stream copy, recursive delete and
// the write probe with its deferred delete.
#include <cstdlib>
#include <new>
#include <string>

#include "core/timers/native_timer.h"
#include "files/streams/byte_stream.h"
#include "files/items/item_factories.h"
#include "files/native/native_file_item.h"
#include "core/timers/timer_record.h"
#include "core/base/memory.h"

namespace {
constexpr uint32_t kCopyChunk = 4096;

int32_t g_deferredDeletes = 0;

// Retries deleting an item every period until the delete leaves no error;
// then it destroys the item and itself.
class DeferredDeleteTimer final : public TimerRecord {
 public:
  explicit DeferredDeleteTimer(FileSystemItem* item) noexcept {
    period = kDeferredDeletePeriod;
    Prepare();
    nativeId = NativeTimerStart(TimerNativeCallback, period, 0);
    TimerRecord* self = this;
    TimerArrayAppend(&self);
    item_ = item;
    ++g_deferredDeletes;
  }
  ~DeferredDeleteTimer() override {
    ItemDestroy(item_);
    --g_deferredDeletes;
  }
  void Action() noexcept override {
    item_->Delete();
    if (item_->lastError == 0) delete this;  // stops the native timer, leaves the array
  }

 private:
  FileSystemItem* item_ = nullptr;
};

OwnedString Utf8Literal(std::string_view text) {
  return OwnedString::Adopt(PathRecordFromUTF8(text));
}
}  // namespace

int32_t DeferredDeletePending() noexcept { return g_deferredDeletes; }

RT_ENTRY RtBool ItemStreamCopy(FileSystemItem* source, FileSystemItem* destination) noexcept {
  if (!source || !destination) return 0;
  // Another item for the same file counts as the same item: deleting and
  // re-creating the target would destroy the source.
  if (source->SameFileAs(destination)) return 1;
  // Memory that runs short anywhere fails the copy: a step without it
  // answers neutrally (no child, the unknown type code), which would
  // otherwise pass for the real answer.
  const uint32_t refused = RtAllocFailureCount();
  ByteStream* input = source->OpenStream(1);
  if (!input) return 0;
  const int64_t length = input->Length();
  int64_t chunk = length < int64_t(kCopyChunk) ? length : int64_t(kCopyChunk);
  // At least one byte, so that an empty source is not mistaken for a
  // failed allocation; taken before anything is changed.
  void* buffer = RtAlloc(chunk > 0 ? size_t(chunk) : 1);
  FileSystemItem* child = nullptr;
  FileSystemItem* target = destination;
  bool ok = buffer != nullptr;
  if (ok && destination->IsFolder()) {
    OwnedString name;
    source->Name(name.holder());
    child = destination->Child(std::move(name), kResolveAliases);
    target = child;
    ok = target != nullptr;
  }
  if (ok && source->SameFileAs(target)) {
    RtFree(buffer);
    ByteStreamDestroy(input);
    ItemDestroy(child);
    return 1;
  }
  // Nothing may change on an answer given without memory: a folder that
  // could not be looked up would be deleted as the target.
  if (RtAllocFailureCount() != refused) ok = false;
  ByteStream* output = nullptr;
  if (ok) {
    target->Delete();
    output = target->CreateStream(OwnedString());
    ok = output != nullptr;
  }
  const bool made = ok;
  int64_t remaining = length;
  while (ok && remaining > 0) {
    uint32_t got = 0;
    // A read that succeeds with no byte before the end (the file shrank)
    // would repeat for ever: it fails the copy.
    ok = input->Read(buffer, uint32_t(chunk), &got) && got > 0 && output->Write(buffer, got);
    remaining -= got;
    if (remaining < chunk) chunk = remaining;
  }
  if (ok) {
    target->SetTypeCode(source->TypeCode());
    target->SetCreatorCode(source->CreatorCode());
    // A volume entry's stream keeps what was written until it closes.
    ok = output->Close();
  }
  if (RtAllocFailureCount() != refused) ok = false;
  RtFree(buffer);
  ByteStreamDestroy(output);
  ByteStreamDestroy(input);
  // What a failed copy made goes with it.
  if (!ok && made) target->Delete();
  ItemDestroy(child);
  return RtBoolOf(ok);
}

namespace {
// Appends every item below `folder`, each folder after everything it
// holds. False when an item could not be kept.
bool CollectBelow(FileSystemItem* folder, ItemList& out) noexcept {
  ItemList children;
  folder->ChildList(children, 0);  // shortcuts are deleted, never their targets
  for (uint32_t i = 0; i < children.count(); ++i) {
    FileSystemItem* child = children.Take(i);
    if (!child) continue;  // vanished during the scan
    if (child->IsFolder() && !CollectBelow(child, out)) {
      ItemDestroy(child);
      return false;
    }
    if (!out.Append(child)) return false;
  }
  return true;
}
}  // namespace

RT_ENTRY RtBool FolderDeleteRecursive(FileSystemItem* folder) noexcept {
  if (!folder || !folder->IsFolder()) return 0;
  // The whole tree is listed before anything goes: a child that memory
  // ran short for would otherwise be skipped and the walk stop half done.
  const uint32_t refused = RtAllocFailureCount();
  ItemList below;
  CollectBelow(folder, below);
  if (RtAllocFailureCount() != refused) {
    folder->lastError = FileError::NoMemoryOrDisk;
    return 0;
  }
  bool ok = true;
  int32_t childError = 0;
  for (uint32_t i = 0; i < below.count() && ok; ++i) {
    FileSystemItem* item = below.at(i);
    ok = item->Delete();
    if (!ok) {
      childError = item->lastError;
      folder->lastError = childError;
    }
  }
  const bool deleted = folder->Delete();
  // What stopped the walk is the error worth reporting, not the folder's
  // own "not empty" that follows from it.
  if (!ok) folder->lastError = childError;
  return RtBoolOf(ok && deleted);
}

RT_ENTRY RtBool ItemWriteProbe(FileSystemItem* item) noexcept {
  if (!item) return 0;
  const bool folder = item->IsFolder();
  if (!folder && item->Exists()) {
    const double modified = item->ModificationDate();
    ByteStream* stream = item->OpenStream(3);
    if (!stream) return 0;
    uint8_t byte = 0;
    uint32_t got = 0;
    bool result;
    if (stream->Read(&byte, 1, &got) && got == 1) {
      if (!stream->Seek(0) || !stream->Write(&byte, 1)) {
        ByteStreamDestroy(stream);
        return 0;
      }
      stream->Close();
      item->SetModificationDate(modified);
      result = true;
    } else {
      result = stream->lastError == 0;
    }
    ByteStreamDestroy(stream);
    return RtBoolOf(result);
  }
  FileSystemItem* probeFolder = folder ? item->Clone() : item->Parent();
  if (!probeFolder) return 0;
  std::string name;
  try {
    if (folder) {
      name.assign(FileURLLiteral::ProbeName);
    } else {
      OwnedString own;
      item->Name(own.holder());
      name = PathTextUTF8(own.get());
    }
  } catch (...) {
    ItemDestroy(probeFolder);
    return 0;
  }
  FileSystemItem* child = probeFolder->Child(Utf8Literal(name), 0);
  while (child && child->Exists()) {
    ItemDestroy(child);
    name.push_back('0');
    child = probeFolder->Child(Utf8Literal(name), 0);
  }
  const double modified = probeFolder->ModificationDate();
  bool result = false;
  if (child) {
    if (ByteStream* stream = child->CreateStream(Utf8Literal(FileURLLiteral::ProbeType))) {
      ByteStreamDestroy(stream);
      child->Delete();
      result = true;
      if (child->lastError != 0) {
        if (new (std::nothrow) DeferredDeleteTimer(child)) child = nullptr;
      }
    }
    ItemDestroy(child);
  }
  probeFolder->SetModificationDate(modified);
  ItemDestroy(probeFolder);
  return RtBoolOf(result);
}
