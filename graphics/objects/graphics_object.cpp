/*
 * Gives the runtime's graphics object its behaviour: flat entry points that look up the drawing
 * context behind an object and forward the call to it. The private data is one counted context
 * reference, swapped by GraphicsObjectContextSet and dropped by the destructor. Properties and
 * shape calls fetch it through ContextOf, which raises for a null object; a missing context
 * becomes a no-op or a zero answer. Two global hooks let GraphicsDrawPicture handle a picture
 * without knowing its class: one finds a pixel port, the other draws vector content when there is
 * no port.
 */
#include "graphics/objects/graphics_object.h"

#include <cmath>

#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/strings/owned_string.h"
#include "graphics/pictures/picture_port.h"

namespace {

// The field is emptied before the release, so code that runs during the release finds an object
// without a context.
void GraphicsObjectDestruct(void* privateData, RuntimeObject*) {
  auto* data = static_cast<GraphicsObjectData*>(privateData);
  DrawingContext* context = data->context;
  data->context = nullptr;
  DrawingContextRelease(context);
}

const ClassDescriptorOperations kOperations = {nullptr, &GraphicsObjectDestruct};

// Both hooks stay null until installed, and GraphicsDrawPicture tests each before calling it, so
// drawing a picture earlier is a no-op.
PicturePortOfObject g_portResolver = nullptr;
PictureVectorDrawer g_vectorDrawer = nullptr;

// The object must not be null, so both callers test it first. The result can still be null for an
// object of another class, hence their second test.
GraphicsObjectData* DataOf(RuntimeObject* graphics) {
  return static_cast<GraphicsObjectData*>(ClassPrivateData(&GraphicsObjectDescriptor, graphics));
}

// The context of an entry point's graphics object: a null object raises.
DrawingContext* ContextOf(RuntimeObject* graphics) {
  if (!graphics) {
    RaiseNilObject();
    // The entry points are noexcept and control returns here after raising, so this null is what
    // stops the caller from going on to draw.
    return nullptr;
  }
  return GraphicsObjectContext(graphics);
}

// Rewrites the whole style word with one bit changed, so the other styles survive: with bits 1 and
// 4 set, clearing bit 4 turns 5 into 1.
void StyleBitSet(RuntimeObject* graphics, int32_t bit, RtBool on) {
  if (DrawingContext* c = ContextOf(graphics))
    c->FontStyleSet(on ? (c->Style() | bit) : (c->Style() & ~bit));
}

RtBool StyleBitGet(RuntimeObject* graphics, int32_t bit) {
  DrawingContext* c = ContextOf(graphics);
  return RtBoolOf(c && (c->Style() & bit));
}

// The shape callable runs before Box returns, and not at all without a context. The rectangle it
// gets lives in this stack frame, so it must not keep the pointer.
template <typename Shape>
void Box(RuntimeObject* graphics, int32_t x, int32_t y, int32_t width, int32_t height,
         Shape shape) {
  if (DrawingContext* c = ContextOf(graphics)) {
    const ShortRect r = ShortRectOfBox(x, y, width, height);
    shape(c, &r);
  }
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(GraphicsObject, nullptr, nullptr, sizeof(RuntimeObject),
                        GraphicsObjectData, &kOperations);

RT_ENTRY ClassRef* GraphicsClassRefGet() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "GraphicsObject", nullptr, 0);
}

DrawingContext* GraphicsObjectContext(RuntimeObject* graphics) noexcept {
  if (!graphics) return nullptr;
  GraphicsObjectData* data = DataOf(graphics);
  return data ? data->context : nullptr;
}

void GraphicsObjectContextSet(RuntimeObject* graphics, DrawingContext* context) noexcept {
  GraphicsObjectData* data = graphics ? DataOf(graphics) : nullptr;
  if (!data) return;
  // Retaining before releasing matters when the same context is set again: a sole reference goes
  // from 1 to 2 and back to 1, where the reverse order would destroy the context still being
  // stored.
  if (context) context->Retain();
  DrawingContext* old = data->context;
  data->context = context;
  DrawingContextRelease(old);
}

RuntimeObject* GraphicsObjectNew(DrawingContext* context) noexcept {
  RuntimeObject* graphics = ClassRefNewInstance(GraphicsClassRefGet());
  if (!graphics || ObjectIsStandIn(graphics)) return nullptr;
  // The set takes its own reference, so the caller still owns the one it passed in. It also
  // releases the previous field value, so a new object's context field has to start out null.
  GraphicsObjectContextSet(graphics, context);
  return graphics;
}

