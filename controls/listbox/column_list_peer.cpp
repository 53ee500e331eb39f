/*
 * Turns the text rules of a multi-column list into pixel widths and positions, and runs its
 * headings, sort column, border and header strip. ListColumnsLayout resolves the rules against the
 * content width, and ListColumnPositionsUpdate then sets the columns side by side. A dragged
 * border goes the other way: the pixels change first and the rule text follows, at once for
 * relative columns and at the next read for the others. The insets and the header height fix the
 * content rectangle, so they have to be right before a layout.
 */
#include "controls/listbox/column_list_peer.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/listbox/column_header.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/strings/number_entries.h"
#include "core/strings/string_core.h"
#include "core/strings/string_entries.h"
#include "graphics/gdi/gdi_context.h"
#include "text/numbers/number_format.h"
#include "text/numbers/string_number_entries.h"

namespace {

// Picks one of a column's three rules, so that RuleGet and RuleSet can serve width, minimum and
// maximum with the same code.
enum RuleWhich : int { kWidthRule = 0, kMinimumRule = 1, kMaximumRule = 2 };

// Column positions live in the platform's 16-bit coordinates: a sum that
// leaves that range wraps instead of growing, as the window system sees it.
int32_t Wrap16(int32_t v) noexcept { return int16_t(uint16_t(uint32_t(v))); }

// A double to int32 toward zero; values outside the range saturate (an
// absurd rule must not reach the undefined conversion).
int32_t Truncate(double v) noexcept {
  // NaN is the one value unequal to itself; it passes both range tests below, so it has to be
  // caught here.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

// Checks against the fixed number of slots, not columnCount, so a column can be given its rules
// and heading before the count reaches it.
bool ValidSlot(int32_t column) noexcept { return column >= 0 && column < kListColumnSlots; }

// The rule's text in UTF-8 (one reference), so that its last byte is its
// last character whatever encoding it came in.
StringRecord* Utf8Of(const StringRecord* rule) noexcept {
  StringRecord* source = const_cast<StringRecord*>(rule);
  StringRecord* out = nullptr;
  StringToUTF8(&source, &out);
  return out;
}

double NumberOf(const StringRecord* rule) noexcept {
  StringRecord* holder = const_cast<StringRecord*>(rule);
  return StringToDouble(&holder, nullptr);
}

StringRecord* TextOf(const char* text) noexcept {
  return StringMake(text, uint32_t(std::strlen(text)), Encoding::ASCII);
}

// The three accessors return references into the record, so callers write through them; they must
// agree on which rule each value of `which` means.
StringRecord*& RuleField(ListColumnRecord& r, int which) noexcept {
  return which == kWidthRule ? r.widthRule : which == kMinimumRule ? r.minimumRule : r.maximumRule;
}
uint8_t& StaleField(ListColumnRecord& r, int which) noexcept {
  return which == kWidthRule ? r.widthStale
                             : which == kMinimumRule ? r.minimumStale : r.maximumStale;
}
int32_t& PixelField(ListColumnRecord& r, int which) noexcept {
  return which == kWidthRule ? r.width : which == kMinimumRule ? r.minimum : r.maximum;
}
// A record's rule as the layout reads it: a minimum or maximum never set
// reads as its default text.
const char* DefaultRuleText(int which) noexcept {
  return which == kMinimumRule ? kListMinimumRuleDefault
                               : which == kMaximumRule ? kListMaximumRuleDefault : "";
}

// Only the last byte decides: "25%" is percent, "2*" relative, "120" pixels, and "12px" invalid. A
// trailing space makes a rule invalid too.
ColumnWidthKind KindOfLastByte(char last) noexcept {
  if (last == '%') return kColumnWidthPercent;
  if (last == '*') return kColumnWidthRelative;
  if (last >= '0' && last <= '9') return kColumnWidthPixels;
  return kColumnWidthInvalid;
}

// The effective rule of a record (one reference; a default text made for
// an unset minimum or maximum), null for an unset width rule.
StringRecord* EffectiveRule(ListColumnRecord& r, int which) noexcept {
  // The caller releases the result in either case, which is why a stored rule is retained here
  // while a default text is made new.
  StringRecord* rule = RuleField(r, which);
  if (rule || which == kWidthRule) {
    StringRetainRecord(rule);
    return rule;
  }
  return TextOf(DefaultRuleText(which));
}

// One rule's part of the width W: percent of the whole, pixels, a weight
// added to *sum (no pixels yet), or for an invalid rule an even part of what
// is left over the columns still to place.
int32_t RuleShare(const StringRecord* rule, int32_t* remaining, int32_t total, int32_t left,
                  double* sum) noexcept {
  double value = 0;
  int32_t result = 0;
  switch (ColumnListPeer::ColumnWidthRuleParse(rule, &value)) {
    // A quarter of a 400 pixel list: 25 / 100.0 * 400 = 100. The part is taken from the whole
    // width, not from what earlier columns left.
    case kColumnWidthPercent: result = Truncate(value / 100.0 * total); break;
    case kColumnWidthPixels: result = Truncate(value); break;
    // The pixels stay 0 for now, so a relative column takes nothing from *remaining; the layout
    // shares that out once all weights are summed.
    case kColumnWidthRelative: *sum += value; break;
    default:
      // `left` counts this column as well: 300 pixels remaining with three columns to place gives
      // this one 100. When earlier columns overdrew the width, the negative part becomes 0.
      result = left > 0 ? *remaining / left : 0;
      if (result < 0) result = 0;
      break;
  }
  *remaining -= result;
  return result;
}

// Header heights are cached per list keyed on its whole text style: two
// lists with one size but different faces or units measure differently.
struct HeightKey {
  float size;
  int32_t bits;
  uint8_t unit;
};

}  // namespace

ColumnListPeer::ColumnListPeer(ControlPeer* parentPeer, WindowView* view, int32_t pageIndex,
                               bool shown, uint32_t topLeft, uint32_t bottomRight) noexcept
    : ControlPeer(parentPeer, view, pageIndex, nullptr, 0, 0, shown, topLeft, bottomRight) {
  // Every column starts ascending (1). A direction of 0 is what makes ListSortColumnSet refuse a
  // column.
  for (int32_t& d : sortDirections) d = 1;
  // Until the first layout the first column spans the whole list. The headings start as the column
  // indexes, "0", "1" and so on, the same text an emptied heading falls back to.
  columns[0].width = bounds.right - bounds.left;
  for (int32_t c = 0; c < kListColumnSlots; ++c) headings[c] = Int32ToStringEntry(c);
  ListColumnPositionsUpdate();
}

ColumnListPeer::~ColumnListPeer() {
  // The header points back at this list without counting it, so it goes first, while the fields it
  // could read are still alive.
  delete header;
  header = nullptr;
  for (ListColumnRecord& r : columns) {
    StringRelease(r.widthRule);
    StringRelease(r.minimumRule);
    StringRelease(r.maximumRule);
  }
  for (StringRecord*& h : headings) StringRelease(std::exchange(h, nullptr));
  StringRelease(fontName);
  // The height cache holds its own reference to the font name, apart from fontName, even when both
  // are the same record.
  StringRelease(heightFontName_);
}

// ---- Width rules ------------------------------------------------------------------

ColumnWidthKind ColumnListPeer::ColumnWidthRuleParse(const StringRecord* rule,
                                                     double* value) noexcept {
  // An unset rule is a relative column of weight 1, exactly like "*", so columns without rules
  // share the width evenly.
  if (!rule || rule->length == 0) {
    *value = 1.0;
    return kColumnWidthRelative;
  }
  StringRecord* text = Utf8Of(rule);
  const uint32_t length = StringByteLength(text);
  const ColumnWidthKind kind =
      length ? KindOfLastByte(char(StringBytes(text)[length - 1])) : kColumnWidthRelative;
  double v = length ? NumberOf(text) : 1.0;
  // Written as a negated test so that NaN becomes 0 together with the negatives. A caller that
  // gives a negative number a meaning has to look at the text itself, as the maximum rules do.
  if (!(v >= 0)) v = 0;
  // A lone "*" carries no number and would weigh nothing; it stands for "1*".
  if (kind == kColumnWidthRelative && length == 1) v = 1.0;
  StringRelease(text);
  *value = v;
  return kind;
}

// The kind alone, for callers that don't need the number. It has to classify as
// ColumnWidthRuleParse does, the unset rule included, or a drag and a layout would treat one
// column differently.
ColumnWidthKind ColumnListPeer::ColumnRuleKind(const StringRecord* rule) noexcept {
  if (!rule || rule->length == 0) return kColumnWidthRelative;
  StringRecord* text = Utf8Of(rule);
  const uint32_t length = StringByteLength(text);
  const ColumnWidthKind kind =
      length ? KindOfLastByte(char(StringBytes(text)[length - 1])) : kColumnWidthRelative;
  StringRelease(text);
  return kind;
}

int32_t ColumnListPeer::ContentWidth() noexcept {
  ShortRect content{};
  ListContentRect(&content);
  return content.right - content.left;
}

// Works in two passes. The first places percent and pixel columns and sums the weights; the second
// shares what is left by weight. For a width of 400 and the rules "100", "25%", "*" and "3*", the
// first two take 100 each, the weights sum to 4, one weight is 50 pixels, and the last two get 50
// and 150.
void ColumnListPeer::ListColumnsLayout() noexcept {
  const int32_t total = ContentWidth();
  // Each of the three rules draws on its own copy of the width, so minimums and maximums use up
  // nothing that the widths need.
  int32_t rw = total, rmin = total, rmax = total;
  double sw = 0, smin = 0, smax = 0;
  for (int32_t c = 0; c < columnCount; ++c) {
    ListColumnRecord& r = columns[c];
    const int32_t left = columnCount - c;
    r.width = RuleShare(r.widthRule, &rw, total, left, &sw);
    StringRecord* minimum = EffectiveRule(r, kMinimumRule);
    r.minimum = RuleShare(minimum, &rmin, total, left, &smin);
    StringRelease(minimum);
    StringRecord* maximum = EffectiveRule(r, kMaximumRule);
    // A negative maximum means no limit and is kept as -1. It is tested before the parse, which
    // would turn it into 0.
    r.maximum = NumberOf(maximum) >= 0 ? RuleShare(maximum, &rmax, total, left, &smax) : -1;
    StringRelease(maximum);
  }
  // The slot after the last column takes the width the first pass did not hand out, with no limits
  // of its own.
  if (columnCount < kListColumnSlots) {
    ListColumnRecord& rest = columns[columnCount];
    rest.width = rw;
    rest.minimum = 0;
    rest.maximum = -1;
  }
  totalRelativeWeight = sw;
  if (sw != 0) {
    const double unit = rw / sw;
    // Only relative columns draw on this, since the others were already taken off rw in the first
    // pass.
    int32_t rest = rw < 0 ? 0 : rw;
    for (int32_t c = 0; c < columnCount; ++c) {
      ListColumnRecord& r = columns[c];
      double v = 0;
      if (ColumnWidthRuleParse(r.widthRule, &v) != kColumnWidthRelative) continue;
      // Truncation loses pixels: three "*" columns in 100 pixels come to 33 each, so the last is
      // set to the remaining 34 while lastColumnShare keeps 33.
      const int32_t px = Truncate(v * unit);
      if (c < columnCount - 1) {
        r.width = px;
      } else {
        // Rounding losses all land in a relative last column.
        lastColumnShare = px;
        r.width = rest;
      }
      rest -= px;
    }
  }
  ListColumnPositionsUpdate();
  if (headerShown) ListHeaderEnsure();
}

// Places all slots from left to right, each starting where the one before ends. Call it after any
// change of a width, an inset or the horizontal offset, since left and right are stored and not
// computed on reading.
void ColumnListPeer::ListColumnPositionsUpdate() noexcept {
  if (columnCount == 0) return;
  ShortRect content{};
  ListContentRect(&content);
  // Scrolling right moves the columns left: content starting at 10 with an offset of 30 puts the
  // first column at -20.
  int32_t x = Wrap16(content.left - horizontalOffset);
  for (ListColumnRecord& r : columns) {
    r.left = x;
    r.right = Wrap16(x + r.width);
    x = r.right;
  }
}

// A drag changes the pixels and only marks the text stale; the text is written again here, in the
// kind it had, when somebody reads it. The result carries a reference for the caller and is null
// for a bad slot or an unset width rule.
StringRecord* ColumnListPeer::RuleGet(int32_t column, int which) noexcept {
  if (!ValidSlot(column)) return nullptr;
  ListColumnRecord& r = columns[column];
  StringRecord*& field = RuleField(r, which);
  if (StaleField(r, which)) {
    const int32_t pixels = PixelField(r, which);
    StringRecord* fresh = nullptr;
    bool rewrite = true;
    switch (ColumnRuleKind(field ? field : nullptr)) {
      case kColumnWidthPercent: {
        const int32_t total = ContentWidth();
        if (total <= 0) {
          rewrite = false;  // no width to be a part of: the old text still says it best
          break;
        }
        // For example, 150 pixels of a 400 pixel content width become 37.5 percent.
        DoubleToStringWithPrecision(&fresh, -1, 7, pixels * 100.0 / total);
        if (fresh) StringAppendCString(&fresh, "%");
        break;
      }
      case kColumnWidthPixels: fresh = Int32ToStringEntry(pixels); break;
      case kColumnWidthRelative:
        fresh = TextOf(which == kMinimumRule ? kListMinimumRuleDefault : kListRelativeRuleText);
        break;
      default: rewrite = false; break;
    }
    // The old text is released only once its replacement exists, so a failed allocation leaves the
    // rule readable.
    if (rewrite && fresh) {
      StringRelease(field);
      field = fresh;
    } else {
      StringRelease(fresh);
    }
    // Out of memory keeps the byte: the next read tries again.
    if (!rewrite || fresh) StaleField(r, which) = 0;
  }
  return EffectiveRule(r, which);
}

StringRecord* ColumnListPeer::ListColumnWidthRuleGet(int32_t column) noexcept {
  return RuleGet(column, kWidthRule);
}
StringRecord* ColumnListPeer::ListColumnMinRuleGet(int32_t column) noexcept {
  return RuleGet(column, kMinimumRule);
}
StringRecord* ColumnListPeer::ListColumnMaxRuleGet(int32_t column) noexcept {
  return RuleGet(column, kMaximumRule);
}

// Stores a rule and brings the pixels and the total weight in line with it. The parse comes first,
// so a rule of no known kind raises and leaves the column as it was.
bool ColumnListPeer::RuleSet(int32_t column, int which, StringRecord* rule) noexcept {
  if (!ValidSlot(column)) return false;
  ListColumnRecord& r = columns[column];
  double newValue = 0;
  const ColumnWidthKind kind = ColumnWidthRuleParse(rule, &newValue);
  if (kind == kColumnWidthInvalid) {
    StringRecord* message = TextOf(kListRuleMessageBefore);
    StringRecord* source = rule;
    StringAppend(&message, &source);
    StringAppendCString(&message, kListRuleMessageAfter);
    RaiseWithMessage(&InvalidArgumentExceptionDescriptor, 0, message);
    return false;
  }
  // Only width rules feed the total weight: minimum and maximum weights
  // never entered it, so they must not leave it either.
  if (which == kWidthRule) {
    // The old weight leaves the total before the new one enters: with two "*" columns the total is
    // 2, and changing one to "3*" gives 2 - 1 + 3 = 4. An unset old rule counts as 1 here, as it
    // does in the layout.
    double oldValue = 0;
    if (ColumnWidthRuleParse(r.widthRule, &oldValue) == kColumnWidthRelative)
      totalRelativeWeight -= oldValue;
    if (kind == kColumnWidthRelative) totalRelativeWeight += newValue;
  }
  int32_t& pixels = PixelField(r, which);
  switch (kind) {
    case kColumnWidthPercent: pixels = Truncate(ContentWidth() * newValue) / 100; break;
    case kColumnWidthPixels: pixels = Truncate(newValue); break;
    default:
      // A relative width has no pixels of its own yet; the relayout below works them out from the
      // weights.
      if (which != kWidthRule) pixels = 0;  // what the layout gives a relative limit
      break;
  }
  // A negative maximum is "no maximum" (the parse reads it as 0, which
  // would pin the column at zero width on the next border drag).
  if (which == kMaximumRule && NumberOf(rule) < 0) pixels = -1;
  // Retained before the release, because the caller may pass the very record that is already
  // stored.
  StringRetainRecord(rule);
  StringRelease(RuleField(r, which));
  RuleField(r, which) = rule;
  // The text now says what the pixels are, so a rewrite still due from an earlier drag must not
  // replace it.
  StaleField(r, which) = 0;
  // With weights in play, one column's rule changes what is left for all relative columns, so
  // everything is laid out again.
  if (totalRelativeWeight > 0) {
    ListColumnsRelayout();
  } else {
    // Without relative columns nothing else moves, but the columns right of
    // this one still have to follow its new width.
    ListColumnPositionsUpdate();
    if (headerShown) ListHeaderRefresh();
  }
  return true;
}

bool ColumnListPeer::ListColumnWidthRuleSet(int32_t column, StringRecord* rule) noexcept {
  return RuleSet(column, kWidthRule, rule);
}
bool ColumnListPeer::ListColumnMinRuleSet(int32_t column, StringRecord* rule) noexcept {
  return RuleSet(column, kMinimumRule, rule);
}
bool ColumnListPeer::ListColumnMaxRuleSet(int32_t column, StringRecord* rule) noexcept {
  return RuleSet(column, kMaximumRule, rule);
}

// Fits a proposed width to the column's limits and, when there are relative columns, to those of
// its right neighbour and the content edges. It changes only *width, and the result says which
// side stopped it; a column out of range leaves the width alone and counts as free.
int32_t ColumnListPeer::ListColumnWidthConstrain(int32_t column, int32_t* width,
                                                 int32_t x) noexcept {
  if (!width || column < 0 || column >= columnCount) return kColumnConstrainFree;
  const ListColumnRecord& r = columns[column];
  int32_t w = *width;
  // Both limits start at the asked width, so one that is never tightened can't move it.
  int32_t lo = w, hi = w;
  int32_t result = kColumnConstrainFree;
  if (w <= r.minimum) {
    lo = r.minimum;
    result = kColumnConstrainAtMinimum;
  } else if (r.maximum != -1 && w >= r.maximum) {
    hi = r.maximum;
    result = kColumnConstrainAtMaximum;
  }
  if (totalRelativeWeight != 0 && column + 1 < columnCount) {
    // The right neighbour gives or takes what this column gains or loses.
    const ListColumnRecord& n = columns[column + 1];
    const bool last = column + 1 == columnCount - 1;
    // The last column is judged by its weighted share, because its width also holds the rounding
    // pixels of the others.
    const int32_t nw = last ? lastColumnShare : n.width;
    const int32_t after = nw + (r.width - w);
    if (after > 0 && after > n.minimum) {
      if (n.maximum != -1 && after >= n.maximum) {
        // The neighbour may not grow past its maximum. With widths 100 and 80 and a neighbour
        // maximum of 120, asking for 50 would leave it 130; lo becomes 100 - 120 + 80 = 60, which
        // leaves it exactly 120.
        lo = std::max(lo, r.width - n.maximum + nw);
        result = kColumnConstrainAtMinimum;
      }
    } else {
      // The neighbour may not shrink below its minimum. With widths 100 and 80 and a neighbour
      // minimum of 50, not the last column, asking for 140 would leave it 40; hi becomes 100 - 50
      // + 80 = 130.
      const int32_t hi2 = r.width - n.minimum + nw + (last ? 1 : 0);
      result = kColumnConstrainAtMaximum;
      hi = std::min(hi, hi2);
    }
    ShortRect content{};
    ListContentRect(&content);
    // A border outside the content is brought back to its edge. This holds only with relative
    // columns; without them the columns may run past the edge and be scrolled.
    if (x <= content.left) {
      w += content.left - x;
      result = kColumnConstrainAtMinimum;
    } else if (x > content.right) {
      w += content.right - x + 1;
      result = kColumnConstrainAtMaximum;
    }
  }
  if (result == kColumnConstrainAtMinimum) w = std::max(w, lo);
  if (result == kColumnConstrainAtMaximum) w = std::min(w, hi);
  *width = w;
  return result;
}

// Applies a width as it is given; the limits are the business of ListColumnWidthConstrain. Without
// relative columns the ones to the right just shift. With them the neighbour pays for the change:
// widths 100 and 80 dragged to 130 become 130 and 50, and the sum stays the same.
void ColumnListPeer::ListColumnDragBorder(int32_t column, int32_t width, bool notify) noexcept {
  if (column < 0 || column >= columnCount) return;
  ListColumnRecord& r = columns[column];
  if (totalRelativeWeight == 0) {
    r.width = width;
    r.widthStale = 1;
  } else {
    // The last column has no neighbour to trade with, so its right border can't be dragged while
    // the columns fill the list.
    if (column == columnCount - 1) return;
    const int32_t d = width - r.width;
    ListColumnRecord& n = columns[column + 1];
    const bool neighbourLast = column + 1 == columnCount - 1;
    r.width = width;
    n.width -= d;
    if (neighbourLast) lastColumnShare -= d;
    const bool relative = ColumnRuleKind(r.widthRule) == kColumnWidthRelative;
    const bool neighbourRelative = ColumnRuleKind(n.widthRule) == kColumnWidthRelative;
    // Percent and pixel texts can wait for RuleGet; relative weights are rewritten below, since
    // the next layout works from them.
    if (!relative) r.widthStale = 1;
    if (!neighbourRelative) n.widthStale = 1;
    if (relative || neighbourRelative) {
      // The weights are rewritten as multiples of the narrowest relative
      // column, so that a later layout gives back the widths seen now.
      auto widthOf = [this](int32_t c) {
        // The share is used for the last column so that rounding pixels don't creep into its
        // weight.
        return c == columnCount - 1 ? lastColumnShare : columns[c].width;
      };
      int32_t unit = 0;
      for (int32_t c = 0; c < columnCount; ++c) {
        if (ColumnRuleKind(columns[c].widthRule) != kColumnWidthRelative) continue;
        const int32_t w = widthOf(c);
        // Columns of no width are passed over, as they would make a zero divisor. Relative widths
        // of 50, 100 and 150 give a unit of 50 and the weights 1, 2 and 3.
        if (w > 0 && (unit == 0 || w < unit)) unit = w;
      }
      if (unit == 0) unit = 1;
      for (int32_t c = 0; c < columnCount; ++c) {
        ListColumnRecord& rc = columns[c];
        if (ColumnRuleKind(rc.widthRule) != kColumnWidthRelative) continue;
        StringRecord* fresh = nullptr;
        DoubleToStringWithPrecision(&fresh, -1, 7, double(widthOf(c)) / unit);
        // Without memory the column keeps its old weight rather than losing its rule.
        if (!fresh) continue;
        StringAppendCString(&fresh, "*");
        StringRelease(rc.widthRule);
        rc.widthRule = fresh;
      }
    }
  }
  ListColumnPositionsUpdate();
  if (headerShown) ListHeaderRefresh();
  if (notify) ListColumnResized(column);
}

// ---- Headings and sorting -----------------------------------------------------------

StringRecord* ColumnListPeer::ListColumnTextsJoined(int32_t column) noexcept {
  // One heading for a valid slot, all of them joined for -1, and an empty text for any other
  // index. The caller gets a reference in each case.
  if (ValidSlot(column)) {
    StringRecord* h = headings[column];
    if (!h) return Int32ToStringEntry(column);
    StringRetainRecord(h);
    return h;
  }
  if (column != -1) return StringMakeEmpty();
  StringRecord* joined = nullptr;
  for (int32_t c = 0; c < columnCount; ++c) {
    if (StringByteLength(joined) != 0) {
      const char separator[2] = {kListColumnSeparator, 0};
      StringAppendCString(&joined, separator);
    }
    StringRecord* h = headings[c];
    StringAppend(&joined, &h);
  }
  return joined ? joined : StringMakeEmpty();
}

// Sets one heading, or with -1 all of them from the first line of `text`. An empty heading is
// replaced by the column's index: three columns given only "Name" and "Size" show "2" over the
// third.
void ColumnListPeer::ListHeadingSet(int32_t column, StringRecord* text) noexcept {
  if (ValidSlot(column)) {
    StringRecord* value =
        StringByteLength(text) == 0 ? Int32ToStringEntry(column) : (StringRetainRecord(text), text);
    StringRelease(headings[column]);
    headings[column] = value;
  } else if (column == -1) {
    // Converted first because the line end is searched for as a single byte.
    StringRecord* source = Utf8Of(text);
    const uint32_t length = StringByteLength(source);
    if (length) {
      const void* end = std::memchr(StringBytes(source), kListLineTerminator, length);
      if (end) {
        const auto cut = uint32_t(static_cast<const uint8_t*>(end) - StringBytes(source));
        // The line is copied out before the source is released, since the copy reads the source's
        // bytes.
        StringRecord* line = StringMake(StringBytes(source), cut, Encoding::UTF8);
        StringRelease(source);
        source = line;
      }
    }
    const char separatorText[2] = {kListColumnSeparator, 0};
    StringRecord* separator = TextOf(separatorText);
    for (int32_t c = 0; c < columnCount; ++c) {
      StringRecord* field = nullptr;
      // Both texts are retained for each call so that they last for the next column and for the
      // releases after the loop.
      StringRetainRecord(source);
      StringRetainRecord(separator);
      StringNthField(&field, c + 1, source, separator);
      if (StringByteLength(field) == 0) {
        StringRelease(field);
        field = Int32ToStringEntry(c);
      }
      StringRelease(headings[c]);
      headings[c] = field;
    }
    StringRelease(separator);
    StringRelease(source);
  } else {
    return;
  }
  if (headerShown) {
    ListColumnPositionsUpdate();
    ListHeaderRefresh();
  }
}

// A column with direction 0 can't become the sorted one. An index outside the columns, such as -1,
// is still stored and shown by the header, which clears the mark, but nothing is sorted.
void ColumnListPeer::ListSortColumnSet(int32_t column) noexcept {
  const bool valid = column >= 0 && column < columnCount;
  if (column != sortedColumn && valid && sortDirections[column] == 0) return;
  sortedColumn = column;
  if (header) header->SortColumnSet(column);
  if (valid) ListSortByColumn(column);
}

void ColumnListPeer::ListHeadingSortToggle(int32_t column) noexcept {
  if (column < 0 || column >= columnCount) return;
  // Pressing the heading already sorted turns its direction around; another heading first becomes
  // the sorted one and keeps the direction it last had. Direction 0 stays 0.
  if (column == sortedColumn) {
    int32_t& d = sortDirections[column];
    if (d != 0) d = d == 1 ? -1 : 1;
  }
  ListSortColumnSet(column);
}

void ColumnListPeer::ListColumnAlignmentSet(int32_t column, int32_t value) noexcept {
  if (!ValidSlot(column)) return;
  columns[column].alignment = value;
  ListColumnChanged(column);
  if (headerShown) ListHeaderRefresh();
}

void ColumnListPeer::ListColumnAlignmentOffsetSet(int32_t column, int32_t value) noexcept {
  if (!ValidSlot(column)) return;
  columns[column].alignmentOffset = value;
  ListColumnChanged(column);
  if (headerShown) ListHeaderRefresh();
}

void ColumnListPeer::ListColumnHeadingModeSet(int32_t column, int32_t value) noexcept {
  if (column == -1) {
    // Only the columns in use are changed, so columns added later keep their own mode.
    for (int32_t c = 0; c < columnCount; ++c) columns[c].headingMode = value;
  } else if (ValidSlot(column)) {
    columns[column].headingMode = value;
  } else {
    return;
  }
  if (headerShown) ListHeaderRefresh();
}

uint8_t ColumnListPeer::ListColumnResizableGet(int32_t column) noexcept {
  return ValidSlot(column) ? columns[column].resizable : 0;
}

void ColumnListPeer::ListColumnResizableSet(int32_t column, uint8_t value) noexcept {
  if (ValidSlot(column)) columns[column].resizable = value;
}

void ColumnListPeer::ListColumnsResizableSet(uint8_t value) noexcept {
  // All slots are set, not just those in use, so columns added later follow as well.
  for (ListColumnRecord& r : columns) r.resizable = value;
}

void ColumnListPeer::ListColumnCountSet(int32_t count) noexcept {
  // Held between 1 and the number of slots, which keeps the loops over `columns` inside the array.
  // Only the count is stored; widths and positions follow at the next layout.
  columnCount = count < 1 ? 1 : (count > kListColumnSlots ? kListColumnSlots : count);
}

// ---- Header, border, geometry --------------------------------------------------------

int32_t ColumnListPeer::ListFontLineHeight() noexcept {
  // Measured on a memory device context, so the list needs no window of its own yet.
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  int32_t height = 0;
  {
    // The block ends the drawing context before its device context is deleted.
    GdiDrawingContext context(nullptr, dc);
    if (fontName) context.FontNameSet(OwnedString::Share(fontName));
    context.FontStyleSet(styleBits);
    context.TextUnitSet(textUnit);
    context.FontSizeSet(fontSize);
    height = context.LineHeight();
  }
  DeleteDC(dc);
  return height;
}

// Measuring needs a device context and a font, and the content rectangle asks for this height
// often, so it is measured again only when the font name, size, style or unit differs from the
// last time.
int32_t ColumnListPeer::ListHeaderHeight() noexcept {
  StringRecord* name = fontName;
  StringRecord* cachedName = heightFontName_;
  const bool same = heightCached_ && heightFontSize_ == fontSize && heightStyleBits_ == styleBits &&
                    heightTextUnit_ == textUnit &&
                    StringCompareCaseSensitive(&name, &cachedName) == 0;
  if (!same) {
    heightCached_ = 1;
    heightFontSize_ = fontSize;
    heightStyleBits_ = styleBits;
    heightTextUnit_ = textUnit;
    // Retained before the release, as the cached name may be the same record.
    StringRetainRecord(fontName);
    StringRelease(heightFontName_);
    heightFontName_ = fontName;
    // A line of 13 pixels gives 18 and is raised to 20; one of 16 gives 21. A failed measurement
    // of 0 also ends at 20.
    heightValue_ = std::max(ListFontLineHeight() + 5, 20);
  }
  return heightValue_;
}

void ColumnListPeer::ListHeaderPlace(const ShortRect* rect, bool flag) noexcept {
  (void)flag;
  if (!rect) return;
  // The bounds come first: the header rectangle and the column positions are both computed from
  // them.
  ControlPeer::BoundsSet(rect);
  if (header) {
    ShortRect r = HeaderRect();
    header->MoveTo(&r, true);
  }
  if (totalRelativeWeight > 0) {
    ListColumnsRelayout();
  } else {
    ListColumnPositionsUpdate();
  }
}

ShortRect ColumnListPeer::HeaderRect() noexcept {
  ShortRect r = bounds;
  // The bottom is measured from the outer top, before the inset moves it, and so meets the top of
  // the content. With a top of 100, a height of 20 and an inset of 2, the header runs from 102 to
  // 120 and the rows start at 120.
  r.bottom = int16_t(r.top + ListHeaderHeight());
  r.top = int16_t(r.top + insetTop);
  r.left = int16_t(r.left + insetLeft);
  r.right = int16_t(r.right - insetRight);
  return r;
}

// Makes the header on first use and moves it afterwards, so it can be called after every layout.
// If memory runs out nothing is marked as shown.
void ColumnListPeer::ListHeaderEnsure() noexcept {
  if (columnCount == 0) {
    headerShown = 0;
    if (header) header->StateApply(8);
    return;
  }
  ShortRect r = HeaderRect();
  if (!header) {
    header = new (std::nothrow) ColumnHeader(this, page, r);
    if (!header) return;
    header->SortColumnSet(sortedColumn);
    // A list without a window leaves the header closed; OpenIn opens it together with the list.
    if (Handle()) header->Open();
  } else {
    header->MoveTo(&r, false);
    header->Redraw(false);
  }
  headerShown = 1;
  header->StateApply(7);
}

bool ColumnListPeer::OpenIn(ControlPeer* parentPeer) noexcept {
  const bool opened = ControlPeer::OpenIn(parentPeer);
  // The handle test keeps a header that is already open from being opened twice.
  if (opened && header && !header->Handle()) header->Open();
  return opened;
}

void ColumnListPeer::ListBorderSet(bool on) noexcept {
  hasBorder = on ? 1 : 0;
  // Themed borders are one pixel wide, the others two. The layout has to follow, as the insets
  // narrow the content: 400 pixels with insets of 2 leave 396 for the columns.
  const int32_t inset = on ? (ListThemeActive() ? 1 : 2) : 0;
  insetTop = insetLeft = insetBottom = insetRight = inset;
  ListLayout();
  if (headerShown) ListHeaderRefresh();
  Redraw(true);
}

void ColumnListPeer::ListBorderInsetsRefresh() noexcept {
  // A list without a border keeps its zero insets when the style changes.
  if (!hasBorder) return;
  const int32_t inset = ListThemeActive() ? 1 : 2;
  insetTop = insetLeft = insetBottom = insetRight = inset;
  Redraw(false);
}

// Always one pixel inside the bounds, whatever the border insets are. A list too small to have an
// inside gives the all-zero rectangle, not an inverted one.
void ColumnListPeer::ListInnerRect(ShortRect* out) noexcept {
  if (!out) return;
  ShortRect r{int16_t(bounds.top + 1), int16_t(bounds.left + 1), int16_t(bounds.bottom - 1),
              int16_t(bounds.right - 1)};
  if (r.right <= r.left || r.bottom <= r.top) r = ShortRect{0, 0, 0, 0};
  *out = r;
}

void ColumnListPeer::ScrollArea(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                int32_t dx, int32_t dy) noexcept {
  if (!Handle()) return;
  // The area comes in the coordinates of `bounds`, while the window's own start at its top left
  // corner. The same rectangle also clips, so the moved pixels can't spill over the header or
  // border.
  const RECT r{left - bounds.left, top - bounds.top, right - bounds.left, bottom - bounds.top};
  ScrollWindow(Handle(), dx, dy, &r, &r);
}

void ColumnListPeer::ListLayout() noexcept { ListColumnsLayout(); }

void ColumnListPeer::ListContentRect(ShortRect* out) noexcept {
  if (!out) return;
  ShortRect r = bounds;
  r.left = int16_t(r.left + insetLeft);
  r.right = int16_t(r.right - insetRight);
  r.bottom = int16_t(r.bottom - insetBottom);
  // The header's height already includes the top inset, so the two are alternatives and are not
  // added.
  r.top = int16_t(headerShown ? r.top + ListHeaderHeight() : r.top + insetTop);
  // A list narrower than its insets has a width of 0, never a negative one, which the layout and
  // the percent rules rely on.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  *out = r;
}

bool ColumnListPeer::ListColumnResizable(int32_t column) noexcept {
  return ListColumnResizableGet(column) != 0;
}

// The column is ignored and no row is moved here; the list is only drawn again.
void ColumnListPeer::ListSortByColumn(int32_t) noexcept { Redraw(false); }

void ColumnListPeer::ListHeadingPress(int32_t column) noexcept { ListHeadingSortToggle(column); }

void ColumnListPeer::ListHeaderRefresh() noexcept {
  if (header) header->Redraw(false);
}

bool ColumnListPeer::ListThemeActive() noexcept { return ListThemeApiCurrent().Active(); }
