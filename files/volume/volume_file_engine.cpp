/*
 * Serves the folders and files of a virtual volume out of one Windows file, held decoded in memory
 * as a list of nodes joined by parent ids. Queries read that image directly, while a change to an
 * open volume runs on a copy in Commit, which becomes the current image only after Write has put
 * it on disk. Streams work on their own copy of an entry's data and hand it back through StoreData
 * when flushed. Entry records carry the node's id in `kind`, the key by which later calls find the
 * node again. VolumeFileRootItem opens or makes the file and passes the engine to a volume object,
 * which then owns it.
 */
#include "files/volume/volume_file_engine.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "files/native/native_file_item.h"
#include "files/native/native_path.h"
#include "core/base/memory.h"

namespace {
std::string TextOf(StringRecord* name) {
  std::string bytes = PathTextUTF8(name);
  return bytes;
}

// A node's record; its name is null when memory is short (a node's name is
// never empty, so a record without one is a record not made).
VolumeEntryRecord RecordOf(const VolumeFileNode& node) {
  // The id passes through the signed `kind` field and is cast back to uint32_t by the engine's
  // methods, so ids of 2^31 and above survive the round trip.
  return {int32_t(node.id), PathRecordFromUTF8(node.name), node.type};
}

double Now1904() {
  // Seconds between 1601-01-01 and 1904-01-01.
  constexpr double kEpochGap = 9561628800.0;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // FILETIME counts 100-nanosecond ticks in UTC, 10,000,000 to the second. The integer division
  // drops the fraction, so 95616288005000000 ticks are 9561628800 whole seconds and give 0.0, the
  // start of 1904.
  const uint64_t ticks = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return double(ticks / 10000000) - kEpochGap;
}

// `error` is non-zero only when the file could not be opened. A file that opens but is too large
// or reads short gives false with error 0, which keeps Open from taking it for a missing file and
// creating a new volume over it.
bool ReadWholeFile(const std::wstring& path, std::string* bytes, DWORD* error) {
  HANDLE file = CreateFileW(WindowsPathOf(UTF8FromWide(path)).c_str(), GENERIC_READ,
                            FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return false;
  }
  LARGE_INTEGER size;
  // The size limit also lets the whole file fit the DWORD count of a single ReadFile.
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart < 0x7FFFFFFF;
  if (ok) {
    bytes->resize(size_t(size.QuadPart));
    DWORD got = 0;
    // An empty file counts as read without a ReadFile call; whether its bytes make a volume is
    // left to the decoder.
    ok = bytes->empty() ||
         (ReadFile(file, bytes->data(), DWORD(bytes->size()), &got, nullptr) && got == bytes->size());
  }
  CloseHandle(file);
  *error = 0;
  return ok;
}

// Over a copy of one entry's data.
class VolumeFileStream final : public VolumeEntryStream {
 public:
  VolumeFileStream(VolumeFileEngine* engine, uint32_t id, std::string data)
      : engine_(engine), id_(id), data_(std::move(data)) {}
  // This runs before the base destructor releases the volume object, so a stream given its volume
  // by HoldVolume still has a live engine to flush into.
  ~VolumeFileStream() override { Flush(); }