void GraphicsPicturePortResolverSet(PicturePortOfObject resolver) noexcept {
  g_portResolver = resolver;
}

void GraphicsPictureVectorDrawerSet(PictureVectorDrawer drawer) noexcept {
  g_vectorDrawer = drawer;
}

void GraphicsDrawPort(RuntimeObject* graphics, PicturePort* port, int32_t x, int32_t y,
                      int32_t width, int32_t height, int32_t sourceX, int32_t sourceY,
                      int32_t sourceWidth, int32_t sourceHeight) noexcept {
  DrawingContext* c = ContextOf(graphics);
  if (!c || !port) return;
  c->PictureDrawScaled(x, y, width, height, port, sourceX, sourceY, sourceWidth, sourceHeight,
                       false);
}

RT_ENTRY uint32_t GraphicsColourGet(RuntimeObject* graphics, int32_t) noexcept {
  DrawingContext* c = ContextOf(graphics);
  return c ? c->Colour().FrameworkColour() : 0;
}
RT_ENTRY void GraphicsColourSet(RuntimeObject* graphics, int32_t, uint32_t colour) noexcept {
  if (DrawingContext* c = ContextOf(graphics)) c->ColourSet(DrawColour::FromFrameworkColour(colour));
}

RT_ENTRY int32_t GraphicsPenWidthGet(RuntimeObject* graphics, int32_t) noexcept {
  DrawingContext* c = ContextOf(graphics);
  return c ? c->PenWidth() : 0;
}
RT_ENTRY void GraphicsPenWidthSet(RuntimeObject* graphics, int32_t, int32_t width) noexcept {
  // The context takes both pen dimensions at once, so the current height is passed back unchanged:
  // a 1 by 3 pen given width 5 becomes 5 by 3.
  if (DrawingContext* c = ContextOf(graphics)) c->PenSizeSet(width, c->PenHeight());
}
RT_ENTRY int32_t GraphicsPenHeightGet(RuntimeObject* graphics, int32_t) noexcept {
  DrawingContext* c = ContextOf(graphics);
  return c ? c->PenHeight() : 0;
}
RT_ENTRY void GraphicsPenHeightSet(RuntimeObject* graphics, int32_t, int32_t height) noexcept {
  if (DrawingContext* c = ContextOf(graphics)) c->PenSizeSet(c->PenWidth(), height);
}

RT_ENTRY StringRecord* GraphicsFontNameGet(RuntimeObject* graphics, int32_t) noexcept {
  DrawingContext* c = ContextOf(graphics);
  if (!c) return nullptr;
  StringRecord* name = c->FontName();
  // FontName lends the context's string; the extra reference keeps it valid for the caller after
  // the font is changed.
  StringRetainRecord(name);
  return name;
}
RT_ENTRY void GraphicsFontNameSet(RuntimeObject* graphics, int32_t, StringRecord** name) noexcept {
  if (DrawingContext* c = ContextOf(graphics))
    c->FontNameSet(OwnedString::Share(name ? *name : nullptr));
}

RT_ENTRY double GraphicsFontSizeGet(RuntimeObject* graphics, int32_t) noexcept {
  DrawingContext* c = ContextOf(graphics);
  return c ? double(c->FontSize()) : 0.0;
}
RT_ENTRY void GraphicsFontSizeSet(RuntimeObject* graphics, int32_t, double size) noexcept {
  DrawingContext* c = ContextOf(graphics);
  if (!c) return;
  // NaN compares false with both bounds and would slip past them, so finiteness is tested on its
  // own. 0 and 32767 are accepted, and a refused size leaves the context untouched.
  if (!std::isfinite(size) || size < 0 || size > 32767) {
    RaiseWithCMessage(&InvalidArgumentExceptionDescriptor, 0, "The font size is out of range.");
    return;
  }
  c->FontSizeSet(float(size));
}

RT_ENTRY RtBool GraphicsBoldGet(RuntimeObject* graphics, int32_t) noexcept {
  return StyleBitGet(graphics, kStyleBold);
}
RT_ENTRY void GraphicsBoldSet(RuntimeObject* graphics, int32_t, RtBool on) noexcept {
  StyleBitSet(graphics, kStyleBold, on);
}
RT_ENTRY RtBool GraphicsItalicGet(RuntimeObject* graphics, int32_t) noexcept {
  return StyleBitGet(graphics, kStyleItalic);
}
RT_ENTRY void GraphicsItalicSet(RuntimeObject* graphics, int32_t, RtBool on) noexcept {
  StyleBitSet(graphics, kStyleItalic, on);
}
RT_ENTRY RtBool GraphicsUnderlineGet(RuntimeObject* graphics, int32_t) noexcept {
  return StyleBitGet(graphics, kStyleUnderline);
}
RT_ENTRY void GraphicsUnderlineSet(RuntimeObject* graphics, int32_t, RtBool on) noexcept {
  StyleBitSet(graphics, kStyleUnderline, on);
}

