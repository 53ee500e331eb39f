/*
 * Runs one modal OLE drag through the replaceable platform hooks and boils its outcome down to a
 * single effect value.
 */
#include "shell/windowing/drag_run.h"

#include <windows.h>
#include <ole2.h>

#include "core/windows/window_services.h"
#include "shell/platform/platform_hooks.h"

uint32_t DragRun(void* dataObject, void* dropSource, uint32_t okEffects) noexcept {
  if (!dataObject || !dropSource) return DROPEFFECT_NONE;
  ComInitialise();
  uint32_t effect = DROPEFFECT_NONE;
  const int32_t hr = PlatformHooksCurrent().doDragDrop(dataObject, dropSource, okEffects, &effect);
  // Any result but DRAGDROP_S_DROP discards whatever was written to effect.
  return hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
}
