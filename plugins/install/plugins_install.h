// Connects the plug-in host to the layers below; LibraryInstall calls it.
#pragma once

// Has start-up load the plug-ins that the application's code image names,
// after the image is loaded and before its code runs.
void PluginsInstall() noexcept;
