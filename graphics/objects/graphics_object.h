// The framework's graphics object: what user code draws with. Its private
// data is one drawing-context reference; the exported entry points below
// are its properties and methods.
//
// Coordinates are int32 pixels of the context (its origin is subtracted);
// boxes are (x, y, width, height) and are saturated to the 16-bit range,
// never wrapped. A null graphics object raises NilObjectException; a
// graphics object without a context does nothing and answers 0.
#pragma once

#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "graphics/context/drawing_context.h"

struct RuntimeArray;

struct GraphicsObjectData {
  DrawingContext* context;  // one reference, or null
};
RT_DECLARE_BUILTIN_CLASS(GraphicsObject);

// The class reference of the graphics object's class.
RT_ENTRY ClassRef* GraphicsClassRefGet() noexcept;

// The context of a graphics object, borrowed; null for null or for an
// object of another class (a failed check).
DrawingContext* GraphicsObjectContext(RuntimeObject* graphics) noexcept;
// Points the graphics object at `context` (a reference of its own is
// taken; the old one is released). Null context detaches.
void GraphicsObjectContextSet(RuntimeObject* graphics, DrawingContext* context) noexcept;
// A new graphics object (one reference for the caller) holding a reference
// to `context`. Null when no object can be made.
RuntimeObject* GraphicsObjectNew(DrawingContext* context) noexcept;

// How GraphicsDrawPicture finds the picture port of a framework picture
// object; the picture object's family installs it. Null resolver: nothing
// is drawn. The port comes back borrowed.
using PicturePortOfObject = PicturePort* (*)(RuntimeObject* picture);
void GraphicsPicturePortResolverSet(PicturePortOfObject resolver) noexcept;
// How GraphicsDrawPicture draws a picture without a port (its vector
// content), filled by the graphics install. Null: such pictures draw
// nothing. Gets the context, the picture (borrowed) and the destination
// and source rectangles as GraphicsDrawPicture does.
using PictureVectorDrawer = void (*)(DrawingContext* context, RuntimeObject* picture, int32_t x,
                                     int32_t y, int32_t width, int32_t height, int32_t sourceX,
                                     int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight);
void GraphicsPictureVectorDrawerSet(PictureVectorDrawer drawer) noexcept;
// Draws (sourceX, sourceY, sourceWidth, sourceHeight) of the port scaled
// into (x, y, width, height) of the graphics object's context.
void GraphicsDrawPort(RuntimeObject* graphics, PicturePort* port, int32_t x, int32_t y,
                      int32_t width, int32_t height, int32_t sourceX, int32_t sourceY,
                      int32_t sourceWidth, int32_t sourceHeight) noexcept;

// ---- Properties: (graphics object, ignored word[, value]) ----
// Colour as 0xTTRRGGBB (TT = transparency, 0 opaque).
RT_ENTRY uint32_t GraphicsColourGet(RuntimeObject* graphics, int32_t word) noexcept;
RT_ENTRY void GraphicsColourSet(RuntimeObject* graphics, int32_t word, uint32_t colour) noexcept;
RT_ENTRY int32_t GraphicsPenWidthGet(RuntimeObject* graphics, int32_t word) noexcept;
RT_ENTRY void GraphicsPenWidthSet(RuntimeObject* graphics, int32_t word, int32_t width) noexcept;
RT_ENTRY int32_t GraphicsPenHeightGet(RuntimeObject* graphics, int32_t word) noexcept;
RT_ENTRY void GraphicsPenHeightSet(RuntimeObject* graphics, int32_t word, int32_t height) noexcept;
// The font name with one reference for the caller.
RT_ENTRY StringRecord* GraphicsFontNameGet(RuntimeObject* graphics, int32_t word) noexcept;
// `name` is borrowed.
RT_ENTRY void GraphicsFontNameSet(RuntimeObject* graphics, int32_t word,
                                  StringRecord** name) noexcept;
