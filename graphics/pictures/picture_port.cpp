/*
 * Implements the teardown, reference counting, drawing and mask handling that picture-like targets
 * share. Dropping the last reference ends the active context while the object is still whole, then
 * the destructors let go of the sub-image provider and mask, and the base tells the destroy
 * listeners. Those listeners sit in one process-wide list, which stays usable while it is being
 * walked. Masks are DIB pictures filled through drawing contexts; pictures with alpha take their
 * own route through virtual methods instead.
 */
#include "graphics/pictures/picture_port.h"

#include <algorithm>
#include <vector>

#include "core/base/check.h"
#include "graphics/pictures/dib_picture.h"

namespace {

// `notifying` is a depth, not a flag: a listener may itself destroy another picture, and the slots
// may only be compacted once the outermost walk has ended.
struct ListenerList {
  std::vector<PictureDestroyListener*> entries;
  int32_t notifying = 0;  // > 0 while listeners are being told
  bool holes = false;     // removed entries left as null until the telling ends
};

ListenerList& Listeners() {
  static ListenerList list;
  return list;
}

// Ends the active context when `target` is the active target.
void ActiveTargetEnd(DrawingTarget* target) {
  if (DrawingActiveTarget() == target) ActivePeerStateReset();
}

}  // namespace

// Registering the same listener twice makes two entries, so it is told twice and needs two
// removals.
void PictureDestroyListenerAdd(PictureDestroyListener* listener) noexcept {
  if (!listener) return;
  try {
    // push_back can throw, and an exception leaving this noexcept function would end the process.
    Listeners().entries.push_back(listener);
  } catch (...) {
    RT_CHECK_FAILED("no memory for a picture destroy listener");
  }
}

void PictureDestroyListenerRemove(PictureDestroyListener* listener) noexcept {
  ListenerList& list = Listeners();
  auto it = std::find(list.entries.begin(), list.entries.end(), listener);
  if (it == list.entries.end()) return;
  // While telling, erasing would shift the next listener into the slot
  // just told and skip it.
  if (list.notifying > 0) {
    *it = nullptr;
    list.holes = true;
  } else {
    list.entries.erase(it);
  }
}

RT_ENTRY void PictureBaseDestroy(PictureBase* picture) noexcept {
  if (!picture) return;
  ActiveTargetEnd(picture);
  ListenerList& list = Listeners();
  ++list.notifying;
  // Walks by index because a listener that adds another can make the vector reallocate, which
  // would invalidate iterators. With entries A, B, C, if A removes itself, slot 0 becomes null and
  // B is still found at 1.
  for (size_t i = 0; i < list.entries.size(); ++i) {  // size read again: additions are told
    if (PictureDestroyListener* listener = list.entries[i]) listener->PictureDestroyed(picture);
  }
  if (--list.notifying == 0 && list.holes) {
    list.entries.erase(std::remove(list.entries.begin(), list.entries.end(), nullptr),
                       list.entries.end());
    list.holes = false;
  }
  // Only the font name is let go; the size, style and unit are written back unchanged.
  picture->TextDefaultsSet(OwnedString(), picture->FontSize(), picture->StyleBits(),
                           picture->TextUnit());
}

PictureBase::~PictureBase() { PictureBaseDestroy(this); }

RT_ENTRY DrawingContext* PictureDrawingContextNew(PictureBase* picture) noexcept {
  if (!picture) return nullptr;
  DrawingContext* context = DrawingContextCreate(picture);
  if (!context) return nullptr;
  // Without a font name the context keeps the one it was created with.
  if (picture->FontName()) context->FontNameSet(OwnedString::Share(picture->FontName()));
  context->FontSizeSet(picture->FontSize());
  context->FontStyleSet(picture->StyleBits());
  context->TextUnitSet(uint8_t(picture->TextUnit()));
  return context;
}

