/*
 * Turns a tree of vector shapes into calls on a drawing context. The public functions differ in
 * the transform they build and meet in VectorShapeDrawInto, where a StateKeeper notes the
 * context's state and a Painter walks the tree. The painter keeps coordinates as doubles through
 * the transform and makes them whole pixels last. A shape changes the context just before it draws
 * and does not undo it; the keeper does that once, when the whole tree is done.
 */
#include "graphics/vector/vector_draw.h"

#include <cmath>
#include <vector>

#include "core/strings/string_core.h"
#include "graphics/context/drawing_context.h"
#include "graphics/objects/picture_object.h"
#include "graphics/vector/vector_shapes.h"
#include "values/arrays/array.h"

namespace {

// The top shape has depth 0, so depth 32 still draws and depth 33 does not. This also bounds the
// recursion for a group that reaches itself through another group.
constexpr int kMaxDepth = 32;
constexpr double kPi = 3.14159265358979323846;

// The context's drawing state, put back when the shape is drawn. Only
// what changed is set again: font setters drop the context's prepared
// fonts and pen setters its pen, which a shape without text or border
// never touched.
class StateKeeper {
 public:
  explicit StateKeeper(DrawingContext* c)
      : c_(c),
        colour_(c->Colour()),
        penWidth_(c->PenWidth()),
        penHeight_(c->PenHeight()),
        opacity_(c->Opacity()),
        fontName_(OwnedString::Share(c->FontName())),
        fontSize_(c->FontSize()),
        style_(c->Style()),
        unit_(c->TextUnit()) {}
  ~StateKeeper() {
    const DrawColour now = c_->Colour();
    if (now.FrameworkColour() != colour_.FrameworkColour()) c_->ColourSet(colour_);
    if (c_->PenWidth() != penWidth_ || c_->PenHeight() != penHeight_)
      c_->PenSizeSet(penWidth_, penHeight_);
    if (c_->Opacity() != opacity_) c_->OpacitySet(opacity_);
    // Names are compared as records, not as text, so an equal name in another record is set again.
    // The comparison has to come before the move, which gives the kept name away.
    if (c_->FontName() != fontName_.get()) c_->FontNameSet(std::move(fontName_));
    if (c_->FontSize() != fontSize_) c_->FontSizeSet(fontSize_);
    if (c_->Style() != style_) c_->FontStyleSet(style_);
    if (c_->TextUnit() != unit_) c_->TextUnitSet(unit_);
  }

 private:
  DrawingContext* c_;
  DrawColour colour_;
  int32_t penWidth_, penHeight_;
  float opacity_;
  OwnedString fontName_;
  float fontSize_;
  int32_t style_;
  uint8_t unit_;
};

// Converting a double outside the integer's range is undefined in C++, so the value is limited
// first. The result fits int32_t, which lets callers narrow it without a further check.
int64_t Clamp32(double v) {
  if (!(v > -2147483647.0)) return -2147483647;  // NaN lands here too
  if (v > 2147483647.0) return 2147483647;
  return int64_t(v);
}
// Pixel coordinates: the shape's coordinates name pixel edges, so a value
// is floored to the pixel it starts.
int64_t Px(double v) { return Clamp32(std::floor(v)); }
// Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2.
int64_t Round(double v) { return Clamp32(std::floor(v + 0.5)); }

class Painter {
 public:
  Painter(DrawingContext* c, const VectorTransform& t) : c_(c), t_(t) {}

