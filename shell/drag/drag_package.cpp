/*
 * Holds the contents of a drag as a linked list of drag items, each with a box and a list of typed
 * entries. Nearly every operation works on the current item: the setters find or add an entry
 * there, the getters look one up and hand out a new reference, and adding or stepping to an item
 * moves the current one along. The bounds operations fill in the current item's box and also leave
 * an offset that items added later take over, so they belong before the first added item.
 */
#include "shell/drag/drag_package.h"

#include <new>

#include "core/base/check.h"
#include "core/strings/string_core.h"
#include "files/items/file_item_object.h"
#include "files/types/file_types.h"
#include "graphics/context/drawing_types.h"
#include "shell/events/control_input.h"
#include "shell/windows/user_window.h"

// Every copy holds references of its own, which keeps the counts right when a list stores or moves
// its entries by copying.
DragDataEntry::DragDataEntry(const DragDataEntry& other) noexcept
    : type(other.type), flavour(other.flavour), isPrivate(other.isPrivate), data(other.data),
      folderItem(other.folderItem), picture(other.picture) {
  if (flavour) StringRetainRecord(flavour);
  if (data) StringRetainRecord(data);
  ObjectRetain(folderItem);
  ObjectRetain(picture);
}

DragDataEntry& DragDataEntry::operator=(const DragDataEntry& other) noexcept {
  if (this != &other) {
    // The new references are taken before the old ones go: after the swaps the copy holds the old
    // values and releases them as it leaves the scope.
    DragDataEntry copy(other);
    std::swap(type, copy.type);
    std::swap(flavour, copy.flavour);
    std::swap(isPrivate, copy.isPrivate);
    std::swap(data, copy.data);
    std::swap(folderItem, copy.folderItem);
    std::swap(picture, copy.picture);
  }
  return *this;
}

DragDataEntry::~DragDataEntry() {
  if (flavour) StringRelease(flavour);
  if (data) StringRelease(data);
  ObjectRelease(folderItem);
  ObjectRelease(picture);
}

namespace {

// A fresh package always tries for one empty item, so setters have somewhere to write. If memory
// runs out both item pointers are null, which the operations below test for.
void Init(DragPackageData* d) {
  *d = DragPackageData{};
  d->first = d->current = new (std::nothrow) DragPackageItem();
  if (!d->first) RT_CHECK_FAILED("no memory for a drag item");
}

// Each pointer is cleared once its reference or list is gone, so running this again does nothing.
// That matters because DragPackageDestroy may run before the object's own destructor does.
void Destroy(DragPackageData* d) {
  ObjectRelease(d->owned);
  d->owned = nullptr;
  ObjectRelease(d->source);
  d->source = nullptr;
  for (DragPackageItem* item = d->first; item;) {
    // Read before the delete, since the link lives inside the item.
    DragPackageItem* next = item->next;
    delete item;
    item = next;
  }
  d->first = d->current = nullptr;
}

void Construct(void* privateData, RuntimeObject*) { Init(static_cast<DragPackageData*>(privateData)); }
void Destruct(void* privateData, RuntimeObject*) { Destroy(static_cast<DragPackageData*>(privateData)); }

const ClassDescriptorOperations kDragOperations = {&Construct, &Destruct};

// The current item, or null after a failed check.
DragPackageItem* CurrentItem(RuntimeObject* package) {
  DragPackageData* d = DragPackageOf(package);
  if (!d || !d->current) {
    RT_CHECK_FAILED("drag package without a current item");
    return nullptr;
  }
  return d->current;
}

// Both the type and the flavour must match. Lookups for text, pictures and folders pass a null
// flavour and rely on it comparing equal to the empty name that DragEntryFindOrAdd stores.
DragDataEntry* Find(DragPackageItem* item, uint32_t type, StringRecord* flavour) {
  for (DragDataEntry& entry : item->entries) {
    if (entry.type != type) continue;
    StringRecord* a = entry.flavour;
    StringRecord* b = flavour;
    if (StringCompare(&a, &b) == 0) return &entry;
  }
  return nullptr;
}

// For getters: the added reference is the one the caller receives, and null passes through.
StringRecord* Retained(StringRecord* record) {
  if (record) StringRetainRecord(record);
  return record;
}
RuntimeObject* Retained(RuntimeObject* object) {
  ObjectRetain(object);
  return object;
}

// The new value is retained before the old one is released. If the slot held the last reference to
// an object and the same object were set again, the other order would destroy it in between.
void ObjectReplace(RuntimeObject** slot, RuntimeObject* value) {
  RuntimeObject* old = *slot;
  *slot = Retained(value);
  ObjectRelease(old);
}

// Looks without adding, so asking for data never creates an entry.
DragDataEntry* Existing(RuntimeObject* package, uint32_t type, StringRecord* flavour) {
  DragPackageItem* item = CurrentItem(package);
  return item ? Find(item, type, flavour) : nullptr;
}

// Coordinates are stored in 16 bits. Callers form their sums in 64 bits, so large arguments cannot
// overflow before they are narrowed here.
int16_t Clamp(int64_t value) { return ShortClamp(value); }

}  // namespace

