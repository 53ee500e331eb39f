// The process-wide exit-cleanup list.
//
// Objects that must do work when the process shuts down (temporary files,
// the database registry, the hidden menu bar) derive from ExitCleanupNode.
// A node is on the list from the end of its construction to the start of its
// destruction; the newest node is first. Used on the application's thread
// only; nothing is locked.
#pragma once

#include "core/base/api.h"
#include "core/base/memory.h"

class ExitCleanupNode {
 public:
  RT_HEAP_ALLOCATED
  // Pushes the node at the head of the list.
  ExitCleanupNode() noexcept;
  ExitCleanupNode(const ExitCleanupNode&) = delete;
  ExitCleanupNode& operator=(const ExitCleanupNode&) = delete;
  // A derived destructor does the clean-up; this one unlinks the node.
  virtual ~ExitCleanupNode();

  ExitCleanupNode* next = nullptr;
};

// The newest node, or null when the list is empty.
ExitCleanupNode* ExitCleanupHead() noexcept;

// Unlinks `node` from the list (nothing happens when it is not on it). This
// is what the base destructor does; a node whose storage is managed
// elsewhere may call it before it goes.
RT_ENTRY void ExitCleanupNodeDestroy(ExitCleanupNode* node) noexcept;
// Ends a heap node: its clean-up runs, it leaves the list and is freed.
RT_ENTRY void ExitCleanupNodeDelete(ExitCleanupNode* node) noexcept;
// Ends every node, newest first, until the list is empty (nodes made while
// it runs are ended too). Every node on the list must be a heap object made
// with new. Safe to call any number of times: with the list empty it does
// nothing, and a call made from inside a node's clean-up returns at once
// (the run under way goes on to the end). Called when the application's
// code returns from ApplicationStart and at the library's process detach.
RT_ENTRY void ExitCleanupRun() noexcept;
