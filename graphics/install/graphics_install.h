// Fills the hooks the graphics layer owns for itself and the layers below.
#pragma once

// Lets GraphicsDrawPicture find a picture object's port. Idempotent.
void GraphicsInstall() noexcept;
