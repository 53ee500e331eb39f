// The pulled item list: a user-subclassable class that fills its list by
// pulling items from its first event ("NextItem": handler(object) -> new
// object or null).
#pragma once

#include "core/containers/pointer_list.h"
#include "core/objects/class_ref.h"

struct PulledItemListRecord {
  RuntimeObject header;
  PointerList* items;   // owned; one reference per item
  uint8_t exhausted;
};
static_assert(offsetof(PulledItemListRecord, items) == 24);
static_assert(offsetof(PulledItemListRecord, exhausted) == 28);
static_assert(sizeof(PulledItemListRecord) == 32);
RT_DECLARE_BUILTIN_CLASS(PulledItemList);
// The class reference of the list class (its event pairs resolve with it).
ClassRef* PulledItemListClassRef() noexcept;
extern const char kPulledItemListName[];  // 12 characters

RT_ENTRY void PulledItemListConstruct(RuntimeObject* object) noexcept;
RT_ENTRY void PulledItemListDestruct(RuntimeObject* object) noexcept;
// The next item (the caller's reference; the list keeps its own), or null
// once the event gives none (then never again).
RT_ENTRY RuntimeObject* PulledItemListNext(RuntimeObject* object) noexcept;
// Item at a 1-based index (one new reference), pulling as needed; null when
// index < 1 or the items run out first.
RT_ENTRY RuntimeObject* PulledItemListItemAt(RuntimeObject* object, int32_t index) noexcept;
// Number of items after pulling all.
RT_ENTRY int32_t PulledItemListCount(RuntimeObject* object) noexcept;

