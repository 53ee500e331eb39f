// The text field as a list's in-place cell editor.
//
// Each editor is a text field framework object of its own with the
// field's plain peer (multi-line for a multi-line cell) opened in the
// list's window: the text, selection, alignment, style and number format
// are the field's code. The peer's event sink is the list's listener, a
// text field sink that raises the editor object's own events first and
// then tells the list (every typed character, before the field acts on
// it; text changes the user made; focus gained and lost).
#pragma once

#include "controls/listbox/list_editor.h"

// The factory ControlsInstall installs (ListCellEditorFactorySet).
const ListCellEditorFactory& TextCellEditorFactory() noexcept;
