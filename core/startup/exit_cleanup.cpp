#include "core/startup/exit_cleanup.h"

namespace {
ExitCleanupNode* g_head = nullptr;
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
  // Every node's base destructor unlinks it, so the head moves on each time.
  while (ExitCleanupNode* node = g_head) delete node;
}
