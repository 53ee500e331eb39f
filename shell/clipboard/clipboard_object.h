// The clipboard as a framework object ("Clipboard", no events): text put
// on it (any encoding in, UTF-16 on the clipboard), text read back (UTF-8)
// and whether text is there.
//
// The system clipboard is one per session and only one party may hold it
// open at a time. Putting text opens and closes it at once (through the
// windowing layer's clipboard service). Reading opens it for the object
// and keeps it open, so that several reads see one content, until the
// object is closed or destroyed; putting text through an object that holds
// it open closes it first, since the service opens it for itself.
#pragma once

#include "core/objects/class_ref.h"

struct ClipboardData {
  uint8_t open;  // the system clipboard is open for this object
  uint8_t reserved[3];
};

RT_DECLARE_BUILTIN_CLASS(Clipboard);

// The clipboard data of an object, or null (null or another class).
ClipboardData* ClipboardOf(RuntimeObject* clipboard) noexcept;

// The class reference (no events).
RT_ENTRY ClassRef* ClipboardClassRef() noexcept;
// open = false.
RT_ENTRY void ClipboardInit(RuntimeObject* clipboard) noexcept;
// Closes the system clipboard when the object holds it open.
RT_ENTRY void ClipboardDestroy(RuntimeObject* clipboard) noexcept;
// The same, for user code that is done reading.
RT_ENTRY void ClipboardClose(RuntimeObject* clipboard) noexcept;
// (clipboard, ignored word, text): replaces the clipboard's content with
// the text (null: the empty text). Borrowed.
RT_ENTRY void ClipboardSetText(RuntimeObject* clipboard, int32_t, StringRecordRef text) noexcept;
// (clipboard, ignored word): the clipboard's text in UTF-8 with one
// reference for the caller; null when it holds none or cannot be opened.
RT_ENTRY StringRecord* ClipboardTextGet(RuntimeObject* clipboard, int32_t) noexcept;
// (clipboard, ignored word): true when the clipboard holds text.
RT_ENTRY RtBool ClipboardTextAvailable(RuntimeObject* clipboard, int32_t) noexcept;
