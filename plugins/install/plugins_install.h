// Connects the plug-in host to the layers below; LibraryInstall calls it.
#pragma once

#include <cstdint>

#include "core/objects/object.h"
#include "core/strings/string_record.h"

// Has start-up load the plug-ins that the application's code image names,
// after the image is loaded and before its code runs, and has database
// resources made by the plug-ins' named factories.
void PluginsInstall() noexcept;

// The database resources' maker: the object the newest factory registered
// under `engine` (borrowed, letter case ignored) makes from the payload
// (borrowed), with one reference for the caller; null when no factory has
// that name or the factory makes nothing. No connection class exists yet,
// so no connected flag is set on the result.
RuntimeObject* DatabaseFromResource(StringRecord* engine, const uint8_t* payload,
                                    uint32_t size) noexcept;