RT_ENTRY void PictureClear(PictureBase* picture) noexcept {
  DrawingContext* context = PictureDrawingContextNew(picture);
  if (!context) return;
  const ShortRect bounds = picture->Bounds();
  context->ClearRect(&bounds);
  DrawingContextRelease(context);
}

PicturePort::PicturePort(bool hasAlpha, uint32_t first, uint32_t second) noexcept
    : PictureBase(ShortRectFromPacked(first, second)), hasAlpha_(hasAlpha) {
  boundsCopy_ = bounds_;
  // The bounds may start anywhere: left -10 and right 90 give width 100.
  width_ = int16_t(bounds_.right - bounds_.left);
  height_ = int16_t(bounds_.bottom - bounds_.top);
}

PicturePort::~PicturePort() {
  SubImageProviderSet(nullptr);
  // The field is cleared before the release because the mask's own teardown runs listeners, which
  // must not find a dying mask through this picture.
  if (PicturePort* mask = mask_) {
    mask_ = nullptr;
    PicturePortRelease(mask);
  }
}

void PicturePort::SubImageProviderSet(PictureSubImageProvider* provider) noexcept {
  // Setting the current provider again must stop here, or the delete below would destroy the one
  // being kept.
  if (provider == subImageProvider_) return;
  PictureSubImageProvider* old = subImageProvider_;
  subImageProvider_ = provider;
  delete old;
}

void PicturePort::OwnedTargetDestroy() noexcept { PicturePortRelease(this); }

void PicturePort::Retain() noexcept {
  if (count_ == INT16_MAX) {
    RT_CHECK_FAILED("picture reference count saturated");
    return;
  }
  ++count_;
}

RT_ENTRY void PicturePortRelease(PicturePort* port) noexcept {
  if (!port) return;
  // Once at 32767 the true number of holders is unknown, so the count is never lowered again.
  if (port->count_ == INT16_MAX) return;  // saturated: pinned for good
  if (port->count_ > 1) {
    --port->count_;
    return;
  }
  port->count_ = 0;
  // Must come before the delete: inside the base destructors a virtual call no longer reaches the
  // overrides of derived classes.
  port->ReleasePrepare();
  delete port;
}

void PicturePort::ReleasePrepare() noexcept { ActiveTargetEnd(this); }

// Only the size is written; `kind` and `handle` keep whatever the caller had in them.
bool PicturePort::NativeImageGet(NativeImageDescriptor* out, int32_t kind) noexcept {
  (void)kind;
  if (!out) return false;
  out->width = width_;
  out->height = height_;
  return false;
}

void PicturePort::NativeImageRelease() noexcept { PicturePortRelease(this); }

// Bitmaps are drawn unscaled: for a rect of top 10, left 20, bottom 40, right 80 the source is the
// top-left 60 by 30 pixels, whatever the picture's size. Other pictures are scaled whole into the
// rect.
void PicturePort::PictureDrawInto(DrawingContext* context, const ShortRect* rect,
                                  bool whiteTransparent) noexcept {
  if (!context || !rect) return;
  if (!IsBitmap()) {
    context->DrawBegin();
    PictureDrawPlain(context, rect, whiteTransparent);
    return;
  }
  const ShortRect source{0, 0, int16_t(rect->bottom - rect->top), int16_t(rect->right - rect->left)};
  context->DrawBegin();
  context->PenPrepare();
  const bool window = context->Target() && context->Target()->IsWindowSurface();
  PictureDrawRect(context, &source, rect, window, whiteTransparent);
}

void PicturePort::PictureDrawPlain(DrawingContext* context, const ShortRect* rect,
                                   bool whiteTransparent) noexcept {
  if (!context || !rect) return;
  const ShortRect source{0, 0, int16_t(height_), int16_t(width_)};
  PictureDrawRect(context, &source, rect, true, whiteTransparent);
}

