// The framework's picture object: what applications see as a picture. It
// owns one picture port (a DIB or ARGB picture) or, at depth 0, vector
// content instead, and makes its graphics object and its mask object on
// first use and keeps them.
#pragma once

#include <cstdint>

#include "core/base/api.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/class_ref.h"
#include "core/strings/string_record.h"
#include "graphics/pictures/picture_port.h"

// The private data. Resource and plug-in code reads `port` and the word
// before it, so the first two fields keep their order.
struct PictureObjectData {
  int32_t transparent;          // 0 or 1: white draws as transparent
  PicturePort* port;            // one reference, or null
  RuntimeObject* graphics;      // one reference, made on first use
  RuntimeObject* mask;          // a picture object, one reference, made on first use
  int32_t width, height;        // as constructed (the size without a port)
  RuntimeObject* vectorContent; // one reference, or null
};
static_assert(sizeof(PictureObjectData) == 28);
static_assert(offsetof(PictureObjectData, port) == 4);
static_assert(offsetof(PictureObjectData, vectorContent) == 24);
RT_DECLARE_BUILTIN_CLASS(Picture);

// The class reference of the picture class.
RT_ENTRY ClassRef* PictureClassRef() noexcept;
// The private data of a picture object; null (a failed check) for an
// object of another class, null for null.
PictureObjectData* PictureDataOf(RuntimeObject* picture) noexcept;
// The port of a picture object, borrowed; null for none.
PicturePort* PicturePortOf(RuntimeObject* picture) noexcept;
// A new picture object (one reference) holding `port` (its reference
// passes to the object), sized by it. Null when no object can be made
// (then the port is released).
RuntimeObject* PictureObjectWrap(PicturePort* port) noexcept;

// A new picture (one reference) of width x height pixels at `depth` bits
// (1, 2 kept as 4, 4, 8, 16, 24, 32); a depth below 1 gives a picture with
// no pixels, of that size, whose vector content is a new empty group
// (VectorGroupClassRefGet). Null when the pixels cannot be
// made (OutOfMemoryException has been raised).
RT_ENTRY RuntimeObject* PictureNew(int32_t width, int32_t height, int32_t depth) noexcept;
// Constructors of an existing object: a DIB port of the size and depth
// (depth 0: none), or an ARGB port (refused with
// UnsupportedOperationException while the GDI+ back end is off). A port
// that cannot be made raises OutOfMemoryException and leaves none.
RT_ENTRY void PictureInitDib(RuntimeObject* picture, int32_t width, int32_t height,
                             int32_t depth) noexcept;
RT_ENTRY void PictureInitArgb(RuntimeObject* picture, int32_t width, int32_t height) noexcept;
// The port's size; without one, the constructed size.
RT_ENTRY int32_t PictureWidth(RuntimeObject* picture) noexcept;
RT_ENTRY int32_t PictureHeight(RuntimeObject* picture) noexcept;
// The port's depth; 0 without one.
RT_ENTRY int32_t PictureDepth(RuntimeObject* picture) noexcept;
// Whether the port has an alpha channel; a null picture or one without a
// port is a failed check and answers 0.
RT_ENTRY RtBool PictureHasAlpha(RuntimeObject* picture) noexcept;
// Resolutions in dots per inch: 72 without a port; setting one without a
// port does nothing.
RT_ENTRY int32_t PictureHorizontalResolution(RuntimeObject* picture) noexcept;
RT_ENTRY int32_t PictureVerticalResolution(RuntimeObject* picture) noexcept;
RT_ENTRY void PictureHorizontalResolutionSet(RuntimeObject* picture, int32_t dpi) noexcept;
RT_ENTRY void PictureVerticalResolutionSet(RuntimeObject* picture, int32_t dpi) noexcept;
// 0 or 1. Other values, and 1 on a picture with alpha, raise
// OperationFailedException and change nothing.
RT_ENTRY void PictureTransparentSet(RuntimeObject* picture, int32_t value) noexcept;
RT_ENTRY int32_t PictureTransparentGet(RuntimeObject* picture) noexcept;
// The picture's graphics object (one reference for the caller), the same
// one on every call; null without a port.
RT_ENTRY RuntimeObject* PictureGraphics(RuntimeObject* picture) noexcept;
// The mask picture (one reference), the same object on every call. With
// `create`, a picture without a mask gets one, all black (opaque); an
// existing mask keeps its pixels. Null on pictures with alpha, without a
// port, or without a mask when `create` is 0.
RT_ENTRY RuntimeObject* PictureMask(RuntimeObject* picture, RtBool create) noexcept;
// The mask becomes a 32-bit copy of `mask`'s picture (null removes it);
// the cached mask object is replaced. Pictures with alpha raise
// OperationFailedException; without a port (either side): nothing.
RT_ENTRY void PictureMaskSet(RuntimeObject* picture, RuntimeObject* mask) noexcept;
// `mask`'s port becomes the mask itself (shared, not copied), and the
// cached mask object wraps it. Null mask: NilObjectException; another
// size: OperationFailedException; either side without a port: nothing.
RT_ENTRY void PictureMaskAssign(RuntimeObject* picture, RuntimeObject* mask) noexcept;
// A new picture object (one reference) holding the port's mask; null when
// there is none.
RT_ENTRY RuntimeObject* PictureMaskPicture(RuntimeObject* picture) noexcept;
// 0 without a port, 1 without a sub-image provider, else the provider's count.
RT_ENTRY int32_t PictureSubImageCount(RuntimeObject* picture) noexcept;
// A new picture object (one reference) of the sub-image, or sharing the
// port when there is no provider; null without a port or image.
RT_ENTRY RuntimeObject* PictureSubImageGet(RuntimeObject* picture, int32_t index) noexcept;
// The vector content (one reference for the caller), or null.
RT_ENTRY RuntimeObject* PictureVectorGet(RuntimeObject* picture) noexcept;
// Replaces the vector content (borrowed; the picture takes its own reference).
RT_ENTRY void PictureVectorSet(RuntimeObject* picture, RuntimeObject* content) noexcept;
// A byte string (one reference) of 8 + 4 * width * height bytes: the
// width and height as int32, then each pixel row by row from the top as
// 0x00RRGGBB (drawn with its mask over white first when it has one; vector
// content is drawn over white). Null for a null picture, a picture with
// neither pixels nor vector content, or a size too large.
RT_ENTRY StringRecord* PicturePixelString(RuntimeObject* picture) noexcept;
// Whether `name` is one of the five format names of picture byte blocks.
RT_ENTRY RtBool PictureFormatNameKnown(StringRecord** name) noexcept;
// The save format code of a format name; 0 when unknown.
int32_t PictureFormatCode(StringRecord* name) noexcept;