RT_DEFINE_BUILTIN_CLASS(DragItem, nullptr, nullptr, sizeof(RuntimeObject), DragPackageData,
                        &kDragOperations);

// The gate to the private data for all entry points: null for a null object, for an object of
// another class, and as long as the class has not been linked.
DragPackageData* DragPackageOf(RuntimeObject* package) noexcept {
  if (!package || !DragItemDescriptor.linkedClass ||
      !ObjectIsA(package, DragItemDescriptor.linkedClass))
    return nullptr;
  return static_cast<DragPackageData*>(ClassPrivateData(&DragItemDescriptor, package));
}

RT_ENTRY ClassRef* DragPackageClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, kDragPackageClassName, nullptr, 0);
}

RT_ENTRY void DragPackageInit(RuntimeObject* package) noexcept {
  DragPackageData* d = DragPackageOf(package);
  if (!d) {
    RT_CHECK_FAILED("not a drag package");
    return;
  }
  // The old items and references must go first, because Init overwrites the pointers to them.
  Destroy(d);
  Init(d);
}

// Leaves the package without a current item: later setters fail their check and add nothing until
// DragPackageInit gives it a new one.
RT_ENTRY void DragPackageDestroy(RuntimeObject* package) noexcept {
  if (DragPackageData* d = DragPackageOf(package)) Destroy(d);
}

RT_ENTRY DragDataEntry* DragEntryFind(uint32_t type, RuntimeObject* package,
                                      StringByValue flavour) noexcept {
  DragPackageItem* item = CurrentItem(package);
  DragDataEntry* found = item ? Find(item, type, flavour) : nullptr;
  // The flavour came with a reference that this function has to give up, even when there was no
  // item to search. DragEntryFindOrAdd only borrows its flavour.
  if (flavour) StringRelease(flavour);
  return found;
}

RT_ENTRY DragDataEntry* DragEntryFindOrAdd(RuntimeObject* package, uint32_t type,
                                           StringRecordRef flavour) noexcept {
  DragPackageItem* item = CurrentItem(package);
  if (!item) return nullptr;
  // Keeps each pair of type and flavour single within an item, so setting text twice replaces the
  // first text.
  if (DragDataEntry* found = Find(item, type, flavour)) return found;
  DragDataEntry entry;
  entry.type = type;
  // Text, picture and folder entries carry the empty name, not none.
  entry.flavour = flavour ? Retained(flavour) : StringMakeEmpty();
  // The list stores a copy with its own references, and the local entry drops its own on return.
  // The returned address is good only until another entry is added to this item, because the list
  // may then move its storage.
  item->entries.push_back(entry);
  return &item->entries.back();
}

namespace {

// A folder item fits a list of file-type names when its name does.
bool FolderItemFits(RuntimeObject* item, StringRecord* names) {
  // No list, or an empty one, accepts every folder item; with a list, an item without a name does
  // not fit.
  if (!names || StringByteLength(names) == 0) return true;
  StringRecord* name = ItemObjectName(item);
  if (!name) return false;
  StringRecord* list = names;
  const bool fits = FileTypeListMatches(&list, &name, 0) != 0;
  StringRelease(name);
  return fits;
}

}  // namespace

// Searches every drag item rather than the current one and leaves the current item where it was,
// so it can be asked in the middle of a walk. Private raw data counts too, since the private mark
// is not looked at.
bool DragPackageCarries(RuntimeObject* package, const DragAcceptedType& type) noexcept {
  DragPackageData* d = DragPackageOf(package);
  if (!d) return false;
  // For raw data the code is turned into text and compared with the entry's flavour; otherwise the
  // code is itself the entry type.
  StringRecord* flavour = type.raw ? FourCharCodeToString(type.code) : nullptr;
  if (type.raw && !flavour) return false;
  bool found = false;
  for (DragPackageItem* item = d->first; item && !found; item = item->next) {
    for (const DragDataEntry& entry : item->entries) {
      if (type.raw) {
        StringRecord* a = entry.flavour;
        StringRecord* b = flavour;
        found = entry.type == kDragTypeRaw && StringCompare(&a, &b) == 0;
      } else if (entry.type == type.code) {
        // A folder item that does not fit leaves the result false, so the search goes on to the
        // next entry.
        found = entry.type != kDragTypeFolder || FolderItemFits(entry.folderItem, type.names);
      }
      if (found) break;
    }
  }
  StringRelease(flavour);
  return found;
}

