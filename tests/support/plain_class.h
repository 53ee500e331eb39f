// A class of plain objects for tests that need some object and nothing more
// of it (no fields, no descriptor, no methods).
#pragma once

#include "core/objects/object.h"

inline RuntimeClass g_plainClass = {nullptr, nullptr, "PlainTestObject", sizeof(RuntimeObject), 0,
                                   nullptr, {0, 0, 0, 0, 0}, 0, nullptr, 0, nullptr, 0, nullptr,
                                   {0, 0}, 0};