  // Children draw in list order, so later ones cover earlier ones. A shape of the plain base class
  // has kind -1, matches no case and draws nothing.
  void Draw(RuntimeObject* shape, int depth) {
    VectorShapeData* d = VectorShapeDataOf(shape);
    if (!d || depth > kMaxDepth) return;
    switch (VectorShapeKind(d->kind)) {
      case VectorShapeKind::kGroup:
        for (uint32_t i = 0; i < VectorGroupCount(shape); ++i) Draw(VectorGroupAt(shape, i), depth + 1);
        break;
      case VectorShapeKind::kLine: Line(*d); break;
      case VectorShapeKind::kRectangle:
      case VectorShapeKind::kOval:
      case VectorShapeKind::kRoundRect: BoxShape(*d); break;
      case VectorShapeKind::kArc: Arc(*d); break;
      case VectorShapeKind::kPolygon: Polygon(shape, *d, depth); break;
      case VectorShapeKind::kText: Text(*d); break;
      case VectorShapeKind::kPicture: Picture(*d); break;
    }
  }

 private:
  double X(double x) const { return x * t_.scaleX + t_.offsetX; }
  double Y(double y) const { return y * t_.scaleY + t_.offsetY; }
  // The pen is square, so the border scales by the mean of both scale sizes: width 2 at scales 3
  // and 1 gives 4. The limits keep a thin border visible at 1 pixel and stop a large scale at
  // 1000.
  int32_t PenOf(const VectorShapeData& d) const {
    const double scale = (std::fabs(t_.scaleX) + std::fabs(t_.scaleY)) * 0.5;
    const int64_t w = Round(d.borderWidth * scale);
    return int32_t(w < 1 ? 1 : w > 1000 ? 1000 : w);
  }
  void UseFill(const VectorShapeData& d) {
    c_->ColourSet(DrawColour::FromFrameworkColour(d.fillColour));
    c_->OpacitySet(float(d.fillOpacity));
  }
  void UseBorder(const VectorShapeData& d) {
    const int32_t w = PenOf(d);
    c_->ColourSet(DrawColour::FromFrameworkColour(d.borderColour));
    c_->OpacitySet(float(d.borderOpacity));
    c_->PenSizeSet(w, w);
  }
  // The box around the centre, as user coordinates (normalised).
  ShortRect BoxOf(const VectorShapeData& d) const {
    const double left = d.centreX - d.width * kVectorPositionFactor;
    const double top = d.centreY - d.height * kVectorPositionFactor;
    // Both edges are rounded on their own instead of rounding a width, so boxes that touch still
    // touch after scaling: at scale 1.5, a box from 1 to 2 becomes 2 to 3 and its neighbour starts
    // at 3.
    int64_t l = Round(X(left)), r = Round(X(left + d.width));
    int64_t t = Round(Y(top)), b = Round(Y(top + d.height));
    // A negative scale or size puts the edges in reverse order; swapping them gives a proper
    // rectangle.
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    return ShortRectMake(t, l, b, r);
  }

  // End points are floored, where boxes round: 10.75 becomes 10 here and 11 there. Polygon edges
  // come through here too, so Polygon has to floor its fill points in the same way.
  void Line(const VectorShapeData& d) {
    if (!d.border) return;
    UseBorder(d);
    c_->PenMove(int32_t(Px(X(d.x1))), int32_t(Px(Y(d.y1))));
    c_->LineDraw(int32_t(Px(X(d.x2))), int32_t(Px(Y(d.y2))));
  }

  void BoxShape(const VectorShapeData& d) {
    const ShortRect r = BoxOf(d);
    // The scale's size without its sign is used, so a mirrored drawing does not get negative
    // corners.
    const int32_t cw = int32_t(Round(d.cornerWidth * std::fabs(t_.scaleX)));
    const int32_t ch = int32_t(Round(d.cornerHeight * std::fabs(t_.scaleY)));
    const auto kind = VectorShapeKind(d.kind);
    if (d.fill) {
      UseFill(d);
      if (kind == VectorShapeKind::kRectangle) c_->FillRect(&r);
      else if (kind == VectorShapeKind::kOval) c_->FillOval(&r);
      else c_->FillRoundRect(&r, cw, ch);
    }
    // The border comes after the fill, which would otherwise paint over the part of the frame
    // inside the box.
    if (d.border) {
      UseBorder(d);
      if (kind == VectorShapeKind::kRectangle) c_->FrameRect(&r);
      else if (kind == VectorShapeKind::kOval) c_->FrameOval(&r);
      else c_->FrameRoundRect(&r, cw, ch);
    }
  }

