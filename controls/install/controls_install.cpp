#include "controls/install/controls_install.h"

#include "controls/movie/movie_object.h"
#include "files/resources/resource_readers.h"

void ControlsInstall() noexcept { ResourceMovieMakerSet(&MovieObjectFromItem); }
