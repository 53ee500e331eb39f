#include "files/volume/volume_entry_item.h"

#include <cmath>
#include <new>
#include <string>

#include "core/base/check.h"
#include "files/items/item_factories.h"

// ---- The engine's object and streams ---------------------------------------------

namespace {
struct VolumePrivate {
  VolumeEngine* engine;
};

void VolumePrivateDestruct(void* data, RuntimeObject*) {
  auto* p = static_cast<VolumePrivate*>(data);
  delete p->engine;
  p->engine = nullptr;
}

const ClassDescriptorOperations kVolumeOperations = {nullptr, VolumePrivateDestruct};
}  // namespace

RT_DEFINE_BUILTIN_CLASS(VirtualVolume, nullptr, nullptr, sizeof(RuntimeObject), VolumePrivate,
                        &kVolumeOperations);

namespace {
VolumePrivate* VolumeData(RuntimeObject* volume) {
  return ClassPrivateDataIfInstance<VolumePrivate>(VirtualVolumeDescriptor, volume);
}

constexpr uint32_t kUnknownType = 0x3F3F3F3F;  // '????'

bool NamesEqual(StringRecord* a, StringRecord* b) noexcept {
  return StringCompare(&a, &b) == 0;
}

// The double length of the engine as a byte count; out-of-range values
// are clamped instead of converted (which C++ leaves undefined).
uint64_t LengthFromDouble(double length) noexcept {
  if (!(length > 0)) return 0;  // negative, zero and NaN
  if (length >= 18446744073709551616.0) return UINT64_MAX;
  return uint64_t(length);
}
}  // namespace

RuntimeObject* VolumeObjectNew(VolumeEngine* engine) noexcept {
  RuntimeObject* object = nullptr;
  ClassNewInstance(&VirtualVolumeDescriptor, &object);
  VolumePrivate* p = VolumeData(object);
  if (!p) {
    delete engine;
    ObjectRelease(object);
    return nullptr;
  }
  p->engine = engine;
  return object;
}

VolumeEngine* VolumeObjectEngine(RuntimeObject* volume) noexcept {
  VolumePrivate* p = VolumeData(volume);
  return p ? p->engine : nullptr;
}

VolumeEngine::~VolumeEngine() = default;

VolumeEntryStream* VolumeEngine::VolumeCreateAndOpen(VolumeEntryRecord* out,
                                                     const VolumeEntryRecord& folder,
                                                     StringRecord* name,
                                                     uint32_t typeCode) noexcept {
  VolumeCreateEntry(out, folder, name, typeCode);
  if (out->typeCode == kVolumeNoEntryType) return nullptr;
  VolumeEntryStream* stream = VolumeOpenEntry(*out);
  if (!stream) {
    VolumeDeleteEntry(*out);
    StringRelease(out->name);
    *out = VolumeEntryRecord{};
  }
  return stream;
}

VolumeEntryStream::~VolumeEntryStream() { ObjectRelease(volume_); }

void VolumeEntryStream::HoldVolume(RuntimeObject* volume) noexcept {
  ObjectRetain(volume);
  ObjectRelease(volume_);
  volume_ = volume;
}

// ---- The item ---------------------------------------------------------------------

VolumeEntryItem::VolumeEntryItem(RuntimeObject* volume, OwnedString name, const VolumeEntry& entry,
                                 bool root) noexcept
    : volume_(volume), name_(name.release()), entry_(entry), root_(root ? 1 : 0) {
  ObjectRetain(volume_);
}

VolumeEntryItem::~VolumeEntryItem() {
  ObjectRelease(volume_);
  StringRelease(name_);
}

VolumeEngine* VolumeEntryItem::Engine() const noexcept { return VolumeObjectEngine(volume_); }

VolumeEntryItem* VolumeEntryItem::NewItem(OwnedString name, const VolumeEntry& entry,
                                          bool root) noexcept {
  return new (std::nothrow) VolumeEntryItem(volume_, std::move(name), entry, root);
}

FileSystemItem* VolumeEntryItem::Clone() noexcept {
  return NewItem(OwnedString::Share(name_), entry_, root_ != 0);
}

