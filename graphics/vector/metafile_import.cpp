#include "graphics/vector/metafile_import.h"

// Until the vector-shape model lands, no metafile opens as vector content,
// so every caller falls back to raster loading.
RT_ENTRY RuntimeObject* MetafileImport(StringRecord* path, int32_t* width, int32_t* height) noexcept {
  (void)path;
  (void)width;
  (void)height;
  return nullptr;
}