  // A polygon through the points (user coordinates), filled or outlined.
  void PolygonOf(const std::vector<int32_t>& xy, bool fill) {
    const int32_t n = int32_t(xy.size() / 2);
    if (n < 2) return;
    RuntimeArray* points = ArrayNew1(kArrayKindInt32, 2 * n);
    if (!points) return;
    auto* data = static_cast<int32_t*>(points->data);
    // Coordinates start at index 1 as x, y pairs, and index 0 is not written: the points (5, 6)
    // and (7, 8) fill indexes 1 to 4 with 5, 6, 7, 8.
    for (int32_t i = 0; i < 2 * n; ++i) data[1 + i] = xy[size_t(i)];
    c_->PolygonDraw(points, fill);
    ArrayRelease(points);
  }

  void Arc(const VectorShapeData& d) {
    // A pie: the centre, then the ellipse from the start angle round to the
    // end, counter-clockwise as seen (y points down, so the angle falls).
    const double rx = d.width * 0.5, ry = d.height * 0.5;
    const double cx = d.centreX, cy = d.centreY;
    // fmod keeps the sign, so an arc angle of -pi/2 gives a sweep of pi/2, while +pi/2 gives -pi/2
    // and, after the correction, 3pi/2. An angle of zero or of a full turn becomes the whole
    // ellipse.
    double sweep = std::fmod(-d.arcAngle, 2 * kPi);
    if (!(sweep > 1e-9)) sweep += 2 * kPi;
    // The number of segments grows with the sweep: a quarter turn takes 8 + 16 = 24, a full turn 8
    // + 64 = 72. The loop below includes both ends, so it adds one point more than that.
    const int steps = 8 + int(std::ceil(sweep / (2 * kPi) * 64));
    std::vector<int32_t> xy;
    xy.push_back(int32_t(Round(X(cx))));
    xy.push_back(int32_t(Round(Y(cy))));
    for (int i = 0; i <= steps; ++i) {
      const double a = d.startAngle - sweep * i / steps;
      xy.push_back(int32_t(Round(X(cx + rx * std::cos(a)))));
      xy.push_back(int32_t(Round(Y(cy + ry * std::sin(a)))));
    }
    if (d.fill) {
      UseFill(d);
      PolygonOf(xy, true);
    }
    if (d.border) {
      UseBorder(d);
      PolygonOf(xy, false);
    }
  }

  void Polygon(RuntimeObject* shape, const VectorShapeData& d, int depth) {
    if (d.fill) {
      // The figure the edges enclose: each edge's first point in order.
      std::vector<int32_t> xy;
      for (uint32_t i = 0; i < VectorGroupCount(shape); ++i) {
        VectorShapeData* e = VectorShapeDataOf(VectorGroupAt(shape, i));
        // Children that are not lines add no corner to the fill, but still draw in the loop below.
        if (!e || e->kind != int32_t(VectorShapeKind::kLine)) continue;
        xy.push_back(int32_t(Px(X(e->x1))));
        xy.push_back(int32_t(Px(Y(e->y1))));
      }
      UseFill(d);
      PolygonOf(xy, true);
    }
    // The outline is the edges themselves, each with its own border style; the polygon's border
    // fields are not read here. Drawing them after the fill keeps them on top.
    for (uint32_t i = 0; i < VectorGroupCount(shape); ++i) Draw(VectorGroupAt(shape, i), depth + 1);
  }

