// The controls that only report the mouse: a caption in a text style
// ("TextItem") and an invisible area configured by two settings
// ("MouseTarget"). Their peers have no native window: the window draws the
// caption (DrawIntoContext) and its per-control dispatch hands them the
// mouse in window coordinates.
#pragma once

#include "controls/pattern/control_event_sink.h"
#include "controls/styles/text_style_properties.h"

struct TextMouseData {
  UserControlData base;
  TextStyleBlock style;
  StringRecord* caption;  // owned
};
static_assert(sizeof(TextMouseData) == 76 && offsetof(TextMouseData, caption) == 72);
struct MouseAreaData {
  UserControlData base;
  int32_t settingA, settingB;
};
static_assert(sizeof(MouseAreaData) == 68 && offsetof(MouseAreaData, settingB) == 64);

RT_DECLARE_BUILTIN_CLASS(TextItem);
RT_DECLARE_BUILTIN_CLASS(MouseTarget);

// The text-mouse peer: shows its caption in its style.
class TextMousePeer final : public ControlPeer {
 public:
  // caption: one reference taken over; style: its font-name reference too.
  TextMousePeer(ControlPeer* parent, WindowView* view, int32_t page, StringRecord* caption,
                TextStyleRecord style, ShortRect bounds) noexcept;
  ~TextMousePeer() override;
  bool OpenIn(ControlPeer* parentPeer) noexcept override;
  void Redraw(bool erase) noexcept override;
  // Shown or hidden: the window repaints the caption's area.
  void StateApply(int32_t code) noexcept override;
  void DrawIntoContext(DrawingContext* context, int32_t x, int32_t y) noexcept override;
  bool MouseDownAt(int32_t x, int32_t y, uint32_t modifiers) noexcept override;
  bool MouseDragAt(int32_t x, int32_t y) noexcept override;
  bool MouseUpAt(int32_t x, int32_t y) noexcept override;
  // Takes the caption's reference over.
  void MouseCaptionSet(StringRecord* caption) noexcept;
  // Takes the record (its font-name reference) over.
  void PeerTextStyleApply(TextStyleRecord style) noexcept;
  StringRecord* Caption() const noexcept { return caption_; }
  const TextStyleRecord& Style() const noexcept { return style_; }

 private:
  StringRecord* caption_;
  TextStyleRecord style_;
};

// The mouse-area peer: its two settings belong to it alone.
class MouseAreaPeer final : public ControlPeer {
 public:
  MouseAreaPeer(ControlPeer* parent, WindowView* view, int32_t page, int32_t settingA,
                int32_t settingB, ShortRect bounds) noexcept;
  ~MouseAreaPeer() override;
  bool OpenIn(ControlPeer* parentPeer) noexcept override;
  bool MouseDownAt(int32_t x, int32_t y, uint32_t modifiers) noexcept override;
  bool MouseDragAt(int32_t x, int32_t y) noexcept override;
  bool MouseUpAt(int32_t x, int32_t y) noexcept override;
  void AreaSettingASet(int32_t value) noexcept { settingA = value; }
  void AreaSettingBSet(int32_t value) noexcept { settingB = value; }
  int32_t settingA, settingB;
};

// The factories the controls open through (a null peer when memory is
// short).
TextMousePeer* TextMousePeerCreate(int32_t, int32_t page, ControlPeer* parent, WindowView* view,
                                   StringRecord* caption, TextStyleRecord style,
                                   ShortRect bounds) noexcept;
MouseAreaPeer* MouseAreaPeerCreate(ControlPeer* parent, WindowView* view, int32_t page,
                                   int32_t settingA, int32_t settingB, ShortRect bounds) noexcept;

// Registers both classes' open operations (ControlsInstall calls it).
void MouseControlsInstall() noexcept;

// ---- Exported accessors: (control, ignored word[, value]) ----
// The caption with one reference for the caller (null for a null control,
// which is reported). The setter retains the new caption and hands the
// open peer one reference of its own.
RT_ENTRY StringRecord* TextMouseCaptionGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextMouseCaptionSet(RuntimeObject* control, int32_t,
                                  StringRecordRef caption) noexcept;
RT_ENTRY int32_t MouseAreaSettingAGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void MouseAreaSettingASet(RuntimeObject* control, int32_t, int32_t value) noexcept;
RT_ENTRY int32_t MouseAreaSettingBGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void MouseAreaSettingBSet(RuntimeObject* control, int32_t, int32_t value) noexcept;
// The text style of the class (see text_style_properties.h).
RT_ENTRY StringRecord* TextMouseFontNameGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextMouseFontNameSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept;
RT_ENTRY float TextMouseFontSizeGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextMouseFontSizeSet(RuntimeObject* control, int32_t, float size) noexcept;
RT_ENTRY RtBool TextMouseBoldGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextMouseBoldSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool TextMouseItalicGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextMouseItalicSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool TextMouseUnderlineGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextMouseUnderlineSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool TextMouseTextUnitGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TextMouseTextUnitSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
