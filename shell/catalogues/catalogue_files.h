// The message-catalogue files of the application: GNU gettext .mo files in
// the resources folder beside the executable.
//
// For an executable "App.exe" the folder is "App Resources" beside it, or
// else "Resources"; in it the catalogue of a language and country is the
// first existing one of "<language>_<country>.mo", "<language>.mo" and
// "<country>.mo" (a name with an empty part is never tried).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/strings/string_record.h"

// Catalogue files larger than this are not read (no real catalogue comes
// near it; a larger file would only cost memory).
constexpr int64_t kCatalogueFileSizeLimit = 64 * 1024 * 1024;

// The bytes of the catalogue file for language and country (UTF-8,
// borrowed; either may be null or empty) as a new RtAlloc block of *size
// bytes for the caller to free. False when the folder or the file does not
// exist, cannot be read whole, is over the size limit, or when the
// language or the country is not a plain tag part
// (MessageCatalogTagPartIsPlain): nothing but letters, digits and "-"
// reaches a file name. Installed as the text layer's catalogue file reader
// by ShellInstall.
bool MessageCatalogFileRead(StringRecord* language, StringRecord* country, uint8_t** bytes,
                            size_t* size) noexcept;