// `depth` counts only when the mask is made here; an existing mask is returned at its own depth. A
// refused size or depth still gives a non-null mask, whose IsValid is false.
PicturePort* PicturePort::MaskEnsure(int32_t depth) noexcept {
  if (!mask_) {
    mask_ = DibPictureNew(depth, ShortRectPackFirst(bounds_.top, bounds_.left),
                          ShortRectPackFirst(bounds_.bottom, bounds_.right));
  }
  return mask_;
}

void PicturePort::MaskSet(PicturePort* picture) noexcept {
  // The old mask goes first, so a failure further down leaves the picture with no mask.
  if (PicturePort* old = mask_) {
    mask_ = nullptr;
    PicturePortRelease(old);
  }
  if (!picture) return;
  DibPicture* mask = DibPictureNew(32, ShortRectPackFirst(0, 0),
                                   ShortRectPackFirst(int16_t(height_), int16_t(width_)));
  if (!mask) return;
  if (!mask->IsValid()) {
    PicturePortRelease(mask);
    return;
  }
  if (DrawingContext* context = mask->PictureContextNew()) {
    const ShortRect all{0, 0, int16_t(height_), int16_t(width_)};
    // Mask bytes hold 255 - alpha, so black (0) means alpha 255: parts that `picture` does not
    // cover end up opaque.
    context->ColourSet(DrawColour{0, 0, 0, 0});
    context->FillRect(&all);
    picture->PictureDrawInto(context, &all, false);
    DrawingContextRelease(context);
  }
  mask_ = mask;
}

PicturePort* PicturePort::MaskGet() noexcept {
  if (mask_) mask_->Retain();
  return mask_;
}

void PicturePort::MaskAttach(PicturePort* mask) noexcept {
  if (mask == mask_) return;
  // Retaining before releasing keeps `mask` alive even when the old mask held the last other
  // reference to it.
  if (mask) mask->Retain();
  if (PicturePort* old = mask_) PicturePortRelease(old);
  mask_ = mask;
}

RT_ENTRY void ChangeCountBump(PicturePort* picture) noexcept {
  if (picture) picture->ChangeCountBump();
}

// The copy takes the picture's depth and bounds, not the mask's, and later changes to either mask
// do not reach the other. The drawing rect starts at 0,0 whatever the bounds' origin.
RT_ENTRY PicturePort* MaskCopyGet(PicturePort* picture) noexcept {
  if (!picture) return nullptr;
  if (picture->HasAlpha()) return picture->MaskFromAlpha();
  PicturePort* mask = picture->Mask();
  if (!mask) return nullptr;
  const ShortRect b = picture->Bounds();
  DibPicture* copy = DibPictureNew(picture->Depth(), ShortRectPackFirst(b.top, b.left),
                                   ShortRectPackFirst(b.bottom, b.right));
  if (!copy) return nullptr;
  if (DrawingContext* context = copy->PictureContextNew()) {
    const ShortRect all{0, 0, int16_t(picture->Height()), int16_t(picture->Width())};
    mask->PictureDrawInto(context, &all, false);
    DrawingContextRelease(context);
  }
  return copy;
}

// With alpha, the source goes into the picture's own alpha and no cached mask is touched.
// Otherwise the mask is borrowed from the picture, so it is not released here, and an existing one
// is drawn over without being cleared first.
RT_ENTRY void MaskDrawFrom(PicturePort* picture, PicturePort* source) noexcept {
  if (!picture || !source) return;
  if (picture->HasAlpha()) {
    picture->MaskToAlpha(source);
    return;
  }
  PicturePort* mask = picture->Mask() ? picture->Mask() : picture->MaskEnsure(picture->Depth());
  if (!mask) return;
  if (DrawingContext* context = mask->PictureContextNew()) {
    const ShortRect all{0, 0, int16_t(picture->Height()), int16_t(picture->Width())};
    source->PictureDrawInto(context, &all, false);
    DrawingContextRelease(context);
  }
}