VolumeEntry VolumeEntryItem::Lookup() noexcept {
  if (root_) return entry_;
  VolumeEngine* engine = Engine();
  if (!engine || !entry_.exists()) return VolumeEntry();
  try {
    VolumeEntryList listing;
    if (!engine->VolumeListFolder(entry_.record(), &listing)) return VolumeEntry();
    for (const VolumeEntry& entry : listing)
      if (NamesEqual(entry.record().name, name_)) return entry;
  } catch (...) {
  }
  return VolumeEntry();
}

bool VolumeEntryItem::Exists() noexcept { return Engine() && Lookup().exists(); }
bool VolumeEntryItem::IsFolder() noexcept { return Engine() && Lookup().isFolder(); }

StringRecord** VolumeEntryItem::Name(StringRecord** out) noexcept {
  if (!out) return out;
  StringRetainRecord(name_);
  *out = name_;
  return out;
}

StringRecord** VolumeEntryItem::NativePath(StringRecord** out) noexcept {
  if (!out) return out;
  *out = nullptr;
  try {
    std::string path(OwnedString::Share(name_).bytes());
    // Only a root ends the walk: a level that has no parent item for lack
    // of memory would give a path that starts inside the volume.
    bool whole = root_ != 0;
    FileSystemItem* level = root_ ? nullptr : Parent();
    // Every level has a parent only while the engine names one; a volume
    // that names a cycle must not keep the walk going for ever.
    for (int depth = 0; level && depth < 4096; ++depth) {
      OwnedString name;
      level->Name(name.holder());
      path.insert(0, std::string(name.bytes()) + "/");
      whole = static_cast<VolumeEntryItem*>(level)->root();
      FileSystemItem* up = whole ? nullptr : level->Parent();
      ItemDestroy(level);
      level = up;
    }
    ItemDestroy(level);
    if (!whole) return out;
    *out = StringMake(path.data(), uint32_t(path.size()), StringEncodingTag(name_));
  } catch (...) {
    *out = nullptr;
  }
  return out;
}

bool VolumeEntryItem::Rename(OwnedString name) noexcept {
  VolumeEngine* engine = Engine();
  VolumeEntry entry = Lookup();
  if (!engine || !entry.exists()) return false;
  if (!engine->VolumeRenameEntry(entry.get(), name.release())) return false;
  StringRetainRecord(entry.record().name);
  StringRelease(name_);
  name_ = entry.record().name;
  if (root_) entry_ = entry;
  return true;
}

uint32_t VolumeEntryItem::TypeCode() noexcept {
  const VolumeEntry entry = Lookup();
  return Engine() && entry.exists() ? entry.record().typeCode : kUnknownType;
}

bool VolumeEntryItem::SetTypeCode(uint32_t code) noexcept {
  VolumeEngine* engine = Engine();
  const VolumeEntry entry = Lookup();
  if (!engine || !entry.exists() || entry.isFolder()) return false;
  return engine->VolumeSetEntryType(entry.record(), code);
}

namespace {
template <typename Change>
bool ChangeInfo(VolumeEngine* engine, const VolumeEntry& entry, Change change) {
  if (!engine || !entry.exists() || entry.isFolder()) return false;
  VolumeEntryInfo info;
  engine->VolumeEntryInfoGet(&info, entry.record());
  change(info);
  return engine->VolumeEntryInfoSet(info);
}

template <typename Field>
double ReadInfo(VolumeEngine* engine, const VolumeEntry& entry, Field field) {
  if (!engine || !entry.exists()) return 0.0;
  VolumeEntryInfo info;
  engine->VolumeEntryInfoGet(&info, entry.record());
  return field(info);
}
}  // namespace

double VolumeEntryItem::CreationDate() noexcept {
  return ReadInfo(Engine(), Lookup(), [](const VolumeEntryInfo& i) { return i.creation; });
}

double VolumeEntryItem::ModificationDate() noexcept {
  return ReadInfo(Engine(), Lookup(), [](const VolumeEntryInfo& i) { return i.modification; });
}

bool VolumeEntryItem::SetCreationDate(double seconds) noexcept {
  return ChangeInfo(Engine(), Lookup(), [seconds](VolumeEntryInfo& i) { i.creation = seconds; });
}

