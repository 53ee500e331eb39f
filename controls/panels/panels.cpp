/*
 * Implements two container controls that show the children of one page at a time: a paged panel
 * without a window of its own, and a tab panel built on the native tab control. Lasting state sits
 * in each object's private data, while a peer exists for an open panel; entries resolve the object
 * to its data, then to its peer. Entries count pages from 0, children carry page numbers from 1.
 * Inserting or removing a page renumbers the children behind it, settles the current page and
 * re-applies visibility. Change is raised last, since its handlers may close the panel.
 */
#include "controls/panels/panels.h"

#include <commctrl.h>

#include <algorithm>
#include <new>

#include "controls/container/control_container.h"
#include "core/exceptions/raise.h"
#include "core/objects/class_descriptor.h"
#include "core/objects/object_hold.h"
#include "core/strings/string_core.h"
#include "core/strings/string_services.h"
#include "shell/windows/retained_entries.h"
#include "shell/windows/user_window.h"

namespace {

// One flag for all panels. It is raised when focus is dropped because something was hidden, and
// stays up until PanelFocusLostByHidingClear.
bool g_focusLostByHiding = false;

// Top goes to the low half and left to the high half: top 10, left 20 gives 0x0014000A. The
// uint16_t casts keep a negative coordinate out of the other half: top -1, left 2 gives
// 0x0002FFFF.
uint32_t PackedTopLeft(const ShortRect& r) {
  return uint16_t(r.top) | uint32_t(uint16_t(r.left)) << 16;
}
uint32_t PackedBottomRight(const ShortRect& r) {
  return uint16_t(r.bottom) | uint32_t(uint16_t(r.right)) << 16;
}

// Serves both classes, so the UserControlData has to be the very first member of either private
// block: the untyped pointer is cast straight to it.
void PagedConstruct(void* privateData, RuntimeObject*) {
  ControlBaseConstruct(static_cast<UserControlData*>(privateData));
}

void PagedDestruct(void*, RuntimeObject* control) { ControlDestroyHook(control); }

void TabDestruct(void* privateData, RuntimeObject* control) {
  // The peer goes first: it must not raise through the sink freed here.
  ControlDestroyHook(control);
  auto* d = static_cast<TabPanelData*>(privateData);
  StringRelease(d->captions);
  d->captions = nullptr;
  delete d->sink;
  d->sink = nullptr;
  TextStyleBlockRelease(&d->style);
}

const ClassDescriptorOperations kPagedOperations = {&PagedConstruct, &PagedDestruct};
// Tab panels need their own destruct hook because they alone own captions, a sink and a style
// block.
const ClassDescriptorOperations kTabOperations = {&PagedConstruct, &TabDestruct};

// Null for a closed panel, and also for a tab panel, whose paged data holds a TabPanelPeer
// instead. Callers use that null to tell the two kinds apart.
PagedPanelView* PagedViewOf(PagedPanelData* d) {
  return d ? dynamic_cast<PagedPanelView*>(d->base.peer) : nullptr;
}
TabPanelPeer* TabPeerOf(TabPanelData* d) {
  return d ? dynamic_cast<TabPanelPeer*>(d->paged.base.peer) : nullptr;
}

// A peer counts as inside itself, so a caller that means only descendants has to exclude the
// ancestor separately, as ChildrenApply does. A null peer is inside nothing.
bool PeerIsInside(ControlPeer* peer, ControlPeer* ancestor) {
  for (ControlPeer* p = peer; p; p = p->parent)
    if (p == ancestor) return true;
  return false;
}

// The flag is raised before SetFocus because Windows sends WM_KILLFOCUS during that call, and code
// run by the message must already see why focus went. `focused` must not be null.
void FocusDropFrom(ControlPeer* focused) {
  ControlPeerTakeFocus(nullptr);
  focused->FocusDrop();
  g_focusLostByHiding = true;
  SetFocus(nullptr);
}

// Raises the paged panel's Change (the tab panel inherits it). True when the
// peer went away meanwhile.
bool ChangeRaise(RuntimeObject* panel, ControlPeer* peer) {
  return RaiseBracketed(panel, ControlEventSlot(kPagedPanel, kPagedPanelEventChange), peer);
}

// The children of `panel` on 1-based page `page`: their controls (each
// retained) and the peers without a control.
struct PageChildren {
  // Retained, so these pointers stay valid even if a close handler drops the last other reference.
  std::vector<RuntimeObject*> controls;
  // Plain pointers with no reference held. Closing one child can destroy another, so each must be
  // looked up in the panel's list again before use.
  std::vector<ControlPeer*> loose;
  ~PageChildren() {
    for (RuntimeObject* c : controls) ObjectRelease(c);
  }
};

// Takes a snapshot of the page, since closing children changes the very list that would be walked.
// Children already closed are left out.
void CollectPage(ControlPeer* panel, int32_t page, PageChildren* out) {
  try {
    for (ControlPeer* child : panel->children) {
      if (child->page != page || child->closed) continue;
      if (child->control) {
        ObjectRetain(child->control);
        out->controls.push_back(child->control);
      } else {
        out->loose.push_back(child);
      }
    }
  } catch (...) {
    // Out of memory: the children not collected stay on the page.
  }
}

// Closes the children on 1-based page `page`, the last first.
void ClosePage(ControlPeer* panel, int32_t page) {
  // Keeps its references until the function returns, so no control is freed between two closings.
  PageChildren on;
  CollectPage(panel, page, &on);
  // The test reads i and then lowers it, so the unsigned counter never wraps inside the body:
  // three entries give 2, 1, 0 and an empty list gives none.
  for (size_t i = on.loose.size(); i-- > 0;) {
    const auto& list = panel->children;
    // A control closed before may have taken it along.
    if (std::find(list.begin(), list.end(), on.loose[i]) != list.end()) on.loose[i]->Close();
  }
  for (size_t i = on.controls.size(); i-- > 0;) WindowChildControlsClose(on.controls[i]);
}

// Moves every child on a page after `index` (0-based) by `delta` pages.
void Renumber(ControlPeer* panel, int32_t index, int32_t delta) {
  // With a 0-based index and 1-based pages, "page > index" takes in the page at `index` itself.
  // Inserting at 1 moves pages 2 and 3 to 3 and 4 and leaves page 1. For a removal ClosePage must
  // have run first, or a child left on page 2 would slide onto page 1. If the list cannot be
  // copied, no child moves.
  std::vector<ControlPeer*> children;
  try {
    children = panel->children;
  } catch (...) {
    return;
  }
  for (ControlPeer* child : children) {
    if (child->page <= index || child->closing) continue;
    // Worked out once, before either call, so the control and its peer get the same number even if
    // the first call already changes child->page.
    const int32_t page = child->page + delta;
    if (UserControlOf(child->control)) ControlPageSet(child->control, page);
    child->PageSet(page);
  }
}

// Both bounds are inclusive. For an empty panel the callers pass high = -1, so every index is
// refused. After true the error has been raised and the caller must stop.
bool IndexOutside(int32_t index, int32_t low, int32_t high) {
  if (index >= low && index <= high) return false;
  RaiseOutOfBounds();
  return true;
}

TextStyleBlock* StyleOf(RuntimeObject* control) {
  TabPanelData* d = TabPanelOf(control);
  return d ? &d->style : nullptr;
}

// `record` arrives with an owned font name. The peer takes it over when the panel is open;
// otherwise it has to be released here or it would leak.
void ForwardStyle(RuntimeObject* control, TextStyleRecord record) {
  if (TabPanelPeer* peer = TabPeerOf(TabPanelOf(control)))
    peer->TabTextStyleSet(record);
  else
    StringRelease(record.fontName);
}

using TabStyle = TextStyleAccessors<&StyleOf, &ForwardStyle>;

// ---- Opening ----------------------------------------------------------------------

bool PagedOpen(RuntimeObject* control, ControlPeer* parentPeer) {
  PagedPanelData* d = PagedPanelOf(control);
  if (!d) return false;
  // The view is passed only when there is no parent peer to open in.
  auto* peer = new (std::nothrow)
      PagedPanelView(parentPeer, parentPeer ? nullptr : d->base.view, control, d->base);
  if (!peer) return false;
  // Stored before OpenIn, so that code reached while joining the parent already finds the peer
  // through the control.
  d->base.peer = peer;
  peer->OpenIn(parentPeer);
  return true;
}

// The captions as UTF-16 units; false when memory ran out.
bool CaptionUnits(StringRecord* captions, std::vector<std::u16string>* out) {
  std::vector<std::string> split;
  if (!TabCaptionsSplit(captions, &split)) return false;
  try {
    for (const std::string& caption : split) {
      // The UTF-8 byte count is always enough room: a two-byte character becomes one unit and a
      // four-byte one becomes two. The excess is cut off below.
      std::u16string units(caption.size(), u'\0');
      // MultiByteToWideChar treats a length of 0 as an error, so an empty caption skips the call
      // and stays an empty tab.
      const int got = caption.empty()
                          ? 0
                          : MultiByteToWideChar(CP_UTF8, 0, caption.data(), int(caption.size()),
                                                reinterpret_cast<LPWSTR>(units.data()),
                                                int(units.size()));
      units.resize(size_t(got));
      out->push_back(std::move(units));
    }
  } catch (...) {
    return false;
  }
  return true;
}

bool TabOpen(RuntimeObject* control, ControlPeer* parentPeer) {
  TabPanelData* d = TabPanelOf(control);
  if (!d) return false;
  // Every caption is read before anything is made: a panel opens with all
  // its tabs or not at all.
  std::vector<std::u16string> captions;
  if (!CaptionUnits(d->captions, &captions)) return false;
  // The sink belongs to the control's data, not to the peer. It is made once, survives a failed
  // opening and is used again by the next one.
  if (!d->sink) d->sink = new (std::nothrow) TabPanelSink(control);
  if (!d->sink) return false;
  auto* peer = new (std::nothrow)
      TabPanelPeer(parentPeer, parentPeer ? nullptr : d->paged.base.view, d->paged.base);
  if (!peer) return false;
  peer->control = control;
  PeerPointerSetOnce(peer, d->sink, 0);
  d->paged.base.peer = peer;
  bool opened = peer->OpenIn(parentPeer);
  // Tabs go in by position, and the first refused insert clears `opened`, which ends the loop and
  // leads to the undo below.
  for (size_t i = 0; opened && i < captions.size(); ++i)
    opened = peer->ItemInsert(int32_t(i), captions[i].c_str()) >= 0;
  if (!opened) {
    // Undo order matters: the data forgets the peer first, then the peer loses its sink, so
    // deleting it can raise nothing. The sink stays with the data.
    d->paged.base.peer = nullptr;
    peer->sink = nullptr;
    delete peer;
    return false;
  }
  peer->panel = control;
  TextStyleRecord record{};
  // The peer releases the font name it is given, so it gets a copy and the control's own style
  // block keeps its name.
  TextStyleCopy(&record, &d->style);
  peer->TabTextStyleSet(record);
  const int32_t count = peer->ItemCount();
  if (count > 0) {
    int32_t current = d->paged.currentPage;
    // The stored page may have been set while the panel was closed, without a range check. With
    // three tabs, 7 becomes 2 and -1 becomes 0. PageChanged is not called, so this step raises no
    // Change of its own.
    current = current >= count ? count - 1 : current < 0 ? 0 : current;
    peer->SelectionSet(current);
  }
  return true;
}

}  // namespace

