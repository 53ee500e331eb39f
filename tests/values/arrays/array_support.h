// Small seams shared by the array tests: typed calls of table slots as
// compiled code makes them, an owning array pointer, and test records.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "values/arrays/array.h"
#include "core/strings/string_core.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "tests/support/texts.h"
#include "core/strings/text_record.h"

struct ArrayReleaser {
  void operator()(RuntimeArray* a) const { ArrayRelease(a); }
};
// Owns one reference to an array.
using ArrayPtr = std::unique_ptr<RuntimeArray, ArrayReleaser>;

// A function called through another cdecl signature, as compiled code calls
// the variadic entry points.
template <typename Fn, typename G>
Fn CallAs(G* fn) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(fn));
}

template <typename T>
T SlotGet(RuntimeArray* a, int32_t i) {
  return ArraySlotAs<ArrayGet1Slot<T>>(a->table->get)(a, i);
}
template <typename T>
T SlotGet2(RuntimeArray* a, int32_t i, int32_t j) {
  return ArraySlotAs<ArrayGet2Slot<T>>(a->table->get)(a, i, j);
}
template <typename T>
void SlotSet(RuntimeArray* a, T v, int32_t i) {
  ArraySlotAs<ArraySet1Slot<T>>(a->table->set)(a, v, i);
}
template <typename T>
void SlotSet2(RuntimeArray* a, T v, int32_t i, int32_t j) {
  ArraySlotAs<ArraySet2Slot<T>>(a->table->set)(a, v, i, j);
}
template <typename T>
void SlotInsert(RuntimeArray* a, int32_t index, T v) {
  ArraySlotAs<ArrayInsertSlot<T>>(a->table->insert)(a, index, v);
}
template <typename T>
int32_t SlotIndexOf(RuntimeArray* a, T v, int32_t start) {
  return ArraySlotAs<ArrayIndexOfSlot<T>>(a->table->indexOf)(a, v, start);
}
inline void SlotRedim1(RuntimeArray* a, int32_t ub) {
  ArraySlotAs<ArrayRedim1Slot>(a->table->redim)(a, ub);
}
inline int32_t UB(RuntimeArray* a, int32_t dimension = 1) { return a->table->ubound(a, dimension); }

// A plain test class with no descriptor, and one derived from it.
inline RuntimeClass MakeTestClass(const char* name, RuntimeClass* parent) {
  RuntimeClass c{};
  c.name = name;
  c.parent = parent;
  c.instanceSize = sizeof(RuntimeObject);
  return c;
}
