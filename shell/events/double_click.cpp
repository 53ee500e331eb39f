/*
 * Decides whether a mouse press completes a double click, by comparing it with the previous press
 * kept in the caller's tracker. Message time and the system's double-click time are both turned
 * into sixtieths of a second before they are compared. The remaining entry points do no work: they
 * return 0, some after a failed check.
 */
#include "shell/events/double_click.h"

#include <windows.h>

#include <cstdlib>

#include "core/base/check.h"
#include "shell/windowing/native_peer.h"

namespace {

MessageTimeReader g_messageTime = nullptr;

int32_t MessageTimeNow() { return g_messageTime ? g_messageTime() : int32_t(GetMessageTime()); }

uint32_t Distance(int32_t a, int32_t b) {
  return a > b ? uint32_t(a) - uint32_t(b) : uint32_t(b) - uint32_t(a);
}

}  // namespace

// Null goes back to GetMessageTime; the returned reader lets a caller restore the earlier one.
MessageTimeReader DoubleClickMessageTimeSet(MessageTimeReader reader) noexcept {
  MessageTimeReader old = g_messageTime;
  g_messageTime = reader;
  return old;
}

RT_ENTRY int32_t DoubleClickTicks() noexcept {
  return int32_t(uint32_t(GetDoubleClickTime()) * 60u / 1000u);
}

RT_ENTRY void DoubleClickUpdate(DoubleClickTracker* tracker, int32_t x, int32_t y,
                                int32_t flags) noexcept {
  if (!tracker) {
    RT_CHECK_FAILED("nil double-click tracker");
    return;
  }
  // Distances are taken unsigned so that points far apart cannot overflow
  // into a small difference.
  const uint32_t dx = Distance(tracker->lastX, x);
  const uint32_t dy = Distance(tracker->lastY, y);
  const bool sameState = tracker->mouseDownState == MouseDownActive;
  // Going through uint32_t keeps the time rising once the signed message time turns negative; the
  // largest result, about 257.7 million, still fits int32_t.
  const int32_t now = int32_t(double(uint32_t(MessageTimeNow())) / 1000.0 * 60.0);
  // Read signed, so that a press before the last one (the millisecond
  // clock wrapped in between) is no double click.
  const int32_t elapsed = int32_t(uint32_t(now) - uint32_t(tracker->lastTicks));
  // The limit itself is too late: 500 ms gives 30 ticks, so presses at 1000 and 1480 ms (60 and
  // 88) pass, but 1000 and 1500 (60 and 90) do not.
  const bool inTime = elapsed >= 0 && elapsed < DoubleClickTicks();
  const bool sameFlags = tracker->lastFlags == flags;
  // A negative maximum rules out double clicks; unchecked, the cast would make it a huge
  // allowance.
  const bool close = tracker->maxDistanceX >= 0 && tracker->maxDistanceY >= 0 &&
                    dx <= uint32_t(tracker->maxDistanceX) && dy <= uint32_t(tracker->maxDistanceY);
  // Stored only after the comparisons above have read the old values. A double click does not
  // reset the state, so a third quick press counts as one too.
  tracker->lastX = x;
  tracker->lastY = y;
  tracker->mouseDownState = MouseDownActive;
  tracker->lastTicks = now;
  tracker->lastFlags = flags;
  tracker->isDoubleClick = (sameFlags && inTime && sameState && close) ? 1 : 0;
}

// A nonzero flag skips the check and just yields 0.
RT_ENTRY int32_t UnavailableOperationA(RtBool flag) noexcept {
  if (!flag) RT_CHECK_FAILED("operation A is not available on this platform");
  return 0;
}

RT_ENTRY int32_t UnavailableOperationB(RtBool flag) noexcept {
  if (!flag) RT_CHECK_FAILED("operation B is not available on this platform");
  return 0;
}

RT_ENTRY int32_t UnavailableOperationC() noexcept {
  RT_CHECK_FAILED("operation C is not available on this platform");
  return 0;
}

RT_ENTRY int32_t UnavailableOperationD() noexcept {
  RT_CHECK_FAILED("operation D is not available on this platform");
  return 0;
}

RT_ENTRY int32_t UnavailableOperationE(RtBool flag) noexcept {
  if (!flag) RT_CHECK_FAILED("operation E is not available on this platform");
  return 0;
}
