// VolumeEntryItem: the FileSystemItem for one entry of a virtual volume, so
// that applications use volume entries with the operations of Windows files.
// Every query asks the engine afresh (the item remembers the folder that
// holds it and its own name, not the entry itself). The last error stays 0.
#pragma once

#include "files/items/file_system_item.h"
#include "files/volume/volume_engine.h"

class VolumeEntryItem final : public FileSystemItem {
 public:
  // `entry`: the item's own entry when `root` is set, else the entry of the
  // folder that holds it. The volume object is retained.
  VolumeEntryItem(RuntimeObject* volume, OwnedString name, const VolumeEntry& entry,
                  bool root) noexcept;
  ~VolumeEntryItem() override;

  FileSystemItem* Clone() noexcept override;
  bool Exists() noexcept override;
  bool IsFolder() noexcept override;
  bool IsVolumeEntry() noexcept override { return true; }
  StringRecord** Name(StringRecord** out) noexcept override;
  // Each parent's name and a slash in front of the item's name: R/a/b.
  StringRecord** NativePath(StringRecord** out) noexcept override;
  bool Rename(OwnedString name) noexcept override;
  uint32_t TypeCode() noexcept override;  // '????' for a missing entry
  bool SetTypeCode(uint32_t code) noexcept override;
  double CreationDate() noexcept override;
  bool SetCreationDate(double seconds) noexcept override;
  double ModificationDate() noexcept override;
  bool SetModificationDate(double seconds) noexcept override;
  // The stored length as an unsigned byte count: negative and NaN lengths
  // give 0, lengths of 2^64 or more the largest count.
  int64_t Length() noexcept override;
  bool SetLength(int64_t length) noexcept override;
  // The entry's kind: 0 for a missing entry.
  int32_t NumberPropertyB() noexcept override;
  // Streams of either opener are big-endian with doubles swapped, so that
  // typed values read back as they were written.
  ByteStream* OpenStream(int32_t mode) noexcept override;
  ByteStream* CreateStream(OwnedString type) noexcept override;
  bool CreateAsFolder() noexcept override;
  bool Delete() noexcept override;
  // A folder goes in one engine call when the engine takes it with its
  // contents, so that no walk can stop half way; else the base walk.
  bool DeleteAll() noexcept override;
  FileSystemItem* Parent() noexcept override;
  FileSystemItem* Child(OwnedString name, int32_t flags) noexcept override;
  int32_t Count() noexcept override;
  FileSystemItem* ChildAt(int32_t index, int32_t flags) noexcept override;
  // Within the volume the entry is moved (and renamed onto a file
  // destination, which is replaced only once the entry arrived); onto the
  // same entry it is done at once; elsewhere it is copied and deleted.
  bool MoveTo(FileSystemItem* destination) noexcept override;
  // Another item for the same entry of the same volume.
  bool SameFileAs(FileSystemItem* other) noexcept override;

  // The item's entry as the engine lists it now (type 0 when missing).
  VolumeEntry Lookup() noexcept;
  RuntimeObject* volume() const noexcept { return volume_; }
  bool root() const noexcept { return root_ != 0; }

 private:
  VolumeEngine* Engine() const noexcept;
  // The stream with the byte order of every entry stream, or null.
  ByteStream* PrepareStream(VolumeEntryStream* stream) noexcept;
  VolumeEntryItem* NewItem(OwnedString name, const VolumeEntry& entry, bool root) noexcept;

  RuntimeObject* volume_ = nullptr;
  StringRecord* name_ = nullptr;
  VolumeEntry entry_;
  uint8_t root_ = 0;
};

// The root item of a volume built in `memory` (the caller's storage, ended
// with Destroy(0)). The entry must be of kind 2; any other is a failed
// check and the item keeps an empty entry. The entry is copied, the volume
// object retained. Returns the item.
RT_ENTRY VolumeEntryItem* VolumeEntryItemConstruct(void* memory, RuntimeObject* volume,
                                                   const VolumeEntryRecord* entry) noexcept;
