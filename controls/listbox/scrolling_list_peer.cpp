/*
 * A scroll bar here is a handful of fields: a setter clamps and compares the new value, and a real
 * change marks the scroller dirty. The owner then calls ScrollersChanged, whose posted message
 * comes back through OnMessage and ends in Flush for both bars. User input runs the other way:
 * ScrollRequested turns a scroll code into a target, stores it through PositionSet and reports the
 * result to ScrollerMoved.
 */
#include "controls/listbox/scrolling_list_peer.h"

namespace {
// Private to the library's peer window class: the posted flush.
constexpr UINT kScrollersFlushMessage = WM_USER + 0x4C;
}  // namespace

// The clamp comes before the comparison: with position and maximum both 10, a request for 12
// changes nothing and returns false.
bool ListScroller::PositionSet(int32_t position) noexcept {
  if (position > maximum_) position = maximum_;
  if (position < 0) position = 0;
  if (position == position_) return false;
  position_ = position;
  dirty_ = 1;
  return true;
}

bool ListScroller::MaximumSet(int32_t maximum) noexcept {
  if (maximum < 0) maximum = 0;
  if (maximum == maximum_) return false;
  maximum_ = maximum;
  // A shrinking range pulls the position along without a ScrollerMoved call: at position 30, a
  // maximum cut from 40 to 25 leaves 25.
  if (position_ > maximum_) position_ = maximum_;
  dirty_ = 1;
  return true;
}

bool ListScroller::PageSet(int32_t page, int32_t step) noexcept {
  if (page < 1) page = 1;
  if (step < 1) step = 1;
  if (page == page_ && step == pageStep_) return false;
  page_ = page;
  pageStep_ = step;
  dirty_ = 1;
  return true;
}

bool ListScroller::ShowSet(bool shown) noexcept {
  if (uint8_t(shown) == shown_) return false;
  shown_ = shown ? 1 : 0;
  dirty_ = 1;
  return true;
}

void ListScroller::Flush(HWND window) noexcept {
  // Without a window the mark stays set, so the state waits for a later flush.
  if (!dirty_ || !window) return;
  dirty_ = 0;
  if (shown_ != shownNative_) {
    ShowScrollBar(window, bar_, shown_ ? TRUE : FALSE);
    shownNative_ = shown_;
  }
  // A hidden bar gets no range; showing it marks the scroller again, and that flush sends the
  // fields in full.
  if (!shown_) return;
  // The range covers every row; the page is the visible share, so the
  // thumb's positions run 0..maximum.
  SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, maximum_ + page_ - 1,
                  UINT(page_), position_, 0};
  // With maximum 90 and page 10 the range is 0..99, and the platform stops the thumb at 99 - 10 +
  // 1 = 90.
  SetScrollInfo(window, bar_, &info, TRUE);
}

ScrollingListPeer::ScrollingListPeer(ControlPeer* parentPeer, WindowView* view, int32_t pageIndex,
                                     bool shown, uint32_t topLeft, uint32_t bottomRight) noexcept
    : ColumnListPeer(parentPeer, view, pageIndex, shown, topLeft, bottomRight),
      // Asked once: every row operation measures the rows area.
      barWidth_(GetSystemMetrics(SM_CXVSCROLL)),
      barHeight_(GetSystemMetrics(SM_CYHSCROLL)) {}

// Answers from the requested state, so layout leaves room for a bar the platform has yet to show.
int32_t ScrollingListPeer::ListVerticalBarWidth() noexcept {
  return vertical.Shown() ? barWidth_ : 0;
}

int32_t ScrollingListPeer::HorizontalBarHeight() noexcept {
  return horizontal.Shown() ? barHeight_ : 0;
}

void ScrollingListPeer::ScrollersChanged() noexcept {
  if (flushPosted_ || !Handle()) return;
  // A failed post leaves the flag clear, so the next change tries again.
  if (PostMessageW(Handle(), kScrollersFlushMessage, 0, 0)) flushPosted_ = 1;
}

void ScrollingListPeer::ScrollersFlush() noexcept {
  flushPosted_ = 0;
  vertical.Flush(Handle());
  horizontal.Flush(Handle());
}

LRESULT ScrollingListPeer::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == kScrollersFlushMessage) {
    // A direct ScrollersFlush may have overtaken the message, which then has nothing left to do.
    if (flushPosted_) ScrollersFlush();
    return 0;
  }
  return ColumnListPeer::OnMessage(message, wParam, lParam);
}

bool ScrollingListPeer::ScrollRequested(bool isVertical, uint32_t code) noexcept {
  ListScroller& bar = isVertical ? vertical : horizontal;
  // Requests that arrive while ScrollerMoved is running are swallowed, so notifications don't
  // nest.
  if (notifying_) return true;
  const int32_t from = bar.Position();
  int32_t to = from;
  switch (code) {
    case SB_LINEUP: to = from - 1; break;
    case SB_LINEDOWN: to = from + 1; break;
    case SB_PAGEUP: to = from - bar.PageStep(); break;
    case SB_PAGEDOWN: to = from + bar.PageStep(); break;
    case SB_TOP: to = 0; break;
    case SB_BOTTOM: to = bar.Maximum(); break;
    case SB_THUMBTRACK: case SB_THUMBPOSITION: {
      SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      // The query gives a full 32-bit track position; if it fails, `to` still equals `from` and
      // nothing moves.
      if (Handle() && GetScrollInfo(Handle(), isVertical ? SB_VERT : SB_HORZ, &info))
        to = info.nTrackPos;
      break;
    }
    default: return true;  // SB_ENDSCROLL and the rest: nothing moves
  }
  if (!bar.PositionSet(to)) return true;
  ScrollersChanged();
  notifying_ = 1;
  // Reports the clamped position: a page step of 9 from 85 with maximum 90 arrives as 90, not 94.
  ScrollerMoved(isVertical, from, bar.Position());
  notifying_ = 0;
  return true;
}
