// Fills the hooks the graphics layer owns for itself and the layers below.
#pragma once

// Lets GraphicsDrawPicture find a picture object's port, gives file items
// and resources pictures from BMP bytes (ItemServicesSet) and cursor objects
// cursors made from pictures. Idempotent.
void GraphicsInstall() noexcept;
