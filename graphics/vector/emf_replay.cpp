/*
 * Turns the records of an enhanced metafile into a list of shapes without drawing them. EmfReplay
 * checks the header, then walks the records in order and hands each to Replay::Play. Replay keeps
 * a small device context of its own: an object table, the selected pen, brush and font, the text
 * colour and the current point. State records change that context; drawing records read it as it
 * stands and append finished shapes, so the order of records decides how a shape looks. A record
 * whose fields do not fit is counted as dropped, and the walk goes on.
 */
#include "graphics/vector/emf_replay.h"

#include <cmath>
#include <limits>

#include "core/base/blob.h"

namespace {

constexpr uint32_t kSignature = 0x464D4520;  // " EMF"
constexpr uint32_t kHeaderMinimum = 88;     // the header before its optional tail
// Set in an object number to mean a stock object instead of a slot in the table.
constexpr uint32_t kStockFlag = 0x80000000;

// Stock objects a metafile may select by number.
enum StockObject : uint32_t {
  kWhiteBrush = 0, kLightGreyBrush = 1, kGreyBrush = 2, kDarkGreyBrush = 3,
  kBlackBrush = 4, kNullBrush = 5, kWhitePen = 6, kBlackPen = 7, kNullPen = 8,
  kOemFixedFont = 10, kDefaultGuiFont = 17, kDefaultPalette = 15, kDcBrush = 18, kDcPen = 19,
};
constexpr uint32_t kPenStyleNull = 5;
// A pen style's low four bits hold the line style. Caps, joins and the pen type sit above them and
// must be masked off before comparing.
constexpr uint32_t kPenStyleMask = 0xF;
constexpr uint32_t kBrushStyleNull = 1;
constexpr uint32_t kPatternCopy = 0x00F00021;  // the raster operation that paints the brush

struct Pen {
  uint32_t style = 0;
  int32_t widthX = 0, widthY = 0;
  uint32_t colour = 0;  // framework colour
};
struct Brush {
  uint32_t style = 0;
  uint32_t colour = 0;
};
struct Font {
  int32_t height = 0;
  int32_t weight = 0;
  bool italic = false, underline = false;
  std::u16string face;
};

enum class EntryKind { kEmpty, kPen, kBrush, kFont };
// One slot of the object table. Only the member that `kind` names is meaningful, and the create
// records reset the whole slot first so that nothing of an earlier object remains.
struct Entry {
  EntryKind kind = EntryKind::kEmpty;
  Pen pen;
  Brush brush;
  Font font;
};

// A COLORREF (0x00BBGGRR; the top byte's palette flags dropped) as a
// framework colour 0x00RRGGBB.
uint32_t ColourOf(uint32_t colorref) {
  // 0x00332211 becomes 0x110000 | 0x2200 | 0x33 = 0x112233.
  return (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}

// For sums formed in 64 bits, such as an origin plus an extent, that may not fit 32.
int32_t Saturated(int64_t v) {
  return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// Clamps instead of wrapping: 40000 becomes 32767, not a negative number.
int16_t Short(int64_t v) {
  if (v < -32768) return -32768;
  if (v > 32767) return 32767;
  return int16_t(v);
}

// One record: its type, its size (checked against the bytes there) and
// its first byte.
struct Record {
  // The bytes are borrowed from the caller's metafile and must outlive the record.
  uint32_t type;
  uint32_t size;
  const uint8_t* bytes;
  // A reader from `at`; one that reads nothing when the record is shorter.
  BlobReader Reader(size_t at) const {
    if (at > size) return BlobReader();
    // The reader ends with the record, so a field that is cut off fails instead of taking bytes
    // from the next record.
    BlobReader r(bytes, size);
    r.Seek(at);
    return r;
  }
};

bool I32(BlobReader& r, int32_t* out) {
  uint32_t v = 0;
  if (!r.U32LE(&v)) return false;
  *out = int32_t(v);
  return true;
}

struct Box {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
bool ReadBox(BlobReader& r, Box* box) {
  return I32(r, &box->left) && I32(r, &box->top) && I32(r, &box->right) && I32(r, &box->bottom);
}

// A field that lies inside the record: `count` elements of `width` bytes at
// `offset`, all in 64 bits so no count can wrap.
bool Inside(const Record& record, uint64_t offset, uint64_t count, uint64_t width) {
  // The offset is tested first so that the subtraction cannot wrap, and dividing avoids a product
  // of count and width.
  return offset <= record.size && count <= (record.size - offset) / width;
}

class Replay {
 public:
  explicit Replay(EmfReplayResult* out) : out_(out) {}

  void Header(const Record& record) {
    // The number of handles is a 16-bit field at byte 56, so the table never exceeds 65535 slots.
    // If it cannot be read the table is empty, and creating an object then fails.
    BlobReader r = record.Reader(56);
    uint16_t handles = 0;
    r.U16LE(&handles);
    table_.assign(handles, Entry{});
    out_->handleCount = handles;
    // A new device context's own objects: what a drawing record uses until
    // the metafile selects something else.
    hasPen_ = true;
    pen_ = Pen{};
    hasBrush_ = true;
    brush_ = Brush{0, 0xFFFFFF};
    hasFont_ = false;
    textColour_ = 0;
    x_ = y_ = 0;
  }

  // False when the record's fields do not fit its size.
  bool Play(const Record& record) {
    switch (record.type) {
      case kEmrHeader: Header(record); return true;
      case kEmrCreatePen: return CreatePen(record);
      case kEmrCreateBrushIndirect: return CreateBrush(record);
      case kEmrExtCreateFontIndirectW: return CreateFont(record);
      case kEmrSelectObject: return Select(record);
      case kEmrDeleteObject: return Delete(record);
      case kEmrSetTextColor: {
        // Type and size take the first eight bytes of a record, so its own fields start at 8.
        BlobReader r = record.Reader(8);
        uint32_t c = 0;
        if (!r.U32LE(&c)) return false;
        textColour_ = ColourOf(c);
        return true;
      }
      case kEmrMoveToEx: {
        BlobReader r = record.Reader(8);
        int32_t x = 0, y = 0;
        if (!I32(r, &x) || !I32(r, &y)) return false;
        x_ = x, y_ = y;
        return true;
      }
      case kEmrLineTo: return LineTo(record);
      case kEmrRectangle: return BoxShape(record, VectorShapeKind::kRectangle);
      case kEmrEllipse: return BoxShape(record, VectorShapeKind::kOval);
      case kEmrRoundRect: return BoxShape(record, VectorShapeKind::kRoundRect);
      case kEmrPie: return BoxShape(record, VectorShapeKind::kArc);
      case kEmrPolygon: return Polygon(record, false);
      case kEmrPolygon16: return Polygon(record, true);
      case kEmrExtTextOutA: return Text(record, true);
      case kEmrExtTextOutW: return Text(record, false);
      // The minimum is the size of the record's fixed part; the stretching form has two more
      // 32-bit fields, the source width and height.
      case kEmrBitBlt: return Blit(record, 100);
      case kEmrStretchBlt: return Blit(record, 108);
      case kEmrStretchDiBits: return StretchDiBits(record);
      // Record types that are not handled count as played, not as dropped.
      default: return true;
    }
  }

 private:
  // The table keeps the size the header gave it. A number beyond it yields null, and creating or
  // selecting such an object drops the record.
  Entry* Slot(uint32_t index) { return index < table_.size() ? &table_[index] : nullptr; }

  bool CreatePen(const Record& record) {
    BlobReader r = record.Reader(8);
    uint32_t index = 0, style = 0, colour = 0;
    int32_t wx = 0, wy = 0;
    // Everything is read before the slot is touched, so a short record leaves the object there as
    // it was.
    if (!r.U32LE(&index) || !r.U32LE(&style) || !I32(r, &wx) || !I32(r, &wy) || !r.U32LE(&colour))
      return false;
    Entry* e = Slot(index);
    if (!e) return false;
    *e = Entry{};
    e->kind = EntryKind::kPen;
    e->pen = Pen{style, wx, wy, ColourOf(colour)};
    return true;
  }

  bool CreateBrush(const Record& record) {
    BlobReader r = record.Reader(8);
    uint32_t index = 0, style = 0, colour = 0, hatch = 0;
    // The hatch is read only to prove that the record is long enough. A hatched brush is kept with
    // its style and colour and later fills in that plain colour.
    if (!r.U32LE(&index) || !r.U32LE(&style) || !r.U32LE(&colour) || !r.U32LE(&hatch))
      return false;
    Entry* e = Slot(index);
    if (!e) return false;
    *e = Entry{};
    e->kind = EntryKind::kBrush;
    e->brush = Brush{style, ColourOf(colour)};
    return true;
  }

  bool CreateFont(const Record& record) {
    // The handle, then a LOGFONTW: five int32, eight bytes, 32 UTF-16 units.
    BlobReader r = record.Reader(8);
    uint32_t index = 0;
    int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    uint8_t italic = 0, underline = 0;
    // Width, escapement and orientation are read to get past them. The six bytes skipped are the
    // rest of the eight single-byte fields, from strikeout to pitch and family.
    if (!r.U32LE(&index) || !I32(r, &height) || !I32(r, &width) || !I32(r, &escapement) ||
        !I32(r, &orientation) || !I32(r, &weight) || !r.U8(&italic) || !r.U8(&underline) ||
        !r.Skip(6))
      return false;
    std::u16string face;
    for (int i = 0; i < 32; ++i) {
      uint16_t unit = 0;
      if (!r.U16LE(&unit)) return false;
      // The name ends at the first zero unit; without one, all 32 units belong to it.
      if (unit == 0) break;
      face.push_back(char16_t(unit));
    }
    Entry* e = Slot(index);
    if (!e) return false;
    *e = Entry{};
    e->kind = EntryKind::kFont;
    e->font = Font{height, weight, italic != 0, underline != 0, std::move(face)};
    return true;
  }

  bool Select(const Record& record) {
    BlobReader r = record.Reader(8);
    uint32_t index = 0;
    if (!r.U32LE(&index)) return false;
    // 0x80000005 selects stock object 5, the null brush, without consulting the table.
    if (index & kStockFlag) {
      SelectStock(index & ~kStockFlag);
      return true;
    }
    Entry* e = Slot(index);
    if (!e) return false;
    switch (e->kind) {
      case EntryKind::kPen: hasPen_ = true, pen_ = e->pen; break;
      case EntryKind::kBrush: hasBrush_ = true, brush_ = e->brush; break;
      case EntryKind::kFont: hasFont_ = true, font_ = e->font; break;
      // Selecting an empty slot keeps the current objects and still counts as played.
      case EntryKind::kEmpty: break;
    }
    return true;
  }

  void SelectStock(uint32_t stock) {
    // Indexed by the stock number itself, so the order must follow the enum from white to black:
    // number 2 gives 0x808080.
    static constexpr uint32_t kBrushColours[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
    if (stock <= kBlackBrush) {
      hasBrush_ = true;
      brush_ = Brush{0, kBrushColours[stock]};
    } else if (stock == kNullBrush) {
      hasBrush_ = false;
    } else if (stock == kWhitePen || stock == kBlackPen) {
      hasPen_ = true;
      // Width 0 makes Style fall back to the default border width.
      pen_ = Pen{0, 0, 0, stock == kWhitePen ? 0xFFFFFFu : 0u};
    } else if (stock == kNullPen) {
      hasPen_ = false;
    } else if (stock >= kOemFixedFont && stock <= kDefaultGuiFont && stock != kDefaultPalette) {
      // A stock font draws in the default face and size.
      hasFont_ = false;
    } else if (stock == kDcBrush) {
      // The device context's own brush and pen take their initial colours, white here and black
      // below.
      hasBrush_ = true;
      brush_ = Brush{0, 0xFFFFFF};
    } else if (stock == kDcPen) {
      hasPen_ = true;
      pen_ = Pen{};
    }
  }

  // Unlike creating or selecting, deleting a number outside the table is accepted and does
  // nothing.
  bool Delete(const Record& record) {
    BlobReader r = record.Reader(8);
    uint32_t index = 0;
    if (!r.U32LE(&index)) return false;
    // Selected objects were copied out, so what is drawn keeps its style.
    if (Entry* e = Slot(index)) *e = Entry{};
    return true;
  }

  // Combines the selected pen and brush into the style a shape carries. A null pen or null brush,
  // whether chosen as a stock object or created with that style, leaves border or fill off.
  EmfStyle Style() const {
    EmfStyle s;
    if (hasPen_ && (pen_.style & kPenStyleMask) != kPenStyleNull) {
      s.border = true;
      s.borderColour = pen_.colour;
      const double wx = pen_.widthX, wy = pen_.widthY;
      // Two positive widths are averaged, otherwise the larger counts: (4, 2) gives 3 and (4, 0)
      // gives 4. A result that is not positive, as from (0, 0), becomes the default width.
      double w = wx > 0 && wy > 0 ? (wx + wy) * 0.5 : (wx > wy ? wx : wy);
      s.borderWidth = w > 0 ? w : kEmfDefaultBorderWidth;
    }
    if (hasBrush_ && brush_.style != kBrushStyleNull) {
      s.fill = true;
      s.fillColour = brush_.colour;
    }
    return s;
  }

  // Edges are clamped to 16 bits before the size is taken, so a far-off edge moves in and the
  // centre with it. Left 10 and right 20 give width 10 and centre 15; a right edge before the left
  // one gives a negative width.
  static void SetBox(EmfShape* shape, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const double l = Short(left), t = Short(top);
    shape->width = double(Short(right)) - l;
    shape->height = double(Short(bottom)) - t;
    shape->centreX = l + shape->width * 0.5;
    shape->centreY = t + shape->height * 0.5;
  }

  bool LineTo(const Record& record) {
    BlobReader r = record.Reader(8);
    int32_t x = 0, y = 0;
    if (!I32(r, &x) || !I32(r, &y)) return false;
    EmfShape line;
    line.kind = VectorShapeKind::kLine;
    line.style = Style();
    // A line has no inside, so the selected brush is left out of its style.
    line.style.fill = false;
    line.style.fillColour = 0;
    line.x1 = x_, line.y1 = y_, line.x2 = x, line.y2 = y;
    // The end becomes the current point, which joins a run of such records into a connected path.
    x_ = x, y_ = y;
    out_->shapes.push_back(std::move(line));
    return true;
  }

  bool BoxShape(const Record& record, VectorShapeKind kind) {
    BlobReader r = record.Reader(8);
    Box box;
    if (!ReadBox(r, &box)) return false;
    EmfShape shape;
    shape.kind = kind;
    if (kind == VectorShapeKind::kRoundRect) {
      int32_t cw = 0, ch = 0;
      if (!I32(r, &cw) || !I32(r, &ch)) return false;
      shape.cornerWidth = cw;
      shape.cornerHeight = ch;
    } else if (kind == VectorShapeKind::kArc) {
      // An arc's box is followed by two points, whose directions from the centre mark its start
      // and end.
      int32_t xs = 0, ys = 0, xe = 0, ye = 0;
      if (!I32(r, &xs) || !I32(r, &ys) || !I32(r, &xe) || !I32(r, &ye)) return false;
      const double w = double(box.right) - box.left;
      double h = double(box.bottom) - box.top;
      // A flat box would otherwise divide by zero below.
      if (h == 0) h = 1;
      // The centre in integer arithmetic, as the radial points are.
      const double cx = double((int64_t(box.left) + box.right) / 2);
      const double cy = double((int64_t(box.top) + box.bottom) / 2);
      // Scaling the vertical distance by w / h turns the ellipse into a circle before the angle is
      // taken. In a box of 200 by 100 at the origin, the point (150, 75) lies 50 right and 25 * 2
      // = 50 down from the centre, which gives a quarter of pi.
      shape.startAngle = std::atan2((ys - cy) * w / h, xs - cx);
      // The sweep is the end angle minus the start angle and may be negative.
      shape.arcAngle = std::atan2((ye - cy) * w / h, xe - cx) - shape.startAngle;
    }
    // The record's box is inclusive: its right and bottom are the outline's
    // last pixels, so a figure with a border ends one pixel further. One
    // without a border is filled inside where the outline would be, and
    // ends there.
    shape.style = Style();
    const int32_t extra = shape.style.border ? 1 : 0;
    // A box from 10 to 20 becomes 11 wide with a border and 10 without. An edge already at
    // INT32_MAX is not moved, because adding one would overflow.
    SetBox(&shape, box.left, box.top, box.right == INT32_MAX ? box.right : box.right + extra,
           box.bottom == INT32_MAX ? box.bottom : box.bottom + extra);
    out_->shapes.push_back(std::move(shape));
    return true;
  }

  bool Polygon(const Record& record, bool shortPoints) {
    BlobReader r = record.Reader(8);
    Box bounds;
    uint32_t count = 0;
    if (!ReadBox(r, &bounds) || !r.U32LE(&count)) return false;
    const uint64_t width = shortPoints ? 4 : 8;
    // Checked before the vectors are sized, so the count cannot ask for more memory than the
    // record justifies. The points start at byte 28: a record of 60 bytes holds at most 8 short
    // points or 4 long ones.
    if (!Inside(record, r.offset(), count, width)) return false;
    EmfShape group;
    group.kind = VectorShapeKind::kPolygon;
    group.style = Style();
    // Points shift by half the border's width: with a border of 3, a coordinate of 10 becomes
    // 11.5. Without a border the shift is 0.5.
    const double offset = group.style.border ? group.style.borderWidth * 0.5 : 0.5;
    std::vector<double> xs(count), ys(count);
    for (uint32_t i = 0; i < count; ++i) {
      int32_t x = 0, y = 0;
      if (shortPoints) {
        uint16_t sx = 0, sy = 0;
        r.U16LE(&sx);
        r.U16LE(&sy);
        // The cast restores the sign: 0xFFFF is -1, not 65535.
        x = int16_t(sx), y = int16_t(sy);
      } else {
        I32(r, &x);
        I32(r, &y);
      }
      xs[i] = x + offset;
      ys[i] = y + offset;
    }
    // The reads in the loop go unchecked one by one; the reader remembers a failure, and this
    // single test catches it.
    if (r.failed()) return false;
    // The edges carry only the border, while the fill stays with the group that holds them.
    EmfStyle edgeStyle = group.style;
    edgeStyle.fill = false;
    edgeStyle.fillColour = 0;
    group.children.reserve(count);
    // Every edge of the closed figure: i to i + 1, and the last back to 0.
    for (uint32_t i = 0; i < count && count > 1; ++i) {
      const uint32_t j = i + 1 == count ? 0 : i + 1;
      EmfShape line;
      line.kind = VectorShapeKind::kLine;
      line.style = edgeStyle;
      line.x1 = xs[i], line.y1 = ys[i], line.x2 = xs[j], line.y2 = ys[j];
      group.children.push_back(std::move(line));
    }
    // The centre comes from the bounds stored in the record, not from the points.
    group.centreX = (double(bounds.left) + bounds.right) * 0.5;
    group.centreY = (double(bounds.top) + bounds.bottom) * 0.5;
    out_->shapes.push_back(std::move(group));
    return true;
  }

  bool Text(const Record& record, bool ansi) {
    // Bounds, graphics mode, two scales, then the text: reference point,
    // count, string offset (from the record's start), options, rectangle,
    // advances offset.
    BlobReader r = record.Reader(36);
    int32_t x = 0, y = 0;
    uint32_t chars = 0, offset = 0;
    if (!I32(r, &x) || !I32(r, &y) || !r.U32LE(&chars) || !r.U32LE(&offset) || !r.Skip(24))
      return false;
    const uint64_t unit = ansi ? 1 : 2;
    // The fixed fields end at byte 76, and text that claims to start before that is refused. With
    // no characters the offset is never used and so is not checked.
    if (chars > 0 && (offset < r.offset() || !Inside(record, offset, chars, unit))) return false;
    EmfShape text;
    text.kind = VectorShapeKind::kText;
    text.x1 = x, text.y1 = y;
    text.textColour = textColour_;
    // The text is kept as raw bytes, and this flag tells how to read them: three characters are 3
    // bytes here when set and 6 when not.
    text.ansi = ansi;
    if (chars > 0)
      text.text.assign(reinterpret_cast<const char*>(record.bytes) + offset, size_t(chars * unit));
    if (hasFont_) {
      text.hasFont = true;
      // A negative height is the character height; a positive one the
      // cell height, the nearest size there is.
      text.fontSize = font_.height < 0 ? -double(font_.height) : double(font_.height);
      // Bold begins at weight 700.
      text.bold = font_.weight > 699;
      text.italic = font_.italic;
      text.underline = font_.underline;
      text.fontName = font_.face;
    }
    out_->shapes.push_back(std::move(text));
    return true;
  }

  // A picture shape over the destination box from the packed DIB that the
  // record carries as a header (with its colour table) and bits.
  bool Picture(const Record& record, int32_t x, int32_t y, int32_t cx, int32_t cy,
               uint32_t infoOffset, uint32_t infoBytes, uint32_t bitsOffset, uint32_t bitsBytes) {
    if (infoBytes == 0) return true;  // no bitmap: nothing to show
    // Twelve bytes is the smallest bitmap header there is. Header and bits may lie apart in the
    // record, so each range is checked by itself.
    if (infoBytes < 12 || !Inside(record, infoOffset, infoBytes, 1) ||
        !Inside(record, bitsOffset, bitsBytes, 1))
      return false;
    EmfShape shape;
    shape.kind = VectorShapeKind::kPicture;
    // Joining the two ranges drops any gap between them, as a packed DIB has its bits directly
    // after the colour table.
    shape.dib.reserve(size_t(infoBytes) + bitsBytes);
    shape.dib.insert(shape.dib.end(), record.bytes + infoOffset,
                     record.bytes + infoOffset + infoBytes);
    shape.dib.insert(shape.dib.end(), record.bytes + bitsOffset,
                     record.bytes + bitsOffset + bitsBytes);
    SetBox(&shape, x, y, Saturated(int64_t(x) + cx), Saturated(int64_t(y) + cy));
    out_->shapes.push_back(std::move(shape));
    return true;
  }

  bool Blit(const Record& record, uint32_t minimum) {
    if (record.size < minimum) return false;
    BlobReader r = record.Reader(24);
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t infoOffset = 0, infoBytes = 0, bitsOffset = 0, bitsBytes = 0;
    if (!I32(r, &x) || !I32(r, &y) || !I32(r, &cx) || !I32(r, &cy)) return false;
    // Raster operation, source origin, source transform, background
    // colour and colour usage come before the bitmap's place.
    uint32_t rop = 0;
    if (!r.U32LE(&rop)) return false;
    r.Seek(84);
    if (!r.U32LE(&infoOffset) || !r.U32LE(&infoBytes) || !r.U32LE(&bitsOffset) ||
        !r.U32LE(&bitsBytes))
      return false;
    // With no bitmap and any other raster operation, the call to Picture below adds nothing and
    // the record counts as played.
    if (infoBytes == 0 && rop == kPatternCopy) {
      // A blit of the brush alone, as rectangles are filled: the brush's
      // rectangle without a border.
      EmfShape fill;
      fill.kind = VectorShapeKind::kRectangle;
      fill.style = Style();
      fill.style.border = false;
      fill.style.borderColour = 0;
      fill.style.borderWidth = 0;
      // With a null brush such a blit paints nothing, which is not a failure.
      if (!fill.style.fill) return true;
      SetBox(&fill, x, y, Saturated(int64_t(x) + cx), Saturated(int64_t(y) + cy));
      out_->shapes.push_back(std::move(fill));
      return true;
    }
    return Picture(record, x, y, cx, cy, infoOffset, infoBytes, bitsOffset, bitsBytes);
  }

  bool StretchDiBits(const Record& record) {
    // The last field read here, the destination height, ends at byte 80.
    if (record.size < 80) return false;
    BlobReader r = record.Reader(24);
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    uint32_t infoOffset = 0, infoBytes = 0, bitsOffset = 0, bitsBytes = 0;
    if (!I32(r, &x) || !I32(r, &y)) return false;
    r.Seek(48);
    if (!r.U32LE(&infoOffset) || !r.U32LE(&infoBytes) || !r.U32LE(&bitsOffset) ||
        !r.U32LE(&bitsBytes))
      return false;
    // In this record the destination size comes after the bitmap's place, not beside the origin,
    // hence the second seek.
    r.Seek(72);
    if (!I32(r, &cx) || !I32(r, &cy)) return false;
    return Picture(record, x, y, cx, cy, infoOffset, infoBytes, bitsOffset, bitsBytes);
  }

  // Owned by the caller; shapes are appended to it as records are played.
  EmfReplayResult* out_;
  std::vector<Entry> table_;
  // When false, shapes get no border, no fill or the default font, whatever the matching member
  // still holds.
  bool hasPen_ = false, hasBrush_ = false, hasFont_ = false;
  Pen pen_;
  Brush brush_;
  Font font_;
  uint32_t textColour_ = 0;
  int32_t x_ = 0, y_ = 0;
};

}  // namespace

// Answers false only when the header is unfit, with `out` left empty. Later damage drops single
// records or ends the walk early, and the answer is still true with the shapes gathered so far.
bool EmfReplay(const uint8_t* data, size_t size, EmfReplayResult* out) {
  *out = EmfReplayResult{};
  BlobReader header(data, size);
  uint32_t type = 0, headerSize = 0, signature = 0;
  Box bounds;
  if (!header.U32LE(&type) || !header.U32LE(&headerSize) || !ReadBox(header, &bounds) ||
      !header.Seek(40) || !header.U32LE(&signature))
    return false;
  if (type != kEmrHeader || signature != kSignature || headerSize < kHeaderMinimum ||
      headerSize > size)
    return false;
  const auto clamp = [](int64_t v) {
    return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  };
  // The difference of two 32-bit edges can need 33 bits, so it is taken in 64 and clamped.
  out->width = clamp(int64_t(bounds.right) - bounds.left);
  out->height = clamp(int64_t(bounds.bottom) - bounds.top);

  Replay replay(out);
  size_t offset = 0;
  // `offset` never passes `size`, because a record is accepted only if it fits in what is left;
  // the subtraction therefore cannot wrap. Fewer than eight bytes at the end are ignored.
  while (size - offset >= 8) {
    BlobReader r(data + offset, size - offset);
    Record record{0, 0, data + offset};
    r.U32LE(&record.type);
    r.U32LE(&record.size);
    // A size of 0 would keep the walk on the same record forever. After a bad size there is no
    // telling where the next record starts, so the walk ends here.
    if (record.size < 8 || record.size % 4 != 0 || record.size > size - offset) break;
    ++out->recordsRead;
    // The header is the first record played, which is what sizes the object table before any
    // object is created.
    if (!replay.Play(record)) ++out->recordsDropped;
    if (record.type == kEmrEof) break;
    offset += record.size;
  }
  return true;
}