bool VolumeEntryItem::SetModificationDate(double seconds) noexcept {
  return ChangeInfo(Engine(), Lookup(), [seconds](VolumeEntryInfo& i) { i.modification = seconds; });
}

int64_t VolumeEntryItem::Length() noexcept {
  const double length = ReadInfo(Engine(), Lookup(), [](const VolumeEntryInfo& i) { return i.length; });
  return int64_t(LengthFromDouble(length));
}

bool VolumeEntryItem::SetLength(int64_t length) noexcept {
  const double value = double(uint64_t(length));
  return ChangeInfo(Engine(), Lookup(), [value](VolumeEntryInfo& i) { i.length = value; });
}

int32_t VolumeEntryItem::NumberPropertyB() noexcept {
  const VolumeEntry entry = Lookup();
  if (!Engine() || !entry.exists()) return 0;
  return entry.record().kind;
}

ByteStream* VolumeEntryItem::PrepareStream(VolumeEntryStream* stream) noexcept {
  if (!stream) return nullptr;
  stream->HoldVolume(volume_);
  stream->SetBigEndian();
  stream->swapDoubles = 1;
  return stream;
}

ByteStream* VolumeEntryItem::OpenStream(int32_t) noexcept {
  VolumeEngine* engine = Engine();
  const VolumeEntry entry = Lookup();
  if (!engine || !entry.exists() || entry.isFolder()) return nullptr;
  return PrepareStream(engine->VolumeOpenEntry(entry.record()));
}

ByteStream* VolumeEntryItem::CreateStream(OwnedString) noexcept {
  VolumeEngine* engine = Engine();
  if (!engine || root_ || Lookup().exists()) return nullptr;
  VolumeEntry made;
  StringRetainRecord(name_);
  // One step, so that an entry is never made without the stream to fill it.
  return PrepareStream(
      engine->VolumeCreateAndOpen(made.out(), entry_.record(), name_, kUnknownType));
}

bool VolumeEntryItem::CreateAsFolder() noexcept {
  VolumeEngine* engine = Engine();
  if (!engine || root_ || Lookup().exists()) return false;
  VolumeCreateResult result;
  StringRetainRecord(name_);
  engine->VolumeCreateFolder(&result, entry_.record(), name_);
  return result.success != 0;
}

bool VolumeEntryItem::Delete() noexcept {
  VolumeEngine* engine = Engine();
  const VolumeEntry entry = Lookup();
  if (!engine || !entry.exists()) return false;
  return engine->VolumeDeleteEntry(entry.record());
}

bool VolumeEntryItem::DeleteAll() noexcept {
  VolumeEngine* engine = Engine();
  const VolumeEntry entry = Lookup();
  if (!engine || !entry.isFolder()) return false;
  return engine->VolumeDeleteEntry(entry.record()) || FileSystemItem::DeleteAll();
}

FileSystemItem* VolumeEntryItem::Parent() noexcept {
  VolumeEngine* engine = Engine();
  if (!engine || root_ || !entry_.exists()) return nullptr;
  VolumeEntry above;
  engine->VolumeParentEntry(above.out(), entry_.record());
  if (above.exists() && !above.record().name) return nullptr;  // no memory to name it
  OwnedString folderName = OwnedString::Share(entry_.record().name);
  // No folder above the one holding this item: that folder is the root.
  if (!above.exists()) return NewItem(std::move(folderName), entry_, true);
  return NewItem(std::move(folderName), above, false);
}

FileSystemItem* VolumeEntryItem::Child(OwnedString name, int32_t) noexcept {
  const VolumeEntry self = Lookup();
  if (!Engine() || !self.isFolder()) return nullptr;
  return NewItem(std::move(name), self, false);
}

int32_t VolumeEntryItem::Count() noexcept {
  VolumeEngine* engine = Engine();
  const VolumeEntry self = Lookup();
  if (!engine || !self.isFolder()) return 0;
  try {
    VolumeEntryList listing;
    if (!engine->VolumeListFolder(self.record(), &listing)) return 0;
    return int32_t(listing.size());
  } catch (...) {
    return 0;
  }
}

