// Names and fixed texts of the application shell that code and tests
// share: class names as compiled applications spell them, event names,
// native window class names and the version-information keys.
#pragma once

// ---- Classes and events --------------------------------------------------------

inline constexpr char kApplicationClassName[] = "Application";  // 11
inline constexpr char kHandlerClassName[] = "Heartbeat";         // 9
inline constexpr char kAppDefaultObjectClassName[] = "AppDefaults";

// The application class's ten events, in slot order (1-based numbers).
inline constexpr const char* kApplicationEventNames[10] = {
    "Open",              // 1
    "Close",             // 2
    "Activate",          // 3
    "Idle",              // 4: the plain event
    "OpenDocument",      // 5
    "NewDocument",       // 6
    "EnableMenuItems",   // 7
    "Deactivate",        // 8
    "UnhandledException",// 9
    "CancelClose",       // 10
};
inline constexpr int kAppEventPlain = 4;
inline constexpr int kAppEventOpenDocument = 5;
inline constexpr int kAppEventUnhandledException = 9;
inline constexpr int kAppEventCancelClose = 10;

// ---- Native window classes -------------------------------------------------------

// The class of every top-level view (17 characters, matched exactly by the
// class test) and of the library's own child peers.
inline constexpr wchar_t kViewWindowClassName[] = L"AppRtWindowView32";
inline constexpr wchar_t kPeerWindowClassName[] = L"AppRtControlPeer";
static_assert(sizeof(kViewWindowClassName) / sizeof(wchar_t) - 1 == 17);

// ---- Version information ----------------------------------------------------------

// The string-file-info sub-block of U.S. English, Unicode (25 units).
inline constexpr char16_t kVersionQueryPrefix[] = u"\\StringFileInfo\\040904B0\\";
static_assert(sizeof(kVersionQueryPrefix) / sizeof(char16_t) - 1 == 25);
// Value names of the version texts (kind 0: 14 characters, kinds 1 and 2:
// 11), of the numeric version (11, fields split at kVersionSeparator) and
// of the release stage, whose value is one of the four stage names.
inline constexpr char kVersionTextNames[3][16] = {"ProductVersion", "ProductName", "CompanyName"};
inline constexpr char kVersionNumberName[] = "FileVersion";
inline constexpr char kVersionStageName[] = "ReleaseStage";
inline constexpr char kVersionSeparator = '.';
inline constexpr const char* kVersionStages[4] = {"Development", "Alpha", "Beta", "Final"};

// ---- Windows --------------------------------------------------------------------

inline constexpr char kWindowClassName[] = "Window";  // 6

// The window class's whole event table, in slot order (1-based numbers).
// The window-hosting control relies on this order, including the events
// that the window's own input dispatch does not raise yet.
inline constexpr const char* kWindowEventNames[] = {
    "Open",                     // 1
    "Close",                    // 2
    "CancelClose",              // 3 (window, appQuitting) -> refuse
    "Activate",                 // 4
    "Deactivate",               // 5
    "Paint",                    // 6
    "MouseDown",                // 7
    "MouseDrag",                // 8
    "MouseUp",                  // 9
    "MouseMove",                // 10
    "MouseEnter",               // 11
    "MouseExit",                // 12
    "KeyDown",                  // 13
    "KeyUp",                    // 14
    "Moved",                    // 15
    "Resizing",                 // 16
    "Resized",                  // 17
    "Maximize",                 // 18
    "Minimize",                 // 19
    "Restore",                  // 20
    "EnableMenuItems",          // 21
    "DropObject",               // 22
    "MouseWheel",               // 23
    "ConstructContextualMenu",  // 24
    "ContextualMenuAction",     // 25
    "ContentsChanged",          // 26
    "FirstOpen",                // 27 once per window object, before the first build
    "ContainerOpen",            // 28 (window, container)
    "DragEnter",                // 29 (window, drag object, action) -> passed back
    "DragExit",                 // 30 (window, drag object, action) -> passed back
    "DragOver",                 // 31 (window, x, y, drag object, action) -> refuse
};
inline constexpr int kWindowEventCount = int(sizeof(kWindowEventNames) / sizeof(kWindowEventNames[0]));
enum WindowEvent : int {
  kWindowEventOpen = 1,
  kWindowEventClose = 2,
  kWindowEventCancelClose = 3,
  kWindowEventActivate = 4,
  kWindowEventDeactivate = 5,
  kWindowEventPaint = 6,
  kWindowEventMouseDown = 7,
  kWindowEventMouseDrag = 8,
  kWindowEventMouseUp = 9,
  kWindowEventMouseMove = 10,
  kWindowEventMouseEnter = 11,
  kWindowEventMouseExit = 12,
  kWindowEventKeyDown = 13,
  kWindowEventKeyUp = 14,
  kWindowEventMoved = 15,
  kWindowEventResizing = 16,
  kWindowEventResized = 17,
  kWindowEventMaximize = 18,
  kWindowEventMinimize = 19,
  kWindowEventRestore = 20,
  kWindowEventDropObject = 22,
  kWindowEventMouseWheel = 23,
  kWindowEventFirstOpen = 27,
  kWindowEventContainerOpen = 28,
  kWindowEventDragEnter = 29,
  kWindowEventDragExit = 30,
  kWindowEventDragOver = 31,
};
static_assert(kWindowEventCount == 31);

// The separator between a control-array member's name and its index in the
// window's control table.
inline constexpr char kControlArraySeparator = '#';
