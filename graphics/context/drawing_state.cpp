/*
 * Captures a drawing context's settings into a snapshot and puts them back, and does the same for
 * its two clip regions through a scoped object. A capture marks the snapshot valid and a restore
 * uses that mark up, so each restore needs a fresh capture before it. The snapshot owns one
 * reference on the font name, which outlives a restore and goes at the next capture or at the
 * explicit release. The clip saver copies the regions when constructed and hands them back once,
 * from an explicit call or from its destructor, whichever comes first.
 */
#include "graphics/context/drawing_state.h"

#include "core/strings/owned_string.h"
#include "graphics/context/drawing_context.h"

RT_ENTRY void DrawingStateCapture(DrawingStateSnapshot* snapshot) noexcept {
  if (!snapshot || !snapshot->context) return;
  DrawingContext* c = snapshot->context;
  snapshot->colour = c->Colour();
  snapshot->originX = c->OriginX();
  snapshot->originY = c->OriginY();
  snapshot->penWidth = c->PenWidth();
  snapshot->penHeight = c->PenHeight();
  StringRecord* name = c->FontName();
  // Retain comes before release because the context may still use the very record the snapshot
  // holds; releasing first could drop the last reference to it.
  StringRetainRecord(name);
  // The old value is released here, so fontName has to be initialised before the first capture,
  // not left as stack garbage.
  StringRelease(snapshot->fontName);
  snapshot->fontName = name;
  snapshot->fontSize = c->FontSize();
  snapshot->textUnit = c->TextUnit();
  snapshot->style = c->Style();
  snapshot->opacity = c->Opacity();
  snapshot->valid = 1;
}

RT_ENTRY int32_t DrawingStateRestore(DrawingStateSnapshot* snapshot) noexcept {
  if (!snapshot || !snapshot->context || !snapshot->valid) return 0;
  DrawingContext* c = snapshot->context;
  c->ColourSet(snapshot->colour);
  c->OriginSet(snapshot->originX, snapshot->originY);
  c->PenSizeSet(snapshot->penWidth, snapshot->penHeight);
  // Share passes the setter a reference of its own, leaving the snapshot's reference to be
  // released separately.
  c->FontNameSet(OwnedString::Share(snapshot->fontName));
  c->FontSizeSet(snapshot->fontSize);
  c->TextUnitSet(snapshot->textUnit);
  c->FontStyleSet(snapshot->style);
  c->OpacitySet(snapshot->opacity);
  // A second restore in a row returns 0 and leaves the context alone.
  snapshot->valid = 0;
  return 1;
}

void DrawingStateSnapshotRelease(DrawingStateSnapshot* snapshot) noexcept {
  if (!snapshot) return;
  StringRelease(snapshot->fontName);
  snapshot->fontName = nullptr;
  snapshot->valid = 0;
}

namespace {
// Gives the caller a region it must delete, or null when there is no source or GDI fails.
HRGN CopyOf(HRGN region) {
  if (!region) return nullptr;
  // CombineRgn writes into an existing region, so an empty one is made first as the destination.
  // Copying an empty source reports NULLREGION, not ERROR, and the copy is kept.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  if (copy && CombineRgn(copy, region, nullptr, RGN_COPY) == ERROR) {
    DeleteObject(copy);
    copy = nullptr;
  }
  return copy;
}
}  // namespace

ClipRegionSaver::ClipRegionSaver(DrawingContext* context) noexcept : context_(context) {
  // pending_ stays false here, which is what keeps Restore from dereferencing a null context_.
  if (!context) return;
  if (context->ClipRegionHas()) saved_ = CopyOf(context->ClipRegionGet());
  saved2_ = CopyOf(context->ClipRegion2Get());
  pending_ = true;
}

ClipRegionSaver::~ClipRegionSaver() { Restore(); }

void ClipRegionSaver::Restore() noexcept {
  if (!pending_) return;
  // Cleared before the work, so the destructor's call after an explicit restore finds nothing left
  // to do.
  pending_ = false;
  // The second region first: the one ClipApply that matters is the last.
  if (saved2_ || context_->ClipRegion2Get()) context_->ClipRegionAdd(saved2_);
  // Runs even when saved_ is null, so that a region set since construction does not stay behind.
  context_->ClipRegionSet(saved_);
  if (saved_) DeleteObject(saved_);
  if (saved2_) DeleteObject(saved2_);
  saved_ = saved2_ = nullptr;
}

RT_ENTRY void ClipRegionSaverRestore(ClipRegionSaver* saver) noexcept {
  if (saver) saver->Restore();
}
