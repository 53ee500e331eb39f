// Conventions of the boundary with compiled code.
//
// Every exported entry point is declared RT_ENTRY: extern "C", the C calling
// convention (caller pops, arguments pushed right to left), undecorated, and
// noexcept at its definition so that no C++ exception ever leaves it. What is
// exported is decided by the export lists alone (`exports.h` of each layer).
#pragma once

#include <cstddef>
#include <cstdint>

#define RT_ENTRY extern "C"

// A boolean crosses the boundary as a full 32-bit word holding 0 or 1.
using RtBool = int32_t;

inline RtBool RtBoolOf(bool value) { return value ? 1 : 0; }