RT_ENTRY double GraphicsFontSizeGet(RuntimeObject* graphics, int32_t word) noexcept;
RT_ENTRY void GraphicsFontSizeSet(RuntimeObject* graphics, int32_t word, double size) noexcept;
RT_ENTRY RtBool GraphicsBoldGet(RuntimeObject* graphics, int32_t word) noexcept;
RT_ENTRY void GraphicsBoldSet(RuntimeObject* graphics, int32_t word, RtBool on) noexcept;
RT_ENTRY RtBool GraphicsItalicGet(RuntimeObject* graphics, int32_t word) noexcept;
RT_ENTRY void GraphicsItalicSet(RuntimeObject* graphics, int32_t word, RtBool on) noexcept;
RT_ENTRY RtBool GraphicsUnderlineGet(RuntimeObject* graphics, int32_t word) noexcept;
RT_ENTRY void GraphicsUnderlineSet(RuntimeObject* graphics, int32_t word, RtBool on) noexcept;
// 0 default, 1 pixel, 2 point, 3 inch, 4 millimetre; others are refused
// (InvalidArgumentException).
RT_ENTRY int32_t GraphicsTextUnitGet(RuntimeObject* graphics, int32_t word) noexcept;
RT_ENTRY void GraphicsTextUnitSet(RuntimeObject* graphics, int32_t word, int32_t unit) noexcept;
// The target's width and height (0 without one).
RT_ENTRY int32_t GraphicsWidthGet(RuntimeObject* graphics, int32_t word) noexcept;
RT_ENTRY int32_t GraphicsHeightGet(RuntimeObject* graphics, int32_t word) noexcept;
RT_ENTRY int32_t GraphicsTextAscentGet(RuntimeObject* graphics, int32_t word) noexcept;
RT_ENTRY int32_t GraphicsTextHeightGet(RuntimeObject* graphics, int32_t word) noexcept;

// ---- Methods ----
RT_ENTRY void GraphicsDrawLine(RuntimeObject* graphics, int32_t x1, int32_t y1, int32_t x2,
                               int32_t y2) noexcept;
RT_ENTRY void GraphicsDrawRect(RuntimeObject* graphics, int32_t x, int32_t y, int32_t width,
                               int32_t height) noexcept;
RT_ENTRY void GraphicsFillRect(RuntimeObject* graphics, int32_t x, int32_t y, int32_t width,
                               int32_t height) noexcept;
// Erases to the target's background (white in pictures).
RT_ENTRY void GraphicsClearRect(RuntimeObject* graphics, int32_t x, int32_t y, int32_t width,
                                int32_t height) noexcept;
RT_ENTRY void GraphicsDrawOval(RuntimeObject* graphics, int32_t x, int32_t y, int32_t width,
                               int32_t height) noexcept;
RT_ENTRY void GraphicsFillOval(RuntimeObject* graphics, int32_t x, int32_t y, int32_t width,
                               int32_t height) noexcept;
RT_ENTRY void GraphicsDrawRoundRect(RuntimeObject* graphics, int32_t x, int32_t y, int32_t width,
                                    int32_t height, int32_t cornerWidth,
                                    int32_t cornerHeight) noexcept;
RT_ENTRY void GraphicsFillRoundRect(RuntimeObject* graphics, int32_t x, int32_t y, int32_t width,
                                    int32_t height, int32_t cornerWidth,
                                    int32_t cornerHeight) noexcept;
// Points: a 1-based int32 array x1, y1, x2, y2, ... (element 0 unused).
RT_ENTRY void GraphicsDrawPolygon(RuntimeObject* graphics, RuntimeArray* points) noexcept;
RT_ENTRY void GraphicsFillPolygon(RuntimeObject* graphics, RuntimeArray* points) noexcept;
// Draws the text (borrowed) with its baseline at y; with a wrap width
// above 0 the text is word-wrapped within it, its first line's baseline at y.
RT_ENTRY void GraphicsDrawString(RuntimeObject* graphics, StringRecord** text, int32_t x,
                                 int32_t y, int32_t wrapWidth) noexcept;
// The widest line of the text (lines end at carriage returns).
RT_ENTRY double GraphicsStringWidth(RuntimeObject* graphics, StringRecord** text) noexcept;
// Height of the text word-wrapped within `width` (0 for an empty text).
RT_ENTRY double GraphicsStringHeight(RuntimeObject* graphics, StringRecord** text,
                                     int32_t width) noexcept;
// Pixel colour as 0x00RRGGBB.
RT_ENTRY uint32_t GraphicsPixelGet(RuntimeObject* graphics, int32_t x, int32_t y) noexcept;
RT_ENTRY void GraphicsPixelSet(RuntimeObject* graphics, int32_t x, int32_t y,
                               uint32_t colour) noexcept;
// Draws a framework picture object (see GraphicsPicturePortResolverSet).
// A null picture raises NilObjectException.
RT_ENTRY void GraphicsDrawPicture(RuntimeObject* graphics, RuntimeObject* picture, int32_t x,
                                  int32_t y, int32_t width, int32_t height, int32_t sourceX,
                                  int32_t sourceY, int32_t sourceWidth,
                                  int32_t sourceHeight) noexcept;