RT_ENTRY int32_t GraphicsTextUnitGet(RuntimeObject* graphics, int32_t) noexcept {
  DrawingContext* c = ContextOf(graphics);
  return c ? c->TextUnit() : 0;
}
RT_ENTRY void GraphicsTextUnitSet(RuntimeObject* graphics, int32_t, int32_t unit) noexcept {
  DrawingContext* c = ContextOf(graphics);
  if (!c) return;
  // The check also guards the narrowing below: without it 256 would become 0, the default unit,
  // and -1 would become 255.
  if (unit < kTextUnitDefault || unit > kTextUnitMillimetre) {
    RaiseWithCMessage(&InvalidArgumentExceptionDescriptor, 0, "The text unit is not known.");
    return;
  }
  c->TextUnitSet(uint8_t(unit));
}

RT_ENTRY int32_t GraphicsWidthGet(RuntimeObject* graphics, int32_t) noexcept {
  DrawingContext* c = ContextOf(graphics);
  // A context can lose its target while the object lives on, as when a picture is destroyed and
  // user code keeps its graphics object.
  if (!c || !c->Target()) return 0;
  const ShortRect b = c->Target()->TargetBounds();
  return b.right - b.left;
}
RT_ENTRY int32_t GraphicsHeightGet(RuntimeObject* graphics, int32_t) noexcept {
  DrawingContext* c = ContextOf(graphics);
  if (!c || !c->Target()) return 0;
  const ShortRect b = c->Target()->TargetBounds();
  return b.bottom - b.top;
}
RT_ENTRY int32_t GraphicsTextAscentGet(RuntimeObject* graphics, int32_t) noexcept {
  DrawingContext* c = ContextOf(graphics);
  return c ? c->FontAscent() : 0;
}
RT_ENTRY int32_t GraphicsTextHeightGet(RuntimeObject* graphics, int32_t) noexcept {
  DrawingContext* c = ContextOf(graphics);
  return c ? c->LineHeight() : 0;
}

RT_ENTRY void GraphicsDrawLine(RuntimeObject* graphics, int32_t x1, int32_t y1, int32_t x2,
                               int32_t y2) noexcept {
  if (DrawingContext* c = ContextOf(graphics)) {
    // LineDraw is given only an end point, so the pen has to be moved to the start first.
    c->PenMove(x1, y1);
    c->LineDraw(x2, y2);
  }
}
RT_ENTRY void GraphicsDrawRect(RuntimeObject* graphics, int32_t x, int32_t y, int32_t width,
                               int32_t height) noexcept {
  // The lambda names only the context call; converting the box and checking the object are left to
  // Box, as in the shape entry points that follow.
  Box(graphics, x, y, width, height, [](DrawingContext* c, const ShortRect* r) { c->FrameRect(r); });
}
RT_ENTRY void GraphicsFillRect(RuntimeObject* graphics, int32_t x, int32_t y, int32_t width,
                               int32_t height) noexcept {
  Box(graphics, x, y, width, height, [](DrawingContext* c, const ShortRect* r) { c->FillRect(r); });
}
RT_ENTRY void GraphicsClearRect(RuntimeObject* graphics, int32_t x, int32_t y, int32_t width,
                                int32_t height) noexcept {
  Box(graphics, x, y, width, height, [](DrawingContext* c, const ShortRect* r) { c->ClearRect(r); });
}
RT_ENTRY void GraphicsDrawOval(RuntimeObject* graphics, int32_t x, int32_t y, int32_t width,
                               int32_t height) noexcept {
  Box(graphics, x, y, width, height, [](DrawingContext* c, const ShortRect* r) { c->FrameOval(r); });
}
RT_ENTRY void GraphicsFillOval(RuntimeObject* graphics, int32_t x, int32_t y, int32_t width,
                               int32_t height) noexcept {
  Box(graphics, x, y, width, height, [](DrawingContext* c, const ShortRect* r) { c->FillOval(r); });
}
RT_ENTRY void GraphicsDrawRoundRect(RuntimeObject* graphics, int32_t x, int32_t y, int32_t width,
                                    int32_t height, int32_t cornerWidth,
                                    int32_t cornerHeight) noexcept {
  // Capturing the corner sizes by reference works because Box calls the lambda before it returns.
  // They reach the context as given, without the conversion the box gets.
  Box(graphics, x, y, width, height, [&](DrawingContext* c, const ShortRect* r) {
    c->FrameRoundRect(r, cornerWidth, cornerHeight);
  });
}
RT_ENTRY void GraphicsFillRoundRect(RuntimeObject* graphics, int32_t x, int32_t y, int32_t width,
                                    int32_t height, int32_t cornerWidth,
                                    int32_t cornerHeight) noexcept {
  Box(graphics, x, y, width, height, [&](DrawingContext* c, const ShortRect* r) {
    c->FillRoundRect(r, cornerWidth, cornerHeight);
  });
}

