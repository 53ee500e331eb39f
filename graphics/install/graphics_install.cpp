#include "graphics/install/graphics_install.h"

#include "files/items/item_services.h"
#include "files/system/mouse_cursor.h"
#include "graphics/objects/graphics_object.h"
#include "graphics/objects/picture_object.h"
#include "graphics/resources/picture_resources.h"

void GraphicsInstall() noexcept {
  GraphicsPicturePortResolverSet(&PicturePortOf);
  ItemServicesSet(PictureItemServices());
  MouseCursorFromPictureHookSet(&CursorFromPicture);
}