  bool Read(void* buffer, uint32_t count, uint32_t* got) noexcept override {
    uint32_t n = 0;
    // Seek and SetLength can leave the position past the end; n then stays 0 and the subtraction,
    // which would wrap, is not reached.
    if (position_ < int64_t(data_.size()))
      n = uint32_t(std::min<uint64_t>(count, data_.size() - uint64_t(position_)));
    if (n) std::memcpy(buffer, data_.data() + position_, n);
    position_ += n;
    if (got) *got = n;
    // A short read still succeeds: with 10 bytes of data at position 8, asking for 4 gives 2 and
    // true, and the next call gives 0 and false. Asking for 0 bytes succeeds even at the end.
    return n > 0 || count == 0;
  }
  bool Write(const void* buffer, uint32_t count) noexcept override {
    try {
      if (count == 0) return true;
      const uint64_t end = uint64_t(position_) + count;
      // Writing past the end fills the gap with zero bytes: 3 bytes of data, position 5 and count
      // 2 give end 7, with bytes 3 and 4 zero. If resize throws, data and position are unchanged.
      if (end > data_.size()) data_.resize(size_t(end));
      std::memcpy(data_.data() + position_, buffer, count);
      position_ = int64_t(end);
      dirty_ = true;
      return true;
    } catch (...) {
      lastError = ERROR_NOT_ENOUGH_MEMORY;
      return false;
    }
  }
  bool Close() noexcept override { return Flush(); }
  bool Seek(int64_t position) noexcept override {
    if (position < 0) return false;
    position_ = position;
    return true;
  }
  int64_t Length() noexcept override { return int64_t(data_.size()); }
  // Growing adds zero bytes and shrinking cuts the tail. The position is not moved, so after a cut
  // it may lie past the end.
  bool SetLength(int64_t length) noexcept override {
    if (length < 0 || length > 0x7FFFFFFF) return false;
    try {
      data_.resize(size_t(length));
      dirty_ = true;
      return true;
    } catch (...) {
      return false;
    }
  }
  int64_t Position() noexcept override { return position_; }
  // For a stream made before its entry: the entry it is over.
  void Bind(uint32_t id) noexcept { id_ = id; }
  // The whole copy replaces the node's data, so of two streams on the same entry the later flush
  // stands. After a failure `dirty_` stays set, and the next Flush, Close or the destructor tries
  // again. An entry deleted meanwhile makes the store fail.
  bool Flush() noexcept override {
    if (!dirty_) return true;
    if (!engine_->StoreData(id_, data_)) {
      lastError = ERROR_WRITE_FAULT;
      return false;
    }
    dirty_ = false;
    return true;
  }

 private:
  // Not owned; the volume object retained by the base class keeps it alive.
  VolumeFileEngine* engine_;
  uint32_t id_;
  std::string data_;
  int64_t position_ = 0;
  bool dirty_ = false;
};
}  // namespace

// Returns an engine the caller owns, or null. `made` becomes true only when this call created the
// file, which lets the caller remove it again if a later step fails.
VolumeFileEngine* VolumeFileEngine::Open(const std::wstring& path, bool create,
                                         std::string_view rootName, bool* made) {
  if (made) *made = false;
  auto* engine = new (std::nothrow) VolumeFileEngine(path);
  if (!engine) return nullptr;
  try {
    std::string bytes;
    DWORD error = 0;
    if (ReadWholeFile(path, &bytes, &error)) {
      // A file that exists but does not decode falls through to the delete below and is left
      // untouched, even with `create` set.
      if (VolumeFileDecode(bytes, &engine->image_)) return engine;
    } else if (create && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) &&
               !rootName.empty()) {
      engine->image_ = VolumeFileEmpty(rootName, Now1904());
      if (engine->Write(engine->image_)) {
        if (made) *made = true;
        return engine;
      }
    }
  } catch (...) {
  }
  delete engine;
  return nullptr;
}

