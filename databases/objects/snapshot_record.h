// The bytes of one snapshot record: for each column a compact length L, a
// compact text encoding and L bytes of text; then the columns' identities,
// which only the writer needs. Pure code: no Windows header, so the reader
// can be built natively and fuzzed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SnapshotValue {
  uint32_t encoding;
  const uint8_t* bytes;  // into the record's bytes
  uint32_t length;
};

// Reads the values of `columns` columns from the start of a record of
// `size` bytes into *values (cleared first). False when the record ends
// inside a value or a length is negative or runs past the record: a record
// that was cut short or misaligned is refused whole, never half read.
bool SnapshotRecordDecode(const uint8_t* bytes, size_t size, int32_t columns,
                          std::vector<SnapshotValue>* values) noexcept;

// Appends the compact form of `value` to *out.
void SnapshotCompactAppend(std::vector<uint8_t>* out, int32_t value);