RT_DEFINE_BUILTIN_CLASS(PagedPanel, &ControlClass, &ControlDescriptor, sizeof(RuntimeObject),
                        PagedPanelData, &kPagedOperations);
// A tab panel is also a paged panel, so PagedPanelOf accepts both. Code that treats them
// differently has to ask TabPanelOf first.
RT_DEFINE_BUILTIN_CLASS(TabPanel, &PagedPanelClass, &PagedPanelDescriptor, sizeof(RuntimeObject),
                        TabPanelData, &kTabOperations);

PagedPanelData* PagedPanelOf(RuntimeObject* control) noexcept {
  if (!control || !ObjectIsA(control, PagedPanelDescriptor.linkedClass)) return nullptr;
  return static_cast<PagedPanelData*>(ClassPrivateData(&PagedPanelDescriptor, control));
}

TabPanelData* TabPanelOf(RuntimeObject* control) noexcept {
  if (!control || !ObjectIsA(control, TabPanelDescriptor.linkedClass)) return nullptr;
  return static_cast<TabPanelData*>(ClassPrivateData(&TabPanelDescriptor, control));
}

PanelPeer* PanelPeerOf(RuntimeObject* control) noexcept {
  PagedPanelData* d = PagedPanelOf(control);
  // A cast sideways: both peer classes derive from ControlPeer and from PanelPeer, and
  // dynamic_cast finds the second base from a pointer to the first.
  return d ? dynamic_cast<PanelPeer*>(d->base.peer) : nullptr;
}

