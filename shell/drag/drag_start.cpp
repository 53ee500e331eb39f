// Starting a drag: the package goes to the platform's drag loop as an OLE
// data object (shell/drag/drag_data.h), with a drop source that follows
// the mouse buttons and Escape.
#include <windows.h>
#include <ole2.h>

#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "core/base/check.h"
#include "core/strings/string_core.h"
#include "core/strings/utf8_wide.h"
#include "shell/drag/com_object.h"
#include "shell/drag/drag_data.h"
#include "shell/drag/drag_package.h"
#include "shell/windowing/drag_run.h"

namespace {

// Holds no state of its own: each answer follows from the arguments of that one call.
class PackageDropSource final : public ComObject<IDropSource, IID_IDropSource> {
 public:
  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    // Tested before the buttons, so Escape cancels even when the buttons are released at the same
    // moment.
    if (escape) return DRAGDROP_S_CANCEL;
    // The drop waits until both buttons are up: with left and right held, releasing only the left
    // one continues the drag.
    if (!(keys & (MK_LBUTTON | MK_RBUTTON))) return DRAGDROP_S_DROP;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

}  // namespace

RT_ENTRY int32_t DragPackageStart(RuntimeObject* package) noexcept {
  DragPackageData* d = DragPackageOf(package);
  if (!d) {
    RT_CHECK_FAILED("not a drag package");
    return 0;
  }
  auto* data = static_cast<IDataObject*>(DragDataObjectCreate(package));
  auto* source = new (std::nothrow) PackageDropSource();
  uint32_t effect = DROPEFFECT_NONE;
  if (data && source) {
    // This reference keeps the package alive through the drag loop, even if code run meanwhile
    // gives up the others.
    ObjectRetain(package);
    effect = DragRun(data, static_cast<IDropSource*>(source),
                     DROPEFFECT_COPY | DROPEFFECT_MOVE);
    ObjectRelease(package);
  } else {
    RT_CHECK_FAILED("no memory for a drag");
  }
  // Reached on both paths; after a failed allocation one pointer may still hold an object to
  // release.
  if (data) data->Release();
  if (source) source->Release();
  return int32_t(effect);
}
