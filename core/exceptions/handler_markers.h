// Handler markers in generated code: a jump (E9 rel32 or EB rel8) over a
// block whose word at +5 from the opcode is 1041 (a handler: the int16 at +11
// is the frame offset of its exception variable, 0 = none; the handler code
// starts at +13), 1042 (a nested region opens) or 1043 (it closes).
//
// Pure code on bytes (no Windows header), so that it builds natively and can
// be fuzzed; exception dispatch supplies the bounds.
#pragma once

#include <cstdint>

constexpr uint32_t kMarkerHandler = 1041;
constexpr uint32_t kMarkerRegionOpen = 1042;
constexpr uint32_t kMarkerRegionClose = 1043;

// Scans [codeAddress, end) for the handler that covers codeAddress. True
// with the variable offset and the handler address stored; false at the end
// of the function (leave or pop ebp, then ret or ret n: C9 or 5D followed by
// C3 or C2) or at `end`. Reads nothing at or past `end`. After a jump whose
// block is no marker the scan goes on 2 bytes after an EB opcode (the end of
// the short jump) and 3 bytes after an E9 opcode, both counted from the
// opcode byte.
bool HandlerMarkersScanIn(const uint8_t* codeAddress, const uint8_t* end,
                          int16_t* variableOffset, const uint8_t** handler) noexcept;
