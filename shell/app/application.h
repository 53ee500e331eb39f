// The application object: the one framework object of the application
// class, its properties, version strings, menu-handler table, handler
// records, the close-all and quit sequence, and event processing.
#pragma once

#include <windows.h>

#include "core/containers/string_hash_table.h"
#include "core/objects/class_ref.h"

// Private data of the application class, located by ClassPrivateData.
struct ApplicationPrivate {
  RuntimeObject* cursor;         // retained; null = the system arrow
  RuntimeObject* defaultObject;  // retained
  RuntimeObject* menuBar;        // retained
  StringHashTable* menuHandlers; // owned, case-insensitive; null until first use
  RuntimeObject* further;        // retained; released at destruction
  uint8_t closing;               // 1 while a close-all runs
  uint8_t flagA;
  uint8_t useGdiPlus;
};
static_assert(sizeof(ApplicationPrivate) == 24);
static_assert(offsetof(ApplicationPrivate, menuHandlers) == 12);
static_assert(offsetof(ApplicationPrivate, closing) == 20);
static_assert(offsetof(ApplicationPrivate, useGdiPlus) == 22);

RT_DECLARE_BUILTIN_CLASS(Application);
RT_DECLARE_BUILTIN_CLASS(AppDefaults);

// ---- Process-wide state -------------------------------------------------------

// The application object (not counted), or null. Set by the first
// application object made, cleared when it is destroyed.
extern RuntimeObject* AppCurrent;
extern uint8_t AppQuitting;       // 1 after the first completed quit
extern uint8_t MdiFrameMode;      // windows live inside one frame window
extern HWND MdiFrameWindow;       // the frame window that holds the menu bar
extern uint8_t EventsEntryFlag;   // 0 while ProcessEventsEntry pumps

// The private data of an application object, or null (a failed check) for
// null or another class.
ApplicationPrivate* AppPrivate(RuntimeObject* app) noexcept;

// The class reference of the application class (11-character name), its
// ten events resolved.
RT_ENTRY ClassRef* ApplicationClassRef() noexcept;

// The handler of event `number` (1-based among the ten) of the
// application, or null when the object, the event or the handler is missing.
void* AppEventHandler(RuntimeObject* app, int number) noexcept;

// ---- Exported entries ------------------------------------------------------------
// Accessors take the application object first; a null object is a failed
// check and the accessor returns null/false or stores nothing.

// The descriptor's construct and destruct operations.
RT_ENTRY RtBool AppObjectInit(RuntimeObject* app) noexcept;
RT_ENTRY void AppObjectDestroy(RuntimeObject* app) noexcept;
// The application object with one new reference for the caller, or null.
RT_ENTRY RuntimeObject* AppObjectGet() noexcept;

RT_ENTRY RuntimeObject* AppMouseCursorGet(RuntimeObject* app) noexcept;
// Retains the new cursor, releases the old and shows the cursor at once:
// the handle of the cursor object's native holder, or the arrow for null.
RT_ENTRY void AppMouseCursorSet(RuntimeObject* app, RuntimeObject* cursor) noexcept;
RT_ENTRY RuntimeObject* AppDefaultObjectGet(RuntimeObject* app) noexcept;
RT_ENTRY void AppDefaultObjectSet(RuntimeObject* app, RuntimeObject* object) noexcept;
RT_ENTRY RuntimeObject* AppMenuBarGet(RuntimeObject* app) noexcept;
// Stores the menu bar (retained); in MDI frame mode the frame window gets
// the menu's native menu (or none).
RT_ENTRY void AppMenuBarSet(RuntimeObject* app, RuntimeObject* menu) noexcept;
// Maps the item name (case-insensitive; a later add replaces) to the
// handler. Null name: failed check; null handler: nothing.
RT_ENTRY void AppMenuHandlerAdd(RuntimeObject* app, StringRecord** itemName, void* handler) noexcept;
// The handler for an item name, or null.
void* AppMenuHandlerFind(RuntimeObject* app, StringRecord* itemName) noexcept;
RT_ENTRY RtBool AppFlagAGet(RuntimeObject* app) noexcept;
RT_ENTRY void AppFlagASet(RuntimeObject* app, RtBool value) noexcept;
RT_ENTRY RtBool AppUseGdiPlusGet(RuntimeObject* app) noexcept;
// Also tells the drawing layer which back end new contexts use.
RT_ENTRY void AppUseGdiPlusSet(RuntimeObject* app, RtBool value) noexcept;

