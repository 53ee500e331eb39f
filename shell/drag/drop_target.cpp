// The OLE drop target of a window view: the package a drag carries is made
// once, at drag enter, from the dragged data object, and handed to the
// view's drag operations until the drag leaves or drops.
#include <windows.h>
#include <ole2.h>

#include <new>
#include <utility>
#include <vector>

#include "core/windows/window_services.h"
#include "shell/drag/com_object.h"
#include "shell/drag/drag_data.h"
#include "shell/drag/drag_package.h"
#include "shell/drag/drop_forward.h"
#include "shell/windows/user_window.h"

namespace {

class ViewDropTarget final : public ComObject<IDropTarget, IID_IDropTarget> {
 public:
  explicit ViewDropTarget(UserWindowView* view) : view_(view) {}
  ~ViewDropTarget() override { ObjectRelease(package_); }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point,
                                      DWORD* effect) override {
    KeepAlive keep(this);
    if (!effect) return E_INVALIDARG;
    const DWORD chosen = Choose(keys, *effect);
    ObjectRelease(package_);
    accepted_ = false;
    package_ = DragPackageFromDataObject(data, int32_t(chosen));
    *effect = DROPEFFECT_NONE;
    if (!package_ || !Usable()) return S_OK;
    {
      Hold hold(this);
      view_->DragEntered(package_);
    }
    return Over(keys, point, effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override {
    KeepAlive keep(this);
    if (!effect) return E_INVALIDARG;
    return Over(keys, point, effect);
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    KeepAlive keep(this);
    RuntimeObject* package = package_;
    package_ = nullptr;
    if (package && Usable()) {
      Hold hold(this);
      view_->DragExited(package);
    }
    ObjectRelease(package);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD keys, POINTL point, DWORD* effect) override {
    KeepAlive keep(this);
    if (!effect) return E_INVALIDARG;
    RuntimeObject* package = package_;
    package_ = nullptr;
    const DWORD allowed = *effect;
    *effect = DROPEFFECT_NONE;
    // The last drag over decided whether the window takes the drop.
    if (package && accepted_ && Usable()) {
      (void)point;
      if (DragPackageData* d = DragPackageOf(package)) d->action = int32_t(Choose(keys, allowed));
      *effect = Choose(keys, allowed);
      Hold hold(this);
      view_->Dropped(package);
    } else if (package && Usable()) {
      // Refused: whatever control was under the drag is done with it.
      view_->DragControlForget();
    }
    accepted_ = false;
    ObjectRelease(package);
    return S_OK;
  }

  void Detach() { view_ = nullptr; }

 private:
  // Keeps the target for the length of a call: a handler that closes the
  // window revokes it, which may drop the last other reference.
  class KeepAlive {
   public:
    explicit KeepAlive(ViewDropTarget* target) : target_(target) { target_->AddRef(); }
    ~KeepAlive() { target_->Release(); }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

   private:
    ViewDropTarget* target_;
  };

  // Keeps the view for a call into it: a handler may close its window,
  // and the view is deleted when its last user is done.
  class Hold {
   public:
    explicit Hold(ViewDropTarget* target) : view_(target->view_) { ++view_->messageDepth; }
    ~Hold() {
      if (--view_->messageDepth == 0 && view_->closed && !view_->window) delete view_;
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    UserWindowView* view_;
  };

  bool Usable() const { return view_ && !view_->closed && view_->window; }

  POINT ClientPoint(POINTL point) const {
    POINT p{point.x, point.y};
    if (view_ && view_->Handle()) ScreenToClient(view_->Handle(), &p);
    return p;
  }

  // Control asks for a copy, otherwise a move when the source allows one.
  static DWORD Choose(DWORD keys, DWORD allowed) {
    if ((keys & MK_CONTROL) && (allowed & DROPEFFECT_COPY)) return DROPEFFECT_COPY;
    if (allowed & DROPEFFECT_MOVE) return DROPEFFECT_MOVE;
    if (allowed & DROPEFFECT_COPY) return DROPEFFECT_COPY;
    return allowed & DROPEFFECT_LINK;
  }

  HRESULT Over(DWORD keys, POINTL point, DWORD* effect) {
    const DWORD allowed = *effect;
    *effect = DROPEFFECT_NONE;
    if (!package_ || !Usable()) return S_OK;
    const POINT p = ClientPoint(point);
    RuntimeObject* package = package_;
    ObjectRetain(package);
    bool accepted;
    {
      Hold hold(this);
      accepted = view_->DragOverAt(p.x, p.y, package);
    }
    ObjectRelease(package);
    accepted_ = accepted;
    if (accepted) *effect = Choose(keys, allowed);
    return S_OK;
  }

  UserWindowView* view_;
  RuntimeObject* package_ = nullptr;  // retained for the drag over the view
  bool accepted_ = false;             // the answer of the last drag over
};

class ForwardingDropTarget final : public ComObject<IDropTarget, IID_IDropTarget> {
 public:
  explicit ForwardingDropTarget(HWND own) : own_(own) {}
  ~ForwardingDropTarget() override { Forget(); }

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point,
                                      DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    Forget();
    view_ = ViewTarget();
    if (!view_) {
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    return view_->DragEnter(data, keys, point, effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    if (!view_) {
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    return view_->DragOver(keys, point, effect);
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override {
    IDropTarget* view = std::exchange(view_, nullptr);
    if (!view) return S_OK;
    const HRESULT hr = view->DragLeave();
    view->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point,
                                 DWORD* effect) override {
    if (!effect) return E_INVALIDARG;
    IDropTarget* view = std::exchange(view_, nullptr);
    if (!view) {
      *effect = DROPEFFECT_NONE;
      return S_OK;
    }
    const HRESULT hr = view->Drop(data, keys, point, effect);
    view->Release();
    return hr;
  }

 private:
  void Forget() {
    if (IDropTarget* view = std::exchange(view_, nullptr)) view->Release();
  }
  // The target of the nearest view around the window, with a reference: a
  // view revoked meanwhile leaves its target cut off, never dangling.
  IDropTarget* ViewTarget() const {
    for (HWND h = GetParent(own_); h; h = GetParent(h)) {
      for (WindowView* v = NativeWindowListHead(); v; v = v->next) {
        if (v->Handle() != h) continue;
        auto* view = dynamic_cast<UserWindowView*>(v);
        auto* target = view ? static_cast<IDropTarget*>(DropTargetOf(view)) : nullptr;
        if (target) target->AddRef();
        return target;
      }
    }
    return nullptr;
  }

  HWND own_;
  IDropTarget* view_ = nullptr;  // the view's target for the drag under way
};

// The windows with a forwarding target (a handful per window at most).
std::vector<std::pair<HWND, ForwardingDropTarget*>> g_forwarders;

}  // namespace

bool DropForwardRegister(HWND own) noexcept {
  if (!own) return false;
  for (const auto& entry : g_forwarders)
    if (entry.first == own) return true;
  if (!ComInitialise()) return false;
  auto* target = new (std::nothrow) ForwardingDropTarget(own);
  if (!target) return false;
  try {
    g_forwarders.reserve(g_forwarders.size() + 1);
  } catch (...) {
    target->Release();
    return false;
  }
  if (RegisterDragDrop(own, target) != S_OK) {
    target->Release();
    return false;
  }
  g_forwarders.emplace_back(own, target);
  return true;
}

void DropForwardRevoke(HWND own) noexcept {
  for (size_t i = 0; i < g_forwarders.size(); ++i) {
    if (g_forwarders[i].first != own) continue;
    ForwardingDropTarget* target = g_forwarders[i].second;
    g_forwarders.erase(g_forwarders.begin() + ptrdiff_t(i));
    RevokeDragDrop(own);
    target->Release();
    return;
  }
}

void DropForwardRevokeWithin(HWND ancestor) noexcept {
  // From the back, so that revoking one leaves the earlier ones in place.
  for (size_t i = g_forwarders.size(); i-- > 0;) {
    const HWND own = g_forwarders[i].first;
    if (own == ancestor || IsChild(ancestor, own)) DropForwardRevoke(own);
  }
}

void* DropForwardTargetOf(HWND own) noexcept {
  for (const auto& entry : g_forwarders)
    if (entry.first == own) return static_cast<IDropTarget*>(entry.second);
  return nullptr;
}

bool DropTargetRegister(UserWindowView* view) noexcept {
  if (!view || view->dropTarget) return false;
  auto* target = new (std::nothrow) ViewDropTarget(view);
  if (!target) return false;
  view->dropTarget = static_cast<IDropTarget*>(target);
  if (!view->Handle() || !ComInitialise()) return false;
  return RegisterDragDrop(view->Handle(), target) == S_OK;
}

void DropTargetRevoke(UserWindowView* view) noexcept {
  if (!view || !view->dropTarget) return;
  auto* target = static_cast<ViewDropTarget*>(static_cast<IDropTarget*>(view->dropTarget));
  view->dropTarget = nullptr;
  if (view->Handle()) RevokeDragDrop(view->Handle());
  target->Detach();
  target->Release();
}

void* DropTargetOf(UserWindowView* view) noexcept { return view ? view->dropTarget : nullptr; }
