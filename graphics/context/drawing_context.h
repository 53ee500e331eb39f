// The drawing context: the framework's drawing state and the table of
// operations that the back ends implement, the process-wide active context,
// and the choice of back end for new contexts.
#pragma once

#include <windows.h>

#include <cstdint>

#include "core/strings/owned_string.h"
#include "graphics/context/drawing_target.h"
#include "graphics/context/drawing_types.h"
#include "core/base/memory.h"

class PicturePort;
struct RuntimeArray;

// The default face of new contexts and of the default text style (a face
// every Windows and Wine installation has), and the default sizes.
inline constexpr char kDefaultFontName[] = "Tahoma";
constexpr float kDefaultContextFontSize = 12.0f;
constexpr float kDefaultTextStyleSize = 12.0f;

// Operations take text as OwnedString: the callee owns the one reference it
// is handed. Back ends override what they draw; the base answers neutrally
// (draws nothing, 0, null) for every operation it has no behaviour of its
// own for, so that a context without a back end is inert, never unsafe.
class DrawingContext {
 public:
  RT_HEAP_ALLOCATED
  // The base initialisation (DrawingContextConstruct): count 1, default
  // font, opaque black, pen 1 x 1, opacity 1, antialias on.
  explicit DrawingContext(DrawingTarget* target) noexcept;
  DrawingContext(const DrawingContext&) = delete;
  DrawingContext& operator=(const DrawingContext&) = delete;

