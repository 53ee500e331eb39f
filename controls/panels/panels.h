// Paged panels and tab panels: containers that show the controls of one
// page at a time.
//
// Pages exist only as numbers: every control carries a 1-based page (its
// UserControlData::page and its peer's `page`), and a panel's child peers
// on its current page are shown, the others hidden. A paged panel draws
// nothing (its peer has no window of its own); a tab panel is the system's
// tab control with one tab per page. Inserting or removing a page renumbers
// the children behind it.
//
// The shown controls are always those of the current page: inserting or
// removing a page before the current one moves the current page along with
// its children, and removing the current page makes its neighbour (the one
// that took its index, or the new last page) current and raises Change.
#pragma once

#include <string>
#include <vector>

#include "controls/pattern/control_event_sink.h"
#include "controls/styles/text_style_properties.h"
#include "shell/windowing/native_controls.h"

// Private data of the paged panel; the tab panel's starts with it.
struct PagedPanelData {
  UserControlData base;
  int32_t pageCount;    // the paged panel's pages (a tab panel counts its tabs)
  int32_t currentPage;  // 0-based, the last value user code set
};
static_assert(offsetof(PagedPanelData, pageCount) == sizeof(UserControlData));

class TabPanelSink;

struct TabPanelData {
  PagedPanelData paged;
  StringRecord* captions;  // owned; all captions joined by line endings, read at opening
  TabPanelSink* sink;      // owned by the control (the peer only borrows it)
  TextStyleBlock style;
  int32_t option;          // stored only
};
static_assert(offsetof(TabPanelData, captions) == sizeof(PagedPanelData));

RT_DECLARE_BUILTIN_CLASS(PagedPanel);
RT_DECLARE_BUILTIN_CLASS(TabPanel);

// The panel data of a paged or tab panel, or null (null or another class).
PagedPanelData* PagedPanelOf(RuntimeObject* control) noexcept;
// The tab panel data, or null (also for a plain paged panel).
TabPanelData* TabPanelOf(RuntimeObject* control) noexcept;

// What both panel peers share: the shown state of the panel and of its
// children.
class PanelPeer {
 public:
  virtual ~PanelPeer() = default;
  // The 1-based page whose children are shown.
  virtual int32_t ShownPage() noexcept = 0;
  // Shows the children on the shown page when `shown` (and the others, or
  // all when not, hidden), then the panel itself: a panel whose control is
  // invisible only records the state. Hiding takes the keyboard focus from
  // the panel and from any control inside it that ends up hidden.
  void ShowApply(bool shown) noexcept;
  // ShowApply with the panel's own shown state.
  void Reapply() noexcept;

 protected:
  explicit PanelPeer(ControlPeer* self) noexcept : self_(self) {}
  // The base class's show or hide of the panel's own window (7 or 8).
  virtual void OwnStateApply(int32_t code) noexcept = 0;
  // What StateApply(7 or 8) of the panel does: the panel and its children.
  void ShowStateApply(int32_t code) noexcept;

 private:
  void ChildrenApply(bool shown) noexcept;
  ControlPeer* self_;
  uint8_t shown_ = 1;
};

// The panel peer of an open panel, or null.
PanelPeer* PanelPeerOf(RuntimeObject* control) noexcept;
// The panel peer that `peer` is a child of, or null.
PanelPeer* ParentPanelPeer(ControlPeer* peer) noexcept;

// The paged panel's peer: no window of its own (its children open in the
// window that shows it), a 1-based current page.
class PagedPanelView final : public ControlPeer, public PanelPeer {
 public:
  PagedPanelView(ControlPeer* parent, WindowView* view, RuntimeObject* owner,
                 const UserControlData& data) noexcept;

  bool OpenIn(ControlPeer* parentPeer) noexcept override;
  bool VisibleQuery() noexcept override;
  void StateApply(int32_t code) noexcept override;
  // The window repaints the strips the panel uncovered or newly covers.
  void MoveTo(const ShortRect* rect, bool redraw) noexcept override;
  void BoundsSet(const ShortRect* rect) noexcept override;
  int32_t ShownPage() noexcept override { return currentPage; }

