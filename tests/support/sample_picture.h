// A small picture object whose six pixels all differ, for tests that send a
// picture through a format and compare what comes back.
#pragma once

#include <cstdint>
#include <memory>

#include "graphics/objects/picture_object.h"
#include "graphics/surface/pixel_surface.h"

struct ObjectReleaser {
  void operator()(RuntimeObject* o) const { ObjectRelease(o); }
};
using ObjectPtr = std::unique_ptr<RuntimeObject, ObjectReleaser>;

// A 3 x 2 picture: red, green, blue over black, white, grey.
inline ObjectPtr SamplePicture() {
  ObjectPtr picture(PictureNew(3, 2, 32));
  ObjectPtr surface(PictureRGBSurface(picture.get()));
  const uint32_t colours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0x000000, 0xFFFFFF, 0x808080};
  for (int i = 0; i < 6; ++i) PixelSet(surface.get(), i % 3, i / 3, colours[i]);
  return picture;
}
