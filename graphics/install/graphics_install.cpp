#include "graphics/install/graphics_install.h"

#include "files/items/item_services.h"
#include "files/system/mouse_cursor.h"
#include "graphics/objects/graphics_object.h"
#include "graphics/objects/picture_object.h"
#include "graphics/resources/picture_resources.h"
#include "graphics/vector/vector_draw.h"
#include "graphics/vector/vector_shapes.h"

void GraphicsInstall() noexcept {
  GraphicsPicturePortResolverSet(&PicturePortOf);
  GraphicsPictureVectorDrawerSet(&PictureVectorContentDraw);
  // The class names are made once for the process, here rather than inside
  // the first picture that needs one.
  VectorGroupClassRefGet();
  RoundRectShapeClassRefGet(nullptr);
  ItemServicesSet(PictureItemServices());
  MouseCursorFromPictureHookSet(&CursorFromPicture);
}
