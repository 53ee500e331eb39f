// The exception tables of generated code and the handler markers, read from
// arbitrary bytes: the first two bytes pick where the FDE starts and the
// next two where a CIE is read; the whole input (in a heap block of its own
// size) is the only memory the readers may touch. The handler-marker scan
// runs over the same bytes from the third pick on.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/exceptions/exception_table.h"
#include "core/exceptions/handler_markers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const size_t fdeAt = (size_t(data[0]) | size_t(data[1]) << 8) % size;
  const size_t cieAt = (size_t(data[2]) | size_t(data[3]) << 8) % size;
  const size_t scanAt = (size_t(data[4]) | size_t(data[5]) << 8) % size;
  std::vector<uint8_t> bytes(data, data + size);
  const uint8_t* base = bytes.data();
  const EhMemory memory = {uintptr_t(base), uintptr_t(base) + size};

  CieRecord cie;
  EhCieReadIn(base + cieAt, &cie, memory);

  uintptr_t start = 0;
  uint32_t range = 0;
  EhFdeFunction(base + fdeAt, &start, &range, memory);

  uint32_t count = 0;
  CallSiteRecord* sites = EhCallSitesReadIn(base + fdeAt, &count, memory);
  if (sites) {
    volatile uintptr_t sink = 0;
    for (uint32_t i = 0; i < count; ++i) sink = sink + sites[i].start + sites[i].landingPad;
    std::free(sites);
  } else if (count != 0) {
    __builtin_trap();  // no records but a count: callers would read a null array
  }

  int16_t variable = 0;
  const uint8_t* handler = nullptr;
  if (HandlerMarkersScanIn(base + scanAt, base + size, &variable, &handler)) {
    // The handler's first byte lies inside the scanned bytes.
    if (handler < base + scanAt || handler >= base + size) __builtin_trap();
  }
  return 0;
}
