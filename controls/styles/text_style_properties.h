// The six text-style properties of a control class, as one accessor family
// generated per class: font name, size, bold, italic, underline, text unit.
//
// A setter stores into the class's TextStyleBlock; when the control's peer
// exists the whole style (not only the changed field) goes to the class's
// peer operation as a TextStyleRecord by value, whose font-name reference
// the operation takes over. Getters read the block; the font name comes
// with one reference for the caller.
#pragma once

#include "controls/pattern/user_control.h"
#include "controls/styles/text_style_block.h"
#include "core/strings/string_core.h"

// Block: the class's style block inside a control, or null (not that
// class). Forward: hands a record to the open peer.
template <TextStyleBlock* (*Block)(RuntimeObject*), void (*Forward)(RuntimeObject*, TextStyleRecord)>
struct TextStyleAccessors {
  static void Changed(RuntimeObject* control, const TextStyleBlock* block) noexcept {
    UserControlData* d = UserControlOf(control);
    if (!d || !d->peer) return;
    TextStyleRecord record{};
    TextStyleCopy(&record, block);
    Forward(control, record);
  }
  static StringRecord* FontNameGet(RuntimeObject* control) noexcept {
    TextStyleBlock* b = Block(control);
    if (!b) return nullptr;
    StringRetainRecord(b->fontName);
    return b->fontName;
  }
  static void FontNameSet(RuntimeObject* control, StringRecord* name) noexcept {
    TextStyleBlock* b = Block(control);
    if (!b) return;
    StringRetainRecord(name);
    StringRecord* old = b->fontName;
    b->fontName = name;
    StringRelease(old);
    Changed(control, b);
  }
  static float SizeGet(RuntimeObject* control) noexcept {
    TextStyleBlock* b = Block(control);
    return b ? b->size : 0.0f;
  }
  static void SizeSet(RuntimeObject* control, float size) noexcept {
    TextStyleBlock* b = Block(control);
    if (!b) return;
    b->size = size;
    Changed(control, b);
  }
  template <uint8_t TextStyleBlock::*Field>
  static RtBool FlagGet(RuntimeObject* control) noexcept {
    TextStyleBlock* b = Block(control);
    return b ? RtBoolOf(b->*Field != 0) : 0;
  }
  template <uint8_t TextStyleBlock::*Field>
  static void FlagSet(RuntimeObject* control, RtBool value) noexcept {
    TextStyleBlock* b = Block(control);
    if (!b) return;
    b->*Field = (value & 0xFF) ? 1 : 0;
    Changed(control, b);
  }
  // The text unit keeps its byte as given (0 default, 1 pixel, 2 point,
  // 3 inch, 4 millimetre; a Boolean true is 1).
  static RtBool UnitGet(RuntimeObject* control) noexcept {
    TextStyleBlock* b = Block(control);
    return b ? RtBool(b->textUnit) : 0;
  }
  static void UnitSet(RuntimeObject* control, RtBool value) noexcept {
    TextStyleBlock* b = Block(control);
    if (!b) return;
    b->textUnit = uint8_t(value & 0xFF);
    Changed(control, b);
  }
};

// Defines (in the class's .cpp) the twelve exported accessors
// `<Prefix>FontNameGet` ... `<Prefix>TextUnitSet`, declared one by one in
// the class's header.
#define RT_TEXT_STYLE_ACCESSORS_DEFINE(Prefix, Accessors)                                          \
  RT_ENTRY StringRecord* Prefix##FontNameGet(RuntimeObject* c, int32_t) noexcept {                 \
    return Accessors::FontNameGet(c);                                                             \
  }                                                                                               \
  RT_ENTRY void Prefix##FontNameSet(RuntimeObject* c, int32_t, StringRecordRef v) noexcept {       \
    Accessors::FontNameSet(c, v);                                                                 \
  }                                                                                               \
  RT_ENTRY float Prefix##FontSizeGet(RuntimeObject* c, int32_t) noexcept {                         \
    return Accessors::SizeGet(c);                                                                 \
  }                                                                                               \
  RT_ENTRY void Prefix##FontSizeSet(RuntimeObject* c, int32_t, float v) noexcept {                 \
    Accessors::SizeSet(c, v);                                                                     \
  }                                                                                               \
  RT_ENTRY RtBool Prefix##BoldGet(RuntimeObject* c, int32_t) noexcept {                            \
    return Accessors::template FlagGet<&TextStyleBlock::bold>(c);                                 \
  }                                                                                               \
  RT_ENTRY void Prefix##BoldSet(RuntimeObject* c, int32_t, RtBool v) noexcept {                    \
    Accessors::template FlagSet<&TextStyleBlock::bold>(c, v);                                     \
  }                                                                                               \
  RT_ENTRY RtBool Prefix##ItalicGet(RuntimeObject* c, int32_t) noexcept {                          \
    return Accessors::template FlagGet<&TextStyleBlock::italic>(c);                               \
  }                                                                                               \
  RT_ENTRY void Prefix##ItalicSet(RuntimeObject* c, int32_t, RtBool v) noexcept {                  \
    Accessors::template FlagSet<&TextStyleBlock::italic>(c, v);                                   \
  }                                                                                               \
  RT_ENTRY RtBool Prefix##UnderlineGet(RuntimeObject* c, int32_t) noexcept {                       \
    return Accessors::template FlagGet<&TextStyleBlock::underline>(c);                            \
  }                                                                                               \
  RT_ENTRY void Prefix##UnderlineSet(RuntimeObject* c, int32_t, RtBool v) noexcept {               \
    Accessors::template FlagSet<&TextStyleBlock::underline>(c, v);                                \
  }                                                                                               \
  RT_ENTRY RtBool Prefix##TextUnitGet(RuntimeObject* c, int32_t) noexcept {                        \
    return Accessors::UnitGet(c);                             \
  }                                                                                               \
  RT_ENTRY void Prefix##TextUnitSet(RuntimeObject* c, int32_t, RtBool v) noexcept {                \
    Accessors::UnitSet(c, v);                                 \
  }                                                                                               \
  static_assert(true)
