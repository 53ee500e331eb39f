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