// Looks at the direct parent only. A child deeper inside a page gets null unless its own parent is
// a panel.
PanelPeer* ParentPanelPeer(ControlPeer* peer) noexcept {
  return peer ? dynamic_cast<PanelPeer*>(peer->parent) : nullptr;
}

void PanelsInstall() noexcept {
  ControlClassOpenRegister(&PagedPanelDescriptor, &PagedOpen);
  ControlClassOpenRegister(&TabPanelDescriptor, &TabOpen);
}

// Splits at CR, LF, CR LF or NUL and keeps empty lines in the middle: "One\r\nTwo\n\nThree" gives
// One, Two, an empty caption and Three. Null or empty captions succeed with no entries; false
// means that conversion or memory failed, and `out` is then empty.
bool TabCaptionsSplit(StringRecord* captions, std::vector<std::string>* out) noexcept {
  out->clear();
  if (!captions || captions->length == 0) return true;
  // UTF-8 first: a UTF-16 text holds CR, LF and NUL bytes inside its units.
  StringRecord* source = captions;
  StringRecord* utf8 = nullptr;
  StringToUTF8(&source, &utf8);
  if (!utf8) return false;
  const char* bytes = reinterpret_cast<const char*>(StringBytes(utf8));
  const uint32_t n = utf8->length;
  bool done = true;
  try {
    std::string current;
    for (uint32_t i = 0; i < n; ++i) {
      const char c = bytes[i];
      if (c == '\r' || c == '\n' || c == '\0') {
        // CR LF is one ending.
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
        out->push_back(current);
        current.clear();
      } else {
        current.push_back(c);
      }
    }
    // A closing line end adds no tab: "A\n" gives only A. Text after the last ending still counts.
    if (!current.empty()) out->push_back(current);
  } catch (...) {
    out->clear();
    done = false;
  }
  // Reached on success and after the catch alike, so the converted copy is released on both paths.
  StringRelease(utf8);
  return done;
}

// True also for a control that is not open or whose parent is not a panel, as no page can hide it.
// Neither the control's own visibility nor pages of panels further out are considered.
bool ControlOnShownPage(RuntimeObject* control) noexcept {
  UserControlData* d = UserControlOf(control);
  if (!d || !d->peer) return true;
  PanelPeer* panel = ParentPanelPeer(d->peer);
  return !panel || d->peer->page == panel->ShownPage();
}

int32_t PagedPanelCurrentPage(RuntimeObject* panel) noexcept {
  PagedPanelData* d = PagedPanelOf(panel);
  if (!d) return 0;
  if (PanelPeer* peer = PanelPeerOf(panel)) {
    // ShownPage counts from 1, so 3 becomes 2, and a panel showing no page gives -1, reported as
    // 0. A closed panel answers from its stored page instead.
    const int32_t page = peer->ShownPage() - 1;
    return page < 0 ? 0 : page;
  }
  return d->currentPage < 0 ? 0 : d->currentPage;
}