FileSystemItem* VolumeEntryItem::ChildAt(int32_t index, int32_t) noexcept {
  VolumeEngine* engine = Engine();
  const VolumeEntry self = Lookup();
  if (!engine || !self.isFolder() || index < 0) return nullptr;
  try {
    VolumeEntryList listing;
    if (!engine->VolumeListFolder(self.record(), &listing) || size_t(index) >= listing.size())
      return nullptr;
    StringRecord* name = listing[size_t(index)].record().name;
    if (!name) return nullptr;  // an item of no name would be the folder itself
    return NewItem(OwnedString::Share(name), self, false);
  } catch (...) {
    return nullptr;
  }
}

bool VolumeEntryItem::SameFileAs(FileSystemItem* other) noexcept {
  if (other == this) return true;
  auto* entry = dynamic_cast<VolumeEntryItem*>(other);
  if (!entry || entry->volume_ != volume_ || entry->root_ != root_) return false;
  const VolumeEntryRecord& a = entry_.record();
  const VolumeEntryRecord& b = entry->entry_.record();
  // The same holding folder (or, for roots, the same entry) and the same name.
  return a.kind == b.kind && a.typeCode == b.typeCode && NamesEqual(a.name, b.name) &&
         NamesEqual(name_, entry->name_);
}

bool VolumeEntryItem::MoveTo(FileSystemItem* destination) noexcept {
  if (!destination) {
    lastError = FileError::InvalidArgument;
    return false;
  }
  if (SameFileAs(destination)) return true;
  VolumeEngine* engine = Engine();
  VolumeEntry mine = Lookup();
  if (!engine || !mine.exists()) return false;
  auto* target = dynamic_cast<VolumeEntryItem*>(destination);
  if (!target || target->volume_ != volume_) {
    // The entry was looked up before the copy, so that deleting it needs
    // no lookup that could fail once the copy is made.
    if (!CopyTo(destination)) return false;
    return engine->VolumeDeleteEntry(mine.record());
  }
  const VolumeEntry there = target->Lookup();
  if (there.isFolder()) return engine->VolumeMoveEntry(mine.record(), there.record());
  // A file destination names the folder that will hold the entry and the
  // entry's new name; an existing file there is replaced only once the
  // entry has arrived, so that no failed step loses either of them.
  if (target->root_) return false;
  const VolumeEntry folder = target->entry_;
  VolumeEntry displaced;
  if (there.exists()) {
    // Out of the way under a name of its own, so the arriving entry can
    // take the destination's name.
    displaced = there;
    std::string aside(OwnedString::Share(target->name_).bytes());
    aside.append("~moving");
    StringRecord* asideName =
        StringMake(aside.data(), uint32_t(aside.size()), StringEncodingTag(target->name_));
    if (!asideName || !engine->VolumeRenameEntry(displaced.get(), asideName)) return false;
  }
  // Every step taken is undone when a later one fails, the move included.
  bool moved = false;
  auto restore = [&] {
    if (moved) engine->VolumeMoveEntry(mine.record(), entry_.record());
    if (displaced.exists()) engine->VolumeRenameEntry(displaced.get(), OwnedString::Share(target->name_).release());
  };
  if (!engine->VolumeMoveEntry(mine.record(), folder.record())) {
    restore();
    return false;
  }
  moved = true;
  if (!NamesEqual(mine.record().name, target->name_) &&
      !engine->VolumeRenameEntry(mine.get(), OwnedString::Share(target->name_).release())) {
    restore();
    return false;
  }
  if (displaced.exists()) engine->VolumeDeleteEntry(displaced.record());
  return true;
}

RT_ENTRY VolumeEntryItem* VolumeEntryItemConstruct(void* memory, RuntimeObject* volume,
                                                   const VolumeEntryRecord* entry) noexcept {
  if (!memory) return nullptr;
  VolumeEntry copy;
  if (entry && entry->kind == kVolumeRootKind) {
    *copy.get() = *entry;
    StringRetainRecord(entry->name);
  } else {
    RT_CHECK_FAILED("the root item of a volume needs the volume's root entry");
  }
  return new (memory) VolumeEntryItem(volume, OwnedString::Share(copy.record().name), copy, true);
}
