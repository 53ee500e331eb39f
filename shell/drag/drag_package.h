// Drag packages: the framework object that carries a drag-and-drop payload
// (items with an outline rectangle and typed data entries) from the code
// that starts a drag to the drop target that reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/api.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "core/strings/string_record.h"

class WindowView;

// Four-character entry types.
constexpr uint32_t kDragTypeText = 0x54455854;    // 'TEXT'
constexpr uint32_t kDragTypePicture = 0x50494354; // 'PICT'
constexpr uint32_t kDragTypeFolder = 0x464F4C44;  // 'FOLD'
constexpr uint32_t kDragTypeRaw = 0x4D414344;     // 'MACD'

// One typed datum. Copies retain the strings and objects; destruction
// releases them.
struct DragDataEntry {
  uint32_t type;
  StringRecord* flavour;      // the raw data's type text; empty for the others
  int32_t isPrivate;          // 1 for private raw data
  StringRecord* data;
  RuntimeObject* folderItem;
  RuntimeObject* picture;

  DragDataEntry() noexcept : type(0), flavour(nullptr), isPrivate(0), data(nullptr),
                             folderItem(nullptr), picture(nullptr) {}
  DragDataEntry(const DragDataEntry& other) noexcept;
  DragDataEntry& operator=(const DragDataEntry& other) noexcept;
  ~DragDataEntry();
};
static_assert(sizeof(DragDataEntry) == 24);

struct DragPackageItem {
  DragPackageItem* next = nullptr;
  std::vector<DragDataEntry> entries;
  int16_t top = 0, left = 0, bottom = 0, right = 0;
};
static_assert(sizeof(DragPackageItem) == 24);

// Private data of the drag package class.
struct DragPackageData {
  RuntimeObject* owned;          // released at destruction
  uint8_t listReorder;           // a list's row-reorder option; not read here
  uint8_t reading;               // set while a drop target reads the package
  uint8_t reserved[2];
  DragPackageItem* first;
  DragPackageItem* current;
  int32_t action;                // the drop action passed with drag events
  RuntimeObject* source;         // retained
  WindowView* view;              // the outermost window's view of the source
  int32_t readOffsetX, readOffsetY;
  int32_t itemOffsetX, itemOffsetY;
};
static_assert(sizeof(DragPackageData) == 44);
static_assert(offsetof(DragPackageData, first) == 8);
static_assert(offsetof(DragPackageData, action) == 16);
static_assert(offsetof(DragPackageData, readOffsetX) == 28);
static_assert(offsetof(DragPackageData, itemOffsetX) == 36);

inline constexpr char kDragPackageClassName[] = "DragItem";
static_assert(sizeof(kDragPackageClassName) - 1 == 8);

RT_DECLARE_BUILTIN_CLASS(DragItem);

// The package's private data, or null for null or another class.
DragPackageData* DragPackageOf(RuntimeObject* package) noexcept;

// Makes the package readable (its reading byte set) for the drop
// target's handlers of one call, and keeps it alive across them.
class DragPackageReadScope {
 public:
  explicit DragPackageReadScope(RuntimeObject* package) noexcept
      : package_(package), data_(DragPackageOf(package)) {
    ObjectRetain(package_);
    if (data_) {
      saved_ = data_->reading;
      data_->reading = 1;
    }
  }
  ~DragPackageReadScope() {
    if (data_) data_->reading = saved_;
    ObjectRelease(package_);
  }
  DragPackageReadScope(const DragPackageReadScope&) = delete;
  DragPackageReadScope& operator=(const DragPackageReadScope&) = delete;
  int32_t action() const noexcept { return data_ ? data_->action : 0; }

 private:
  RuntimeObject* package_;
  DragPackageData* data_;
  uint8_t saved_ = 0;
};

// One type a drop target accepts: a four-character entry type (kDragType*),
// for folder items optionally narrowed by a ';'-separated list of file-type
// names (`names`, owned by whoever keeps the type); or, when `raw` is set,
// raw data whose type text is the four characters of `code`.
struct DragAcceptedType {
  uint32_t code;
  StringRecord* names;
  uint8_t raw;
};
// True when some item of the package (not only the current one) carries an
// entry of that type. A null package or one of another class: false.
bool DragPackageCarries(RuntimeObject* package, const DragAcceptedType& type) noexcept;

// The class (by its 8-character name).
RT_ENTRY ClassRef* DragPackageClassRef() noexcept;
// Makes the first (zeroed) item and makes it current (run when a package
// is made). Null: failed check.
RT_ENTRY void DragPackageInit(RuntimeObject* package) noexcept;
// Releases the owned object and the source and frees the item chain.
RT_ENTRY void DragPackageDestroy(RuntimeObject* package) noexcept;

// The current item's first entry of `type` whose flavour name compares
// equal to `flavour` (consumed: its reference is released), or null. A
// null package or current item: failed check, null.
RT_ENTRY DragDataEntry* DragEntryFind(uint32_t type, RuntimeObject* package,
                                      StringByValue flavour) noexcept;
// The found entry, or a new one of that type and name (borrowed) appended to
// the current item. Null only after a failed check.
RT_ENTRY DragDataEntry* DragEntryFindOrAdd(RuntimeObject* package, uint32_t type,
                                           StringRecordRef flavour) noexcept;
