// The message-catalogue files of the application: GNU gettext .mo files in
// the resources folder beside the executable.
//
// For an executable "App.exe" the folder is "App Resources" beside it, or
// else "Resources"; in it the catalogue of a language and country is the
// first existing one of "<language>_<country>.mo", "<language>.mo" and
// "<country>.mo" (a name with an empty part is never tried).
#pragma once

#include <cstdint>
#include <vector>

#include "core/strings/string_record.h"

// Catalogue files larger than this are not read (no real catalogue comes
// near it; a larger file would only cost memory).
constexpr int64_t kCatalogueFileSizeLimit = 64 * 1024 * 1024;

// The bytes of the catalogue file for language and country (UTF-8,
// borrowed). False when the folder or the file does not exist, cannot be
// read whole, or is over the size limit. Installed as the text layer's
// catalogue file reader by ShellInstall.
bool MessageCatalogFileRead(StringRecord* language, StringRecord* country,
                            std::vector<uint8_t>* bytes) noexcept;
