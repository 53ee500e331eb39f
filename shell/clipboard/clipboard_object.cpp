/*
 * Puts text on the Windows clipboard and reads it back for an object whose only state is the
 * `open` flag. Hold sets the flag after a successful open and Let clears it, so closing,
 * destroying and writing all give the clipboard up through Let. Reading goes through Hold and
 * leaves the clipboard held.
 */
#include "shell/clipboard/clipboard_object.h"

#include <windows.h>

#include <string>

#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "shell/windowing/native_peer.h"

namespace {

void Construct(void* privateData, RuntimeObject*) {
  static_cast<ClipboardData*>(privateData)->open = 0;
}

void Destruct(void*, RuntimeObject* clipboard) { ClipboardDestroy(clipboard); }

const ClassDescriptorOperations kClipboardOperations = {&Construct, &Destruct};

// Opens the system clipboard for the object, once; false when another
// party holds it.
bool Hold(ClipboardData* d) {
  if (d->open) return true;
  if (!OpenClipboard(nullptr)) return false;
  d->open = 1;
  return true;
}

// The flag keeps this from closing a clipboard the object did not open, and makes a second close
// or destroy do nothing.
void Let(ClipboardData* d) {
  if (!d || !d->open) return;
  d->open = 0;
  CloseClipboard();
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(Clipboard, nullptr, nullptr, sizeof(RuntimeObject), ClipboardData,
                        &kClipboardOperations);

ClipboardData* ClipboardOf(RuntimeObject* clipboard) noexcept {
  return ClassPrivateDataIfInstance<ClipboardData>(ClipboardDescriptor, clipboard);
}

RT_ENTRY ClassRef* ClipboardClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "Clipboard", nullptr, 0);
}

RT_ENTRY void ClipboardInit(RuntimeObject* clipboard) noexcept {
  if (ClipboardData* d = ClipboardOf(clipboard)) d->open = 0;
}

RT_ENTRY void ClipboardDestroy(RuntimeObject* clipboard) noexcept { Let(ClipboardOf(clipboard)); }

RT_ENTRY void ClipboardClose(RuntimeObject* clipboard) noexcept { Let(ClipboardOf(clipboard)); }

RT_ENTRY void ClipboardSetText(RuntimeObject* clipboard, int32_t, StringRecordRef text) noexcept {
  ClipboardData* d = ClipboardOf(clipboard);
  if (!d) return;
  Let(d);
  const std::u16string units = StringUnitsOf(text);
  ClipboardTextSet(units.data(), int32_t(units.size()));
}

RT_ENTRY StringRecord* ClipboardTextGet(RuntimeObject* clipboard, int32_t) noexcept {
  ClipboardData* d = ClipboardOf(clipboard);
  if (!d || !Hold(d)) return nullptr;
  // The handle stays the clipboard's property: it is locked, copied from and unlocked, but must
  // not be freed here.
  HANDLE block = GetClipboardData(CF_UNICODETEXT);
  const auto* units = block ? static_cast<const char16_t*>(GlobalLock(block)) : nullptr;
  // Without Unicode text the result is null, yet the clipboard stays held until the object lets it
  // go.
  if (!units) return nullptr;
  // The block need not end where its text does.
  const size_t room = GlobalSize(block) / sizeof(char16_t);
  // The bound is tested before the unit is read. A 16-byte block has room for 8 units; "Hi" with
  // its terminator stops the scan at 2.
  size_t n = 0;
  while (n < room && units[n]) ++n;
  // Empty text gives null, just like no text at all.
  StringRecord* text = n ? StringEncodeFromUTF16(units, n, Encoding::UTF8, nullptr) : nullptr;
  GlobalUnlock(block);
  return text;
}

RT_ENTRY RtBool ClipboardTextAvailable(RuntimeObject* clipboard, int32_t) noexcept {
  return ClipboardOf(clipboard) ? RtBoolOf(ClipboardHasText()) : 0;
}