RT_ENTRY RtBool DragEntryExists(RuntimeObject* package, uint32_t type,
                                StringRecordRef flavour) noexcept {
  return RtBoolOf(Existing(package, type, flavour) != nullptr);
}

RT_ENTRY RtBool DragTextAvailable(RuntimeObject* package) noexcept {
  return DragEntryExists(package, kDragTypeText, nullptr);
}
// Null can mean that there is no text entry or that its text is null; DragTextAvailable tells the
// two apart.
RT_ENTRY StringRecord* DragTextGet(RuntimeObject* package) noexcept {
  DragDataEntry* e = Existing(package, kDragTypeText, nullptr);
  return e ? Retained(e->data) : nullptr;
}
// The number is ignored. Setting a null text still creates the entry, so DragTextAvailable then
// answers true.
RT_ENTRY void DragTextSet(RuntimeObject* package, int32_t, StringRecordRef text) noexcept {
  if (DragDataEntry* e = DragEntryFindOrAdd(package, kDragTypeText, nullptr))
    StringAssign(&e->data, &text);
}

RT_ENTRY RtBool DragPictureAvailable(RuntimeObject* package) noexcept {
  return DragEntryExists(package, kDragTypePicture, nullptr);
}
RT_ENTRY RuntimeObject* DragPictureGet(RuntimeObject* package) noexcept {
  DragDataEntry* e = Existing(package, kDragTypePicture, nullptr);
  return e ? Retained(e->picture) : nullptr;
}
// As with text, a null picture still leaves an entry behind, which counts as available.
RT_ENTRY void DragPictureSet(RuntimeObject* package, int32_t, RuntimeObject* picture) noexcept {
  if (DragDataEntry* e = DragEntryFindOrAdd(package, kDragTypePicture, nullptr))
    ObjectReplace(&e->picture, picture);
}

RT_ENTRY RtBool DragFolderItemAvailable(RuntimeObject* package) noexcept {
  return DragEntryExists(package, kDragTypeFolder, nullptr);
}
RT_ENTRY RuntimeObject* DragFolderItemGet(RuntimeObject* package) noexcept {
  DragDataEntry* e = Existing(package, kDragTypeFolder, nullptr);
  return e ? Retained(e->folderItem) : nullptr;
}
RT_ENTRY void DragFolderItemSet(RuntimeObject* package, int32_t, RuntimeObject* item) noexcept {
  if (DragDataEntry* e = DragEntryFindOrAdd(package, kDragTypeFolder, nullptr))
    ObjectReplace(&e->folderItem, item);
}

RT_ENTRY RtBool DragRawDataAvailable(RuntimeObject* package, StringRecordRef type) noexcept {
  return DragEntryExists(package, kDragTypeRaw, type);
}
RT_ENTRY StringRecord* DragRawDataGet(RuntimeObject* package, StringRecordRef type) noexcept {
  DragDataEntry* e = Existing(package, kDragTypeRaw, type);
  return e ? Retained(e->data) : nullptr;
}
RT_ENTRY void DragRawDataSet(RuntimeObject* package, StringRecordRef type,
                             StringRecordRef data) noexcept {
  if (DragDataEntry* e = DragEntryFindOrAdd(package, kDragTypeRaw, type))
    StringAssign(&e->data, &data);
}
RT_ENTRY void DragPrivateRawDataSet(RuntimeObject* package, StringRecordRef type,
                                    StringRecordRef data) noexcept {
  if (DragDataEntry* e = DragEntryFindOrAdd(package, kDragTypeRaw, type)) {
    StringAssign(&e->data, &data);
    // The mark sits on the entry, not on the data, and keeps it out of what other applications are
    // offered.
    e->isPrivate = 1;
  }
}

RT_ENTRY void DragItemAdd(RuntimeObject* package, int32_t x, int32_t y, int32_t width,
                          int32_t height) noexcept {
  DragPackageData* d = DragPackageOf(package);
  if (!d || !d->current) {
    RT_CHECK_FAILED("drag package without a current item");
    return;
  }
  auto* item = new (std::nothrow) DragPackageItem();
  if (!item) {
    RT_CHECK_FAILED("no memory for a drag item");
    return;
  }
  // The offset left by the bounds operations is added to both edges: x 10 and width 50 with an
  // offset of 100 give left 110 and right 160.
  item->left = Clamp(int64_t(x) + d->itemOffsetX);
  item->right = Clamp(int64_t(x) + width + d->itemOffsetX);
  item->top = Clamp(int64_t(y) + d->itemOffsetY);
  item->bottom = Clamp(int64_t(y) + height + d->itemOffsetY);
  // Goes in directly after the current item, not at the end. With items A and B and A current, a
  // new C gives A, C, B, and C becomes current.
  item->next = d->current->next;
  d->current->next = item;
  d->current = item;
}

