// The library's own volume engine: a virtual volume kept in one file
// (files/volume/volume_file_format.h). The whole volume is held in memory;
// every change is made on a copy, written to a new file beside the volume
// and put in the volume's place in one step, so that a failed step leaves
// both the file and the engine as they were.
#pragma once

#include <string>

#include "files/volume/volume_entry_item.h"
#include "files/volume/volume_file_format.h"

class VolumeFileEngine final : public VolumeEngine {
 public:
  // Reads the volume file at `path` (UTF-16, no long-path prefix needed);
  // with `create`, a missing file becomes an empty volume whose root has
  // `rootName`, and *made (when given) says so. Null when the file cannot be
  // read, holds no valid volume or cannot be made.
  static VolumeFileEngine* Open(const std::wstring& path, bool create, std::string_view rootName,
                                bool* made = nullptr);

  bool VolumeListFolder(const VolumeEntryRecord& folder, VolumeEntryList* out) noexcept override;
  void VolumeEntryInfoGet(VolumeEntryInfo* out, const VolumeEntryRecord& entry) noexcept override;
  // Also cuts or extends the data to the information's length.
  bool VolumeEntryInfoSet(const VolumeEntryInfo& info) noexcept override;
  void VolumeCreateEntry(VolumeEntryRecord* out, const VolumeEntryRecord& folder,
                         StringRecord* name, uint32_t typeCode) noexcept override;
  // The stream is made before the volume changes.
  VolumeEntryStream* VolumeCreateAndOpen(VolumeEntryRecord* out, const VolumeEntryRecord& folder,
                                         StringRecord* name, uint32_t typeCode) noexcept override;
  void VolumeCreateFolder(VolumeCreateResult* out, const VolumeEntryRecord& folder,
                          StringRecord* name) noexcept override;
  // A folder goes with everything below it.
  bool VolumeDeleteEntry(const VolumeEntryRecord& entry) noexcept override;
  bool VolumeRenameEntry(VolumeEntryRecord* entry, StringRecord* name) noexcept override;
  // Refused into the entry itself or below it, and onto a name the folder has.
  bool VolumeMoveEntry(const VolumeEntryRecord& entry, const VolumeEntryRecord& folder) noexcept override;
  void VolumeParentEntry(VolumeEntryRecord* out, const VolumeEntryRecord& entry) noexcept override;
  // A stream over a copy of the data; what is written reaches the volume
  // when the stream is flushed, closed or destroyed.
  VolumeEntryStream* VolumeOpenEntry(const VolumeEntryRecord& entry) noexcept override;
  bool VolumeSetEntryType(const VolumeEntryRecord& entry, uint32_t typeCode) noexcept override;

  // The root's record (the caller owns the name).
  VolumeEntryRecord RootRecord() const noexcept;
  // Replaces an entry's data; false (nothing changed) when it is gone or
  // the volume cannot be written.
  bool StoreData(uint32_t id, const std::string& data) noexcept;
  // Makes the next file write fail (tests of the failure paths).
  void FailNextWrite() noexcept { failNextWrite_ = true; }

 private:
  explicit VolumeFileEngine(std::wstring path) : path_(std::move(path)) {}
  // Applies `change` to a copy and makes it the volume when the change and
  // the file write both succeed.
  template <typename Change>
  bool Commit(Change change) noexcept;
  bool Write(const VolumeFileImage& image) noexcept;

  std::wstring path_;
  VolumeFileImage image_;
  bool failNextWrite_ = false;
};

// Opens (with `create`, makes) the volume file at `path` (consumed, UTF-8)
// and gives a new item for its root, owned by the caller; the item holds the
// volume object. Null when no volume can be opened.
FileSystemItem* VolumeFileRootItem(OwnedString path, bool create) noexcept;
