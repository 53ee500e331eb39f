// Embeddable containers: window-like objects (the class has a window's
// fields) whose controls are shown inside another window, or inside a
// control of one, through the container's host control. The host control
// is made with the container and stands for it in the target window's
// control table; the container's controls open in the outermost window's
// view, offset by the host control's place, and keep the container as
// their window.
//
// An embedding checks everything it needs before it changes anything: one
// that raises (no host control, no target, a window that is not open)
// leaves the container as it was, so that it can be embedded later.
#pragma once

#include "controls/pattern/user_control.h"
#include "shell/windows/user_window.h"

// Private data of the container class: the window's fields first.
struct EmbeddedContainerData {
  UserWindowData window;
  RuntimeObject* ownedHost;   // the container's own reference to its host control
  StringRecord* targetName;   // retained: the control it was embedded into
};
static_assert(offsetof(EmbeddedContainerData, window) == 0);
static_assert(offsetof(EmbeddedContainerData, ownedHost) == sizeof(UserWindowData));
static_assert(sizeof(EmbeddedContainerData) == sizeof(UserWindowData) + 8);

RT_DECLARE_BUILTIN_CLASS(EmbeddedContainer);

// The class name and the prefix of its host control's name in a table.
inline constexpr char kEmbeddedContainerClassName[] = "EmbeddedContainer";
inline constexpr char kContainerHostPrefix[] = "#host#";

// The container's private data, or null (null or another class).
EmbeddedContainerData* EmbeddedContainerOf(RuntimeObject* container) noexcept;
// The container whose host control is `control`, or null.
RuntimeObject* EmbeddedContainerOfHost(RuntimeObject* control) noexcept;
// The reader of a paged panel's current page (0-based) for the page step
// of embedding into a panel (tests replace it); null restores the panels'
// own.
void PagedPanelCurrentPageReaderSet(int32_t (*reader)(RuntimeObject* panel)) noexcept;

// Fills the window build's container services (ControlsInstall).
void EmbeddedContainersInstall() noexcept;

// ---- Exported entries --------------------------------------------------------------
// Widths and heights of -1 keep the container's own.

// Embeds into `window` at (x, y) (relative to the window, or to its host
// control when the window is itself embedded). A null container is a failed
// check, a null window raises NilObjectException, a container without host
// control does nothing, and a window whose outermost window is not open
// raises InvalidArgumentException; none of these changes anything.
// fromBuild: the window's build embeds it (sizes only; no layout pass).
RT_ENTRY void WindowEmbedContainer(RuntimeObject* container, RuntimeObject* window, int32_t x,
                                   int32_t y, int32_t width, int32_t height,
                                   RtBool fromBuild) noexcept;
RT_ENTRY void ContainerEmbedInWindow(RuntimeObject* container, RuntimeObject* window, int32_t x,
                                     int32_t y, int32_t width, int32_t height) noexcept;
// Embeds into a control's window at (x, y) relative to the control, which
// becomes the host control's parent; into a paged panel, a host control on
// no page takes the panel's current page. Without a host control, or for
// a target in no window, raises InvalidArgumentException; a null target
// raises NilObjectException.
RT_ENTRY void ContainerEmbedInControl(RuntimeObject* container, RuntimeObject* target, int32_t x,
                                      int32_t y, int32_t width, int32_t height) noexcept;
// The same on page `page` (0-based) of the target.
RT_ENTRY void ContainerEmbedOnPage(RuntimeObject* container, RuntimeObject* target, int32_t page,
                                   int32_t x, int32_t y, int32_t width, int32_t height) noexcept;
