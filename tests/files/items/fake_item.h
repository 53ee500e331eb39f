// A small in-memory item kind for the base behaviour of FileSystemItem: a
// tree of named nodes, with counters of what was done to them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/items/file_system_item.h"
#include "tests/files/temp_tree.h"

// Provides a FileSystemItem that lives in memory, so that the base class can be tested without a
// disk. FakeNode holds the state of one file or folder, and FakeItem is a thin handle to it:
// several items may share a node, and a delete through one shows in the others. Trees are built
// with FakeItem::Node, which also enters each node in the orphans list, where Parent looks nodes
// up again. What the base class calls is counted in the nodes and in a FakeCounters that must
// outlive the items.
struct FakeNode {
  std::string name;
  bool folder = false;
  bool exists = true;
  bool deleteFails = false;
  int32_t deleteError = 0;
  std::vector<std::shared_ptr<FakeNode>> children;
  // Not an owning pointer, since children are held by shared_ptr and a strong link back would form
  // a cycle. The orphans list keeps the parent alive.
  FakeNode* parent = nullptr;
  int deletes = 0;
};

struct FakeCounters {
  int destroyed = 0;
  int childCalls = 0;
  int childAtCalls = 0;
  std::vector<int32_t> childAtFlags;
};

class FakeItem final : public FileSystemItem {
 public:
  FakeItem(std::shared_ptr<FakeNode> node, FakeCounters* counters) : node_(std::move(node)), counters_(counters) {}
  ~FakeItem() override { ++counters_->destroyed; }
  FileSystemItem* Clone() noexcept override { return new FakeItem(node_, counters_); }
  bool Exists() noexcept override { return node_->exists; }
  bool IsFolder() noexcept override { return node_->folder; }
  StringRecord** Name(StringRecord** out) noexcept override {
    *out = NewUtf8(node_->name);
    return out;
  }
  StringRecord** NativePath(StringRecord** out) noexcept override {
    std::string path = node_->name;
    // Builds the path from the leaf up, with "/" between names: node b in a in root gives
    // "root/a/b".
    for (FakeNode* p = node_->parent; p; p = p->parent) path = p->name + "/" + path;
    *out = NewUtf8(path);
    return out;
  }
  FileSystemItem* Parent() noexcept override {
    if (!node_->parent) return nullptr;
    // Needs a parent made with Node. For a node missing from orphans, Find gives null and the new
    // item would have no node to work on.
    return new FakeItem(Find(node_->parent), counters_);
  }
  int32_t Count() noexcept override { return int32_t(node_->children.size()); }
  FileSystemItem* ChildAt(int32_t index, int32_t flags) noexcept override {
    ++counters_->childAtCalls;
    counters_->childAtFlags.push_back(flags);
    if (index < 0 || size_t(index) >= node_->children.size()) return nullptr;
    return new FakeItem(node_->children[size_t(index)], counters_);
  }
  FileSystemItem* Child(OwnedString name, int32_t) noexcept override {
    ++counters_->childCalls;
    if (!node_->folder) return nullptr;
    for (auto& c : node_->children)
      if (c->name == name.bytes()) return new FakeItem(c, counters_);
    // An unknown name in a folder gives an item that does not exist, not null. Its node is not
    // added to children, so Count stays the same and a second call makes another node.
    auto missing = std::make_shared<FakeNode>();
    missing->name = std::string(name.bytes());
    missing->exists = false;
    missing->parent = node_.get();
    orphans().push_back(missing);
    return new FakeItem(missing, counters_);
  }
  bool Delete() noexcept override {
    // Counts attempts, including those that fail.
    ++node_->deletes;
    lastError = 0;
    if (node_->deleteFails) {
      lastError = node_->deleteError;
      return false;
    }
    // Only marks the node; it stays among its parent's children, so Count and ChildAt still see
    // it.
    node_->exists = false;
    return true;
  }
  FakeNode& node() { return *node_; }

  // Every node made through the tree stays reachable here.
  static std::vector<std::shared_ptr<FakeNode>>& orphans() {
    // Grows until the process ends; nodes are not removed between tests.
    static std::vector<std::shared_ptr<FakeNode>> all;
    return all;
  }
  static std::shared_ptr<FakeNode> Find(FakeNode* node) {
    for (auto& n : orphans())
      if (n.get() == node) return n;
    return nullptr;
  }
  static std::shared_ptr<FakeNode> Node(const std::string& name, bool folder, FakeNode* parent = nullptr) {
    auto node = std::make_shared<FakeNode>();
    node->name = name;
    node->folder = folder;
    node->parent = parent;
    if (parent) parent->children.push_back(node);
    orphans().push_back(node);
    return node;
  }

 private:
  std::shared_ptr<FakeNode> node_;
  FakeCounters* counters_;
};
