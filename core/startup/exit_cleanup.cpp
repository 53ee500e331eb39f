#include "core/startup/exit_cleanup.h"

namespace {
ExitCleanupNode* g_head = nullptr;
bool g_running = false;
}

ExitCleanupNode::ExitCleanupNode() noexcept : next(g_head) { g_head = this; }

ExitCleanupNode::~ExitCleanupNode() { ExitCleanupNodeDestroy(this); }

ExitCleanupNode* ExitCleanupHead() noexcept { return g_head; }

RT_ENTRY void ExitCleanupNodeDestroy(ExitCleanupNode* node) noexcept {
  if (!node) return;
  for (ExitCleanupNode** link = &g_head; *link; link = &(*link)->next) {
    if (*link == node) {
      *link = node->next;
      node->next = nullptr;
      return;
    }
  }
}

RT_ENTRY void ExitCleanupNodeDelete(ExitCleanupNode* node) noexcept { delete node; }

RT_ENTRY void ExitCleanupRun() noexcept {
  // A clean-up that ends up here again (a quit from inside one) leaves the
  // rest to the run already under way.
  if (g_running) return;
  g_running = true;
  while (ExitCleanupNode* node = g_head) {
    // Off the list before its clean-up runs, so that nothing reached from
    // that clean-up can end the node a second time.
    ExitCleanupNodeDestroy(node);
    delete node;
  }
  g_running = false;
}
