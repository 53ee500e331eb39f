// The scrolling base of the multi-column list's peer: the window's own
// vertical and horizontal scroll bars, kept as scroller objects whose state
// lives here and reaches the platform once per batch.
//
// Appending a row may change the vertical bar's range; telling the platform
// at once would redraw a visible bar each time (milliseconds a call under
// Wine). A change therefore only marks its scroller and posts one flush to
// the peer's window; the flush, when the message loop gets to it, hands
// every marked scroller's state to the platform in one call each. Reads
// never ask the platform: the state here is the truth.
#pragma once

#include "controls/listbox/column_list_peer.h"

class ListScroller {
 public:
  explicit ListScroller(int32_t bar) noexcept : bar_(bar) {}

  int32_t Position() const noexcept { return position_; }
  int32_t Maximum() const noexcept { return maximum_; }
  int32_t Page() const noexcept { return page_; }
  int32_t PageStep() const noexcept { return pageStep_; }
  bool Shown() const noexcept { return shown_ != 0; }
  bool Dirty() const noexcept { return dirty_ != 0; }

  // Each returns true when the state changed (the scroller is then marked
  // for the next flush). The position is kept in 0..maximum.
  bool PositionSet(int32_t position) noexcept;
  bool MaximumSet(int32_t maximum) noexcept;
  // The visible share (for the thumb) and the step of a page request.
  bool PageSet(int32_t page, int32_t step) noexcept;
  bool ShowSet(bool shown) noexcept;

  // Hands the marked state to the window's bar (one call, with redraw).
  void Flush(HWND window) noexcept;

 private:
  int32_t bar_;  // SB_VERT or SB_HORZ
  int32_t position_ = 0, maximum_ = 0, page_ = 1, pageStep_ = 1;
  uint8_t shown_ = 0, dirty_ = 0, shownNative_ = 0;
};

class ScrollingListPeer : public ColumnListPeer {
 public:
  ScrollingListPeer(ControlPeer* parent, WindowView* window, int32_t page, bool visible,
                    uint32_t topLeft, uint32_t bottomRight) noexcept;

  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept override;
  bool ScrollRequested(bool vertical, uint32_t code) noexcept override;

  bool ListVerticalBarShown() noexcept override { return vertical.Shown(); }
  int32_t ListVerticalBarWidth() noexcept override;
  int32_t HorizontalBarHeight() noexcept;

  // Marks the scrollers for a flush (posted once per batch).
  void ScrollersChanged() noexcept;
  // Applies every pending scroller state now (tests, and before a paint).
  void ScrollersFlush() noexcept;

  // A scroller moved from `from` to `to` by the user (or by a position set
  // that goes through the notification). Base: nothing.
  virtual void ScrollerMoved(bool vertical, int32_t from, int32_t to) noexcept {
    (void)vertical, (void)from, (void)to;
  }

  ListScroller vertical{SB_VERT};
  ListScroller horizontal{SB_HORZ};
  uint8_t hideVerticalWhenUnneeded = 1;
  int32_t topRow = 0;

 private:
  int32_t barWidth_, barHeight_;
  uint8_t flushPosted_ = 0;
  uint8_t notifying_ = 0;  // a scroller notification is running
};
