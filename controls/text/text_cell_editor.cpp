#include "controls/text/text_cell_editor.h"

#include <new>

#include "controls/container/control_container.h"
#include "controls/text/text_edit.h"
#include "controls/text/text_edit_peers.h"
#include "core/base/memory.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/object_hold.h"
#include "core/strings/string_core.h"

namespace {

// The character a key text names (KeyTextOfCharacter's inverse): one byte
// below 128, else the code point's UTF-8.
uint32_t CharacterOfKeyText(const StringRecord* text) {
  const uint32_t n = StringByteLength(text);
  if (n == 0) return 0;
  const uint8_t* b = StringBytes(text);
  if (n == 1 || b[0] < 0x80) return b[0];
  const uint32_t count = b[0] >= 0xF0 ? 4 : b[0] >= 0xE0 ? 3 : 2;
  if (n < count) return 0xFFFD;
  uint32_t code = b[0] & (0x7F >> count);
  for (uint32_t i = 1; i < count; ++i) code = (code << 6) | (b[i] & 0x3F);
  return code;
}

// The list's listener as the editor peer's sink. The list may end the edit
// in any notification, and with it destroy this listener and close the
// peer: nothing of either is touched after the list was told, and the
// peer's own bracket keeps it until the notification is done.
class CellEditorListener final : public TextEditSink {
 public:
  CellEditorListener(RuntimeObject* field, ListCellEditorSink* list) noexcept
      : TextEditSink(field), list_(list) {}

  bool KeyDown(ControlPeer* peer, StringRecord* text) noexcept override {
    const uint32_t code = CharacterOfKeyText(text);
    ListCellEditorSink* list = list_;
    // The editor object's own key event first (it takes the text over).
    if (TextEditSink::KeyDown(peer, text) || peer->closed) return true;
    return list->ListEditorKey(code);
  }
  bool GotFocus(ControlPeer* peer) noexcept override {
    ListCellEditorSink* list = list_;
    if (TextEditSink::GotFocus(peer) || peer->closed) return true;
    list->ListEditorFocusGained();
    return peer->closed != 0;
  }
  bool LostFocus(ControlPeer* peer) noexcept override {
    ListCellEditorSink* list = list_;
    if (TextEditSink::LostFocus(peer) || peer->closed) return true;
    list->ListEditorFocusLost();
    return peer->closed != 0;
  }
  void TextChanged(TextEditPeer* peer) noexcept override {
    TextEditData* d = TextEditOf(control_);
    // The field's own rewrites and the list's setting of the text are no
    // change of the user's.
    if (!d || d->textChangedGuard) return;
    ListCellEditorSink* list = list_;
    // Unlike the focus and key messages, a change notification reaches the
    // peer through its parent's window with no bracket of the peer's own.
    peer->EventBegin();
    TextEditSink::TextChanged(peer);
    if (!peer->closed) list->ListEditorTextChanged();
    peer->EventEnd();
  }

 private:
  ListCellEditorSink* list_;
};

class TextCellEditor final : public ListCellEditor {
 public:
  RT_HEAP_ALLOCATED
  ~TextCellEditor() override {
    if (peer_) {
      // Nothing may report the focus leaving a closing editor.
      peer_->UserObjectAttach(nullptr);
      ControlPeerClose(field_);
      peer_ = nullptr;
    }
    ObjectRelease(field_);
    delete listener_;
  }

  bool Make(ControlPeer* list, bool multiLine, ListCellEditorSink* sink) noexcept {
    if (!list || !list->Handle()) return false;
    ClassNewInstance(&TextFieldDescriptor, &field_);
    TextEditData* d = TextEditOf(field_);
    if (!d) return false;
    d->multiLine = multiLine ? 1 : 0;
    d->border = 1;
    d->base.visible = 0;
    listener_ = new (std::nothrow) CellEditorListener(field_, sink);
    if (!listener_) return false;
    // Off screen and hidden until the list places and shows it.
    const uint32_t topLeft = ShortRectPackFirst(-10, -10);
    TextEditPeer* peer =
        multiLine ? new (std::nothrow) TextEditPeer(TextEditPeer::MultiLinePlain{}, listener_, list,
                                                    nullptr, list->page, d->border, TextStyleRecord{},
                                                    topLeft, topLeft)
                  : new (std::nothrow) TextEditPeer(TextEditPeer::SingleLinePlain{}, listener_, list,
                                                    nullptr, 1, list->page, d->border,
                                                    TextStyleRecord{}, topLeft, topLeft);
    if (!peer) return false;
    peer->visible = 0;
    peer->control = field_;
    d->base.peer = peer;
    if (!peer->OpenIn(list)) {
      d->base.peer = nullptr;
      peer->UserObjectAttach(nullptr);
      delete peer;
      return false;
    }
    peer->field = field_;
    peer_ = peer;
    return true;
  }

  StringRecord* TextGet() noexcept override {
    StringRecord* text = TextEditControlText(field_, 0);
    if (text && text->length == 0) {
      StringRelease(text);
      text = nullptr;
    }
    return text;
  }
  void TextSet(StringRecord* text) noexcept override {
    TextEditData* d = TextEditOf(field_);
    StringRecord* empty = text ? nullptr : StringMakeEmpty();
    d->textChangedGuard = 1;
    TextEditSetText(field_, 0, text ? text : empty);
    d->textChangedGuard = 0;
    StringRelease(empty);
  }
  void SelectAll() noexcept override { TextEditSelectAll(field_); }
  void AlignmentSet(int32_t alignment) noexcept override {
    TextEditAlignmentSet(field_, 0, alignment == 3 ? 2 : 0);
  }
  void StyleSet(StringRecord* fontName, float size, int32_t bits) noexcept override {
    TextStyleRecord style{};
    StringRetainRecord(fontName);
    style.fontName = fontName;
    style.size = size;
    style.bold = (bits & 1) ? 1 : 0;
    style.italic = (bits & 2) ? 1 : 0;
    style.underline = (bits & 4) ? 1 : 0;
    peer_->StyleSet(style);
  }
  void Place(const ShortRect& rect) noexcept override { peer_->MoveTo(&rect, true); }
  void Show(bool shown) noexcept override {
    TextEditOf(field_)->base.visible = shown ? 1 : 0;
    peer_->StateApply(shown ? 7 : 8);
  }
  bool Focus() noexcept override {
    TextEditPeer* peer = peer_;
    if (!peer->FocusTake()) return false;
    HWND control = peer->Control();
    // Taking the focus tells the list, which may end the edit and destroy
    // this editor: only the bracketed peer is touched after.
    peer->EventBegin();
    PeerFocusSet(peer);
    if (peer->EventEnd()) return false;
    return GetFocus() == control;
  }
  HWND Handle() const noexcept override { return peer_ ? peer_->Control() : nullptr; }

 private:
  RuntimeObject* field_ = nullptr;
  CellEditorListener* listener_ = nullptr;
  TextEditPeer* peer_ = nullptr;
};

ListCellEditor* Make(ControlPeer* list, bool multiLine, ListCellEditorSink* sink) {
  auto* editor = new (std::nothrow) TextCellEditor;
  if (editor && !editor->Make(list, multiLine, sink)) {
    delete editor;
    return nullptr;
  }
  return editor;
}

void Destroy(ListCellEditor* editor) { delete static_cast<TextCellEditor*>(editor); }

const ListCellEditorFactory kFactory{&Make, &Destroy};

}  // namespace

const ListCellEditorFactory& TextCellEditorFactory() noexcept { return kFactory; }