// Event 4's handler result, 0 without a handler.
RT_ENTRY int32_t AppPlainEventRaise(RuntimeObject* app) noexcept;
// Event 5 with the file item; then the item's path joins the shell's
// recent documents.
RT_ENTRY void AppOpenDocumentRaise(RuntimeObject* app, RuntimeObject* item) noexcept;

// Closes every window, each with the right to refuse (the application's
// cancel-close event first); true when all closed. False at once while
// another close-all runs.
RT_ENTRY RtBool AppCloseAllWindows() noexcept;
// Close-all; when it succeeds and no unhandled-exception event runs, the
// run time is prepared for the quit and a quit request is raised (the
// unwinding happens when generated code regains control). True when the
// quit goes ahead. AppQuitAlt is the second entry with the same contract.
RT_ENTRY RtBool AppQuit() noexcept;
RT_ENTRY RtBool AppQuitAlt() noexcept;

// The version value `name` (taken over) of the application module as UTF-8
// (the caller's reference); the empty string when missing.
RT_ENTRY StringRecord* AppVersionInfoString(StringByValue name) noexcept;
// Kind 0: the long version text, 1 and 2 the two short texts; else empty.
RT_ENTRY StringRecord* AppVersionText(int32_t kind) noexcept;
// Kinds 0, 1, 2, 4: fields 1-4 of the numeric version; 3: the stage index
// (0-3, -1 unknown); other kinds -1.
RT_ENTRY int32_t AppVersionNumber(int32_t kind) noexcept;
// Test seam: the module whose version information is read (null: the
// application's module). Forgets the cached block.
void AppVersionModuleSet(HMODULE module) noexcept;

// The time of the current message in sixtieths of a second.
RT_ENTRY int32_t AppEventTicks(RuntimeObject* app) noexcept;
RT_ENTRY int32_t AppSystemIntervalTicks() noexcept;
RT_ENTRY void AppSleepCurrentThread(RuntimeObject* app, int32_t milliseconds) noexcept;
// Lets pending events run (on the main thread: the message loop; on other
// framework threads: a yield), then waits `milliseconds` when >= 0.
RT_ENTRY void ProcessEventsEntry(int32_t ignored, int32_t milliseconds) noexcept;
// The event-processing flag.
RT_ENTRY RtBool EventProcessingFlagGet() noexcept;

// Handler records of the application: add one for the object (retained),
// remove every record of the object, remove all.
RT_ENTRY void HandlerAdd(int32_t ignored, RuntimeObject* object) noexcept;
RT_ENTRY void HandlerRemove(int32_t ignored, RuntimeObject* object) noexcept;
RT_ENTRY void HandlerRemoveAll() noexcept;
int32_t AppHandlerCount() noexcept;

// The menu-preparation service: the native menu of a menu bar for the MDI
// frame window (the menu items fill it in). Null (the start): no menu.
using AppMenuBarPrepare = HMENU (*)(RuntimeObject* menu, HWND frame);
AppMenuBarPrepare AppMenuBarPrepareSet(AppMenuBarPrepare prepare) noexcept;

// The notification icons the close-all removes (the notification-icon
// service fills it in): removes every shown icon, last first.
using AppNotifyIconsRemove = void (*)();
AppNotifyIconsRemove AppNotifyIconsRemoveSet(AppNotifyIconsRemove remove) noexcept;
