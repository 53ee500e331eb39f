/*
 * Wraps a current position and an end position in a text as a runtime object that is stepped with
 * MoveNext and read with Current. The New functions make the object, reach its private data
 * through DataOf and set both positions. MoveNext and Current fetch that data again and share the
 * started flag, which tells an iterator not yet stepped from one standing on its first element.
 * The destruct callbacks drop what the positions hold when the object dies.
 */
#include "values/text/iterator_objects.h"

#include "core/base/check.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "text/iterators/character_iterator.h"
#include "text/iterators/code_point_iterator.h"
#include "text/records/text_exceptions.h"

namespace {

// Zero-filled when an object is made, which is the state of an iterator
// that walks nothing.
struct CharacterIteratorData {
  CharacterIterator current;
  CharacterIterator end;
  // Needed because current already stands on the first element before the first MoveNext; the
  // positions alone cannot show whether that step was made.
  uint8_t started;
};

struct CodePointIteratorData {
  CodePointIterator current;
  CodePointIterator end;
  uint8_t started;
};

void CharacterDataDestruct(void* data, RuntimeObject*) {
  auto* p = static_cast<CharacterIteratorData*>(data);
  CharacterIteratorDestroy(&p->current);
  CharacterIteratorDestroy(&p->end);
}

void CodePointDataDestruct(void* data, RuntimeObject*) {
  auto* p = static_cast<CodePointIteratorData*>(data);
  // The private data is freed with the object, never destroyed as C++
  // members: the references go here.
  TextRelease(p->current.text);
  // Cleared after the release so that no stale pointer stays in the data.
  p->current.text = nullptr;
  TextRelease(p->end.text);
  p->end.text = nullptr;
}

const ClassDescriptorOperations kCharacterOperations = {nullptr, CharacterDataDestruct};
const ClassDescriptorOperations kCodePointOperations = {nullptr, CodePointDataDestruct};

constexpr char kBeforeFirstStep[] = "The iterator was read before its first MoveNext.";
constexpr char kAfterEnd[] = "The iterator was read after its end.";

}  // namespace

RT_DEFINE_BUILTIN_CLASS(CharacterIteratorObject, nullptr, nullptr, sizeof(RuntimeObject),
                        CharacterIteratorData, &kCharacterOperations);
RT_DEFINE_BUILTIN_CLASS(CodePointIteratorObject, nullptr, nullptr, sizeof(RuntimeObject),
                        CodePointIteratorData, &kCodePointOperations);

namespace {

RuntimeObject* NewInstance(ClassDescriptor* descriptor) {
  RuntimeObject* object = nullptr;
  ClassNewInstance(descriptor, &object);
  if (object && ObjectIsStandIn(object)) {
    ObjectRelease(object);
    return nullptr;
  }
  return object;
}

// The private data of an iterator object of the descriptor's class; nil
// raises, another object is a failed check; both give null.
template <typename Data>
Data* DataOf(ClassDescriptor* descriptor, RuntimeObject* object) {
  if (!object) {
    RaiseNilObject();
    return nullptr;
  }
  if (ObjectIsStandIn(object) || !descriptor->linkedClass ||
      !ObjectIsA(object, descriptor->linkedClass)) {
    RT_CHECK_FAILED("not an iterator object of this kind");
    return nullptr;
  }
  return static_cast<Data*>(ClassPrivateData(descriptor, object));
}

// The checks of Current: true when the current element may be read.
bool Readable(bool started, bool atEnd) {
  // Tested before the end, so an unstepped iterator over an empty text reports the missing first
  // step and not the end.
  if (!started) {
    TextRaise(&IteratorExceptionDescriptor, kBeforeFirstStep);
    return false;
  }
  if (atEnd) {
    TextRaise(&IteratorExceptionDescriptor, kAfterEnd);
    return false;
  }
  return true;
}

}  // namespace

RT_ENTRY RuntimeObject* CharacterIteratorObjectNew(TextRecord* text) noexcept {
  RuntimeObject* object = NewInstance(&CharacterIteratorObjectDescriptor);
  auto* data = object ? DataOf<CharacterIteratorData>(&CharacterIteratorObjectDescriptor, object)
                      : nullptr;
  // Covers two cases: no object, which returns null, and an object whose data could not be
  // reached, which is returned without positions being set.
  if (!data) return object;
  CharacterIteratorBegin(&text, &data->current);
  CharacterIteratorEnd(&text, &data->end);
  data->started = 0;
  return object;
}

RT_ENTRY RuntimeObject* CodePointIteratorObjectNew(TextRecord* text) noexcept {
  RuntimeObject* object = NewInstance(&CodePointIteratorObjectDescriptor);
  auto* data = object ? DataOf<CodePointIteratorData>(&CodePointIteratorObjectDescriptor, object)
                      : nullptr;
  if (!data) return object;
  CodePointIteratorBegin(&text, &data->current);
  CodePointIteratorEnd(&text, &data->end);
  data->started = 0;
  return object;
}

RT_ENTRY RtBool CharacterIteratorObjectMoveNext(RuntimeObject* iterator) noexcept {
  auto* data = DataOf<CharacterIteratorData>(&CharacterIteratorObjectDescriptor, iterator);
  if (!data) return 0;
  // For a text of two clusters, the first call only sets started and gives true, the second
  // advances and gives true, the third advances to the end and gives false. Later calls stop at
  // the first test, so current never moves past end.
  if (data->started) {
    if (!CharacterIteratorDiffers(data->current, data->end)) return 0;
    CharacterIteratorNext(&data->current);
  } else {
    data->started = 1;
  }
  return RtBoolOf(CharacterIteratorDiffers(data->current, data->end));
}

RT_ENTRY RtBool CodePointIteratorObjectMoveNext(RuntimeObject* iterator) noexcept {
  auto* data = DataOf<CodePointIteratorData>(&CodePointIteratorObjectDescriptor, iterator);
  if (!data) return 0;
  // The same protocol as for clusters: the first call leaves the position alone, and a finished
  // iterator is not advanced again.
  if (data->started) {
    if (!CodePointIteratorDiffers(&data->current, &data->end)) return 0;
    CodePointIteratorAdvance(&data->current);
  } else {
    data->started = 1;
  }
  return CodePointIteratorDiffers(&data->current, &data->end);
}

RT_ENTRY VariantValue CharacterIteratorObjectCurrent(RuntimeObject* iterator) noexcept {
  auto* data = DataOf<CharacterIteratorData>(&CharacterIteratorObjectDescriptor, iterator);
  if (!data) return 0;
  if (!Readable(data->started, !CharacterIteratorDiffers(data->current, data->end))) return 0;
  // VariantFromText takes a reference of its own, so the value stays valid after the iterator
  // moves on or is released.
  return VariantFromText(data->current.current);
}

RT_ENTRY VariantValue CodePointIteratorObjectCurrent(RuntimeObject* iterator) noexcept {
  auto* data = DataOf<CodePointIteratorData>(&CodePointIteratorObjectDescriptor, iterator);
  if (!data) return 0;
  if (!Readable(data->started, !CodePointIteratorDiffers(&data->current, &data->end))) return 0;
  // The code point is copied into the value; code point 0 needs no box, the others are boxed and
  // give nil if the box cannot be made.
  return VariantFromUInt32(data->current.current);
}
