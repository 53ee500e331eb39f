/*
 * Implements the runtime's picture object, a wrapper that holds one counted pixel port and, as
 * needed, a cached graphics object, a cached mask picture and a vector content object. A picture
 * without a port keeps its drawing as vector content and its size in the stored width and height.
 * The cached objects stay owned by the picture, and callers get a reference of their own.
 * PictureObjectWrap consumes the port reference it is given, so borrowed ports go through
 * WrapShared. PicturePixelString flattens either kind of picture into a byte string.
 */
#include "graphics/objects/picture_object.h"

#include <cstring>

#include "core/base/check.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/objects/object.h"
#include "core/strings/string_core.h"
#include "graphics/context/backend_choice.h"
#include "graphics/objects/graphics_object.h"
#include "graphics/pictures/argb_picture.h"
#include "graphics/pictures/dib_picture.h"
#include "graphics/vector/vector_draw.h"
#include "graphics/vector/vector_shapes.h"

namespace {

void PictureDestruct(void* privateData, RuntimeObject*) {
  auto* data = static_cast<PictureObjectData*>(privateData);
  // A context still drawing into the port must end while the port is whole.
  ActivePeerStateReset();
  // Each field is emptied before its reference is dropped, so nothing that runs during a release
  // can reach a dying member through the picture.
  RuntimeObject* mask = data->mask;
  data->mask = nullptr;
  ObjectRelease(mask);
  if (RuntimeObject* graphics = data->graphics) {
    data->graphics = nullptr;
    // A graphics object kept by user code must no longer reach the port.
    if (DrawingContext* context = GraphicsObjectContext(graphics)) context->TargetSet(nullptr);
    ObjectRelease(graphics);
  }
  // Released only after the graphics object's context has been detached, since that context draws
  // into this port.
  PicturePort* port = data->port;
  data->port = nullptr;
  PicturePortRelease(port);
  RuntimeObject* vector = data->vectorContent;
  data->vectorContent = nullptr;
  ObjectRelease(vector);
}

const ClassDescriptorOperations kOperations = {nullptr, &PictureDestruct};

// The five format names of picture byte blocks and their save codes.
struct FormatName {
  const char* name;
  int32_t code;
};
constexpr FormatName kFormats[] = {
    {"image/bmp", 350}, {"image/png", 150}, {"image/jpeg", 151},
    {"image/gif", 402}, {"image/tiff", 403},
};

PictureObjectData* Data(RuntimeObject* picture) {
  return picture ? PictureDataOf(picture) : nullptr;
}
PicturePort* Port(RuntimeObject* picture) {
  PictureObjectData* data = Data(picture);
  return data ? data->port : nullptr;
}
uint32_t BoundsFirst() { return ShortRectPackFirst(0, 0); }
// Bounds travel as two packed words, top and left, then bottom and right, so height comes before
// width: 640 by 480 packs as (480, 640). The casts keep 16 bits, so each side is expected to fit
// in them.
uint32_t BoundsSecond(int32_t width, int32_t height) {
  return ShortRectPackFirst(int16_t(height), int16_t(width));
}

// A new picture object wrapping `port` with one more reference on it.
RuntimeObject* WrapShared(PicturePort* port) {
  if (!port) return nullptr;
  port->Retain();
  return PictureObjectWrap(port);
}

// Takes over the caller's reference. A port that came out invalid is swapped for null and the old
// port is still dropped, so a failed set-up leaves no port, which is what PictureNew tests for.
void PortAdopt(PictureObjectData* data, PicturePort* port) {
  if (port && !port->IsValid()) {
    // The failed construction has raised OutOfMemoryException.
    PicturePortRelease(port);
    port = nullptr;
  }
  PicturePort* old = data->port;
  data->port = port;
  PicturePortRelease(old);
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(Picture, nullptr, nullptr, sizeof(RuntimeObject), PictureObjectData,
                        &kOperations);

RT_ENTRY ClassRef* PictureClassRef() noexcept {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "Picture", nullptr, 0);
}

PictureObjectData* PictureDataOf(RuntimeObject* picture) noexcept {
  if (!picture) return nullptr;
  return static_cast<PictureObjectData*>(ClassPrivateData(&PictureDescriptor, picture));
}

PicturePort* PicturePortOf(RuntimeObject* picture) noexcept { return Port(picture); }

// Consumes the caller's reference to the port on success and on failure alike, so the caller must
// not release it afterwards. A null port is allowed and gives a picture without pixels.
RuntimeObject* PictureObjectWrap(PicturePort* port) noexcept {
  RuntimeObject* picture = ClassRefNewInstance(PictureClassRef());
  PictureObjectData* data = picture && !ObjectIsStandIn(picture) ? Data(picture) : nullptr;
  if (!data) {
    ObjectRelease(picture);
    PicturePortRelease(port);
    return nullptr;
  }
  data->port = port;
  if (port) port->SizeGet(&data->width, &data->height);
  return picture;
}

RT_ENTRY void PictureInitDib(RuntimeObject* picture, int32_t width, int32_t height,
                             int32_t depth) noexcept {
  PictureObjectData* data = Data(picture);
  if (!data) return;
  // Recorded before the depth is looked at, because a picture without a port has no other source
  // for its size.
  data->width = width;
  data->height = height;
  if (depth < 1) {
    // A picture without pixels holds its drawing as a group of shapes.
    RuntimeObject* group = ClassRefNewInstance(VectorGroupClassRefGet());
    if (group && ObjectIsStandIn(group)) {
      ObjectRelease(group);
      group = nullptr;
    }
    RuntimeObject* old = data->vectorContent;
    data->vectorContent = group;
    ObjectRelease(old);
    return;
  }
  PortAdopt(data, DibPictureNew(depth, BoundsFirst(), BoundsSecond(width, height)));
}

RT_ENTRY void PictureInitArgb(RuntimeObject* picture, int32_t width, int32_t height) noexcept {
  PictureObjectData* data = Data(picture);
  if (!data) return;
  if (!DrawingGdiPlusPreferred()) {
    RaiseWithCMessage(&UnsupportedOperationExceptionDescriptor, 0,
                      "Pictures with an alpha channel need the GDI+ drawing back end to be on.");
    return;
  }
  data->width = width;
  data->height = height;
  PortAdopt(data, ArgbPictureNew(BoundsFirst(), BoundsSecond(width, height)));
}

RT_ENTRY RuntimeObject* PictureNew(int32_t width, int32_t height, int32_t depth) noexcept {
  RuntimeObject* picture = ClassRefNewInstance(PictureClassRef());
  if (!picture || ObjectIsStandIn(picture) || !Data(picture)) {
    ObjectRelease(picture);
    return nullptr;
  }
  PictureInitDib(picture, width, height, depth);
  // A missing port means failure only when pixels were asked for: depth 0 gives a vector picture
  // without one, while a depth 32 picture without a port is released and answered as null.
  if (depth >= 1 && !Port(picture)) {
    ObjectRelease(picture);
    return nullptr;
  }
  return picture;
}

RT_ENTRY int32_t PictureWidth(RuntimeObject* picture) noexcept {
  PictureObjectData* data = Data(picture);
  if (!data) return 0;
  return data->port ? data->port->Width() : data->width;
}
RT_ENTRY int32_t PictureHeight(RuntimeObject* picture) noexcept {
  PictureObjectData* data = Data(picture);
  if (!data) return 0;
  return data->port ? data->port->Height() : data->height;
}
RT_ENTRY int32_t PictureDepth(RuntimeObject* picture) noexcept {
  PicturePort* port = Port(picture);
  return port ? port->Depth() : 0;
}
RT_ENTRY RtBool PictureHasAlpha(RuntimeObject* picture) noexcept {
  PicturePort* port = Port(picture);
  // Asking for alpha without a port counts as a caller's mistake and trips the check, whereas
  // PictureDepth just answers 0.
  if (!port) {
    RT_CHECK_FAILED("alpha asked of a picture without pixels");
    return 0;
  }
  return RtBoolOf(port->HasAlpha());
}

RT_ENTRY int32_t PictureHorizontalResolution(RuntimeObject* picture) noexcept {
  PicturePort* port = Port(picture);
  return port ? port->HorizontalResolutionGet() : 72;
}
RT_ENTRY int32_t PictureVerticalResolution(RuntimeObject* picture) noexcept {
  PicturePort* port = Port(picture);
  return port ? port->VerticalResolutionGet() : 72;
}
RT_ENTRY void PictureHorizontalResolutionSet(RuntimeObject* picture, int32_t dpi) noexcept {
  if (PicturePort* port = Port(picture)) port->HorizontalResolutionSet(dpi);
}
RT_ENTRY void PictureVerticalResolutionSet(RuntimeObject* picture, int32_t dpi) noexcept {
  if (PicturePort* port = Port(picture)) port->VerticalResolutionSet(dpi);
}

RT_ENTRY void PictureTransparentSet(RuntimeObject* picture, int32_t value) noexcept {
  PictureObjectData* data = Data(picture);
  if (!data) return;
  if (value != 0 && value != 1) {
    RaiseWithCMessage(&OperationFailedExceptionDescriptor, 0, "Transparent must be 0 or 1.");
    return;
  }
  if (value == 1 && data->port && data->port->HasAlpha()) {
    RaiseWithCMessage(&OperationFailedExceptionDescriptor, 0,
                      "A picture with an alpha channel cannot also make white transparent.");
    return;
  }
  data->transparent = value;
}
RT_ENTRY int32_t PictureTransparentGet(RuntimeObject* picture) noexcept {
  PictureObjectData* data = Data(picture);
  return data ? data->transparent : 0;
}

RT_ENTRY RuntimeObject* PictureGraphics(RuntimeObject* picture) noexcept {
  PictureObjectData* data = Data(picture);
  if (!data || !data->port) return nullptr;
  // Made once and kept, so later calls return the same object along with the drawing state of its
  // context.
  if (!data->graphics) {
    DrawingContext* context = PictureDrawingContextNew(data->port);
    if (!context) {
      RT_CHECK_FAILED("no drawing context for a picture");
      return nullptr;
    }
    data->graphics = GraphicsObjectNew(context);
    DrawingContextRelease(context);
    if (!data->graphics) return nullptr;
  }
  // One reference belongs to the cache and one to the caller: the first call leaves the count at
  // 2.
  ObjectRetain(data->graphics);
  return data->graphics;
}

RT_ENTRY RuntimeObject* PictureMask(RuntimeObject* picture, RtBool create) noexcept {
  PictureObjectData* data = Data(picture);
  if (!data || !data->port) return nullptr;
  // Without the create flag only the cached object is answered. With it, the port's mask is found
  // or made, then wrapped and cached.
  if (!data->mask && create) {
    if (data->port->HasAlpha()) return nullptr;
    PicturePort* mask = data->port->Mask();
    const bool made = !mask;
    if (made) mask = data->port->MaskEnsure(8);
    if (!mask) return nullptr;
    data->mask = WrapShared(mask);
    // Only a mask made just now starts black (opaque): one that exists
    // already keeps the transparency it holds.
    if (made && mask->IsValid()) {
      if (DrawingContext* context = PictureDrawingContextNew(mask)) {
        // ShortRect lists top, left, bottom, right, so the height comes before the width.
        const ShortRect all{0, 0, int16_t(mask->Height()), int16_t(mask->Width())};
        context->ColourSet(DrawColour{0, 0, 0, 0});
        context->DrawBegin();
        context->FillRect(&all);
        context->DrawEnd();
        DrawingContextRelease(context);
      }
    }
  }
  if (data->mask) ObjectRetain(data->mask);
  return data->mask;
}

RT_ENTRY void PictureMaskSet(RuntimeObject* picture, RuntimeObject* mask) noexcept {
  PictureObjectData* data = Data(picture);
  if (!data || !data->port) return;
  if (data->port->HasAlpha()) {
    RaiseWithCMessage(&OperationFailedExceptionDescriptor, 0,
                      "A picture with an alpha channel cannot take a mask.");
    return;
  }
  // A null mask carries on with a null source, which drops the cached object and hands null to the
  // port; that is kept apart from a mask picture that has no port.
  PicturePort* source = mask ? Port(mask) : nullptr;
  if (mask && !source) return;  // a mask picture without pixels changes nothing
  RuntimeObject* old = data->mask;
  data->mask = nullptr;
  ObjectRelease(old);
  data->port->MaskSet(source);
  // Wraps the mask the port holds after the set rather than the object passed in, so later
  // PictureMask calls show what the port really uses.
  if (source && data->port->Mask()) data->mask = WrapShared(data->port->Mask());
}

RT_ENTRY void PictureMaskAssign(RuntimeObject* picture, RuntimeObject* mask) noexcept {
  if (!mask) {
    RaiseNilObject();
    return;
  }
  PictureObjectData* data = Data(picture);
  PicturePort* source = Port(mask);
  if (!data || !data->port || !source) return;
  if (source->Width() != data->port->Width() || source->Height() != data->port->Height()) {
    RaiseWithCMessage(&OperationFailedExceptionDescriptor, 0,
                      "A mask must have the same size as its picture.");
    return;
  }
  data->port->MaskAttach(source);
  // The cached mask object must show the mask drawing uses now.
  RuntimeObject* old = data->mask;
  // Retained before the old one is released, because the same mask object may be assigned again.
  ObjectRetain(mask);
  data->mask = mask;
  ObjectRelease(old);
}

RT_ENTRY RuntimeObject* PictureMaskPicture(RuntimeObject* picture) noexcept {
  PicturePort* port = Port(picture);
  PicturePort* mask = port ? port->MaskGet() : nullptr;
  // The mask is wrapped without a retain, so MaskGet has to hand over a reference, unlike Mask,
  // whose result goes through WrapShared.
  return mask ? PictureObjectWrap(mask) : nullptr;
}

RT_ENTRY int32_t PictureSubImageCount(RuntimeObject* picture) noexcept {
  PicturePort* port = Port(picture);
  if (!port) return 0;
  PictureSubImageProvider* provider = port->SubImageProvider();
  // A port without a provider counts as one image, matching PictureSubImageGet, which then gives
  // the picture's own port for whatever index is asked.
  return provider ? provider->SubImageCount() : 1;
}

RT_ENTRY RuntimeObject* PictureSubImageGet(RuntimeObject* picture, int32_t index) noexcept {
  PicturePort* port = Port(picture);
  if (!port) return nullptr;
  PictureSubImageProvider* provider = port->SubImageProvider();
  if (!provider) return WrapShared(port);
  PicturePort* image = provider->SubImageAt(index);
  return image ? PictureObjectWrap(image) : nullptr;
}

RT_ENTRY RuntimeObject* PictureVectorGet(RuntimeObject* picture) noexcept {
  PictureObjectData* data = Data(picture);
  if (!data || !data->vectorContent) return nullptr;
  ObjectRetain(data->vectorContent);
  return data->vectorContent;
}
RT_ENTRY void PictureVectorSet(RuntimeObject* picture, RuntimeObject* content) noexcept {
  PictureObjectData* data = Data(picture);
  if (!data) return;
  ObjectRetain(content);
  RuntimeObject* old = data->vectorContent;
  data->vectorContent = content;
  ObjectRelease(old);
}

// Builds a string of width, height and then one 32-bit word per pixel, row by row without padding:
// 2 by 3 pixels take 8 + 4 * 6 = 32 bytes. A port that is already 32 bits deep and unmasked is
// read in place; anything else is first drawn into a temporary picture.
RT_ENTRY StringRecord* PicturePixelString(RuntimeObject* picture) noexcept {
  PictureObjectData* data = Data(picture);
  if (!data || (!data->port && !data->vectorContent)) return nullptr;
  PicturePort* port = data->port;
  const int32_t width = PictureWidth(picture), height = PictureHeight(picture);
  const uint64_t bytes = 8 + 4 * uint64_t(width) * uint64_t(height);
  // The side limits keep the 16-bit casts below exact; the byte limit is separate because 32767 by
  // 32767 pixels would need over 4 billion bytes.
  if (width < 1 || height < 1 || width > 32767 || height > 32767 || bytes > 0x7FFFFFF0)
    return nullptr;
  // Pixels read as they draw: through the mask, over white, at 32 bits.
  PicturePort* surface = port;
  DibPicture* flat = nullptr;
  int32_t depth = 0, rowBytes = 0;
  uint8_t* bits = nullptr;
  // A buffer can be obtained here and still be rejected for its depth, so the branch below must
  // release it before falling back.
  const bool direct =
      port && !port->Mask() && port->PixelBufferGet(&depth, &bits, &rowBytes) && depth == 32;
  if (!direct) {
    if (bits) port->PixelBufferRelease();
    bits = nullptr;
    flat = DibPictureNew(32, BoundsFirst(), BoundsSecond(width, height));
    if (!flat || !flat->IsValid()) {
      PicturePortRelease(flat);
      return nullptr;
    }
    if (DrawingContext* context = PictureDrawingContextNew(flat)) {
      const ShortRect all{0, 0, int16_t(height), int16_t(width)};
      context->DrawBegin();
      if (port)
        port->PictureDrawInto(context, &all, data->transparent != 0);
      else
        VectorContentDraw(context, data->vectorContent, 0, 0, width, height, 0, 0, width, height);
      context->DrawEnd();
      DrawingContextRelease(context);
    }
    surface = flat;
    // Null bits mark failure from here on: no string is made and no buffer release is attempted,
    // but the temporary picture is still freed.
    if (!surface->PixelBufferGet(&depth, &bits, &rowBytes)) bits = nullptr;
  }
  StringRecord* out = bits ? StringRecordAllocate(uint32_t(bytes)) : nullptr;
  if (out) {
    uint8_t* p = reinterpret_cast<uint8_t*>(StringBytes(out));
    memcpy(p, &width, 4);
    memcpy(p + 4, &height, 4);
    uint32_t* pixels = reinterpret_cast<uint32_t*>(p + 8);
    for (int32_t y = 0; y < height; ++y) {
      // Rows are found by the buffer's own stride, which may exceed 4 * width, while the output is
      // packed.
      const uint32_t* row = reinterpret_cast<const uint32_t*>(bits + size_t(y) * size_t(rowBytes));
      // The top byte is cleared: 0xFF336699 is stored as 0x00336699.
      for (int32_t x = 0; x < width; ++x) *pixels++ = row[x] & 0xFFFFFF;
    }
  }
  // The buffer is given back before its picture goes away; on the direct path flat is null.
  if (bits) surface->PixelBufferRelease();
  PicturePortRelease(flat);
  return out;
}

int32_t PictureFormatCode(StringRecord* name) noexcept {
  if (!name) return 0;
  const char* bytes = reinterpret_cast<const char*>(StringBytes(name));
  const size_t length = StringByteLength(name);
  // Lengths are compared first, so memcmp stays within both strings. The match is exact, so
  // image/PNG is not known.
  for (const FormatName& f : kFormats)
    if (length == strlen(f.name) && memcmp(bytes, f.name, length) == 0) return f.code;
  return 0;
}

RT_ENTRY RtBool PictureFormatNameKnown(StringRecord** name) noexcept {
  return RtBoolOf(name && PictureFormatCode(*name) != 0);
}
