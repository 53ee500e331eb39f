// The sample's window program: the code a compiler would generate for a
// small application with one window that uses every control family, written
// into an image that already holds the rest of the sample.
#pragma once

#include <cstdint>

#include "tools/imagetool/image_writer.h"

namespace sample {

// Emits the program's functions, handlers and data into `w` and returns the
// code offset of its entry, a cdecl function without arguments that
// returns the number of families that failed.
//
// The entry reads two variables of the environment:
//   APPRT_SAMPLE_INTERACTIVE  non-empty: leave the window open until it is
//                             closed (or File > Quit)
//   APPRT_SAMPLE_PAUSE        N: after each page is exercised, announce it
//                             ("page: <name>") and keep it on screen for N
//                             slices of 50 ms (for screenshots)
size_t WriteWindowProgram(imagetool::ImageWriter& w);

}  // namespace sample
