/*
 * Ties controls whose class a plug-in registered to the host's control machinery, and gives
 * plug-ins C-callable operations on them. Construction looks up a definition node by class name
 * and stores it in the control's data; the construct, open and destroy callbacks are read through
 * that node. Opening makes a peer and links it to the control, after which bounds, visibility and
 * enabling are read from the peer, and from the stored fields while there is none. Graphics
 * objects draw through a context that owns a small target object around a DC. The one changing
 * variable shared by the calls is the peer whose open callback is running.
 */
#include "plugins/controls/plugin_controls.h"

#include <cstring>
#include <new>

#include "controls/container/control_container.h"
#include "core/base/check.h"
#include "core/objects/class_descriptor.h"
#include "core/strings/string_core.h"
#include "graphics/fonts/font_cache.h"
#include "graphics/objects/graphics_object.h"
#include "plugins/symbols/symbol_tables.h"
#include "shell/painting/window_paint.h"
#include "shell/windowing/window_list_services.h"
#include "shell/windowing/window_view.h"
#include "shell/windows/retained_entries.h"
#include "shell/windows/user_window.h"

namespace {

// The base part is built first because PluginControlConstruct may call straight into the plug-in.
// The cast relies on `base` being the first member of PluginControlData.
void Construct(void* privateData, RuntimeObject* control) {
  ControlBaseConstruct(static_cast<UserControlData*>(privateData));
  PluginControlConstruct(control);
}
// The plug-in's destroy callback runs before the base control's own destroy hook.
void Destruct(void*, RuntimeObject* control) {
  PluginControlDestroy(control);
  ControlDestroyHook(control);
}
const ClassDescriptorOperations kOperations = {&Construct, &Destruct};

// Borrowed. PluginControlOpen sets it around the open callback, and a peer's destructor clears it
// if it still names that peer.
ControlPeer* g_currentPeer = nullptr;

// `word` indexes the definition's table of function pointers, so callers pass a
// PLUGIN_CONTROL_CALLBACK_ constant. The entry itself may be null too, so callers test the result
// before they call it.
PluginControlCallback CallbackOf(PluginControlData* d, int word) {
  if (!d || !d->node || !d->node->callbacks) return nullptr;
  return static_cast<PluginControlCallback*>(d->node->callbacks)[word];
}

// The peer's window DC, given back when the context that owns the target goes.
class PeerWindowTarget final : public DrawingTarget {
 public:
  PeerWindowTarget(HWND window, HDC dc, ShortRect bounds) noexcept
      : window_(window), dc_(dc), bounds_(bounds) {}
  // Only a DC obtained with GetDC for window_ goes back here; PluginControlGraphicsForDC passes a
  // null window, and its DC is left alone.
  ~PeerWindowTarget() override {
    if (window_) ReleaseDC(window_, dc_);
  }
  ShortRect TargetBounds() const noexcept override { return bounds_; }
  bool IsWindowSurface() const noexcept override { return true; }
  HDC OwnDc() noexcept override { return dc_; }

