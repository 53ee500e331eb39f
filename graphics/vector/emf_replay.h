// Enhanced-metafile records replayed into plain shape descriptions: the
// pen, brush and font tables, the text colour and the current position,
// and the shapes the drawing records make. Pure code with no platform
// header (metafiles come from outside; it is built natively and fuzzed).
//
// Every record is read through one bounds-checked reader over its own
// bytes: a record whose size runs past the metafile ends the walk, a field
// past its record's size (point counts, string offsets, bitmap offsets)
// drops that record, and handle indexes are checked against the table
// that the header sized. Map modes and world transforms are not applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The record types the replay reads.
enum EmfRecordType : uint32_t {
  kEmrHeader = 1,
  kEmrPolygon = 3,
  kEmrEof = 14,
  kEmrSetTextColor = 24,
  kEmrMoveToEx = 27,
  kEmrSelectObject = 37,
  kEmrCreatePen = 38,
  kEmrCreateBrushIndirect = 39,
  kEmrDeleteObject = 40,
  kEmrEllipse = 42,
  kEmrRectangle = 43,
  kEmrRoundRect = 44,
  kEmrPie = 47,
  kEmrLineTo = 54,
  kEmrBitBlt = 76,
  kEmrStretchBlt = 77,
  kEmrStretchDiBits = 81,
  kEmrExtCreateFontIndirectW = 82,
  kEmrExtTextOutA = 83,
  kEmrExtTextOutW = 84,
  kEmrPolygon16 = 86,
};

// The shape kinds of the vector model (the group is the container).
enum class VectorShapeKind : int32_t {
  kGroup = 0,
  kLine = 1,
  kRectangle = 2,
  kOval = 3,
  kRoundRect = 4,
  kArc = 5,
  kPolygon = 6,  // a polygon group: a shape holding its edges as lines
  kText = 7,
  kPicture = 8,
};

// The border width a pen of width 0 (a cosmetic pen) gives.
constexpr double kEmfDefaultBorderWidth = 1.0;

// What the current pen and brush give a shape. Colours are framework
// colours 0x00RRGGBB.
struct EmfStyle {
  bool border = false;
  uint32_t borderColour = 0;
  double borderWidth = 0;
  bool fill = false;
  uint32_t fillColour = 0;
};

// One shape as the records describe it. Box shapes (rectangle, oval, round
// rectangle, arc, picture) use width, height and the centre; lines use the
// two end points; a polygon group holds its edges in `children`.
struct EmfShape {
  VectorShapeKind kind = VectorShapeKind::kLine;
  EmfStyle style;
  double width = 0, height = 0;
  double centreX = 0, centreY = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double cornerWidth = 0, cornerHeight = 0;
  double startAngle = 0, arcAngle = 0;  // radians
  std::vector<EmfShape> children;
  // Text: the reference point is (x1, y1).
  uint32_t textColour = 0;
  bool ansi = false;   // `text` is bytes of the ANSI code page, else UTF-16LE
  std::string text;    // the record's characters as they are stored
  bool hasFont = false;
  double fontSize = 0;  // pixels
  bool bold = false, italic = false, underline = false;
  std::u16string fontName;
  // Picture: a packed DIB (header, colour table, bits) copied out of the
  // record, and the source rectangle in whole pixels.
  std::vector<uint8_t> dib;
  int32_t sourceWidth = 0, sourceHeight = 0;
};

// The replay's result. `width` and `height` come from the header's bounds.
struct EmfReplayResult {
  int32_t width = 0, height = 0;
  uint32_t handleCount = 0;
  std::vector<EmfShape> shapes;
  uint32_t recordsRead = 0;     // records walked, the header included
  uint32_t recordsDropped = 0;  // records whose fields did not fit
};

// Replays the `size` bytes of a metafile at `data` into *out (cleared
// first). False when the bytes do not start with a metafile header (type 1,
// the signature, a size that fits); the walk itself never fails: it stops
// at the end-of-file record, at the end of the bytes, or at the first
// record whose size is below 8, not a multiple of 4 or past the end.
bool EmfReplay(const uint8_t* data, size_t size, EmfReplayResult* out);
