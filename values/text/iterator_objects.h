// The iterator objects through which applications walk a text: by grapheme
// clusters (CharacterIteratorObject, whose values are Text) and by code
// points (CodePointIteratorObject, whose values are UInt32). MoveNext must
// be called once before the first Current.
#pragma once

#include "core/objects/class_descriptor.h"
#include "values/variants/variant.h"

// CharacterIteratorObjectClass / ...Descriptor and
// CodePointIteratorObjectClass / ...Descriptor.
RT_DECLARE_BUILTIN_CLASS(CharacterIteratorObject);
RT_DECLARE_BUILTIN_CLASS(CodePointIteratorObject);

// A new iterator object over the text (borrowed; the object keeps a
// reference of its own), before its first step, with one reference owned by
// the caller; null when it cannot be made.
RT_ENTRY RuntimeObject* CharacterIteratorObjectNew(TextRecord* text) noexcept;
RT_ENTRY RuntimeObject* CodePointIteratorObjectNew(TextRecord* text) noexcept;
// The first call moves to the first element, every later one to the next;
// true while there is an element to read (false for the empty text at
// once). Nil raises NilObjectException, an object of another class is a
// failed check; both give false.
RT_ENTRY RtBool CharacterIteratorObjectMoveNext(RuntimeObject* iterator) noexcept;
RT_ENTRY RtBool CodePointIteratorObjectMoveNext(RuntimeObject* iterator) noexcept;
// The current element as a new value: the cluster as a Text value, the code
// point as a UInt32 value. Read before the first MoveNext or after the end,
// it raises IteratorException (one message for each case) and gives nil;
// nil and other objects as for MoveNext, giving nil.
RT_ENTRY VariantValue CharacterIteratorObjectCurrent(RuntimeObject* iterator) noexcept;
RT_ENTRY VariantValue CodePointIteratorObjectCurrent(RuntimeObject* iterator) noexcept;
