#include "controls/embedding/embedded_container.h"

#include <string>
#include <vector>

#include "controls/container/control_container.h"
#include "controls/panels/panels.h"
#include "controls/pattern/bounded_control.h"
#include "core/base/check.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/object_hold.h"
#include "core/strings/string_core.h"
#include "shell/app/shell_names.h"
#include "shell/windows/container_services.h"
#include "shell/windows/retained_entries.h"

namespace {

constexpr char kNoHostMessage[] = "This container has no host control set";
static_assert(sizeof(kNoHostMessage) - 1 == 38);
constexpr char kNotOpenMessage[] = "the window to embed the container into is not open";
constexpr char kNoWindowMessage[] = "the control to embed the container into is in no window";

// Host controls and their containers (a host does not point back).
std::vector<std::pair<RuntimeObject*, RuntimeObject*>>& Hosts() {
  static std::vector<std::pair<RuntimeObject*, RuntimeObject*>> hosts;
  return hosts;
}

int32_t (*g_currentPage)(RuntimeObject*) = &PagedPanelCurrentPage;

void ContainerConstruct(void* privateData, RuntimeObject* container) {
  auto* d = static_cast<EmbeddedContainerData*>(privateData);
  if (const ClassDescriptorOperations* ops = WindowDescriptor.operations)
    if (ops->construct) ops->construct(&d->window, container);
  d->ownedHost = nullptr;
  d->targetName = nullptr;
  // The host control is a plain control of the application's control base.
  RuntimeObject* host = ControlDescriptor.linkedClass ? NewObject(ControlDescriptor.linkedClass)
                                                      : nullptr;
  UserControlData* h = UserControlOf(host);
  if (!h) {
    ObjectRelease(host);
    return;
  }
  h->visible = h->enabled = 1;
  try {
    Hosts().emplace_back(host, container);
  } catch (...) {
    ObjectRelease(host);
    return;
  }
  d->ownedHost = host;
  d->window.hostControl = host;
}

void ContainerDestruct(void* privateData, RuntimeObject* container) {
  auto* d = static_cast<EmbeddedContainerData*>(privateData);
  auto& hosts = Hosts();
  for (size_t i = 0; i < hosts.size(); ++i)
    if (hosts[i].second == container) {
      hosts.erase(hosts.begin() + ptrdiff_t(i));
      break;
    }
  RuntimeObject* owned = d->ownedHost;
  d->ownedHost = nullptr;
  d->window.hostControl = nullptr;
  ObjectRelease(owned);
  StringRelease(d->targetName);
  d->targetName = nullptr;
  if (const ClassDescriptorOperations* ops = WindowDescriptor.operations)
    if (ops->destruct) ops->destruct(&d->window, container);
}

const ClassDescriptorOperations kContainerOperations = {&ContainerConstruct, &ContainerDestruct};

void Raise(const char* message) { RaiseWithCMessage(&InvalidArgumentExceptionDescriptor, 0, message); }

void Shift(ShortRect* r, int64_t dx, int64_t dy) {
  r->left = ShortClamp(r->left + dx);
  r->right = ShortClamp(r->right + dx);
  r->top = ShortClamp(r->top + dy);
  r->bottom = ShortClamp(r->bottom + dy);
}

// The outermost window of `window`'s embedded-into chain (bounded, so that
// a cycle made by mistake cannot hang the embedding).
RuntimeObject* TopWindow(RuntimeObject* window) {
  RuntimeObject* top = window;
  for (int depth = 0; depth < 64; ++depth) {
    UserWindowData* d = UserWindowOf(top);
    if (!d || !d->embeddedInto) break;
    top = d->embeddedInto;
  }
  return top;
}

// Opens a control in the top window's view: its window is the top window
// while it connects (controls of embedded windows live in the outermost
// native window), and `window` after. The host control, which has no open
// operation of its own class, opens as a plain peer.
void ShowInTop(RuntimeObject* control, RuntimeObject* top, UserWindowView* topView,
               RuntimeObject* window, bool plain) {
  UserControlData* d = UserControlOf(control);
  if (!d || d->peer) return;
  d->window = top;
  if (plain && !ControlClassOpenFind(control)) {
    d->view = topView;
    UserControlData* parent = UserControlOf(d->parent);
    if (ControlPlainPeerOpen(control, parent ? parent->peer : nullptr)) ControlConnect(control);
  } else {
    WindowCreateControlView(topView, control);
  }
  d->window = window;
}

// The host's key in the window's table: the prefix and the container's
// class name, numbered when another control has it already (two
// containers of one class in one window must not replace each other).
StringRecord* HostKey(RuntimeObject* container, RuntimeObject* window, RuntimeObject* host) {
  std::string base = kContainerHostPrefix;
  base += container->cls && container->cls->name ? container->cls->name
                                                 : kEmbeddedContainerClassName;
  for (int n = 1; n < 100000; ++n) {
    const std::string key = n == 1 ? base : base + "#" + std::to_string(n);
    StringRecord* name = StringMake(key.data(), uint32_t(key.size()), Encoding::ASCII);
    if (!name) return nullptr;
    RuntimeObject* taken = WindowControlByName(window, &name);
    if (!taken || taken == host) return name;
    StringRelease(name);
  }
  return nullptr;
}

// Copies the container's menu handlers to its host control.
void CopyMenuHandlers(UserWindowData* window, RuntimeObject* host) {
  if (!window->menuHandlers) return;
  StringHashTableIterator it;
  StringHashTableIteratorConstruct(&it, window->menuHandlers);
  while (StringHashTableIteratorNext(&it)) {
    StringRecord* key = StringHashTableIteratorKey(&it);
    ControlMenuHandlerAdd(host, &key, StringHashTableIteratorValue(&it));
    StringRelease(key);
  }
  StringHashTableIteratorDestroy(&it);
}

// Not embedded yet, or embedded but shown no more (its window closed and
// opens again).
bool PendingContainer(RuntimeObject* entry) {
  EmbeddedContainerData* c = EmbeddedContainerOf(entry);
  if (!c) return false;
  UserControlData* h = UserControlOf(c->window.hostControl);
  return !c->window.embeddedInto || (h && !h->peer);
}

bool EmbedSteps(RuntimeObject* container, RuntimeObject* window, int32_t x, int32_t y,
                int32_t width, int32_t height, bool fromBuild);

// The embedding; false when it raised or could not start (the container
// is then as it was). Memory running out inside the standard library's
// containers ends it where it stood, reported.
bool Embed(RuntimeObject* container, RuntimeObject* window, int32_t x, int32_t y, int32_t width,
           int32_t height, bool fromBuild) {
  try {
    return EmbedSteps(container, window, x, y, width, height, fromBuild);
  } catch (...) {
    RT_CHECK_FAILED("no memory to embed a container");
    return false;
  }
}

bool EmbedSteps(RuntimeObject* container, RuntimeObject* window, int32_t x, int32_t y, int32_t width,
           int32_t height, bool fromBuild) {
  EmbeddedContainerData* c = EmbeddedContainerOf(container);
  if (!c) {
    RT_CHECK_FAILED(container ? "embedding what is no container" : "embedding a nil container");
    return false;
  }
  UserWindowData* w = UserWindowOf(window);
  if (!w) {
    RaiseNilObject();
    return false;
  }
  RuntimeObject* host = c->window.hostControl;
  UserControlData* h = UserControlOf(host);
  if (!h) return false;
  // Everything that can refuse comes before the first change.
  int64_t hx = x, hy = y;
  if (UserControlData* windowHost = UserControlOf(w->hostControl)) {
    hx += windowHost->bounds.left;
    hy += windowHost->bounds.top;
  }
  RuntimeObject* top = TopWindow(window);
  UserWindowData* t = UserWindowOf(top);
  UserWindowView* topView = t ? t->view : nullptr;
  if (!topView || topView->closed) {
    Raise(kNotOpenMessage);
    return false;
  }
  StringRecord* name = HostKey(container, window, host);
  if (!name) return false;

  ObjectHold holdContainer(container), holdWindow(window), holdTop(top), holdHost(host);
  // Controls keep the offset of their first embedding: a window that opens
  // again shows them where they were.
  const bool first = !c->window.embeddedInto;
  c->window.embeddedInto = window;
  ShortRect& r = c->window.requested;
  Shift(&r, x, y);
  if (width != -1) r.right = ShortClamp(int64_t(r.left) + width);
  if (height != -1) r.bottom = ShortClamp(int64_t(r.top) + height);

  Shift(&h->bounds, hx, hy);
  WindowControlAdd(window, &name, host);
  if (!h->name) {
    h->name = name;
    name = nullptr;
  }
  StringRelease(name);
  RuntimeObject* parent = nullptr;
  if (c->targetName) {
    StringRecord* target = c->targetName;
    h->window = window;
    h->parent = nullptr;
    WindowControlFindByName(host, 0, &target);
    parent = h->parent;
  }
  if (!parent && w->hostControl) {
    UserControlData* windowHost = UserControlOf(w->hostControl);
    h->page = windowHost->page;
    h->parent = w->hostControl;
    parent = w->hostControl;
  }
  ShowInTop(host, top, topView, window, true);
  if (!parent) ControlSetParent(host, 0, nullptr);
  h->window = window;
  // The container keeps its own reference to the host for its whole life
  // (the table's goes when the window closes), so that a host never dies
  // under the container that points to it.
  // A host that could not open is still pending: the container is not
  // created until it shows.
  if (h->peer) c->window.created = 1;

  using OpenHandler = int32_t (*)(RuntimeObject*, RuntimeObject*);
  if (auto open = reinterpret_cast<OpenHandler>(
          WindowEventHandler(container, kWindowEventContainerOpen))) {
    open(container, container);
    if (!c->window.created) CopyMenuHandlers(&c->window, host);
  }

  // The container's controls; a nested container embeds into this one,
  // after which the walk starts again (the table may have changed).
  std::vector<RuntimeObject*> tried;
  for (bool again = true; again;) {
    again = false;
    std::vector<RuntimeObject*> entries = RetainedTableEntries(c->window.controls);
    for (RuntimeObject* entry : entries) {
      if (UserControlData* e = UserControlOf(entry)) {
        if (e->peer || entry == host) continue;
        if (!e->parent) {
          e->page = h->page;
          e->parent = host;
        }
        if (first) Shift(&e->bounds, h->bounds.left, h->bounds.top);
        ShowInTop(entry, top, topView, container, false);
        continue;
      }
      if (!PendingContainer(entry)) continue;
      bool seen = false;
      for (RuntimeObject* t2 : tried) seen = seen || t2 == entry;
      if (seen) continue;  // it refused once: no endless restart
      tried.push_back(entry);
      Embed(entry, container, 0, 0, -1, -1, true);
      again = true;
      break;
    }
    RetainedListRelease(entries);
  }

  ControlPeer* peer = h->peer;
  if (peer) {
    if (ControlPeer* parentPeer = peer->ParentPeerGet()) parentPeer->StateApply(parentPeer->visible ? 7 : 8);
    peer->StateApply(h->visible ? 7 : 8);
  }
  const int32_t ownWidth = r.right - r.left, ownHeight = r.bottom - r.top;
  h->bounds.right = ShortClamp(int64_t(h->bounds.left) + (width == -1 ? ownWidth : width));
  h->bounds.bottom = ShortClamp(int64_t(h->bounds.top) + (height == -1 ? ownHeight : height));
  peer = h->peer;
  if (peer) {
    peer->BoundsSet(&h->bounds);
    if (!fromBuild) {
      if (!topView->closed) topView->Relayout();
      if (h->peer == peer && peer->VisibleQuery()) peer->Redraw(true);
    }
  }
  return true;
}

void EmbedFromBuild(RuntimeObject* container, RuntimeObject* window) {
  Embed(container, window, 0, 0, -1, -1, true);
}

void WindowDestroyed(RuntimeObject* window) {
  // Controls the application still holds outlive the window: their links
  // to it (and to the controls of its table, which go with it) must not be
  // read once it is freed.
  if (UserWindowData* w = UserWindowOf(window); w && w->controls) {
    StringHashTableIterator it;
    StringHashTableIteratorConstruct(&it, w->controls);
    while (StringHashTableIteratorNext(&it)) {
      UserControlData* d = UserControlOf(static_cast<RuntimeObject*>(StringHashTableIteratorValue(&it)));
      if (d && d->window == window) {
        d->window = nullptr;
        d->parent = nullptr;
      }
    }
    StringHashTableIteratorDestroy(&it);
  }
  for (const auto& [host, container] : Hosts()) {
    EmbeddedContainerData* c = EmbeddedContainerOf(container);
    if (c && c->window.embeddedInto == window) {
      c->window.embeddedInto = nullptr;
      c->window.created = 0;
    }
    UserControlData* h = UserControlOf(host);
    if (h && h->window == window) {
      h->window = nullptr;
      h->parent = nullptr;
    }
  }
}

const WindowContainerServices kServices = {&PendingContainer, &EmbedFromBuild, &WindowDestroyed,
                                           &WindowPagedPanelsRefresh};

// The host control of a container about to embed into a control, with the
// container's data in *data; null after reporting what is no container (a
// failed check) or a container without a host (raised).
UserControlData* EmbeddingHost(RuntimeObject* container, EmbeddedContainerData** data) {
  EmbeddedContainerData* c = EmbeddedContainerOf(container);
  if (!c) {
    RT_CHECK_FAILED(container ? "embedding what is no container" : "embedding a nil container");
    return nullptr;
  }
  UserControlData* h = UserControlOf(c->window.hostControl);
  if (!h) {
    Raise(kNoHostMessage);
    return nullptr;
  }
  *data = c;
  return h;
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(EmbeddedContainer, &WindowClass, &WindowDescriptor, sizeof(RuntimeObject),
                        EmbeddedContainerData, &kContainerOperations);
static_assert(sizeof(kEmbeddedContainerClassName) == sizeof("EmbeddedContainer"));

EmbeddedContainerData* EmbeddedContainerOf(RuntimeObject* container) noexcept {
  if (!container || !ObjectIsA(container, EmbeddedContainerDescriptor.linkedClass)) return nullptr;
  return static_cast<EmbeddedContainerData*>(
      ClassPrivateData(&EmbeddedContainerDescriptor, container));
}

RuntimeObject* EmbeddedContainerOfHost(RuntimeObject* control) noexcept {
  if (!control) return nullptr;
  for (const auto& pair : Hosts())
    if (pair.first == control) return pair.second;
  return nullptr;
}

void PagedPanelCurrentPageReaderSet(int32_t (*reader)(RuntimeObject*)) noexcept {
  g_currentPage = reader ? reader : &PagedPanelCurrentPage;
}

void EmbeddedContainersInstall() noexcept { WindowContainerServicesSet(&kServices); }

RT_ENTRY void WindowEmbedContainer(RuntimeObject* container, RuntimeObject* window, int32_t x,
                                   int32_t y, int32_t width, int32_t height,
                                   RtBool fromBuild) noexcept {
  Embed(container, window, x, y, width, height, (fromBuild & 0xFF) != 0);
}

RT_ENTRY void ContainerEmbedInWindow(RuntimeObject* container, RuntimeObject* window, int32_t x,
                                     int32_t y, int32_t width, int32_t height) noexcept {
  Embed(container, window, x, y, width, height, false);
}

RT_ENTRY void ContainerEmbedInControl(RuntimeObject* container, RuntimeObject* target, int32_t x,
                                      int32_t y, int32_t width, int32_t height) noexcept {
  EmbeddedContainerData* c = nullptr;
  UserControlData* h = EmbeddingHost(container, &c);
  if (!h) return;
  UserControlData* t = UserControlOf(target);
  if (!t) {
    RaiseNilObject();
    return;
  }
  UserWindowData* targetWindow = UserWindowOf(t->window);
  if (!targetWindow) {
    Raise(kNoWindowMessage);
    return;
  }
  // Kept to be put back when the embedding refuses, so that a retry finds
  // the container as it was.
  const int32_t savedPage = h->page;
  StringRecord* savedName = c->targetName;
  if (savedName) StringRetainRecord(savedName);
  if (h->page == 0 && ClassRefIsInstance(target, PagedPanelClassRef()))
    h->page = g_currentPage(target) + 1;
  StringRecord* name = t->name;
  StringAssign(&c->targetName, &name);
  int64_t left = t->bounds.left, top = t->bounds.top;
  if (UserControlData* windowHost = UserControlOf(targetWindow->hostControl)) {
    left -= windowHost->bounds.left;
    top -= windowHost->bounds.top;
  }
  const bool done = Embed(container, t->window, int32_t(x + left), int32_t(y + top), width, height,
                          false);
  if (!done) {
    h->page = savedPage;
    StringAssign(&c->targetName, &savedName);
  } else if (PanelPeer* panel = PanelPeerOf(target)) {
    // The host opened shown: only the panel knows whether its page is.
    panel->Reapply();
  }
  StringRelease(savedName);
}

RT_ENTRY void ContainerEmbedOnPage(RuntimeObject* container, RuntimeObject* target, int32_t page,
                                   int32_t x, int32_t y, int32_t width, int32_t height) noexcept {
  EmbeddedContainerData* c = nullptr;
  UserControlData* h = EmbeddingHost(container, &c);
  if (!h) return;
  const int32_t savedPage = h->page;
  h->page = page + 1;
  const uint32_t mark = RaiseMark();
  ContainerEmbedInControl(container, target, x, y, width, height);
  if (RaiseMark() != mark || !c->window.embeddedInto) h->page = savedPage;
}
