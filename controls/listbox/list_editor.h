// The in-place editor of the multi-column list's editable cells.
//
// The list reaches its editor only through ListCellEditor, made by the
// installed ListCellEditorFactory, so that the text field family can
// supply its own peers without the list knowing them (ControlsInstall puts
// the text field's in; tests put their own). Until a factory is installed
// no cell can be edited.
//
// Texts cross the interface in UTF-8; the editor keeps its own units.
#pragma once

#include <cstdint>

#include "core/strings/string_record.h"
#include "graphics/context/drawing_types.h"
#include "shell/windowing/control_peer.h"

// What the editor tells its list. Each call may end the edit, and with it
// destroy the editor: an editor must not touch itself after notifying.
class ListCellEditorSink {
 public:
  virtual ~ListCellEditorSink() = default;
  // A key the editor got (13 Return, 3 Enter, 27 Escape, or a character):
  // true when the list took it and the editor must not act on it.
  virtual bool ListEditorKey(uint32_t key) noexcept = 0;
  virtual void ListEditorTextChanged() noexcept = 0;
  virtual void ListEditorFocusGained() noexcept = 0;
  virtual void ListEditorFocusLost() noexcept = 0;
};

class ListCellEditor {
 public:
  virtual ~ListCellEditor() = default;
  // The whole text, one reference for the caller (null when empty or
  // memory is short).
  virtual StringRecord* TextGet() noexcept = 0;
  // `text` borrowed (UTF-8 or any encoding the string services convert).
  virtual void TextSet(StringRecord* text) noexcept = 0;
  virtual void SelectAll() noexcept = 0;
  // 1 left, 3 right.
  virtual void AlignmentSet(int32_t alignment) noexcept = 0;
  // The text style: face (null: the default), size, style bits.
  virtual void StyleSet(StringRecord* fontName, float size, int32_t bits) noexcept = 0;
  // Moves the editor to `rect` (window coordinates of the list's window).
  virtual void Place(const ShortRect& rect) noexcept = 0;
  virtual void Show(bool shown) noexcept = 0;
  // Gives the editor the keyboard focus; false when it cannot take it.
  virtual bool Focus() noexcept = 0;
  // The native window, for tests and focus checks (null when none).
  virtual HWND Handle() const noexcept = 0;
};

// Makes an editor in `list`'s window that reports to `sink`; null when it
// cannot be made. Destroy takes an editor made by the same factory.
struct ListCellEditorFactory {
  ListCellEditor* (*make)(ControlPeer* list, bool multiLine, ListCellEditorSink* sink) = nullptr;
  void (*destroy)(ListCellEditor* editor) = nullptr;
};

// The factory in force (both entries null when none is installed).
const ListCellEditorFactory& ListCellEditorFactoryCurrent() noexcept;
// Installs `factory` (an entry null: none) and returns the one that was in
// force.
ListCellEditorFactory ListCellEditorFactorySet(const ListCellEditorFactory& factory) noexcept;
