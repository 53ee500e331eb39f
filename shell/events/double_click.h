// Double clicks of the controls that draw themselves, the double-click
// interval in ticks, and the operations this platform does not offer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/api.h"

// Made and owned by the control that tracks its clicks; zeroed before the
// first click, maxima set by the owner.
struct DoubleClickTracker {
  int32_t lastX;
  int32_t lastY;
  uint8_t isDoubleClick;   // the result of the last update: 1 or 0
  uint8_t mouseDownState;  // MouseDownActive at the last click
  uint8_t reserved[2];
  int32_t lastTicks;       // message time of the last click, in ticks
  int32_t lastFlags;
  int32_t maxDistanceX;
  int32_t maxDistanceY;
};
static_assert(sizeof(DoubleClickTracker) == 28);
static_assert(offsetof(DoubleClickTracker, isDoubleClick) == 8);
static_assert(offsetof(DoubleClickTracker, mouseDownState) == 9);
static_assert(offsetof(DoubleClickTracker, lastTicks) == 12);
static_assert(offsetof(DoubleClickTracker, maxDistanceY) == 24);

// The message time in milliseconds as GetMessageTime gives it; tests
// install their own clock (null: the platform's). Returns the one replaced.
using MessageTimeReader = int32_t (*)();
MessageTimeReader DoubleClickMessageTimeSet(MessageTimeReader reader) noexcept;

// The platform's double-click interval in ticks (milliseconds * 60 / 1000).
RT_ENTRY int32_t DoubleClickTicks() noexcept;
// Records a press at (x, y) with `flags` and sets the tracker's result: 1
// when the press comes within the double-click interval of the last one
// (wrap-safe), within the maximum distances, with the same flags and the
// same MouseDownActive state; 0 otherwise. A null tracker is a failed check.
RT_ENTRY void DoubleClickUpdate(DoubleClickTracker* tracker, int32_t x, int32_t y,
                                int32_t flags) noexcept;

// Operations of the framework that this platform does not have: each
// reports a failed check (those with a flag only when it is false) and
// returns 0.
RT_ENTRY int32_t UnavailableOperationA(RtBool flag) noexcept;
RT_ENTRY int32_t UnavailableOperationB(RtBool flag) noexcept;
RT_ENTRY int32_t UnavailableOperationC() noexcept;
RT_ENTRY int32_t UnavailableOperationD() noexcept;
RT_ENTRY int32_t UnavailableOperationE(RtBool flag) noexcept;