 private:
  HWND window_;  // null: the DC is the caller's
  HDC dc_;
  ShortRect bounds_;
};

// A context on `dc` whose user coordinates are window coordinates: the
// DC's origin is the control's top-left.
DrawingContext* ContextOnDc(HWND window, HDC dc, const ShortRect& control) {
  // The target's bounds carry only the size: a control with top 20, left 10, bottom 50 and right
  // 110 gives 0, 0, 30, 100.
  const ShortRect size{0, 0, int16_t(control.bottom - control.top),
                       int16_t(control.right - control.left)};
  auto* target = new (std::nothrow) PeerWindowTarget(window, dc, size);
  if (!target) {
    // No target exists yet to give the DC back, so it happens here; later failures leave it to the
    // target's destructor.
    if (window) ReleaseDC(window, dc);
    return nullptr;
  }
  DrawingContext* context = DrawingContextCreate(target);
  if (!context) {
    // The context has not taken the target over, so it is deleted here, which also releases a
    // window DC.
    delete target;
    return nullptr;
  }
  context->OwnsTargetSet(true);
  // With left 10 and top 20, the user point (15, 25) falls on the DC's pixel (5, 5).
  context->OriginSet(control.left, control.top);
  return context;
}

// Borrowed; null both for an object without control data and for a control that is not open.
ControlPeer* PeerOf(RuntimeObject* control) {
  UserControlData* d = UserControlOf(control);
  return d ? d->peer : nullptr;
}

// A COLORREF has red in its low byte, the framework has it in bits 16 to 23: 0x00332211 becomes
// 0x00112233.
uint32_t FrameworkOfColorRef(COLORREF c) {
  return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(PluginControl, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        PluginControlData, &kOperations);

// The class test comes before the record is fetched, because only PluginControl and the classes
// derived from it have one.
PluginControlData* PluginControlOf(RuntimeObject* control) noexcept {
  if (!control || !ObjectIsA(control, PluginControlDescriptor.linkedClass)) return nullptr;
  return static_cast<PluginControlData*>(ClassPrivateData(&PluginControlDescriptor, control));
}

// ---- Peer -------------------------------------------------------------------------------

PluginControlPeer::PluginControlPeer(RuntimeObject* owner, ControlPeer* parentPeer,
                                     WindowView* view, int32_t pageIndex, bool creationFlag,
                                     ShortRect r) noexcept
    : ControlPeer(parentPeer, view, pageIndex, nullptr, 0, 0, true,
                  ShortRectPackFirst(r.top, r.left), ShortRectPackFirst(r.bottom, r.right)),
      creationFlag_(creationFlag) {
  // PluginControlDestroy compares this link with its control before it detaches the peer.
  control = owner;
}

PluginControlPeer::~PluginControlPeer() {
  // A peer deleted during its own open callback must not stay reachable through
  // PluginControlPeerCurrent.
  if (g_currentPeer == this) g_currentPeer = nullptr;
  BaseFinish();
}

// Each call takes a new DC, and the origin comes from the bounds at the time of the call.
DrawingContext* PluginControlPeer::DrawingContextGet() noexcept {
  HWND self = Handle();
  HDC dc = self ? GetDC(self) : nullptr;
  return dc ? ContextOnDc(self, dc, bounds) : nullptr;
}

// ---- Host side --------------------------------------------------------------------------

void PluginControlConstruct(RuntimeObject* control) noexcept {
  PluginControlData* d = PluginControlOf(control);
  if (!d) return;
  // Set before the lookup, so a control without a definition counts as constructed too; its node
  // stays null and CallbackOf then finds nothing to call.
  d->constructed = 1;
  void* found = nullptr;
  // Goes from the object's own class towards the root and stops at the first registered name. If B
  // derives from a registered A and is not registered itself, the first turn misses, the second
  // finds A, and B's controls use A's definition.
  for (RuntimeClass* cls = control->cls; cls && !found; cls = cls->parent) {
    StringRecord* name = StringMake(cls->name, uint32_t(std::strlen(cls->name)), Encoding::ASCII);
    // Any result but 1 is a miss; `found` is put back to null so that the loop goes on to the
    // parent class.
    if (PluginControlTableFind(&name, &found) != 1) found = nullptr;
    StringRelease(name);
  }
  if (!found) {
    RT_CHECK_FAILED("A plug-in control whose class no plug-in registered");
    return;
  }
  // Stored before the callback is fetched, since CallbackOf reads the table through d->node.
  d->node = static_cast<PluginControlListNode*>(found);
  if (PluginControlCallback construct = CallbackOf(d, PLUGIN_CONTROL_CALLBACK_CONSTRUCT))
    construct(control);
}

void PluginControlDestroy(RuntimeObject* control) noexcept {
  PluginControlData* d = PluginControlOf(control);
  if (!d) return;
  // The plug-in hears of a control's end once, whoever ends it first.
  const bool constructed = d->constructed != 0;
  // Cleared before the peer or the plug-in runs any code, so a nested or second call returns
  // before the callback.
  d->constructed = 0;
  if (ControlPeer* peer = d->base.peer) {
    // Close may delete the peer: it lets go of the control before that.
    d->base.peer = nullptr;
    // Detached only if the peer still points at this control, so that closing it does not work on
    // a control that is ending.
    if (peer->control == control) peer->UserObjectAttach(nullptr);
    if (!peer->closed) peer->Close();
  }
  if (!constructed) return;
  // By now the control has no peer, so peer operations that the plug-in calls from here give their
  // neutral results.
  if (PluginControlCallback destroy = CallbackOf(d, PLUGIN_CONTROL_CALLBACK_DESTROY))
    destroy(control);
}

bool PluginControlOpen(RuntimeObject* control, ControlPeer* parentPeer) noexcept {
  PluginControlData* d = PluginControlOf(control);
  if (!d) return false;
  // Flags of 0x100 give false and flags of 0 give true; a control without a node or definition
  // also gets true.
  const bool creationFlag =
      !(d->node && d->node->definition && (d->node->definition->flags & 0x100u));
  // The view is handed over only when there is no parent peer.
  auto* peer = new (std::nothrow)
      PluginControlPeer(control, parentPeer, parentPeer ? nullptr : d->base.view, d->base.page,
                        creationFlag, d->base.bounds);
  if (!peer) return false;
  peer->enabled = d->base.enabled;
  // Linked before OpenIn, so code that runs while the peer opens can already reach it through the
  // control.
  d->base.peer = peer;
  if (!peer->OpenIn(parentPeer)) {
    // The link is undone before the delete, so the control does not keep a pointer to a deleted
    // peer.
    d->base.peer = nullptr;
    delete peer;
    return false;
  }
  if (PluginControlCallback open = CallbackOf(d, PLUGIN_CONTROL_CALLBACK_OPEN)) {
    // The callback may open further plug-in controls, or close this one.
    ControlPeer* previous = g_currentPeer;
    // Opens can nest: while A's callback opens B, B is current, and A is current again once B's
    // callback has returned.
    g_currentPeer = peer;
    open(control);
    g_currentPeer = previous;
  }
  // Still true if the callback closed the control again. The peer may be gone by then, so it is
  // not touched after the callback.
  return true;
}

ControlPeer* PluginControlPeerCurrent() noexcept { return g_currentPeer; }

void PluginControlsInstall() noexcept {
  ControlClassOpenRegister(&PluginControlDescriptor, &PluginControlOpen);
}

// ---- Control operations -----------------------------------------------------------------

RT_ENTRY StringRecord* PluginControlNameGet(RuntimeObject* control) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return nullptr;
  // The caller gets a reference of its own, which keeps the string alive if the control is renamed
  // or destroyed.
  StringRetainRecord(d->name);
  return d->name;
}

RT_ENTRY void PluginControlBoundsGet(RuntimeObject* control, ShortRect* out) noexcept {
  UserControlData* d = UserControlOf(control);
  // Without control data the rectangle is zeroed, so a caller that passes `out` does not read
  // stale values.
  if (!out) return;
  *out = !d ? ShortRect{} : d->peer ? d->peer->bounds : d->bounds;
}

RT_ENTRY RtBool PluginControlVisibleGet(RuntimeObject* control) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return 0;
  return (d->peer ? d->peer->visible : d->visible) ? 1 : 0;
}