  int32_t currentPage = 1;
  RuntimeObject* owner;  // the PagedPanel, not counted

 protected:
  void OwnStateApply(int32_t code) noexcept override { ControlPeer::StateApply(code); }

 private:
  void Moved(const ShortRect& old) noexcept;
};

// The tab panel's peer: the system tab control.
class TabPanelPeer final : public NativeControlPeer, public PanelPeer {
 public:
  TabPanelPeer(ControlPeer* parent, WindowView* view, const UserControlData& data) noexcept;

  bool OpenIn(ControlPeer* parentPeer) noexcept override;
  bool VisibleQuery() noexcept override { return NativeControlPeer::VisibleQuery(); }
  void StateApply(int32_t code) noexcept override;
  int32_t ShownPage() noexcept override { return SelectionGet() + 1; }
  // A tab chosen by the user: the sink's page change.
  void SelectionChanged() noexcept override;
  bool MouseDownAt(int32_t x, int32_t y, uint32_t modifiers) noexcept override;

  // The tab operations (caption texts are borrowed). Insert: false when the
  // platform refused.
  bool TabNativeInsert(int32_t index, StringRecord* caption) noexcept;
  void TabNativeRemove(int32_t index) noexcept;
  void TabCaptionStore(int32_t index, StringRecord* caption) noexcept;
  // The caption (UTF-8) with one reference for the caller; null on failure.
  StringRecord* TabCaptionFetch(int32_t index) noexcept;
  // The tab under (x, y) (relative to the control), or -1.
  int32_t TabQuery(int32_t x, int32_t y) noexcept;
  void Refresh() noexcept;
  // Takes the record over (its font-name reference) and restyles the tabs.
  void TabTextStyleSet(TextStyleRecord record) noexcept;

  RuntimeObject* panel = nullptr;  // the TabPanel, not counted

 protected:
  void OwnStateApply(int32_t code) noexcept override { NativeControlPeer::StateApply(code); }

 private:
  TextStyleRecord style_{};
  HFONT font_ = nullptr;

 public:
  ~TabPanelPeer() override;
};

// The tab panel's events.
class TabPanelSink final : public ControlEventSink {
 public:
  using ControlEventSink::ControlEventSink;
  // Re-applies the shown page and raises Change (true: the peer went away).
  bool PageChanged(TabPanelPeer* peer) noexcept;
  // The tab control's own focus changes and presses, as its subclass
  // delivers them (presses in window coordinates).
  bool GotFocus(ControlPeer* peer) noexcept override;
  bool LostFocus(ControlPeer* peer) noexcept override;
  bool MousePressed(ControlPeer* peer, int32_t x, int32_t y) noexcept override;
  bool MouseDown(ControlPeer* peer, int32_t x, int32_t y) noexcept;
};

// The captions of a joined text (line endings CR, LF or CR LF), as UTF-8
// byte texts in *out: every line ending closes one caption (an empty one
// between two endings), and the text after the last one is a caption when
// it is not empty. False, with *out empty, when memory ran out.
bool TabCaptionsSplit(StringRecord* captions, std::vector<std::string>* out) noexcept;

// True when `control` is not hidden by its panel's page: its peer is no
// child of a panel, or lies on the panel's shown page.
bool ControlOnShownPage(RuntimeObject* control) noexcept;
// The current page (0-based) of a panel: its peer's when open, else the
// page user code set last; 0 for what is no panel.
int32_t PagedPanelCurrentPage(RuntimeObject* panel) noexcept;
// True once a panel took the keyboard focus away by hiding (cleared by
// the caller that reads it).
bool PanelFocusLostByHiding() noexcept;
void PanelFocusLostByHidingClear() noexcept;

// Registers the open operations (ControlsInstall).
void PanelsInstall() noexcept;

// ---- Exported entries ------------------------------------------------------------------
// Both panels (a tab panel acts on its tabs). Without a peer the operations
// do nothing and counts and indexes read 0. An index out of range raises
// OutOfBoundsException and changes nothing.