  // ---- The operation table, in its fixed order ----
  virtual void PatternAlign() noexcept;
  virtual void ClipApply() noexcept {}
  // Clears the active context when it is this one (without DrawEnd),
  // destroys an owned target, releases the font name.
  virtual ~DrawingContext();
  virtual void PrintingSet(bool printing) noexcept { printing_ = printing; }
  virtual void OpacitySet(float opacity) noexcept { opacity_ = opacity; }
  virtual bool IsGdiplus() const noexcept { return gdiplus_; }
  virtual void AntialiasSet(bool antialias) noexcept { antialias_ = antialias; }
  virtual bool ClipRegionHas() const noexcept { return false; }
  virtual void PenPrepare() noexcept {}
  virtual void FontPrepare() noexcept {}
  // Base: makes this context the active one (ending the previous one).
  virtual void DrawBegin() noexcept { ActivateSelf(); }
  // Base: this context stops being the active one.
  virtual void DrawEnd() noexcept { DeactivateSelf(); }
  virtual void ClipRectSet(const ShortRect* rect) noexcept { (void)rect; }
  virtual void PatternSet(int32_t type) noexcept;
  virtual void PenSizeSet(int32_t width, int32_t height) noexcept {
    penWidth_ = width;
    penHeight_ = height;
  }
  virtual void PenNormal() noexcept { PenSizeSet(1, 1); }
  virtual void ColourSet(DrawColour colour) noexcept { colour_ = colour; }
  virtual void FrameRect(const ShortRect* rect) noexcept { (void)rect; }
  virtual void FillRect(const ShortRect* rect) noexcept { (void)rect; }
  virtual void ClearRect(const ShortRect* rect) noexcept { (void)rect; }
  virtual void FrameRoundRect(const ShortRect* rect, int32_t cornerWidth,
                              int32_t cornerHeight) noexcept {
    (void)rect, (void)cornerWidth, (void)cornerHeight;
  }
  virtual void FillRoundRect(const ShortRect* rect, int32_t cornerWidth,
                             int32_t cornerHeight) noexcept {
    (void)rect, (void)cornerWidth, (void)cornerHeight;
  }
  virtual void FrameOval(const ShortRect* rect) noexcept { (void)rect; }
  virtual void FillOval(const ShortRect* rect) noexcept { (void)rect; }
  virtual void PenMove(int32_t x, int32_t y) noexcept {
    penX_ = x;
    penY_ = y;
  }
  virtual void LineDraw(int32_t x, int32_t y) noexcept { (void)x, (void)y; }
  // Points: a 1-based int32 array x1, y1, x2, y2, ... (element 0 unused).
  virtual void PolygonDraw(RuntimeArray* points, bool fill) noexcept { (void)points, (void)fill; }
  virtual void FontNameSet(OwnedString name) noexcept { fontName_ = std::move(name); }
  // FontNameSet, FontSizeSet, FontStyleSet and TextUnitSet from the record
  // (the record keeps its own font-name reference). Null: nothing.
  virtual void TextStyleApply(const TextStyleRecord* style) noexcept;
  virtual void FontSizeSet(float size) noexcept { fontSize_ = size; }
  virtual void FontStyleSet(int32_t bits) noexcept { style_ = bits & 0xFF; }
  virtual void TextUnitSet(uint8_t unit) noexcept { textUnit_ = unit; }
  // Draws the text with its baseline at y; `extra` is not used.
  virtual void StringDraw(OwnedString text, int32_t x, int32_t y, int32_t extra) noexcept {
    (void)text, (void)x, (void)y, (void)extra;
  }
  // Base: a constant default width.
  virtual double StringWidth(OwnedString text, bool multiLine) noexcept {
    (void)text, (void)multiLine;
    return 0.0;
  }
  virtual int32_t ReadingOrderDefault() noexcept { return 0; }
  // Base: -1 for a non-empty text, ReadingOrderDefault for an empty one.
  virtual int32_t ReadingOrderOf(OwnedString text) noexcept;
  virtual int32_t FontAscent() noexcept { return 0; }
  virtual int32_t FontDescent() noexcept { return 0; }
  virtual int32_t FontLeading() noexcept { return 0; }
  virtual int32_t LineHeight() noexcept { return 0; }
  // PictureDrawScaled with the destination size equal to the source size.
  virtual void PictureDrawAt(int32_t x, int32_t y, PicturePort* picture, int32_t sourceX,
                             int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight,
                             bool whiteTransparent) noexcept;
  // Draws the source rectangle of the picture into (x, y, width, height),
  // both less the origin, through the picture's own draw operation. A null
  // picture draws nothing.
  virtual void PictureDrawScaled(int32_t x, int32_t y, int32_t width, int32_t height,
                                 PicturePort* picture, int32_t sourceX, int32_t sourceY,
                                 int32_t sourceWidth, int32_t sourceHeight,
                                 bool whiteTransparent) noexcept;
  virtual int32_t TextHeightForWidth(OwnedString text, int32_t width) noexcept {
    (void)text, (void)width;
    return -1;
  }
  virtual void TextDrawWrapped(OwnedString text, const ShortRect* rect,
                               int32_t alignment) noexcept {
    (void)text, (void)rect, (void)alignment;
  }
  // Kinds 0 I-beam, 1 up arrow, 2 cross, 3 wait; others draw nothing.
  virtual void CursorDraw(int32_t kind, int32_t x, int32_t y, int32_t reserved1,
                          int32_t reserved2) noexcept {
    (void)kind, (void)x, (void)y, (void)reserved1, (void)reserved2;
  }
  // Base: writes 0 (opaque black). Returns out.
  virtual DrawColour* PointGet(DrawColour* out, int32_t x, int32_t y) noexcept {
    (void)x, (void)y;
    *out = DrawColour{0, 0, 0, 0};
    return out;
  }
  virtual void PointSet(int32_t x, int32_t y, DrawColour colour) noexcept {
    (void)x, (void)y, (void)colour;
  }
  // Inverting outline: a second call on the same rectangle removes it.
  virtual void FocusRectDraw(const ShortRect* rect) noexcept { (void)rect; }
  // Kind 1 = device context, 6 = GDI+ graphics, else null.
  virtual void* NativeHandleGet(int32_t kind) noexcept {
    (void)kind;
    return nullptr;
  }
  // Copies the region (the caller keeps its own); null removes the clip.
  virtual void ClipRegionSet(HRGN region) noexcept { (void)region; }
  // The context's own clip region (still owned by the context), or null.
  virtual HRGN ClipRegionGet() noexcept { return nullptr; }
  virtual HDC NativeDcGet() noexcept { return nullptr; }
  virtual bool PatternActive() noexcept { return false; }
  virtual bool FontValidGet() noexcept { return false; }
  virtual void FontValidSet(bool valid) noexcept { (void)valid; }
  virtual bool MetricsValidGet() noexcept { return false; }
  virtual void MetricsValidSet(bool valid) noexcept { (void)valid; }
  virtual void NativeDcEnsure() noexcept { NativeDcGet(); }
  virtual HDC BlitDcGet() noexcept { return NativeDcGet(); }
  virtual void BlitDcRelease() noexcept {}
  virtual void GdiModeEnter() noexcept {}
  virtual void GdiModeLeave() noexcept {}
  // The second clip region (copied); null removes it.
  virtual void ClipRegionAdd(HRGN region) noexcept { (void)region; }
  virtual void FontInvalidate() noexcept {}
  virtual void TextDrawInRect(OwnedString text, const ShortRect* rect, bool centreVertically,
                              bool hidePrefix) noexcept {
    (void)text, (void)rect, (void)centreVertically, (void)hidePrefix;
  }
  virtual void TextDrawWrappedPrefix(OwnedString text, const ShortRect* rect, int32_t alignment,
                                     bool hidePrefix) noexcept {
    (void)text, (void)rect, (void)alignment, (void)hidePrefix;
  }
  virtual void TextDrawLine(OwnedString text, const ShortRect* rect, bool showPrefix,
                            int32_t alignment) noexcept {
    (void)text, (void)rect, (void)showPrefix, (void)alignment;
  }
  // The second clip region (still owned by the context), or null: what a
  // saver needs to put it back after borrowed use.
  virtual HRGN ClipRegion2Get() noexcept { return nullptr; }

  // PictureDrawAt with white-transparent set.
  void PictureDrawAtWhiteTransparent(int32_t x, int32_t y, PicturePort* picture,
                                     int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                                     int32_t sourceHeight) noexcept {
    PictureDrawAt(x, y, picture, sourceX, sourceY, sourceWidth, sourceHeight, true);
  }