RT_ENTRY void PluginControlVisibleSet(RuntimeObject* control, RtBool visible) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return;
  // Only the low byte of the switch counts: 1 shows the control, 0x100 hides it.
  d->visible = (visible & 0xFF) ? 1 : 0;
  const int32_t code = d->visible ? 7 : 8;
  // The peer gets the code directly. The propagation that follows runs with or without a peer.
  if (d->peer) d->peer->StateApply(code);
  ControlStatePropagate(control, code);
}

RT_ENTRY RtBool PluginControlEnabledGet(RuntimeObject* control) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d) return 0;
  return (d->peer ? d->peer->enabled : d->enabled) ? 1 : 0;
}

// Unlike PluginControlVisibleGet this does not fall back on the stored byte: a control that is not
// open gives 0 even when it is marked visible.
RT_ENTRY RtBool PluginControlPeerByteGet(RuntimeObject* control) noexcept {
  ControlPeer* peer = PeerOf(control);
  return peer && peer->VisibleQuery() ? 1 : 0;
}

RT_ENTRY void PluginControlRedraw(RuntimeObject* control) noexcept {
  if (ControlPeer* peer = PeerOf(control)) peer->Redraw(true);
}

RT_ENTRY void PluginControlRedrawRect(RuntimeObject* control, int32_t left, int32_t top,
                                      int32_t right, int32_t bottom) noexcept {
  ControlPeer* peer = PeerOf(control);
  if (!peer) return;
  // The parameters come as left, top, right, bottom, but ShortRectMake takes top, left, bottom,
  // right.
  const ShortRect area = ShortRectMake(top, left, bottom, right);
  peer->InvalidateArea(&area, true);
}

