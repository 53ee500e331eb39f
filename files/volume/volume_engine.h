// The volume engine: the native part of a virtual volume (a single file
// holding a tree of folders and files of its own), as VolumeEntryItem uses
// it, and the framework object that carries an engine.
//
// Entries are named by VolumeEntryRecord. The engine tells entries apart by
// the whole record; it gives every entry a kind of its own (2 is reserved
// for the volume's root) wherever two entries could share a name and type.
#pragma once

#include <cstdint>
#include <vector>

#include "core/objects/class_descriptor.h"
#include "core/objects/object.h"
#include "core/strings/string_core.h"
#include "files/streams/byte_stream.h"
#include "core/base/memory.h"

constexpr int32_t kVolumeRootKind = 2;
constexpr uint32_t kVolumeFolderType = 0x666F6C64;  // 'fold'
constexpr uint32_t kVolumeNoEntryType = 0;

// One entry: {kind, name (owned), four-character type code, 0 = none}.
struct VolumeEntryRecord {
  int32_t kind;
  StringRecord* name;
  uint32_t typeCode;
};
static_assert(sizeof(VolumeEntryRecord) == 12);
static_assert(offsetof(VolumeEntryRecord, name) == 4);
static_assert(offsetof(VolumeEntryRecord, typeCode) == 8);

// Owns one record: copying retains the name, ending releases it.
class VolumeEntry {
 public:
  VolumeEntry() noexcept = default;
  // Takes over the record's name reference.
  static VolumeEntry Adopt(const VolumeEntryRecord& record) noexcept {
    VolumeEntry e;
    e.record_ = record;
    return e;
  }
  VolumeEntry(const VolumeEntry& other) noexcept : record_(other.record_) {
    StringRetainRecord(record_.name);
  }
  VolumeEntry& operator=(const VolumeEntry& other) noexcept {
    if (this != &other) {
      StringRetainRecord(other.record_.name);
      StringRelease(record_.name);
      record_ = other.record_;
    }
    return *this;
  }
  ~VolumeEntry() { StringRelease(record_.name); }

  const VolumeEntryRecord& record() const noexcept { return record_; }
  // The record to fill (what was held is released first).
  VolumeEntryRecord* out() noexcept {
    StringRelease(record_.name);
    record_ = {};
    return &record_;
  }
  VolumeEntryRecord* get() noexcept { return &record_; }
  bool exists() const noexcept { return record_.typeCode != kVolumeNoEntryType; }
  bool isFolder() const noexcept { return record_.typeCode == kVolumeFolderType; }

 private:
  VolumeEntryRecord record_ = {};
};

// A folder's listing.
using VolumeEntryList = std::vector<VolumeEntry>;

// What the engine keeps about one entry, read and written back whole.
// Times are seconds since 1904-01-01, the length a byte count.
struct VolumeEntryInfo {
  VolumeEntry entry;
  double creation = 0;
  double modification = 0;
  double length = 0;
};

struct VolumeCreateResult {
  VolumeEntry entry;
  uint8_t success = 0;
};

// A stream over an entry's data; it holds a reference to the volume object
// so that the volume outlives every open stream.
class VolumeEntryStream : public ByteStream {
 public:
  ~VolumeEntryStream() override;
  // Takes a reference to `volume` and releases the one it held.
  void HoldVolume(RuntimeObject* volume) noexcept;
  RuntimeObject* volume() const noexcept { return volume_; }

 private:
  RuntimeObject* volume_ = nullptr;
};

// The engine's operations; the engine is the receiver of each. Names passed
// in are consumed. None raises.
class VolumeEngine {
 public:
  RT_HEAP_ALLOCATED
  virtual ~VolumeEngine();
  // True and the folder's entries, in the engine's order.
  virtual bool VolumeListFolder(const VolumeEntryRecord& folder, VolumeEntryList* out) noexcept = 0;
  virtual void VolumeEntryInfoGet(VolumeEntryInfo* out, const VolumeEntryRecord& entry) noexcept = 0;
  // True when stored (for the entry the information names).
  virtual bool VolumeEntryInfoSet(const VolumeEntryInfo& info) noexcept = 0;
  // The new file entry in *out (type 0 when none was made).
  virtual void VolumeCreateEntry(VolumeEntryRecord* out, const VolumeEntryRecord& folder,
                                 StringRecord* name, uint32_t typeCode) noexcept = 0;
  // A new file entry (in *out) and a new stream over its data (owned by the
  // caller) as one step: null, type 0 and no entry left when either cannot
  // be made. Base: VolumeCreateEntry, then VolumeOpenEntry, and the entry
  // deleted again when no stream opens.
  virtual VolumeEntryStream* VolumeCreateAndOpen(VolumeEntryRecord* out,
                                                 const VolumeEntryRecord& folder,
                                                 StringRecord* name, uint32_t typeCode) noexcept;
  virtual void VolumeCreateFolder(VolumeCreateResult* out, const VolumeEntryRecord& folder,
                                  StringRecord* name) noexcept = 0;
  virtual bool VolumeDeleteEntry(const VolumeEntryRecord& entry) noexcept = 0;
  // True when renamed; the record is updated in place.
  virtual bool VolumeRenameEntry(VolumeEntryRecord* entry, StringRecord* name) noexcept = 0;
  // True when the entry now lies in the destination folder.
  virtual bool VolumeMoveEntry(const VolumeEntryRecord& entry,
                               const VolumeEntryRecord& folder) noexcept = 0;
  // The folder that holds the entry; type 0 when there is none.
  virtual void VolumeParentEntry(VolumeEntryRecord* out, const VolumeEntryRecord& entry) noexcept = 0;
  // A new stream over the entry's data (owned by the caller), or null.
  virtual VolumeEntryStream* VolumeOpenEntry(const VolumeEntryRecord& entry) noexcept = 0;
  virtual bool VolumeSetEntryType(const VolumeEntryRecord& entry, uint32_t typeCode) noexcept = 0;
};

// The framework object of a virtual volume: its private data owns one engine.
RT_DECLARE_BUILTIN_CLASS(VirtualVolume);

// A new volume object that owns `engine` (deleted with the object); null
// (and the engine deleted) when no object can be made.
RuntimeObject* VolumeObjectNew(VolumeEngine* engine) noexcept;
// The engine of a volume object (borrowed), or null for none.
VolumeEngine* VolumeObjectEngine(RuntimeObject* volume) noexcept;