  // ---- Reference counting ----
  void Retain() noexcept { ++count_; }
  // Drops a reference that is not the last (DrawingContextRelease decides).
  void ReleaseOne() noexcept { --count_; }
  int32_t Count() const noexcept { return count_; }

  // ---- State (read by back ends, graphics objects and the controls) ----
  DrawingTarget* Target() const noexcept { return target_; }
  // Replaces the target (no reference counting; an owned target is not
  // destroyed). A context whose target goes away gets null here.
  void TargetSet(DrawingTarget* target) noexcept { target_ = target; }
  bool Printing() const noexcept { return printing_; }
  StringRecord* FontName() const noexcept { return fontName_.get(); }
  float FontSize() const noexcept { return fontSize_; }
  int32_t Style() const noexcept { return style_; }
  uint8_t TextUnit() const noexcept { return textUnit_; }
  int32_t PenWidth() const noexcept { return penWidth_; }
  int32_t PenHeight() const noexcept { return penHeight_; }
  float Opacity() const noexcept { return opacity_; }
  DrawColour Colour() const noexcept { return colour_; }
  int32_t PenX() const noexcept { return penX_; }
  int32_t PenY() const noexcept { return penY_; }
  int32_t OriginX() const noexcept { return originX_; }
  int32_t OriginY() const noexcept { return originY_; }
  // The origin is subtracted from user coordinates; moving it re-aligns
  // the pattern.
  void OriginSet(int32_t x, int32_t y) noexcept {
    originX_ = x;
    originY_ = y;
    PatternAlign();
  }
  void PatternPhaseSet(int32_t x, int32_t y) noexcept {
    patternPhaseX_ = x;
    patternPhaseY_ = y;
    PatternAlign();
  }
  const uint8_t* Pattern() const noexcept { return pattern_; }
  const uint8_t* AlignedPattern() const noexcept { return alignedPattern_; }
  bool OwnsTarget() const noexcept { return ownsTarget_; }
  void OwnsTargetSet(bool owns) noexcept { ownsTarget_ = owns; }
  bool Antialias() const noexcept { return antialias_; }

 protected:
  // Ends the active context (when it is another one), records the target as
  // the active target and makes this context active. Nothing when this
  // context is already active.
  void ActivateSelf() noexcept;
  // Clears the active context when it is this one.
  void DeactivateSelf() noexcept;
  bool IsActive() const noexcept;

  DrawingTarget* target_;
  bool printing_ = false;
  bool gdiplus_ = false;
  OwnedString fontName_;
  float fontSize_ = kDefaultContextFontSize;
  int32_t style_ = 0;
  uint8_t textUnit_ = 0;
  int32_t penWidth_ = 1, penHeight_ = 1;
  float opacity_ = 1.0f;
  DrawColour colour_{0, 0, 0, 0};
  int32_t penX_ = 0, penY_ = 0;
  int32_t originX_ = 0, originY_ = 0;
  int32_t patternPhaseX_ = 0, patternPhaseY_ = 0;
  uint8_t pattern_[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  uint8_t alignedPattern_[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  bool ownsTarget_ = false;
  int32_t count_ = 1;
  bool antialias_ = true;
};

// The whole (x1, y1) ... pairs of a point array: with upper bound u, pairs
// (1, 2), (3, 4), ... up to u (u even) or u - 1 (u odd). Returns the number
// of points written into `out` (at most `capacity`); a nil array or one
// whose elements are not 1-dimensional int32 gives 0.
int32_t PolygonPointsRead(RuntimeArray* points, POINT* out, int32_t capacity) noexcept;
// Number of whole points in the array (see above).
int32_t PolygonPointCount(RuntimeArray* points) noexcept;

// ---- The process-wide drawing state ----
DrawingContext* DrawingActiveContext() noexcept;
DrawingTarget* DrawingActiveTarget() noexcept;
// The process default text style (font name, no style bits, unit 0, the
// default text size), made on first use.
TextStyleRecord* DrawingDefaultTextStyle() noexcept;

// A new context on `target` (may be null) with one reference: the GDI+
// back end when the application asked for it and one is installed, else
// the GDI back end. The choice is made per call; contexts keep their back
// end. Null when memory runs out.
RT_ENTRY DrawingContext* DrawingContextCreate(DrawingTarget* target) noexcept;
// Drops one reference; the last one destroys the context. Null: nothing.
RT_ENTRY void DrawingContextRelease(DrawingContext* context) noexcept;
// Ends the active context (DrawEnd) and clears the active context and
// the active target.
RT_ENTRY void ActivePeerStateReset() noexcept;

// The constructor of the GDI+ back end (GdiplusDrawingContextNew unless
// replaced; null: none, new contexts use GDI whatever the flag says). Tests
// install their own.
using DrawingContextFactory = DrawingContext* (*)(DrawingTarget* target);
void DrawingGdiPlusFactorySet(DrawingContextFactory factory) noexcept;

// Internal to the back ends: clears the active target when it is `target`.
void DrawingActiveTargetForget(DrawingTarget* target) noexcept;