RT_ENTRY RtBool PluginControlHasFocus(RuntimeObject* control) noexcept {
  ControlPeer* peer = PeerOf(control);
  // Without the test of `peer`, a control that is not open would compare equal to a null
  // FocusedPeer().
  return peer && FocusedPeer() == peer ? 1 : 0;
}

RT_ENTRY void PluginControlFocusSet(RuntimeObject* control, RtBool focus) noexcept {
  ControlPeer* peer = PeerOf(control);
  if (!peer) return;
  const bool focused = FocusedPeer() == peer;
  // Acts only on a change: taking the focus from a control that does not have it leaves the real
  // holder alone.
  if ((focus & 0xFF) && !focused) {
    // Windows tells the window that holds the keyboard focus that it loses it, before the peer
    // takes over.
    SetFocus(nullptr);
    ControlPeerTakeFocus(peer);
  } else if (!(focus & 0xFF) && focused) {
    FocusClear();
  }
}

RT_ENTRY HWND PluginControlWindowHandle(RuntimeObject* control) noexcept {
  ControlPeer* peer = PeerOf(control);
  return peer ? peer->Handle() : nullptr;
}

RT_ENTRY HWND PluginWindowHandle(RuntimeObject* window) noexcept {
  UserWindowData* w = UserWindowOf(window);
  return w && w->view ? w->view->Handle() : nullptr;
}

RT_ENTRY RuntimeObject* PluginControlTopWindow(RuntimeObject* control) noexcept {
  UserControlData* d = UserControlOf(control);
  RuntimeObject* window = d ? d->window : nullptr;
  // An embedded container's window is shown inside another window.
  while (UserWindowData* w = UserWindowOf(window)) {
    // Climbs one embedding at a time: for W inside X inside Y the result is Y. An embeddedInto
    // that is not a user window ends the climb at the last good one.
    if (!w->embeddedInto || !UserWindowOf(w->embeddedInto)) break;
    window = w->embeddedInto;
  }
  return window;
}

RT_ENTRY RuntimeObject* PluginControlParentGet(RuntimeObject* control) noexcept {
  UserControlData* d = UserControlOf(control);
  ControlPeer* parentPeer = d && d->peer ? d->peer->ParentPeerGet() : nullptr;
  UserWindowData* w = d ? UserWindowOf(d->window) : nullptr;
  if (!parentPeer || !w) return nullptr;
  RuntimeObject* found = nullptr;
  // A peer is matched to its control by searching the window's control table. The list keeps its
  // entries alive during the search.
  std::vector<RuntimeObject*> entries = RetainedTableEntries(w->controls);
  for (RuntimeObject* entry : entries) {
    // Skips entries that are not controls, so the next line can use UserControlOf without a null
    // test.
    if (ClassRefIsInstance(entry, ControlBaseClassRef()) != 1) continue;
    if (UserControlOf(entry)->peer == parentPeer) {
      found = entry;
      break;
    }
  }
  // Reached on a match too, because the loop breaks rather than returns; `found` therefore leaves
  // without a reference of its own.
  RetainedListRelease(entries);
  return found;
}

RT_ENTRY void PluginControlBackgroundColourGet(RuntimeObject* control, uint32_t* out) noexcept {
  if (!out) return;
  *out = FrameworkOfColorRef(GetSysColor(COLOR_BTNFACE));
  // The button-face colour is already in *out, so a missing control or backdrop needs no further
  // handling.
  UserControlData* d = UserControlOf(control);
  uint32_t backdrop = 0;
  if (d && WindowBackdropColourRef(d->window, &backdrop)) *out = FrameworkOfColorRef(backdrop);
}

RT_ENTRY HWND PluginControlPeerForward(RuntimeObject* control, POINT* offset,
                                       int32_t) noexcept {
  ControlPeer* peer = PeerOf(control);
  if (!peer) return nullptr;
  // A peer with its own window draws from that window's corner, hence the zero offset.
  if (HWND own = peer->Handle()) {
    if (offset) *offset = POINT{0, 0};
    return own;
  }
  if (offset) {
    // The peer draws in its parent's window here: bounds at left 30, top 40 and a native origin of
    // (10, 15) give the offset (20, 25).
    const POINT origin = peer->NativeOrigin();
    *offset = POINT{peer->bounds.left - origin.x, peer->bounds.top - origin.y};
  }
  return peer->ParentHandle();
}