  void Text(const VectorShapeData& d) {
    if (!d.text) return;
    if (d.fontName) c_->FontNameSet(OwnedString::Share(d.fontName));
    // Text height follows the vertical scale alone: size 12 at a vertical scale of 2 is set as 24
    // pixels.
    if (d.fontSize > 0) {
      c_->FontSizeSet(float(d.fontSize * std::fabs(t_.scaleY)));
      c_->TextUnitSet(kTextUnitPixel);
    }
    c_->FontStyleSet((d.bold ? kStyleBold : 0) | (d.italic ? kStyleItalic : 0) |
                     (d.underline ? kStyleUnderline : 0));
    c_->ColourSet(DrawColour::FromFrameworkColour(d.textColour & 0xFFFFFF));
    // Text has no opacity of its own here, and a shape drawn before it may have left the context
    // translucent.
    c_->OpacitySet(1.0f);
    // The reference point is the text's top left; the context draws on
    // the baseline.
    const int32_t x = int32_t(Round(X(d.x1)));
    // The ascent is that of the current font, so it must be read after the font setters above. The
    // sum is made in 64 bits and then limited, since a clamped y plus the ascent can exceed 32
    // bits.
    const int64_t y = Round(Y(d.y1)) + c_->FontAscent();
    c_->StringDraw(OwnedString::Share(d.text), x, int32_t(Clamp32(double(y))), 0);
  }

  void Picture(const VectorShapeData& d) {
    PicturePort* port = d.picture ? PicturePortOf(d.picture) : nullptr;
    if (!port) return;
    // The box is normalised, so a negative scale moves the picture without mirroring it.
    const ShortRect r = BoxOf(d);
    c_->PictureDrawScaled(r.left, r.top, r.right - r.left, r.bottom - r.top, port, d.sourceX,
                          d.sourceY, d.sourceWidth, d.sourceHeight, false);
  }

  DrawingContext* c_;
  VectorTransform t_;
};

}  // namespace

void VectorShapeDrawInto(DrawingContext* context, RuntimeObject* shape,
                         const VectorTransform& transform) noexcept {
  if (!context || !VectorShapeDataOf(shape)) return;
  // The keeper must exist before anything changes the context. Its destructor puts the state back
  // after the painter has finished.
  StateKeeper keeper(context);
  Painter painter(context, transform);
  context->DrawBegin();
  painter.Draw(shape, 0);
}

RT_ENTRY void VectorShapeDraw(VectorDrawCallback* callback, RuntimeObject* shape) noexcept {
  if (!callback || !callback->context) return;
  DrawingContext* c = callback->context;
  VectorTransform t;
  // The context subtracts its origin again: with origin 10 and target left 30, a shape's x of 5
  // becomes 45 here and lands at 35, which is 5 into the target.
  t.offsetX = double(c->OriginX()) + callback->targetLeft;
  t.offsetY = double(c->OriginY()) + callback->targetTop;
  VectorShapeDrawInto(c, shape, t);
}

void VectorContentDraw(DrawingContext* context, RuntimeObject* content, int32_t x, int32_t y,
                       int32_t width, int32_t height, int32_t sourceX, int32_t sourceY,
                       int32_t sourceWidth, int32_t sourceHeight) noexcept {
  // Refusing empty source sizes also keeps the divisions below from dividing by zero.
  if (!context || sourceWidth <= 0 || sourceHeight <= 0 || width <= 0 || height <= 0) return;
  VectorTransform t;
  t.scaleX = double(width) / sourceWidth;
  t.scaleY = double(height) / sourceHeight;
  // The offset makes the source's left edge land on x: source x 20 and width 100 drawn at x 50 and
  // width 200 give scale 2 and offset 10, so 20 maps to 50 and 120 to 250.
  t.offsetX = x - sourceX * t.scaleX;
  t.offsetY = y - sourceY * t.scaleY;
  VectorShapeDrawInto(context, content, t);
}

void PictureVectorContentDraw(DrawingContext* context, RuntimeObject* picture, int32_t x,
                              int32_t y, int32_t width, int32_t height, int32_t sourceX,
                              int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight) {
  PictureObjectData* data = picture ? PictureDataOf(picture) : nullptr;
  if (!data || !data->vectorContent) return;
  VectorContentDraw(context, data->vectorContent, x, y, width, height, sourceX, sourceY,
                    sourceWidth, sourceHeight);
}