bool PanelFocusLostByHiding() noexcept { return g_focusLostByHiding; }
void PanelFocusLostByHidingClear() noexcept { g_focusLostByHiding = false; }

// ---- The shared shown state -----------------------------------------------------------

void PanelPeer::ChildrenApply(bool shown) noexcept {
  // Works on a copy, so that a child list changed while states are applied cannot upset the loop.
  std::vector<ControlPeer*> children;
  try {
    children = self_->children;
  } catch (...) {
    return;
  }
  const int32_t page = ShownPage();
  for (ControlPeer* child : children) {
    if (child->closed) continue;
    // A control keeps its own visibility: only a visible one is shown.
    UserControlData* cd = UserControlOf(child->control);
    const bool on = shown && child->page == page && (!cd || cd->visible);
    // State 7 shows and 8 hides. A nested panel passes the state on to its own children through
    // ShowStateApply, so a whole subtree follows this one call.
    child->StateApply(on ? 7 : 8);
  }
  // A control that was hidden takes the keyboard focus with it.
  ControlPeer* focused = FocusedPeer();
  if (focused && focused != self_ && PeerIsInside(focused, self_) && !focused->VisibleQuery())
    FocusDropFrom(focused);
}

// Children are re-applied even when the panel's own state is unchanged. That is the normal page
// switch: shown_ is already 1, so only the children change and the panel is not shown again.
void PanelPeer::ShowApply(bool shown) noexcept {
  ChildrenApply(shown);
  if ((shown ? 1 : 0) == shown_) return;
  UserControlData* d = UserControlOf(self_->control);
  // A control that is invisible by its own setting only has the state recorded; its own display is
  // left alone.
  if (d && !d->visible) {
    shown_ = shown ? 1 : 0;
    return;
  }
  if (!shown && FocusedPeer() == self_) FocusDropFrom(self_);
  shown_ = shown ? 1 : 0;
  OwnStateApply(shown ? 7 : 8);
}

// The step that makes a new current page visible. Call it after the page number or selection has
// been updated, since ChildrenApply reads ShownPage afresh.
void PanelPeer::Reapply() noexcept { ShowApply(self_->VisibleQuery()); }

// Carries out an explicit show or hide. Unlike ShowApply it does not compare with shown_, so the
// panel's own state is applied each time. Before hiding, focus is dropped if it lies on the panel
// or anywhere inside it.
void PanelPeer::ShowStateApply(int32_t code) noexcept {
  const bool shown = code == 7;
  if (!shown) {
    ControlPeer* focused = FocusedPeer();
    if (focused && PeerIsInside(focused, self_)) FocusDropFrom(focused);
  }
  OwnStateApply(code);
  shown_ = shown ? 1 : 0;
  ChildrenApply(shown);
}

// ---- The paged panel's peer ----------------------------------------------------------

PagedPanelView::PagedPanelView(ControlPeer* parentPeer, WindowView* view, RuntimeObject* panel,
                               const UserControlData& data) noexcept
    : ControlPeer(parentPeer, view, data.page, nullptr, 0, 32, data.visible != 0,
                  PackedTopLeft(data.bounds), PackedBottomRight(data.bounds)),
      PanelPeer(this),
      owner(panel) {
  control = panel;
  enabled = data.enabled;
}

bool PagedPanelView::OpenIn(ControlPeer* parentPeer) noexcept {
  // No window of its own: joining the parent is all.
  if (parentPeer) JoinParent(parentPeer);
  return true;
}

// Having no window, the panel answers from its own flag and from whether its view has a window
// handle. Whether an enclosing panel currently shows its page plays no part.
bool PagedPanelView::VisibleQuery() noexcept {
  WindowView* view = ControlPeerWindowGet(this);
  return visible != 0 && view && view->Handle();
}

// Showing and hiding take the shared route so that the children follow; other codes keep the base
// behaviour.
void PagedPanelView::StateApply(int32_t code) noexcept {
  if (code == 7 || code == 8)
    ShowStateApply(code);
  else
    ControlPeer::StateApply(code);
}

void PagedPanelView::Moved(const ShortRect& old) noexcept {
  if (!VisibleQuery()) return;
  const ShortRect& now = bounds;
  // The strip between the old and the new right edge, and the one between
  // the old and the new bottom edge, each across the new rectangle.
  if (old.right != now.right) {
    // ShortRect runs top, left, bottom, right. Growing from right edge 100 to 140 and shrinking
    // from 140 to 100 both give the strip 100 to 140, because the smaller edge is always put
    // first.
    const ShortRect strip{now.top, old.right < now.right ? old.right : now.right, now.bottom,
                          old.right < now.right ? now.right : old.right};
    InvalidateArea(&strip, true);
  }
  if (old.bottom != now.bottom) {
    const ShortRect strip{old.bottom < now.bottom ? old.bottom : now.bottom, now.left,
                          old.bottom < now.bottom ? now.bottom : old.bottom, now.right};
    InvalidateArea(&strip, true);
  }
}