// ---- Graphics ---------------------------------------------------------------------------

RT_ENTRY RuntimeObject* PluginControlGraphicsNew(RuntimeObject* control) noexcept {
  // The cast turns down peers of other control kinds and passes a null peer through as null.
  auto* peer = dynamic_cast<PluginControlPeer*>(PeerOf(control));
  DrawingContext* context = peer ? peer->DrawingContextGet() : nullptr;
  if (!context) return nullptr;
  RuntimeObject* graphics = GraphicsObjectNew(context);
  // Drops the local reference whether or not a graphics object was made; otherwise the context
  // would keep the window DC for good.
  DrawingContextRelease(context);
  return graphics;
}

RT_ENTRY RuntimeObject* PluginControlGraphicsForDC(RuntimeObject* control, HDC dc) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d || !dc) return nullptr;
  // The null window leaves `dc` with the caller, who must keep it valid while the graphics object
  // draws. No peer is needed: the stored bounds serve instead.
  DrawingContext* context = ContextOnDc(nullptr, dc, d->peer ? d->peer->bounds : d->bounds);
  if (!context) return nullptr;
  RuntimeObject* graphics = GraphicsObjectNew(context);
  DrawingContextRelease(context);
  return graphics;
}

RT_ENTRY void PluginGraphicsTextStyleGet(RuntimeObject* graphics, PluginTextStyle* out) noexcept {
  DrawingContext* context = graphics && out ? GraphicsObjectContext(graphics) : nullptr;
  if (!context) return;
  // The old name is released before it is replaced, so `fontName` must be initialised on entry.
  StringRelease(static_cast<StringRecord*>(out->fontName));
  StringRecord* name = context->FontName();
  StringRetainRecord(name);
  out->fontName = name;
  // The fraction is cut off: 12.5 is reported as 12, so reading a style and setting it again can
  // change the size.
  out->size = int32_t(context->FontSize());
  out->colour = GraphicsColourGet(graphics, 0);
  // One bit for each switch: a style of 5 is 1 + 4, bold and underlined.
  const int32_t bits = context->Style();
  out->bold = (bits & 1) ? 1 : 0;
  out->italic = (bits & 2) ? 1 : 0;
  out->underline = (bits & 4) ? 1 : 0;
  out->fourthFlag = (bits & 8) ? 1 : 0;
}

RT_ENTRY void PluginGraphicsTextStyleSet(RuntimeObject* graphics,
                                         const PluginTextStyle* style) noexcept {
  DrawingContext* context = graphics && style ? GraphicsObjectContext(graphics) : nullptr;
  if (!context) return;
  // The context shares the string; the reference in `style` stays the caller's.
  context->FontNameSet(OwnedString::Share(static_cast<StringRecord*>(style->fontName)));
  context->FontSizeSet(float(style->size));
  // Plug-in sizes are the context's own units.
  context->TextUnitSet(0);
  GraphicsColourSet(graphics, 0, style->colour);
  context->FontStyleSet((style->bold ? 1 : 0) | (style->italic ? 2 : 0) |
                        (style->underline ? 4 : 0));
}

RT_ENTRY void PluginGraphicsOriginGet(RuntimeObject* graphics, int32_t* x, int32_t* y) noexcept {
  DrawingContext* context = graphics ? GraphicsObjectContext(graphics) : nullptr;
  if (x) *x = context ? context->OriginX() : 0;
  if (y) *y = context ? context->OriginY() : 0;
}

RT_ENTRY void PluginGraphicsOriginSet(RuntimeObject* graphics, int32_t x, int32_t y) noexcept {
  // A new graphics object starts with the control's left and top as origin; setting 0, 0 makes
  // coordinates count from the control's own corner.
  if (DrawingContext* context = graphics ? GraphicsObjectContext(graphics) : nullptr)
    context->OriginSet(x, y);
}

RT_ENTRY HDC PluginGraphicsDeviceContextGet(RuntimeObject* graphics) noexcept {
  DrawingContext* context = graphics ? GraphicsObjectContext(graphics) : nullptr;
  return context ? static_cast<HDC>(context->NativeHandleGet(1)) : nullptr;
}

RT_ENTRY int32_t PluginSystemCharSet() noexcept { return SystemCharSetGet(); }
