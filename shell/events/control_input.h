// What the window's view needs of its controls to hand them input: the
// per-control events of the tracked mouse move and the control's cursor.
// The controls layer fills the services when it installs (ControlsInstall);
// until then nothing is raised and no control has a cursor.
#pragma once

#include <cstdint>

#include "core/objects/object.h"
#include "graphics/context/drawing_types.h"

struct ControlInputServices {
  // The control's cursor (an HCURSOR), or null for the arrow.
  void* (*cursorOf)(RuntimeObject* control);
  // The control's mouse enter, move (point relative to the control) and
  // exit events; a handler may close any window or control.
  void (*mouseEnter)(RuntimeObject* control);
  void (*mouseMove)(RuntimeObject* control, int32_t x, int32_t y);
  void (*mouseExit)(RuntimeObject* control);
  // The control's bounds (in its outermost window's coordinates) and the
  // window whose table lists it; false for what is no control.
  bool (*boundsOf)(RuntimeObject* control, ShortRect* bounds, RuntimeObject** window);
};
// Installs the services (copied); null restores the neutral ones.
void ControlInputServicesSet(const ControlInputServices* services) noexcept;
const ControlInputServices& ControlInputServicesGet() noexcept;

// The cursor of the control the mouse last entered (an HCURSOR), shown by
// the view while the mouse is over it; null: the view's own (the arrow).
void* ControlCursorCurrent() noexcept;
void ControlCursorCurrentSet(void* cursor) noexcept;