// True when the current item has such an entry (flavour borrowed).
RT_ENTRY RtBool DragEntryExists(RuntimeObject* package, uint32_t type,
                                StringRecordRef flavour) noexcept;

// Text, picture and folder item of the current item. Getters give one
// reference (or null); setters retain the new value (borrowed) and release
// the old.
RT_ENTRY RtBool DragTextAvailable(RuntimeObject* package) noexcept;
RT_ENTRY StringRecord* DragTextGet(RuntimeObject* package) noexcept;
RT_ENTRY void DragTextSet(RuntimeObject* package, int32_t ignored, StringRecordRef text) noexcept;
RT_ENTRY RtBool DragPictureAvailable(RuntimeObject* package) noexcept;
RT_ENTRY RuntimeObject* DragPictureGet(RuntimeObject* package) noexcept;
RT_ENTRY void DragPictureSet(RuntimeObject* package, int32_t ignored, RuntimeObject* picture) noexcept;
RT_ENTRY RtBool DragFolderItemAvailable(RuntimeObject* package) noexcept;
RT_ENTRY RuntimeObject* DragFolderItemGet(RuntimeObject* package) noexcept;
RT_ENTRY void DragFolderItemSet(RuntimeObject* package, int32_t ignored, RuntimeObject* item) noexcept;
// Raw data under a type text (borrowed); the private setter marks it private.
RT_ENTRY RtBool DragRawDataAvailable(RuntimeObject* package, StringRecordRef type) noexcept;
RT_ENTRY StringRecord* DragRawDataGet(RuntimeObject* package, StringRecordRef type) noexcept;
RT_ENTRY void DragRawDataSet(RuntimeObject* package, StringRecordRef type,
                             StringRecordRef data) noexcept;
RT_ENTRY void DragPrivateRawDataSet(RuntimeObject* package, StringRecordRef type,
                                    StringRecordRef data) noexcept;

// Appends an item after the current one (it becomes current), its rectangle
// the box moved by the item offset, saturated to 16 bits.
RT_ENTRY void DragItemAdd(RuntimeObject* package, int32_t x, int32_t y, int32_t width,
                          int32_t height) noexcept;
// Moves to the next item: false when the current one is the last.
RT_ENTRY RtBool DragItemNext(RuntimeObject* package) noexcept;
// The current item's rectangle as the drop target reads it: 0 unless the
// package is being read; left and top with the read offset; width and
// height never below 0. Setters take the read offset off again and keep
// the size (left, top) or the corner (width, height).
RT_ENTRY int32_t DragItemLeft(RuntimeObject* package) noexcept;
RT_ENTRY int32_t DragItemTop(RuntimeObject* package) noexcept;
RT_ENTRY int32_t DragItemWidth(RuntimeObject* package) noexcept;
RT_ENTRY int32_t DragItemHeight(RuntimeObject* package) noexcept;
RT_ENTRY void DragItemLeftSet(RuntimeObject* package, int32_t value) noexcept;
RT_ENTRY void DragItemTopSet(RuntimeObject* package, int32_t value) noexcept;
RT_ENTRY void DragItemWidthSet(RuntimeObject* package, int32_t value) noexcept;
RT_ENTRY void DragItemHeightSet(RuntimeObject* package, int32_t value) noexcept;

// Stores the source (retained) and the window's view, sets the current
// item's rectangle to the box, then walks the window's embedded-into chain
// adding each embedded window's left and top to the rectangle and to the
// item offset; the view becomes that of the last window of the chain that
// has one.
RT_ENTRY void DragPackageSetBounds(RuntimeObject* package, RuntimeObject* window, int32_t x,
                                   int32_t y, int32_t width, int32_t height,
                                   RuntimeObject* source) noexcept;
// The same for a control: the box is relative to the control, so the
// item's rectangle and item offset start at the control's left and top in
// its own window (its bounds are kept in the outermost window's
// coordinates, so each enclosing container's left and top are taken off),
// and the walk up the embedded-into chain adds them back. Not a control,
// or a control in no window: failed check, nothing changes.
RT_ENTRY void DragPackageSetBoundsForControl(RuntimeObject* package, RuntimeObject* control,
                                             int32_t x, int32_t y, int32_t width, int32_t height,
                                             RuntimeObject* source) noexcept;
// A new package (the caller's reference) bounded from `window`, no source;
// a missing class is a failed check: null.
RT_ENTRY RuntimeObject* DragPackageForControl(RuntimeObject* window, int32_t x, int32_t y,
                                              int32_t width, int32_t height) noexcept;
// Runs the drag of the package through the platform's drag loop (the
// platform-hook table) with the package's data in an OLE data object
// (shell/drag/drag_data.h). Returns the effect
// the drop chose (DROPEFFECT bits, 0 when cancelled). Not a package:
// failed check, 0.
RT_ENTRY int32_t DragPackageStart(RuntimeObject* package) noexcept;
// The source, one reference for the caller (or null); the setter retains.
RT_ENTRY RuntimeObject* DragSourceGet(RuntimeObject* package) noexcept;
RT_ENTRY void DragSourceSet(RuntimeObject* package, RuntimeObject* source) noexcept;
