// An in-place sort of anything that can compare and exchange two of its
// elements by index.
#pragma once

#include "core/base/api.h"

// compare(a, b, context) < 0 when element a goes before element b;
// exchange(a, b, context) swaps the two elements.
using GenericSortCompare = int32_t (*)(int32_t a, int32_t b, void* context);
using GenericSortExchange = void (*)(int32_t a, int32_t b, void* context);

// Sorts elements 0..count-1 in place in O(n log n) compares and exchanges,
// without allocating (heap sort: not stable). A count below 2 or a null
// callback does nothing.
RT_ENTRY void GenericSort(int32_t count, GenericSortCompare compare, GenericSortExchange exchange,
                          void* context) noexcept;
