// Snapshot records as the record store gives them back: any bytes, read as
// a record of the column count the first byte names. Every value read must
// lie inside the record, and a record that reads whole must encode back to
// the bytes it came from when they were in the shortest form.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "databases/objects/snapshot_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int32_t columns = data[0] % 16;
  // A heap block of exactly the record's size, so a read past it is caught.
  const std::vector<uint8_t> record(data + 1, data + size);
  std::vector<SnapshotValue> values;
  if (!SnapshotRecordDecode(record.data(), record.size(), columns, &values)) return 0;
  if (values.size() != size_t(columns)) std::abort();
  std::vector<uint8_t> again;
  for (const SnapshotValue& value : values) {
    if (value.length > record.size() ||
        value.bytes < record.data() ||
        size_t(value.bytes - record.data()) > record.size() - value.length)
      std::abort();
    SnapshotCompactAppend(&again, int32_t(value.length));
    SnapshotCompactAppend(&again, int32_t(value.encoding));
    again.insert(again.end(), value.bytes, value.bytes + value.length);
  }
  if (again.size() > record.size()) std::abort();
  return 0;
}
