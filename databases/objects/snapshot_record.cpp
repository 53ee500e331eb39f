/*
 * Walks a snapshot record column by column, handing out pointers into the caller's bytes instead
 * of copies, so those bytes must outlive the values.
 */
#include "databases/objects/snapshot_record.h"

#include "files/streams/compact_integer.h"

bool SnapshotRecordDecode(const uint8_t* bytes, size_t size, int32_t columns,
                          std::vector<SnapshotValue>* values) noexcept {
  values->clear();
  if (columns < 0) return false;
  size_t at = 0;
  for (int32_t c = 0; c < columns; ++c) {
    int32_t length = 0, encoding = 0;
    size_t used = 0;
    if (!CompactIntDecode(bytes + at, size - at, &length, &used)) return false;
    at += used;
    if (!CompactIntDecode(bytes + at, size - at, &encoding, &used)) return false;
    at += used;
    // Comparing with the bytes left cannot wrap as at + length could, and keeps at <= size for the
    // subtractions above. With 3 bytes left, a length of 4 fails.
    if (length < 0 || size_t(length) > size - at) return false;
    values->push_back(SnapshotValue{uint32_t(encoding), bytes + at, uint32_t(length)});
    at += size_t(length);
  }
  return true;
}

void SnapshotCompactAppend(std::vector<uint8_t>* out, int32_t value) {
  uint8_t buffer[kCompactIntMaxBytes];
  const int n = CompactIntEncode(value, buffer);
  out->insert(out->end(), buffer, buffer + n);
}
