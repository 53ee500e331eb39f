// Positions of a text field, converted in one place.
//
// A text field counts every position in UTF-16 units of its text with each
// line end a single CR: what the rich edit counts, and what the field's
// StyledText shares. The plain EDIT keeps CR LF (two units) for a line end,
// and GetWindowTextW gives CR LF for both; everything that crosses to or
// from a native control goes through these functions. A position that would
// split a surrogate pair is moved to the pair's start, so no operation ever
// cuts a character in half.
//
// Pure code: no Windows header, no allocation (callers hand in the buffers).
#pragma once

#include <cstdint>

// Moves `position` (clamped to 0..count) off the second unit of a surrogate
// pair of `units`.
int32_t TextPositionSnap(const char16_t* units, int32_t count, int32_t position) noexcept;

// The field's position of a native position in a text kept with CR LF line
// ends (`native`, `count` units): every CR LF before it counts once; a
// native position between a CR and its LF is the position after the CR.
int32_t TextPositionFromNative(const char16_t* native, int32_t count, int32_t nativePosition) noexcept;
// The native position of a field's position in the same text (clamped to
// the text, snapped off a surrogate pair).
int32_t TextPositionToNative(const char16_t* native, int32_t count, int32_t position) noexcept;

// Writes `units` with every CR LF and every lone LF made one CR into `out`
// (room for `count` units; it may be `units` itself); returns the new count.
int32_t TextLineEndsToCR(const char16_t* units, int32_t count, char16_t* out) noexcept;
// The count of `units` (CR line ends) once every CR is a CR LF, and the
// conversion itself into `out` (room for that count; not `units`).
int32_t TextLineEndsCRLFCount(const char16_t* units, int32_t count) noexcept;
int32_t TextLineEndsToCRLF(const char16_t* units, int32_t count, char16_t* out) noexcept;

// The text a change would leave (the change check's prospective text):
// `deleted` units from `start` removed from `text`, then `insertion` put at
// `at` (a position of the text after the removal; clamped). `out` has room
// for textCount + insertionCount units; returns the count written.
int32_t TextChangeApply(const char16_t* text, int32_t textCount, int32_t start, int32_t deleted,
                        int32_t at, const char16_t* insertion, int32_t insertionCount,
                        char16_t* out) noexcept;

// Appending under a maximum length: how many units to remove from the
// front of the present text and how many to skip at the front of the new
// one, so that the result holds at most `maximum` units (0 or less: no
// limit) and the newest text survives. Neither cut splits a surrogate pair
// (the cut moves past the pair, leaving one unit less).
struct AppendTrim {
  int32_t fromPresent;
  int32_t fromAppended;
};
AppendTrim TextAppendTrim(const char16_t* present, int32_t presentCount, const char16_t* appended,
                          int32_t appendedCount, int32_t maximum) noexcept;