void PagedPanelView::MoveTo(const ShortRect* rect, bool redraw) noexcept {
  if (!rect) return;
  // Copied before the base call overwrites `bounds`; Moved needs both rectangles.
  const ShortRect old = bounds;
  // A full redraw is requested only if the top left corner moved. For a plain resize the edge
  // strips from Moved are enough, and they are invalidated even when `redraw` is false.
  ControlPeer::MoveTo(rect, redraw && (rect->top != old.top || rect->left != old.left));
  Moved(old);
}

void PagedPanelView::BoundsSet(const ShortRect* rect) noexcept {
  if (!rect) return;
  const ShortRect old = bounds;
  ControlPeer::BoundsSet(rect);
  Moved(old);
}

// ---- The tab panel's peer --------------------------------------------------------------

TabPanelPeer::TabPanelPeer(ControlPeer* parentPeer, WindowView* view,
                           const UserControlData& data) noexcept
    : NativeControlPeer(parentPeer, view, data.page, nullptr, kNativeTabControl, 0,
                        data.visible != 0, PackedTopLeft(data.bounds),
                        PackedBottomRight(data.bounds)),
      PanelPeer(this) {
  enabled = data.enabled;
}

TabPanelPeer::~TabPanelPeer() {
  StringRelease(style_.fontName);
  style_.fontName = nullptr;
  BaseFinish();
  // Deleted last: a native control does not own the font set on it, so the font has to outlast the
  // base clean-up.
  if (font_) DeleteObject(font_);
}

bool TabPanelPeer::OpenIn(ControlPeer* parentPeer) noexcept {
  // The constructor was already given a parent, so joining is needed only when a different one is
  // passed. If the native control exists by then, there is nothing more to create.
  if (parentPeer && parentPeer != parent) ControlPeer::OpenIn(parentPeer);
  if (Control()) return true;
  return OpenControl(nullptr);
}

void TabPanelPeer::StateApply(int32_t code) noexcept {
  if (code == 7 || code == 8)
    ShowStateApply(code);
  else
    NativeControlPeer::StateApply(code);
}

// Leads to the same PageChanged that the entries call after setting a selection, so both ways
// update the stored page and raise Change alike. Without a tab sink nothing happens.
void TabPanelPeer::SelectionChanged() noexcept {
  if (auto* s = dynamic_cast<TabPanelSink*>(sink)) s->PageChanged(this);
}

bool TabPanelPeer::MouseDownAt(int32_t x, int32_t y, uint32_t) noexcept {
  auto* s = dynamic_cast<TabPanelSink*>(sink);
  return s && s->MouseDown(this, x, y);
}

bool TabPanelPeer::TabNativeInsert(int32_t index, StringRecord* caption) noexcept {
  const std::u16string units = StringUnitsOf(caption);
  const bool done = ItemInsert(index, units.c_str()) >= 0;
  Refresh();
  return done;
}

void TabPanelPeer::TabNativeRemove(int32_t index) noexcept {
  if (Control()) SendMessageW(Control(), TCM_DELETEITEM, WPARAM(index), 0);
  Refresh();
}

void TabPanelPeer::TabCaptionStore(int32_t index, StringRecord* caption) noexcept {
  if (!Control()) return;
  const std::u16string units = StringUnitsOf(caption);
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  // The field is not const because the structure also serves for reading; TCM_SETITEMW only reads
  // the text. `units` must live until SendMessageW returns.
  item.pszText = const_cast<LPWSTR>(reinterpret_cast<LPCWSTR>(units.c_str()));
  SendMessageW(Control(), TCM_SETITEMW, WPARAM(index), LPARAM(&item));
  Refresh();
}

// The caller owns the returned string. Null means that there is no native control or that it has
// no such tab.
StringRecord* TabPanelPeer::TabCaptionFetch(int32_t index) noexcept {
  if (!Control()) return nullptr;
  // Captions longer than the buffer come back cut; the control keeps them.
  wchar_t buffer[1024] = {};
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = buffer;
  item.cchTextMax = int(sizeof buffer / sizeof buffer[0]);
  if (!SendMessageW(Control(), TCM_GETITEMW, WPARAM(index), LPARAM(&item))) return nullptr;
  // The control may point pszText at text of its own instead of filling the buffer, so the pointer
  // is read back from the item.
  const wchar_t* text = item.pszText ? item.pszText : buffer;
  StringRecord* wide = nullptr;
  StringFromUTF16Units(&wide, reinterpret_cast<const char16_t*>(text), int32_t(wcslen(text)));
  StringRecord* utf8 = nullptr;
  StringToUTF8(&wide, &utf8);
  StringRelease(wide);
  return utf8;
}

// The point is in client coordinates of the tab control. -1 stands for both no tab at the point
// and no native control.
int32_t TabPanelPeer::TabQuery(int32_t x, int32_t y) noexcept {
  if (!Control()) return -1;
  TCHITTESTINFO hit{};
  hit.pt = POINT{x, y};
  const LRESULT at = SendMessageW(Control(), TCM_HITTEST, 0, LPARAM(&hit));
  return at < 0 ? -1 : int32_t(at);
}

void TabPanelPeer::Refresh() noexcept {
  if (Control()) InvalidateRect(Control(), nullptr, TRUE);
}