RT_ENTRY void GraphicsDrawPolygon(RuntimeObject* graphics, RuntimeArray* points) noexcept {
  if (DrawingContext* c = ContextOf(graphics)) c->PolygonDraw(points, false);
}
RT_ENTRY void GraphicsFillPolygon(RuntimeObject* graphics, RuntimeArray* points) noexcept {
  if (DrawingContext* c = ContextOf(graphics)) c->PolygonDraw(points, true);
}

RT_ENTRY void GraphicsDrawString(RuntimeObject* graphics, StringRecord** text, int32_t x,
                                 int32_t y, int32_t wrapWidth) noexcept {
  DrawingContext* c = ContextOf(graphics);
  if (!c) return;
  OwnedString owned = OwnedString::Share(text ? *text : nullptr);
  if (wrapWidth <= 0) {
    c->StringDraw(std::move(owned), x, y, 0);
    return;
  }
  // The wrapped operation takes a box in user coordinates.
  const int64_t top = int64_t(y) - c->FontAscent();
  // The box wants a top edge while y is a baseline, so the ascent is taken off: y 100, ascent 12,
  // x 10 and wrap 200 give top 88, left 10, right 210. The bottom is set 32767 below the top so
  // that the height does not limit the lines. The 64-bit sums cannot overflow for extreme int32
  // input.
  const ShortRect r = ShortRectMake(top, x, top + 32767, int64_t(x) + wrapWidth);
  c->TextDrawWrapped(std::move(owned), &r, 0);
}

RT_ENTRY double GraphicsStringWidth(RuntimeObject* graphics, StringRecord** text) noexcept {
  DrawingContext* c = ContextOf(graphics);
  return c ? c->StringWidth(OwnedString::Share(text ? *text : nullptr), true) : 0.0;
}

RT_ENTRY double GraphicsStringHeight(RuntimeObject* graphics, StringRecord** text,
                                     int32_t width) noexcept {
  DrawingContext* c = ContextOf(graphics);
  if (!c) return 0.0;
  const int32_t h = c->TextHeightForWidth(OwnedString::Share(text ? *text : nullptr), width);
  // A negative height from the context is reported as 0, so callers never get a negative measure.
  return h < 0 ? 0.0 : double(h);
}

RT_ENTRY uint32_t GraphicsPixelGet(RuntimeObject* graphics, int32_t x, int32_t y) noexcept {
  DrawingContext* c = ContextOf(graphics);
  if (!c) return 0;
  DrawColour colour{};
  c->PointGet(&colour, x, y);
  // Drops the transparency byte: 0x80FF0000 is answered as 0x00FF0000.
  return colour.FrameworkColour() & 0x00FFFFFF;
}
RT_ENTRY void GraphicsPixelSet(RuntimeObject* graphics, int32_t x, int32_t y,
                               uint32_t colour) noexcept {
  if (DrawingContext* c = ContextOf(graphics))
    c->PointSet(x, y, DrawColour::FromFrameworkColour(colour));
}

RT_ENTRY void GraphicsDrawPicture(RuntimeObject* graphics, RuntimeObject* picture, int32_t x,
                                  int32_t y, int32_t width, int32_t height, int32_t sourceX,
                                  int32_t sourceY, int32_t sourceWidth,
                                  int32_t sourceHeight) noexcept {
  if (!graphics || !picture) {
    RaiseNilObject();
    return;
  }
  PicturePort* port = g_portResolver ? g_portResolver(picture) : nullptr;
  // Without a resolver the port is null as well, so the picture goes to the vector drawer if one
  // is set. With neither a port nor a drawer, GraphicsDrawPort gets a null port and draws nothing.
  if (!port && g_vectorDrawer) {
    if (DrawingContext* c = GraphicsObjectContext(graphics))
      g_vectorDrawer(c, picture, x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight);
    return;
  }
  GraphicsDrawPort(graphics, port, x, y, width, height, sourceX, sourceY, sourceWidth,
                   sourceHeight);
}
