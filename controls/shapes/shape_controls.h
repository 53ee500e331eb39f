// The shape controls: a line between two points, an oval, a rectangle with
// rounded corners and one with a bevelled border.
//
// Shapes have no native window: their window draws them over its content
// (DrawIntoContext) and its per-control dispatch hands them the mouse
// (MouseDownAt, MouseDragAt, MouseUpAt, window coordinates). A change
// that affects the figure repaints the figure's rectangle in the window.
#pragma once

#include "controls/pattern/control_event_sink.h"

struct LineShapeData {
  UserControlData base;
  int32_t x1, x2, y1, y2;  // window coordinates
  int32_t borderWidth;
  uint32_t colour;         // framework colour
};
struct OvalShapeData {
  UserControlData base;
  uint32_t fillColour, borderColour;
  int32_t borderWidth;     // its absolute value is used
};
struct RoundRectData {
  UserControlData base;
  uint32_t fillColour, borderColour;
  int32_t borderWidth, cornerWidth, cornerHeight;
};
struct BevelRectData {
  UserControlData base;
  uint32_t fillColour, highlightColour, shadowColour;
  int32_t bevelWidth;      // its absolute value is used
};
static_assert(sizeof(LineShapeData) == 84 && offsetof(LineShapeData, x1) == 60);
static_assert(sizeof(OvalShapeData) == 72 && offsetof(OvalShapeData, borderWidth) == 68);
static_assert(sizeof(RoundRectData) == 80 && offsetof(RoundRectData, cornerHeight) == 76);
static_assert(sizeof(BevelRectData) == 76 && offsetof(BevelRectData, bevelWidth) == 72);

RT_DECLARE_BUILTIN_CLASS(Line);
RT_DECLARE_BUILTIN_CLASS(Oval);
RT_DECLARE_BUILTIN_CLASS(RoundRectangle);
RT_DECLARE_BUILTIN_CLASS(Rectangle);

// ---- Line geometry (pure) ----

// The bounds that hold a line of border width w: with h = w / 2, from
// min - h to max + w - h on each axis.
ShortRect LineBoundsFromEndpoints(int32_t x1, int32_t x2, int32_t y1, int32_t y2,
                                  int32_t w) noexcept;
// The squared distance of (x, y) from the line through both endpoints, in
// single precision; a line of zero length is its one point, whose distance
// is to that point (never a division by zero).
float LineSquaredDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x,
                          int32_t y) noexcept;
// True when a press at (x, y) is near enough the line to be taken (closer
// than 6 pixels).
bool LineHitTest(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x, int32_t y) noexcept;

// The peer of the four classes.
class ShapePeer final : public ControlPeer {
 public:
  enum Kind { kLine, kOval, kRoundRect, kBevel };
  ShapePeer(ControlPeer* parent, WindowView* view, RuntimeObject* control, Kind kind,
            const UserControlData& data, ShortRect initialBounds) noexcept;
  ~ShapePeer() override;

  // The peer lives inside its window's surface: no native window of its own.
  bool OpenIn(ControlPeer* parentPeer) noexcept override;

  // Draws the figure at its bounds (window coordinates of `ctx`).
  void Draw(DrawingContext* ctx) noexcept;
  void DrawIntoContext(DrawingContext* context, int32_t x, int32_t y) noexcept override;

  bool MouseDownAt(int32_t x, int32_t y, uint32_t modifiers) noexcept override;
  bool MouseDragAt(int32_t x, int32_t y) noexcept override;
  bool MouseUpAt(int32_t x, int32_t y) noexcept override;

  // The line's endpoints follow a new rectangle keeping their direction;
  // the peer's bounds become the rectangle grown by one at bottom and right.
  void BoundsSet(const ShortRect* rect) noexcept override;
  void MoveTo(const ShortRect* rect, bool redraw) noexcept override;
  void Redraw(bool erase) noexcept override;
  // Shown or hidden (and enabled or not): the window repaints the figure.
  void StateApply(int32_t code) noexcept override;
  // The line's own area: its bounds grown by the border width.
  void InvalidateFigure(bool erase) noexcept;
  // The oval's fill colour as a COLORREF; true.
  bool FillColourQuery(uint32_t* colorRef) noexcept;
  // The line: the peer's bounds recomputed from the endpoints, applied.
  void LineBoundsRecompute() noexcept;

  void UserObjectAttach(RuntimeObject* userControl) noexcept override;
  Kind ShapeKind() const noexcept { return kind_; }

 private:
  void Invalidate(const ShortRect& area, bool erase) noexcept;
  Kind kind_;
};

// Registers the four classes' open operations (ControlsInstall calls it).
void ShapeControlsInstall() noexcept;

// ---- Exported accessors: (control, ignored word[, value]) ----
// The line's endpoints: `which` 0 = x1, 1 = x2, 2 = y1, 3 = y2 (another
// value reads 0 and changes nothing, but still repaints and re-bounds).
RT_ENTRY int32_t LineEndpointGet(RuntimeObject* control, int32_t which) noexcept;
RT_ENTRY void LineEndpointSet(RuntimeObject* control, int32_t which, int32_t value) noexcept;
RT_ENTRY int32_t LineBorderWidthGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void LineBorderWidthSet(RuntimeObject* control, int32_t, int32_t value) noexcept;
RT_ENTRY uint32_t LineColourGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void LineColourSet(RuntimeObject* control, int32_t, uint32_t value) noexcept;
RT_ENTRY uint32_t OvalFillColourGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void OvalFillColourSet(RuntimeObject* control, int32_t, uint32_t value) noexcept;
RT_ENTRY uint32_t OvalBorderColourGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void OvalBorderColourSet(RuntimeObject* control, int32_t, uint32_t value) noexcept;
RT_ENTRY int32_t OvalBorderWidthGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void OvalBorderWidthSet(RuntimeObject* control, int32_t, int32_t value) noexcept;
RT_ENTRY uint32_t RoundRectFillColourGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void RoundRectFillColourSet(RuntimeObject* control, int32_t, uint32_t value) noexcept;
RT_ENTRY uint32_t RoundRectBorderColourGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void RoundRectBorderColourSet(RuntimeObject* control, int32_t, uint32_t value) noexcept;
RT_ENTRY int32_t RoundRectBorderWidthGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void RoundRectBorderWidthSet(RuntimeObject* control, int32_t, int32_t value) noexcept;
RT_ENTRY int32_t RoundRectCornerWidthGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void RoundRectCornerWidthSet(RuntimeObject* control, int32_t, int32_t value) noexcept;
RT_ENTRY int32_t RoundRectCornerHeightGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void RoundRectCornerHeightSet(RuntimeObject* control, int32_t, int32_t value) noexcept;
RT_ENTRY uint32_t BevelRectFillColourGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void BevelRectFillColourSet(RuntimeObject* control, int32_t, uint32_t value) noexcept;
RT_ENTRY uint32_t BevelRectHighlightColourGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void BevelRectHighlightColourSet(RuntimeObject* control, int32_t, uint32_t value) noexcept;
RT_ENTRY uint32_t BevelRectShadowColourGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void BevelRectShadowColourSet(RuntimeObject* control, int32_t, uint32_t value) noexcept;
RT_ENTRY int32_t BevelRectBevelWidthGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void BevelRectBevelWidthSet(RuntimeObject* control, int32_t, int32_t value) noexcept;
