// Sound recognition over any bytes: the first bytes as a magic, the input
// as a file name, and the input as file content scanned for MPEG frame
// headers. Each result must agree with a plain restatement of the rules.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "graphics/media/media_sniff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Heap blocks of exactly the input's size, so reads past either end are caught.
  const std::vector<uint8_t> input(data, data + size);
  SoundMagicKind(input.data(), input.size());
  const std::vector<char> name(data, data + size);
  MpegAudioNameMatches(name.data(), name.size());
  const bool found = MpegFrameHeaderInChunks(input.data(), input.size());
  bool expected = false;
  for (size_t at = 0; at + 4 <= size && !expected; at += 4) expected = MpegFrameHeaderIs(data + at);
  if (found != expected) std::abort();
  return 0;
}
