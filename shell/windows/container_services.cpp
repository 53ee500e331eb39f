/*
 * Keeps a process-wide table of callbacks, copied so the caller's struct may go away; it starts
 * with do-nothing functions, callable without null checks before anything is installed.
 */
#include "shell/windows/container_services.h"

namespace {
bool NeverPending(RuntimeObject*) { return false; }
void NoEmbed(RuntimeObject*, RuntimeObject*) {}
void NoForget(RuntimeObject*) {}
void NoPanels(RuntimeObject*) {}
const WindowContainerServices kNeutral = {&NeverPending, &NoEmbed, &NoForget, &NoPanels};
WindowContainerServices g_services = kNeutral;
}  // namespace

void WindowContainerServicesSet(const WindowContainerServices* services) noexcept {
  g_services = services ? *services : kNeutral;
}

const WindowContainerServices& WindowContainerServicesGet() noexcept { return g_services; }
