// Classes of the application found by name for plug-ins and for the
// declaration parser. ClassFindByName itself is declared with the parser
// (plugins/declarations/declaration.h): the first class on the class list
// whose name equals the name byte for byte, cached under the name as
// requested (letter case ignored), misses included, for the rest of the
// process.
#pragma once

#include "plugins/declarations/declaration.h"

// ClassFindByName of a NUL-terminated ASCII name (null is the empty name).
RT_ENTRY RuntimeClass* PluginClassByName(const char* name) noexcept;