RT_ENTRY void PageAppend(RuntimeObject* panel) noexcept;
// 0 <= index <= count.
RT_ENTRY void PageInsert(RuntimeObject* panel, int32_t index) noexcept;
// 0 <= index < count: the page's controls close.
RT_ENTRY void PageRemove(RuntimeObject* panel, int32_t index) noexcept;
RT_ENTRY int32_t PageCount(RuntimeObject* panel) noexcept;
// (panel, ignored word[, value]): the current page; the setter clamps into
// 0 .. count - 1 and raises Change (a panel without pages only stores it).
RT_ENTRY int32_t PageCurrentGet(RuntimeObject* panel, int32_t) noexcept;
RT_ENTRY void PageCurrentSet(RuntimeObject* panel, int32_t, int32_t index) noexcept;
// The paged panel's page-count field (plain accessors).
RT_ENTRY int32_t PagedPanelPageCountGet(RuntimeObject* panel, int32_t) noexcept;
RT_ENTRY void PagedPanelPageCountSet(RuntimeObject* panel, int32_t, int32_t count) noexcept;
// Re-applies the shown pages of every open panel of the window's table.
RT_ENTRY void WindowPagedPanelsRefresh(RuntimeObject* window) noexcept;

// Tab panels only.
// (panel, ignored word[, value]): the joined captions read at opening
// (retained; the getter returns one reference).
RT_ENTRY StringRecord* TabCaptionsGet(RuntimeObject* panel, int32_t) noexcept;
RT_ENTRY void TabCaptionsSet(RuntimeObject* panel, int32_t, StringRecordRef captions) noexcept;
// (panel, ignored word[, value]): the selected tab; the setter needs
// 0 <= index < tab count when open (and raises Change), else only stores.
RT_ENTRY int32_t TabCurrentGet(RuntimeObject* panel, int32_t) noexcept;
RT_ENTRY void TabCurrentSet(RuntimeObject* panel, int32_t, int32_t index) noexcept;
// 0 <= index < tab count; nothing (null) while the peer closes. The getter
// returns one reference.
RT_ENTRY void TabCaptionSet(RuntimeObject* panel, int32_t index, StringRecordRef caption) noexcept;
RT_ENTRY StringRecord* TabCaptionGet(RuntimeObject* panel, int32_t index) noexcept;
RT_ENTRY void TabAppend(RuntimeObject* panel, StringRecordRef caption) noexcept;
// 0 <= index <= tab count.
RT_ENTRY void TabInsert(RuntimeObject* panel, int32_t index, StringRecordRef caption) noexcept;
// 0 <= index < tab count: the page's controls close.
RT_ENTRY void TabRemove(RuntimeObject* panel, int32_t index) noexcept;
// The tab under (x, y), relative to the panel; -1 for none or without a peer.
RT_ENTRY int32_t TabQuery(RuntimeObject* panel, int32_t x, int32_t y) noexcept;
// (panel, ignored word[, value]): a stored option.
RT_ENTRY int32_t TabPanelOptionGet(RuntimeObject* panel, int32_t) noexcept;
RT_ENTRY void TabPanelOptionSet(RuntimeObject* panel, int32_t, int32_t value) noexcept;
// The text style of the class (see text_style_properties.h).
RT_ENTRY StringRecord* TabPanelFontNameGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TabPanelFontNameSet(RuntimeObject* control, int32_t, StringRecordRef name) noexcept;
RT_ENTRY float TabPanelFontSizeGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TabPanelFontSizeSet(RuntimeObject* control, int32_t, float size) noexcept;
RT_ENTRY RtBool TabPanelBoldGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TabPanelBoldSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool TabPanelItalicGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TabPanelItalicSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool TabPanelUnderlineGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TabPanelUnderlineSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
RT_ENTRY RtBool TabPanelTextUnitGet(RuntimeObject* control, int32_t) noexcept;
RT_ENTRY void TabPanelTextUnitSet(RuntimeObject* control, int32_t, RtBool value) noexcept;
