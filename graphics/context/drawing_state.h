// Saving a context's drawing state and clip regions around borrowed use,
// so that whoever borrows a context leaves it as it was.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/base/api.h"
#include "graphics/context/drawing_types.h"

class DrawingContext;

// A context's colour, opacity, font, pen size and origin as captured.
struct DrawingStateSnapshot {
  DrawingContext* context;  // borrowed; null: capture and restore do nothing
  uint8_t valid;
  DrawColour colour;
  float opacity;
  StringRecord* fontName;  // one reference owned while captured
  float fontSize;
  uint8_t textUnit;
  int32_t style;
  int32_t penWidth, penHeight;
  int32_t originX, originY;
};
static_assert(sizeof(DrawingStateSnapshot) == 48);
static_assert(offsetof(DrawingStateSnapshot, valid) == 4);
static_assert(offsetof(DrawingStateSnapshot, colour) == 5);
static_assert(offsetof(DrawingStateSnapshot, opacity) == 12);
static_assert(offsetof(DrawingStateSnapshot, fontName) == 16);
static_assert(offsetof(DrawingStateSnapshot, textUnit) == 24);
static_assert(offsetof(DrawingStateSnapshot, style) == 28);
static_assert(offsetof(DrawingStateSnapshot, originY) == 44);

// Copies the snapshot's context's state into it (a new reference on the
// font name, the one held before released) and marks it valid. Nothing
// without a snapshot or context.
RT_ENTRY void DrawingStateCapture(DrawingStateSnapshot* snapshot) noexcept;
// Puts a valid snapshot back through the context's setters (colour, then
// origin with the pattern re-aligned, pen size, font name, size, unit,
// style, opacity), marks it not valid and answers 1; the snapshot keeps
// its font-name reference (release it with DrawingStateSnapshotRelease).
// Without a context, or when not valid: 0 and nothing changes.
RT_ENTRY int32_t DrawingStateRestore(DrawingStateSnapshot* snapshot) noexcept;
// Releases the font name the snapshot holds and marks it not valid.
void DrawingStateSnapshotRelease(DrawingStateSnapshot* snapshot) noexcept;

// Saves copies of a context's clip region and second clip region when made
// and puts both back (null ones removed) when restored or destroyed.
class ClipRegionSaver {
 public:
  // ClipRegionSaverConstruct. `context` is borrowed and must outlive the
  // saver; null saves nothing.
  explicit ClipRegionSaver(DrawingContext* context) noexcept;
  // Restores (once; nothing when already restored).
  virtual ~ClipRegionSaver();
  ClipRegionSaver(const ClipRegionSaver&) = delete;
  ClipRegionSaver& operator=(const ClipRegionSaver&) = delete;

  // ClipRegionSaverRestore: the saved regions go back on the context and
  // the copies are deleted; later restores do nothing.
  void Restore() noexcept;

 private:
  DrawingContext* context_;
  HRGN saved_ = nullptr;
  HRGN saved2_ = nullptr;
  bool pending_ = false;
};

// The saver's restore, for callers across the boundary. Null: nothing.
RT_ENTRY void ClipRegionSaverRestore(ClipRegionSaver* saver) noexcept;