// Writes the given image without touching `image_`, so a caller can put a candidate on disk before
// adopting it.
bool VolumeFileEngine::Write(const VolumeFileImage& image) noexcept {
  // Works once: the flag is cleared as it is used, so the following write goes through as usual.
  if (failNextWrite_) {
    failNextWrite_ = false;
    return false;
  }
  try {
    const std::string bytes = VolumeFileEncode(image);
    const std::wstring target = WindowsPathOf(UTF8FromWide(path_));
    const std::wstring fresh = WindowsPathOf(UTF8FromWide(path_ + L".new"));
    // CREATE_ALWAYS empties a leftover ".new" file from an earlier interrupted write.
    HANDLE file = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // The flush comes before the rename, so the volume's name does not pass to a file whose
    // contents are still only in the system's cache.
    const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                    written == bytes.size() && FlushFileBuffers(file);
    // The handle was opened with no sharing, so it must be closed before the file can be moved or
    // deleted.
    CloseHandle(file);
    // The old volume stays whole until the new one has been written out.
    if (ok && MoveFileExW(fresh.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return true;
    DeleteFileW(fresh.c_str());
    return false;
  } catch (...) {
    return false;
  }
}

// Runs `change` on a copy of the image and adopts the copy only after it is written, so a refusal,
// a failed write or an exception leaves memory as it was. `change` returns false to refuse.
// Success replaces the node list, so node pointers taken from `image_` earlier must not be used
// afterwards.
template <typename Change>
bool VolumeFileEngine::Commit(Change change) noexcept {
  try {
    VolumeFileImage next = image_;
    if (!change(next) || !Write(next)) return false;
    image_ = std::move(next);
    return true;
  } catch (...) {
    return false;
  }
}

// Relies on the root being the first node. The caller owns the name reference in the result, and
// the name may be null when memory is short.
VolumeEntryRecord VolumeFileEngine::RootRecord() const noexcept {
  return RecordOf(image_.nodes.front());
}

bool VolumeFileEngine::VolumeListFolder(const VolumeEntryRecord& folder,
                                        VolumeEntryList* out) noexcept {
  const VolumeFileNode* node = image_.Find(uint32_t(folder.kind));
  if (!node || node->type != kVolumeFileFolderType) return false;
  // Entries are appended to what the list already holds; on failure it is cut back to this size,
  // so the caller gets all the children or none.
  const size_t before = out->size();
  try {
    for (const VolumeFileNode& child : image_.nodes) {
      if (child.parent != node->id || child.id == kVolumeFileRootId) continue;
      out->push_back(VolumeEntry::Adopt(RecordOf(child)));
      // An entry without its name would be one the folder seems not to hold.
      if (!out->back().record().name) break;
    }
    // The loop stops at the first nameless record, so checking the last one is enough. When
    // nothing was added, the last record belongs to the caller and is not judged.
    if (out->size() == before || out->back().record().name) return true;
  } catch (...) {
  }
  out->resize(before);
  return false;
}

void VolumeFileEngine::VolumeEntryInfoGet(VolumeEntryInfo* out,
                                          const VolumeEntryRecord& entry) noexcept {
  const VolumeFileNode* node = image_.Find(uint32_t(entry.kind));
  // A missing node leaves `out` exactly as the caller passed it.
  if (!node) return;
  *out->entry.out() = RecordOf(*node);
  out->creation = node->creation;
  out->modification = node->modification;
  out->length = double(node->data.size());
}

bool VolumeFileEngine::VolumeEntryInfoSet(const VolumeEntryInfo& info) noexcept {
  const uint32_t id = uint32_t(info.entry.record().kind);
  return Commit([&](VolumeFileImage& next) {
    VolumeFileNode* node = next.Find(id);
    // Written as !(length >= 0) so that NaN is refused too; the resize below then drops any
    // fraction, 10.7 becoming 10.
    if (!node || !(info.length >= 0) || info.length > 0x7FFFFFFF) return false;
    node->creation = info.creation;
    node->modification = info.modification;
    node->data.resize(size_t(info.length));
    return true;
  });
}

void VolumeFileEngine::VolumeCreateEntry(VolumeEntryRecord* out, const VolumeEntryRecord& folder,
                                         StringRecord* name, uint32_t typeCode) noexcept {
  // The name reference is consumed on every path, early returns included. `out` is cleared next
  // and filled only on success, so its type code tells the caller whether an entry was made.
  OwnedString owned = OwnedString::Adopt(name);
  *out = VolumeEntryRecord{};
  uint32_t made = 0;
  try {
    const std::string text = TextOf(owned.get());
    // The new entry's record is made before the volume changes: an entry
    // made and not reported would be a change the caller cannot see.
    OwnedString recordName = OwnedString::Adopt(PathRecordFromUTF8(text));
    if (recordName.empty()) return;
    const bool ok = Commit([&](VolumeFileImage& next) {
      VolumeFileNode* parent = next.Find(uint32_t(folder.kind));
      // The test for UINT32_MAX keeps `nextId` from wrapping round to ids already in use.
      if (text.empty() || !parent || parent->type != kVolumeFileFolderType ||
          next.ChildNamed(parent->id, text) || next.nextId == UINT32_MAX)
        return false;
      VolumeFileNode node;
      // The counter advances in the copy only, so a failed write does not use up the id.
      node.id = made = next.nextId++;
      node.parent = parent->id;
      node.type = typeCode;
      node.creation = node.modification = Now1904();
      node.name = text;
      // Adding a node may move the list's storage, so `parent` must not be used after this line.
      next.nodes.push_back(std::move(node));
      return true;
    });
    if (ok) *out = {int32_t(made), recordName.release(), typeCode};
  } catch (...) {
  }
}

VolumeEntryStream* VolumeFileEngine::VolumeCreateAndOpen(VolumeEntryRecord* out,
                                                         const VolumeEntryRecord& folder,
                                                         StringRecord* name,
                                                         uint32_t typeCode) noexcept {
  *out = VolumeEntryRecord{};
  // The stream is allocated before the entry exists, so running out of memory here leaves nothing
  // to undo. Id 0 is replaced by Bind once the entry is made.
  auto* stream = new (std::nothrow) VolumeFileStream(this, 0, std::string());
  if (!stream) {
    StringRelease(name);
    return nullptr;
  }
  VolumeCreateEntry(out, folder, name, typeCode);
  if (out->typeCode == kVolumeNoEntryType) {
    // The stream has no unsaved writes, so its destructor stores nothing under id 0.
    delete stream;
    return nullptr;
  }
  stream->Bind(uint32_t(out->kind));
  return stream;
}

void VolumeFileEngine::VolumeCreateFolder(VolumeCreateResult* out, const VolumeEntryRecord& folder,
                                          StringRecord* name) noexcept {
  VolumeCreateEntry(out->entry.out(), folder, name, kVolumeFileFolderType);
  out->success = out->entry.exists() ? 1 : 0;
}

// A folder and its contents go in one commit, so either all of them are removed or none. The root
// is refused.
bool VolumeFileEngine::VolumeDeleteEntry(const VolumeEntryRecord& entry) noexcept {
  const uint32_t id = uint32_t(entry.kind);
  if (id == kVolumeFileRootId || !image_.Find(id)) return false;
  return Commit([&](VolumeFileImage& next) {
    std::vector<VolumeFileNode> kept;
    for (VolumeFileNode& node : next.nodes)
      if (!next.IsWithin(node.id, id)) kept.push_back(std::move(node));
    // The nodes kept stay in their old order, which leaves the root in front for RootRecord.
    next.nodes.swap(kept);
    return true;
  });
}

bool VolumeFileEngine::VolumeRenameEntry(VolumeEntryRecord* entry, StringRecord* name) noexcept {
  OwnedString owned = OwnedString::Adopt(name);
  if (!entry) return false;
  try {
    const std::string text = TextOf(owned.get());
    const uint32_t id = uint32_t(entry->kind);
    // The caller's record gets the new name only after the rename; made
    // first, so that a rename that happened is never reported as failed.
    OwnedString recordName = OwnedString::Adopt(PathRecordFromUTF8(text));
    if (recordName.empty()) return false;
    const bool ok = Commit([&](VolumeFileImage& next) {
      VolumeFileNode* node = next.Find(id);
      if (!node || text.empty()) return false;
      VolumeFileNode* clash = next.ChildNamed(node->parent, text);
      // Finding the node itself is no clash, so renaming an entry to its present name succeeds.
      // The root is exempt from the test.
      if (clash && clash != node && node->id != kVolumeFileRootId) return false;
      node->name = text;
      return true;
    });
    if (!ok) return false;
    StringRelease(entry->name);
    entry->name = recordName.release();
    return true;
  } catch (...) {
    return false;
  }
}

bool VolumeFileEngine::VolumeMoveEntry(const VolumeEntryRecord& entry,
                                       const VolumeEntryRecord& folder) noexcept {
  const uint32_t id = uint32_t(entry.kind), to = uint32_t(folder.kind);
  return Commit([&](VolumeFileImage& next) {
    VolumeFileNode* node = next.Find(id);
    const VolumeFileNode* target = next.Find(to);
    // Moving a folder into itself or into something it contains would cut that branch off from the
    // root and form a loop of parents.
    if (!node || !target || id == kVolumeFileRootId || target->type != kVolumeFileFolderType ||
        next.IsWithin(to, id))
      return false;
    // Must come before the name test, where the node would be found as its own clash. The commit
    // still writes the file.
    if (node->parent == to) return true;
    if (next.ChildNamed(to, node->name)) return false;
    node->parent = to;
    return true;
  });
}

// The root and an unknown entry both give an empty record, which callers read as having no parent.
void VolumeFileEngine::VolumeParentEntry(VolumeEntryRecord* out,
                                         const VolumeEntryRecord& entry) noexcept {
  const VolumeFileNode* node = image_.Find(uint32_t(entry.kind));
  const VolumeFileNode* parent =
      node && node->id != kVolumeFileRootId ? image_.Find(node->parent) : nullptr;
  *out = parent ? RecordOf(*parent) : VolumeEntryRecord{};
}

VolumeEntryStream* VolumeFileEngine::VolumeOpenEntry(const VolumeEntryRecord& entry) noexcept {
  const VolumeFileNode* node = image_.Find(uint32_t(entry.kind));
  if (!node || node->type == kVolumeFileFolderType) return nullptr;
  try {
    // The stream gets a copy of the data, so later commits do not disturb it and its writes reach
    // the volume only at a flush.
    return new VolumeFileStream(this, node->id, node->data);
  } catch (...) {
    return nullptr;
  }
}

bool VolumeFileEngine::VolumeSetEntryType(const VolumeEntryRecord& entry, uint32_t typeCode) noexcept {
  const uint32_t id = uint32_t(entry.kind);
  return Commit([&](VolumeFileImage& next) {
    VolumeFileNode* node = next.Find(id);
    // An entry cannot turn from file to folder or back, and type 0 is refused because it marks a
    // missing entry.
    if (!node || node->type == kVolumeFileFolderType || typeCode == kVolumeFileFolderType ||
        typeCode == 0)
      return false;
    node->type = typeCode;
    return true;
  });
}

// Called from a stream's Flush; it also stamps the modification time, while the creation time
// stays.
bool VolumeFileEngine::StoreData(uint32_t id, const std::string& data) noexcept {
  return Commit([&](VolumeFileImage& next) {
    VolumeFileNode* node = next.Find(id);
    if (!node) return false;
    node->data = data;
    node->modification = Now1904();
    return true;
  });
}

FileSystemItem* VolumeFileRootItem(OwnedString path, bool create) noexcept {
  try {
    // The path conversion has no error result of its own, so a change in this count is what shows
    // that an allocation failed during it.
    const uint32_t refused = RtAllocFailureCount();
    const std::string utf8 = PathTextUTF8(path.get());
    if (RtAllocFailureCount() != refused) return nullptr;  // the path could not be read
    // The last part of the path names the root, but only when the file is created; an existing
    // volume keeps its stored root name.
    const std::string rootName(NativePathSplitBytes(utf8).leaf);
    const std::wstring wide = WideFromUTF8(utf8);
    bool made = false;
    VolumeFileEngine* engine = VolumeFileEngine::Open(wide, create, rootName, &made);
    if (!engine) return nullptr;
    VolumeEntryRecord root = engine->RootRecord();
    RuntimeObject* volume = root.name ? VolumeObjectNew(engine) : nullptr;
    // VolumeObjectNew takes over the engine and deletes it on failure, so it is deleted here only
    // when that call was skipped.
    if (!root.name) delete engine;
    VolumeEntryItem* item = nullptr;
    if (volume) {
      void* memory = RtAlloc(sizeof(VolumeEntryItem));
      if (memory) item = VolumeEntryItemConstruct(memory, volume, &root);
      // If no item was made, this drops the last reference and the engine goes with the volume
      // object.
      ObjectRelease(volume);  // the item holds its own reference
    }
    StringRelease(root.name);
    // A volume made for an item that could not be made is no volume the
    // caller asked for.
    if (!item && made) DeleteFileW(WindowsPathOf(utf8).c_str());
    return item;
  } catch (...) {
    return nullptr;
  }
}