RT_ENTRY RtBool DragItemNext(RuntimeObject* package) noexcept {
  DragPackageData* d = DragPackageOf(package);
  // At the last item the answer is 0 and the current item stays, so a loop can read an item first
  // and then ask for the next.
  if (!d || !d->current || !d->current->next) return 0;
  d->current = d->current->next;
  return 1;
}

namespace {
// The current item while a drop target reads the package, else null.
DragPackageItem* ReadItem(RuntimeObject* package, DragPackageData** data) {
  DragPackageData* d = DragPackageOf(package);
  *data = d;
  // Outside a drop target's reading there is no item, so the four position getters answer 0.
  return d && d->reading ? d->current : nullptr;
}
DragPackageItem* WriteItem(RuntimeObject* package, DragPackageData** data) {
  DragPackageData* d = DragPackageOf(package);
  *data = d;
  // Unlike reading, writing a position is possible at any time. The data comes back as well
  // because the callers need its offsets.
  return d ? d->current : nullptr;
}
}  // namespace

RT_ENTRY int32_t DragItemLeft(RuntimeObject* package) noexcept {
  DragPackageData* d;
  DragPackageItem* item = ReadItem(package, &d);
  // The offset is added here and subtracted by DragItemLeftSet, so a value set within range reads
  // back unchanged: with an offset of -100 a stored 110 reads as 10, and setting 10 stores 110.
  return item ? item->left + d->readOffsetX : 0;
}
RT_ENTRY int32_t DragItemTop(RuntimeObject* package) noexcept {
  DragPackageData* d;
  DragPackageItem* item = ReadItem(package, &d);
  return item ? item->top + d->readOffsetY : 0;
}
RT_ENTRY int32_t DragItemWidth(RuntimeObject* package) noexcept {
  DragPackageData* d;
  DragPackageItem* item = ReadItem(package, &d);
  // A box whose edges are reversed reads as width 0, never as a negative number.
  return item && item->right > item->left ? item->right - item->left : 0;
}
RT_ENTRY int32_t DragItemHeight(RuntimeObject* package) noexcept {
  DragPackageData* d;
  DragPackageItem* item = ReadItem(package, &d);
  return item && item->bottom > item->top ? item->bottom - item->top : 0;
}
RT_ENTRY void DragItemLeftSet(RuntimeObject* package, int32_t value) noexcept {
  DragPackageData* d;
  if (DragPackageItem* item = WriteItem(package, &d)) {
    const int64_t left = int64_t(value) - d->readOffsetX;
    // Moves the whole box. The right edge comes first because it needs the old left one: with
    // edges 110 and 160, a new left of 130 moves the right edge by 20 to 180, and the width stays
    // 50 unless an edge is clamped.
    item->right = Clamp(item->right + (left - item->left));
    item->left = Clamp(left);
  }
}
RT_ENTRY void DragItemTopSet(RuntimeObject* package, int32_t value) noexcept {
  DragPackageData* d;
  if (DragPackageItem* item = WriteItem(package, &d)) {
    const int64_t top = int64_t(value) - d->readOffsetY;
    // The bottom edge is moved before the old top is overwritten, for the same reason as in
    // DragItemLeftSet.
    item->bottom = Clamp(item->bottom + (top - item->top));
    item->top = Clamp(top);
  }
}
RT_ENTRY void DragItemWidthSet(RuntimeObject* package, int32_t value) noexcept {
  DragPackageData* d;
  // The left edge stays in place. A negative width puts the right edge before it, and
  // DragItemWidth then reads 0.
  if (DragPackageItem* item = WriteItem(package, &d)) item->right = Clamp(int64_t(item->left) + value);
}
RT_ENTRY void DragItemHeightSet(RuntimeObject* package, int32_t value) noexcept {
  DragPackageData* d;
  if (DragPackageItem* item = WriteItem(package, &d)) item->bottom = Clamp(int64_t(item->top) + value);
}