// Takes ownership of record.fontName, releasing the previous name; the destructor releases the
// last one. Before the native control exists only the record is kept.
void TabPanelPeer::TabTextStyleSet(TextStyleRecord record) noexcept {
  StringRelease(style_.fontName);
  style_ = record;
  if (Control()) TextStyleFontSend(Control(), record, &font_);
}

// ---- The tab panel's sink -----------------------------------------------------------

bool TabPanelSink::PageChanged(TabPanelPeer* peer) noexcept {
  // Order matters: the new page's children are shown and currentPage is stored before Change, so a
  // handler sees the finished switch. True means that the peer went away during the event, so the
  // caller must not touch it afterwards.
  if (!peer) return false;
  peer->Reapply();
  if (PagedPanelData* d = PagedPanelOf(control_)) d->currentPage = peer->SelectionGet();
  return ChangeRaise(control_, peer);
}

bool TabPanelSink::GotFocus(ControlPeer* peer) noexcept {
  return Bracketed(peer, ControlEventSlot(kTabPanel, kTabPanelEventGotFocus));
}

bool TabPanelSink::LostFocus(ControlPeer* peer) noexcept {
  return Bracketed(peer, ControlEventSlot(kTabPanel, kTabPanelEventLostFocus));
}

bool TabPanelSink::MousePressed(ControlPeer* peer, int32_t x, int32_t y) noexcept {
  return MouseDown(peer, x, y);
}

bool TabPanelSink::MouseDown(ControlPeer* peer, int32_t x, int32_t y) noexcept {
  return ControlEventSink::MouseDown(peer, ControlEventSlot(kTabPanel, kTabPanelEventMouseDown), x,
                                     y, false);
}

// ---- Page operations ------------------------------------------------------------------

namespace {

// Where the current page goes when page `index` (0-based) is inserted or
// removed: it follows its children.
int32_t CurrentAfterInsert(int32_t current, int32_t index) {
  // With page 2 current, an insert at 1 or 2 makes it 3, while an insert at 3 leaves it at 2.
  return index <= current ? current + 1 : current;
}

// The tab panel's shown page after a change that keeps the current page's
// children: selects `current` and re-applies, without Change.
void TabSelect(TabPanelData* d, TabPanelPeer* peer, int32_t current) {
  peer->SelectionSet(current);
  // Read back from the control instead of copied from `current`, so the stored page matches what
  // was really selected.
  d->paged.currentPage = peer->SelectionGet();
  peer->Reapply();
}

void TabInsertAt(TabPanelData* d, TabPanelPeer* peer, int32_t index, StringRecord* caption) {
  // Taken before the native insert, since CurrentAfterInsert works from the old numbering. A
  // negative value means that no tab was selected. If the insert is refused, no child has been
  // renumbered yet and nothing needs undoing.
  const int32_t before = peer->SelectionGet();
  if (!peer->TabNativeInsert(index, caption)) return;
  Renumber(peer, index, +1);
  // The first tab becomes the current one.
  TabSelect(d, peer, before < 0 ? 0 : CurrentAfterInsert(before, index));
}

void TabRemoveAt(TabPanelData* d, TabPanelPeer* peer, int32_t index) {
  // Read before any child closes, because close handlers run in ClosePage. The children go while
  // the old page numbers still hold; only then are the tab deleted and the later pages moved down.
  const int32_t current = peer->SelectionGet();
  ClosePage(peer, index + 1);
  if (d->paged.base.peer != peer) return;  // a close handler closed the panel
  peer->TabNativeRemove(index);
  Renumber(peer, index, -1);
  const int32_t count = peer->ItemCount();
  if (index != current) {
    // The same children stay in view, so no Change is raised. With tab 2 current, removing 0
    // selects 1 and removing 3 keeps 2.
    TabSelect(d, peer, index < current ? current - 1 : current);
    return;
  }
  // The current page went: its neighbour takes its place.
  if (count == 0) {
    d->paged.currentPage = 0;
    peer->Reapply();
    return;
  }
  // `count` is already the new number. Of three tabs, removing the current last one (2) selects 1;
  // removing the current first one selects 0, which was 1 before. Other children now show, so this
  // path raises Change.
  peer->SelectionSet(index >= count ? count - 1 : index);
  if (d->sink) d->sink->PageChanged(peer);
}

void PagedInsertAt(PagedPanelData* d, PagedPanelView* view, int32_t index) {
  // No native control counts the pages here: pageCount in the data is the count, and the view
  // holds the current page from 1.
  ++d->pageCount;
  Renumber(view, index, +1);
  // The first page becomes current whatever the view held before.
  if (d->pageCount == 1) {
    view->currentPage = 1;
  } else {
    // Down to 0-based and back: currentPage 3 with an insert at 0 goes 2, 3, then 4, so the same
    // children stay shown.
    view->currentPage = CurrentAfterInsert(view->currentPage - 1, index) + 1;
  }
  d->currentPage = view->currentPage - 1;
  view->Reapply();
}

void PagedRemoveAt(RuntimeObject* panel, PagedPanelData* d, PagedPanelView* view, int32_t index) {
  const int32_t current = view->currentPage - 1;
  // Lowered before the children close, so their close handlers already see the new count.
  --d->pageCount;
  ClosePage(view, index + 1);
  if (d->base.peer != view) return;  // a close handler closed the panel
  Renumber(view, index, -1);
  if (index != current) {
    if (index < current) --view->currentPage;
    d->currentPage = view->currentPage - 1;
    view->Reapply();
    return;
  }
  // With no page left there is no neighbour to move to, and no Change is raised.
  if (d->pageCount <= 0) {
    view->Reapply();
    return;
  }
  const int32_t now = index >= d->pageCount ? d->pageCount - 1 : index;
  view->currentPage = now + 1;
  d->currentPage = now;
  view->Reapply();
  // Kept last, as a handler may close the panel and take `view` with it.
  ChangeRaise(panel, view);
}

}  // namespace

