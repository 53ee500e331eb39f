// What the harnesses share: the failed-check counter that stands in for
// the library's reporters in the native build.
#pragma once

#include <cstddef>
#include <cstdint>

// Failed checks reported since the process started (the reporters of the
// native build only count; the library carries on after each, as it does on
// the target).
size_t FuzzChecksReported();
