#include "graphics/install/graphics_install.h"

#include "graphics/objects/graphics_object.h"
#include "graphics/objects/picture_object.h"

void GraphicsInstall() noexcept { GraphicsPicturePortResolverSet(&PicturePortOf); }