RT_ENTRY void PageAppend(RuntimeObject* panel) noexcept {
  if (TabPanelData* t = TabPanelOf(panel)) {
    // Appending is an insert at index count. A closed panel is left unchanged.
    if (TabPanelPeer* peer = TabPeerOf(t)) TabInsertAt(t, peer, peer->ItemCount(), nullptr);
    return;
  }
  PagedPanelData* d = PagedPanelOf(panel);
  PagedPanelView* view = PagedViewOf(d);
  if (view) PagedInsertAt(d, view, d->pageCount);
}

RT_ENTRY void PageInsert(RuntimeObject* panel, int32_t index) noexcept {
  if (TabPanelData* t = TabPanelOf(panel)) {
    TabPanelPeer* peer = TabPeerOf(t);
    // An insert may use index count, which appends; removal stops at count - 1.
    if (peer && !IndexOutside(index, 0, peer->ItemCount())) TabInsertAt(t, peer, index, nullptr);
    return;
  }
  PagedPanelData* d = PagedPanelOf(panel);
  PagedPanelView* view = PagedViewOf(d);
  if (view && !IndexOutside(index, 0, d->pageCount)) PagedInsertAt(d, view, index);
}

RT_ENTRY void PageRemove(RuntimeObject* panel, int32_t index) noexcept {
  if (TabPanelData* t = TabPanelOf(panel)) {
    TabPanelPeer* peer = TabPeerOf(t);
    if (peer && !IndexOutside(index, 0, peer->ItemCount() - 1)) {
      ObjectHold hold(panel);  // close handlers may drop the last other reference
      TabRemoveAt(t, peer, index);
    }
    return;
  }
  PagedPanelData* d = PagedPanelOf(panel);
  PagedPanelView* view = PagedViewOf(d);
  if (view && !IndexOutside(index, 0, d->pageCount - 1)) {
    ObjectHold hold(panel);
    PagedRemoveAt(panel, d, view, index);
  }
}

// Counts the pages of an open panel only and gives 0 for a closed one, whereas
// PagedPanelPageCountGet returns the stored number in either case.
RT_ENTRY int32_t PageCount(RuntimeObject* panel) noexcept {
  if (TabPanelData* t = TabPanelOf(panel)) {
    TabPanelPeer* peer = TabPeerOf(t);
    return peer ? peer->ItemCount() : 0;
  }
  PagedPanelData* d = PagedPanelOf(panel);
  return PagedViewOf(d) ? d->pageCount : 0;
}

RT_ENTRY int32_t PageCurrentGet(RuntimeObject* panel, int32_t) noexcept {
  if (TabPanelData* t = TabPanelOf(panel)) {
    TabPanelPeer* peer = TabPeerOf(t);
    // An open tab panel without a selected tab passes on the control's negative answer; only a
    // closed one gives 0.
    return peer ? peer->SelectionGet() : 0;
  }
  PagedPanelView* view = PagedViewOf(PagedPanelOf(panel));
  return view ? view->currentPage - 1 : 0;
}

RT_ENTRY void PageCurrentSet(RuntimeObject* panel, int32_t, int32_t index) noexcept {
  PagedPanelData* d = PagedPanelOf(panel);
  if (!d) return;
  // Stored before anything else, so an index set while a tab panel is closed is there for TabOpen,
  // which brings it into range.
  d->currentPage = index;
  TabPanelData* t = TabPanelOf(panel);
  TabPanelPeer* tabPeer = TabPeerOf(t);
  PagedPanelView* view = PagedViewOf(d);
  const int32_t count = t ? (tabPeer ? tabPeer->ItemCount() : 0) : d->pageCount;
  if (count == 0) return;
  // Out of range is clamped here, not raised as in TabCurrentSet: with five pages, 9 becomes 4 and
  // -2 becomes 0.
  const int32_t clamped = index >= count ? count - 1 : index < 0 ? 0 : index;
  if (tabPeer) {
    tabPeer->SelectionSet(clamped);
    if (t->sink) t->sink->PageChanged(tabPeer);
  } else if (view) {
    ObjectHold hold(panel);
    view->currentPage = clamped + 1;
    d->currentPage = clamped;
    // An invisible panel only records the page and applies no states, but Change is raised either
    // way.
    if (view->visible) view->Reapply();
    ChangeRaise(panel, view);
  }
}

RT_ENTRY int32_t PagedPanelPageCountGet(RuntimeObject* panel, int32_t) noexcept {
  PagedPanelData* d = PagedPanelOf(panel);
  return d ? d->pageCount : 0;
}