namespace {
// The walk of both bounds operations: the box starts at (x, y) moved by
// the item offset already set.
void BoundsWalk(DragPackageData* d, RuntimeObject* window, int64_t x, int64_t y, int32_t width,
                int32_t height, RuntimeObject* source) {
  ObjectReplace(&d->source, source);
  UserWindowData* w = UserWindowOf(window);
  // Without a window the view is null, the loop does not run and the box stays as given.
  d->view = w ? w->view : nullptr;
  int64_t left = x, top = y, right = x + width, bottom = y + height;
  // An embedded window's bounds are relative to the one it is embedded in;
  // the chain is bounded so that a cycle made by mistake cannot hang us.
  for (int depth = 0; w && w->embeddedInto && depth < 64; ++depth) {
    // For a window embedded at (20, 30), a box at (5, 5) moves to (25, 35). The item offset grows
    // by the same amount, so items added later land in the same coordinates.
    const int32_t dx = w->requested.left, dy = w->requested.top;
    left += dx; right += dx; top += dy; bottom += dy;
    d->itemOffsetX += dx;
    d->itemOffsetY += dy;
    w = UserWindowOf(w->embeddedInto);
    // Each outer window that has a view replaces the one found so far, so the outermost of them
    // remains; one without a view changes nothing.
    if (w && w->view) d->view = w->view;
  }
  // Narrowed only after the whole chain has been added up, so a large value on the way can still
  // come back into range.
  d->current->left = Clamp(left);
  d->current->top = Clamp(top);
  d->current->right = Clamp(right);
  d->current->bottom = Clamp(bottom);
}
}  // namespace

RT_ENTRY void DragPackageSetBounds(RuntimeObject* package, RuntimeObject* window, int32_t x,
                                   int32_t y, int32_t width, int32_t height,
                                   RuntimeObject* source) noexcept {
  DragPackageData* d = DragPackageOf(package);
  if (!d || !d->current) {
    RT_CHECK_FAILED("drag package without a current item");
    return;
  }
  BoundsWalk(d, window, x, y, width, height, source);
}

RT_ENTRY void DragPackageSetBoundsForControl(RuntimeObject* package, RuntimeObject* control,
                                             int32_t x, int32_t y, int32_t width, int32_t height,
                                             RuntimeObject* source) noexcept {
  DragPackageData* d = DragPackageOf(package);
  if (!d || !d->current) {
    RT_CHECK_FAILED("drag package without a current item");
    return;
  }
  ShortRect bounds{};
  RuntimeObject* window = nullptr;
  // Asks for the control's bounds and its window together. When either is lacking, the package
  // keeps its old box, offsets and source.
  if (!ControlInputServicesGet().boundsOf(control, &bounds, &window) || !UserWindowOf(window)) {
    RT_CHECK_FAILED("drag bounds for something that is no control in a window");
    return;
  }
  int64_t dx = bounds.left, dy = bounds.top;
  UserWindowData* w = UserWindowOf(window);
  // Takes off in advance what BoundsWalk will add, so the control's bounds are not shifted twice.
  // With bounds at 120, the window embedded at 20 and x 5, dx becomes 100, the walk starts at 105
  // and ends at 125, which is 120 + 5. Both loops need the same depth limit for this to cancel
  // out.
  for (int depth = 0; w && w->embeddedInto && depth < 64; ++depth) {
    dx -= w->requested.left;
    dy -= w->requested.top;
    w = UserWindowOf(w->embeddedInto);
  }
  // Assigned rather than added, so a repeated call starts afresh. In the example above the walk
  // raises 100 back to 120, the control's own left edge, for items added later.
  d->itemOffsetX = int32_t(dx);
  d->itemOffsetY = int32_t(dy);
  BoundsWalk(d, window, int64_t(x) + dx, int64_t(y) + dy, width, height, source);
}

RT_ENTRY RuntimeObject* DragPackageForControl(RuntimeObject* window, int32_t x, int32_t y,
                                              int32_t width, int32_t height) noexcept {
  // This single reference goes to the caller. The package names no drag source; DragSourceSet can
  // supply one afterwards.
  RuntimeObject* package = ClassRefNewInstance(DragPackageClassRef());
  if (!package) return nullptr;
  DragPackageSetBounds(package, window, x, y, width, height, nullptr);
  return package;
}

// The caller receives its own reference and must release it; the package keeps the source as well.
RT_ENTRY RuntimeObject* DragSourceGet(RuntimeObject* package) noexcept {
  DragPackageData* d = DragPackageOf(package);
  return d ? Retained(d->source) : nullptr;
}
RT_ENTRY void DragSourceSet(RuntimeObject* package, RuntimeObject* source) noexcept {
  if (DragPackageData* d = DragPackageOf(package)) ObjectReplace(&d->source, source);
}
