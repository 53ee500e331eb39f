// What a window's build needs of the embeddable containers in its control
// table (filled by the controls layer, which makes containers): whether an
// entry is a container still to embed, and embedding it into the window
// being built; and, once every control opened, the pages of its panels.
// Until installed no entry is one and no window has panels.
#pragma once

#include "core/objects/object.h"

struct WindowContainerServices {
  // True for an embeddable container not yet embedded anywhere.
  bool (*pending)(RuntimeObject* entry);
  // Embeds the container into `window` at its own place and size.
  void (*embedFromBuild)(RuntimeObject* container, RuntimeObject* window);
  // `window` is being destroyed (its control table still full): the
  // controls of its table, containers embedded into it and their host
  // controls must forget it (they may outlive it).
  void (*windowDestroyed)(RuntimeObject* window);
  // Re-applies the shown pages of the panels of `window`'s table: controls
  // open shown, and only a panel knows which of its pages is shown.
  void (*panelsRefresh)(RuntimeObject* window);
};
// Installs the services (copied); null restores the neutral ones.
void WindowContainerServicesSet(const WindowContainerServices* services) noexcept;
const WindowContainerServices& WindowContainerServicesGet() noexcept;
