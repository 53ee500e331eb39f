// Enhanced metafiles as files deliver them: any bytes, replayed. Whatever
// the records claim, every shape's text and bitmap bytes are copies of
// bytes that were really there, and a polygon has an edge per point.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/vector/emf_replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A heap block of exactly the input's size, so a read past it is caught.
  const std::vector<uint8_t> input(data, data + size);
  EmfReplayResult result;
  if (!EmfReplay(input.data(), input.size(), &result)) {
    if (!result.shapes.empty()) std::abort();
    return 0;
  }
  if (result.recordsDropped > result.recordsRead) std::abort();
  for (const EmfShape& shape : result.shapes) {
    if (shape.text.size() > size || shape.dib.size() > size) std::abort();
    if (shape.kind == VectorShapeKind::kPolygon && shape.children.size() * 4 > size) std::abort();
  }
  return 0;
}