RT_ENTRY void PagedPanelPageCountSet(RuntimeObject* panel, int32_t, int32_t count) noexcept {
  // Stores the number alone: no child is closed or renumbered and an open view is not re-applied.
  if (PagedPanelData* d = PagedPanelOf(panel)) d->pageCount = count;
}

RT_ENTRY void WindowPagedPanelsRefresh(RuntimeObject* window) noexcept {
  UserWindowData* w = UserWindowOf(window);
  if (!w) return;
  // A retained snapshot of the window's controls, given back by RetainedListRelease below. Entries
  // that are not open panels yield no PanelPeer and are passed over.
  std::vector<RuntimeObject*> entries = RetainedTableEntries(w->controls);
  for (RuntimeObject* entry : entries)
    if (PanelPeer* peer = PanelPeerOf(entry)) peer->Reapply();
  RetainedListRelease(entries);
}

// ---- Tab panel entries ----------------------------------------------------------------

RT_ENTRY StringRecord* TabCaptionsGet(RuntimeObject* panel, int32_t) noexcept {
  TabPanelData* t = TabPanelOf(panel);
  if (!t) return nullptr;
  // The caller receives a reference of its own, separate from the one the panel keeps.
  StringRetainRecord(t->captions);
  return t->captions;
}

RT_ENTRY void TabCaptionsSet(RuntimeObject* panel, int32_t, StringRecordRef captions) noexcept {
  // Takes effect at the next opening, when TabOpen splits the text into tabs; tabs already shown
  // are not altered.
  if (TabPanelData* t = TabPanelOf(panel)) StringAssign(&t->captions, &captions);
}

RT_ENTRY int32_t TabCurrentGet(RuntimeObject* panel, int32_t) noexcept {
  TabPanelPeer* peer = TabPeerOf(TabPanelOf(panel));
  return peer ? peer->SelectionGet() : 0;
}

RT_ENTRY void TabCurrentSet(RuntimeObject* panel, int32_t, int32_t index) noexcept {
  TabPanelData* t = TabPanelOf(panel);
  if (!t) return;
  TabPanelPeer* peer = TabPeerOf(t);
  // The platform refuses an index past the last tab (and keeps its
  // selection): refused here first, so that no Change is raised for it.
  if (peer && IndexOutside(index, 0, peer->ItemCount() - 1)) return;
  // Also reached for a closed panel, where the index is kept unchecked until TabOpen clamps it.
  t->paged.currentPage = index;
  if (!peer) return;
  peer->SelectionSet(index);
  if (t->sink) t->sink->PageChanged(peer);
}

RT_ENTRY void TabCaptionSet(RuntimeObject* panel, int32_t index, StringRecordRef caption) noexcept {
  TabPanelPeer* peer = TabPeerOf(TabPanelOf(panel));
  // The peer test has to come first, as the range check asks it for the count. A bad index raises
  // even while the panel is closing; a good one is then ignored.
  if (!peer || IndexOutside(index, 0, peer->ItemCount() - 1) || peer->closing) return;
  peer->TabCaptionStore(index, caption);
}

RT_ENTRY StringRecord* TabCaptionGet(RuntimeObject* panel, int32_t index) noexcept {
  TabPanelPeer* peer = TabPeerOf(TabPanelOf(panel));
  if (!peer || IndexOutside(index, 0, peer->ItemCount() - 1) || peer->closing) return nullptr;
  return peer->TabCaptionFetch(index);
}

RT_ENTRY void TabAppend(RuntimeObject* panel, StringRecordRef caption) noexcept {
  TabPanelData* t = TabPanelOf(panel);
  if (TabPanelPeer* peer = TabPeerOf(t)) TabInsertAt(t, peer, peer->ItemCount(), caption);
}

RT_ENTRY void TabInsert(RuntimeObject* panel, int32_t index, StringRecordRef caption) noexcept {
  TabPanelData* t = TabPanelOf(panel);
  TabPanelPeer* peer = TabPeerOf(t);
  if (peer && !IndexOutside(index, 0, peer->ItemCount())) TabInsertAt(t, peer, index, caption);
}

RT_ENTRY void TabRemove(RuntimeObject* panel, int32_t index) noexcept {
  TabPanelData* t = TabPanelOf(panel);
  TabPanelPeer* peer = TabPeerOf(t);
  if (peer && !IndexOutside(index, 0, peer->ItemCount() - 1)) {
    // Keeps the panel alive, because TabRemoveAt goes on reading `t` after close handlers have
    // run.
    ObjectHold hold(panel);
    TabRemoveAt(t, peer, index);
  }
}

RT_ENTRY int32_t TabQuery(RuntimeObject* panel, int32_t x, int32_t y) noexcept {
  TabPanelPeer* peer = TabPeerOf(TabPanelOf(panel));
  return peer ? peer->TabQuery(x, y) : -1;
}

RT_ENTRY int32_t TabPanelOptionGet(RuntimeObject* panel, int32_t) noexcept {
  TabPanelData* t = TabPanelOf(panel);
  return t ? t->option : 0;
}

RT_ENTRY void TabPanelOptionSet(RuntimeObject* panel, int32_t, int32_t value) noexcept {
  if (TabPanelData* t = TabPanelOf(panel)) t->option = value;
}

RT_TEXT_STYLE_ACCESSORS_DEFINE(TabPanel, TabStyle);
