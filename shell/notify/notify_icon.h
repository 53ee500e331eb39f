// The notification icon: an icon with a tooltip in the taskbar's
// notification area, raising its one event when the person clicks it.
//
// Every shell call goes through the platform-hook table (shellNotifyIcon,
// shellVersion). Shown icons are on one process-wide list, each holding a
// reference, so that the close-all removes them and a re-created taskbar
// ("TaskbarCreated") gets them back in the same order. Their callbacks
// (message kNotifyIconMessage, the icon's id in wParam) all reach one hidden
// window, made on the first add and kept for the process: no icon's failure
// or destruction takes it from the others.
#pragma once

#include <windows.h>

#include "core/base/memory.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "core/strings/string_record.h"

inline constexpr UINT kNotifyIconMessage = WM_USER + 115;  // 1139
static_assert(kNotifyIconMessage == 1139);
// The full structure of the shell's newer versions; the shell reads cbSize.
inline constexpr DWORD kNotifyIconDataSize = 956;

// The native side of one icon. The virtual operations keep their order.
class NotifyIconRecord {
 public:
  RT_HEAP_ALLOCATED
  NotifyIconRecord() noexcept = default;
  NotifyIconRecord(const NotifyIconRecord&) = delete;
  NotifyIconRecord& operator=(const NotifyIconRecord&) = delete;

  // Sends the tooltip (NIM_MODIFY, NIF_TIP), cut to the shell's limit
  // (128 units with the terminator from version 5.0 on, else 64) without
  // splitting a surrogate pair. Nothing while hidden.
  virtual void UpdateTip() noexcept;
  // Makes the icon handle again from the picture and sends it (NIM_MODIFY,
  // NIF_ICON). Nothing while hidden.
  virtual void UpdateIcon() noexcept;
  // Destroys the icon handle and releases the tooltip and the picture; the
  // shared window stays.
  virtual ~NotifyIconRecord();
  // The hidden window that gets the icon's callbacks (null before the first
  // add).
  virtual HWND HandleQuery() noexcept { return messageWindow; }
  // Takes a new id and adds the icon (NIM_ADD), then sends the tooltip.
  // False when the window or the shell refused; the icon is then hidden
  // again (id 0, no icon handle).
  virtual bool Add() noexcept;
  // NIM_DELETE; the id becomes 0. The shell's result.
  virtual bool Remove() noexcept;

  RuntimeObject* picture = nullptr;  // retained; null: the application icon
  StringRecord* tooltip = nullptr;   // owned
  int32_t iconId = 0;                // 0 while hidden
  HICON iconHandle = nullptr;
  HWND messageWindow = nullptr;      // the shared window, not owned

 private:
  // The picture's icon, or the application icon (shared: not destroyed).
  HICON IconMake() noexcept;
  void IconDestroy() noexcept;
  bool ownIcon_ = false;
};

// The framework class (8-character name) with one event.
struct NotifyIconData {
  NotifyIconRecord* record;  // owned; null when memory ran out
};
RT_DECLARE_BUILTIN_CLASS(TrayIcon);
inline constexpr char kNotifyIconClassName[] = "TrayIcon";
inline constexpr char kNotifyIconEventName[] = "Action";
RT_ENTRY ClassRef* NotifyIconClassRef() noexcept;
// The record of an icon object, or null.
NotifyIconRecord* NotifyIconRecordOf(RuntimeObject* icon) noexcept;

// The tooltip (the caller's reference) and its setter (kept with a
// reference of its own; sent at once while shown).
RT_ENTRY StringRecord* NotifyIconTooltipGet(RuntimeObject* icon, int32_t ignored) noexcept;
RT_ENTRY void NotifyIconTooltipSet(RuntimeObject* icon, int32_t ignored,
                                   StringRecordRef text) noexcept;
// The picture (the caller's reference) and its setter (retained; the icon
// changes at once while shown).
RT_ENTRY RuntimeObject* NotifyIconPictureGet(RuntimeObject* icon, int32_t ignored) noexcept;
RT_ENTRY void NotifyIconPictureSet(RuntimeObject* icon, int32_t ignored,
                                   RuntimeObject* picture) noexcept;
// The hidden window's handle, 0 without a record or before the first add.
RT_ENTRY HWND NotifyIconHandleGet(RuntimeObject* icon) noexcept;

// Shows the icon: listed (one reference) and added. An icon already shown
// stays as it is (true). False when the shell refused; the icon is then not
// listed.
RT_ENTRY RtBool NotifyIconShow(int32_t ignored, RuntimeObject* icon) noexcept;
// Hides the icon: removed from the notification area, taken off the list
// and released by the list, when it was listed.
RT_ENTRY void NotifyIconHide(int32_t ignored, RuntimeObject* icon) noexcept;
RT_ENTRY void NotifyIconListRemove(RuntimeObject* icon) noexcept;
// The first listed icon with this id (no reference added), or null.
RT_ENTRY RuntimeObject* NotifyIconFindById(int32_t id) noexcept;
// Removes every listed icon, last first, and adds them again in their
// order (new ids); an icon the shell refuses now leaves the list.
RT_ENTRY void NotifyIconReaddAll() noexcept;
// Raises the icon's event with (icon) and returns the handler's result, 0
// without one. The icon is held for the call, so a handler may hide it.
RT_ENTRY int32_t NotifyIconEventRaise(RuntimeObject* icon) noexcept;

// Removes every listed icon, last first (the close-all's step).
void NotifyIconsRemoveAll() noexcept;
// The number of listed icons and the n-th (no reference).
int32_t NotifyIconListCount() noexcept;
RuntimeObject* NotifyIconListAt(int32_t index) noexcept;
// The tooltip as sent: `units` cut to `limit` units with the terminator,
// never in the middle of a surrogate pair.
size_t NotifyIconTipLength(const char16_t* units, size_t count, size_t limit) noexcept;
