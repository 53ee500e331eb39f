// Menu items: their defaults, the children table, searches, clones and
// control arrays, the refusal of loops, and the Windows menus that follow
// every change of an attached tree.
#include <windows.h>

#include <string>

#include "core/exceptions/exception_classes.h"
#include "shell/menus/menu_dispatch.h"
#include "shell/menus/menu_item.h"
#include "tests/shell/menus/menu_classes.h"
#include "tests/support/harness.h"
#include "tests/support/strings.h"
#include "tests/support/window_class.h"

namespace {

// Gives each test an empty root item. The classes are made before the base set-up and root_ after
// it, and TearDown releases root_ before the base tear-down, so the root falls inside the leak
// check while the longer-lived classes stay out of it.
class MenuItemTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    AppMenus();
    AppWindowClass();
    WindowClassRef();
    LeakCheckedTest::SetUp();
    // The copy counter is static and carries over between tests, so it starts from zero here for
    // the exact count in the clone test.
    AppMenuClasses::copies = 0;
    root_ = NewMenuItem("root");
  }
  void TearDown() override {
    ObjectRelease(root_);
    LeakCheckedTest::TearDown();
  }
  RuntimeObject* root_ = nullptr;
};

std::string Name(RuntimeObject* item) { return item ? BytesOf(NativeMenuItemName(item)) : "(null)"; }

TEST_F(MenuItemTest, AFreshItemHasTheDefaults) {
  RuntimeObject* item = NewObject(AppMenus().item.Build());
  EXPECT_EQ(Take(MenuItemTextGet(item, 0)), "");
  EXPECT_EQ(Take(MenuItemNameGet(item, 0)), "");
  EXPECT_EQ(MenuItemShortcutGet(item, 0), nullptr);
  // The smallest int32_t marks an item that has no array index; zero is a real index and could not
  // serve.
  EXPECT_EQ(MenuItemIndexGet(item, 0), int32_t(0x80000000u));
  EXPECT_EQ(MenuItemStateGet(item, 0), 1) << "enabled";
  EXPECT_EQ(MenuItemCheckedGet(item, 0), 0);
  EXPECT_EQ(MenuItemStateCGet(item, 0), 1);
  EXPECT_EQ(MenuItemStateDGet(item, 0), 1);
  EXPECT_EQ(MenuItemCount(item), 0);
  EXPECT_EQ(MenuItemValueGet(item, 0), nullptr);
  EXPECT_NE(MenuItemCommandId(item), 0u) << "an id for the item's life";
  ObjectRelease(item);
}

TEST_F(MenuItemTest, ChildrenTableKeepsOrderAndRefusesBadIndexes) {
  RuntimeObject* a = AddChild(root_, "A");
  AddChild(root_, "B");
  RaiseCapture raises;
  RuntimeObject* c = NewMenuItem("C");
  MenuItemInsert(root_, 2, c);  // at count: appends
  EXPECT_EQ(Captions(root_), "A|B|C");
  // Three children are present, so 3 would still append and 4 is the first index refused. This
  // raise and the two refused removals below make the count of 3.
  MenuItemInsert(root_, 4, c);
  EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException") << "count + 1";
  MenuItemRemoveAt(root_, 3);
  MenuItemRemoveAt(root_, -1);
  EXPECT_EQ(raises.count(), 3u);
  EXPECT_EQ(Captions(root_), "A|B|C") << "a refused index changes nothing";
  EXPECT_EQ(MenuItemAt(root_, 3), nullptr);
  EXPECT_EQ(raises.count(), 4u);
  MenuItemAppend(root_, nullptr);
  EXPECT_EQ(raises.lastClassName(), "NilObjectException");

  MenuItemInsert(root_, 0, c);  // the same parent may hold it twice
  EXPECT_EQ(Captions(root_), "C|A|B|C");
  // At this point c sits at positions 0 and 3. Removing by object takes both entries, and its
  // parent link is cleared because no entry is left.
  MenuItemRemove(root_, c);
  EXPECT_EQ(Captions(root_), "A|B") << "every occurrence goes";
  EXPECT_EQ(MenuItemParent(c), nullptr);
  EXPECT_EQ(MenuItemParent(a), root_);
  ObjectRelease(c);
}

TEST_F(MenuItemTest, ChildByNameTriesNameThenCaptionInOrder) {
  // "Open" is the first child's caption and the second child's name: the
  // first child wins; letter case does not matter.
  RuntimeObject* first = AddChild(root_, "Open", "FileOpen");
  AddChild(root_, "Open Recent", "Open");
  StringRecord* key = NewAscii("OPEN");
  RuntimeObject* found = MenuItemChild(root_, &key);
  EXPECT_EQ(found, first);
  // A search returns a reference of its own, so the result is released even though the tree still
  // holds the item.
  ObjectRelease(found);
  StringRelease(key);

  StringRecord* name = NewAscii("fileopen");
  RuntimeObject* replacement = NewMenuItem("Replaced");
  // The key matches the name FileOpen, not a caption, and in another letter case. The new item
  // takes position 0, so the order of the children stays.
  MenuItemReplaceByName(root_, &name, replacement);
  EXPECT_EQ(Captions(root_), "Replaced|Open Recent") << "replaced in place";
  MenuItemRemoveByName(root_, &name);
  EXPECT_EQ(Captions(root_), "Replaced|Open Recent") << "the old name is gone";
  StringRelease(name);
  ObjectRelease(replacement);
}

TEST_F(MenuItemTest, FindSearchesDepthFirstWithTheIndex) {
  RuntimeObject* file = AddChild(root_, "File");
  RuntimeObject* deep = AddChild(file, "Save", "Target");
  AddChild(root_, "Edit", "Target");
  RuntimeObject* arrayMember = AddChild(file, "Recent", "Recent");
  // From here on this item is an array member: a search for its name must also give index 2.
  MenuItemIndexSet(arrayMember, 0, 2);

  struct Row {
    const char* name;
    int32_t index;
    RuntimeObject* expected;
    const char* why;
  } rows[] = {
      {"target", int32_t(0x80000000u), deep, "the grandchild precedes the later child"},
      {"Recent", 2, arrayMember, "name and index both match"},
      {"Recent", int32_t(0x80000000u), nullptr, "an array member is not found without its index"},
      {"Missing", int32_t(0x80000000u), nullptr, ""},
  };
  for (const Row& r : rows) {
    StringRecord* n = NewAscii(r.name);
    RuntimeObject* got = MenuItemFindIndexed(root_, &n, r.index);
    EXPECT_EQ(got, r.expected) << r.why << " got " << Name(got);
    // The rows that expect no match release null here, so the loop needs no branch for them.
    ObjectRelease(got);
    StringRelease(n);
  }
}

TEST_F(MenuItemTest, AnItemCannotHoldItselfOrWhatHoldsIt) {
  RuntimeObject* file = AddChild(root_, "File");
  RuntimeObject* save = AddChild(file, "Save");
  // The chain is root_, then file, then save. Each row would make an item its own ancestor, and a
  // walk down or up such a tree would not end.
  RaiseCapture raises;
  struct Row {
    RuntimeObject* parent;
    RuntimeObject* child;
    const char* why;
  } rows[] = {
      {root_, root_, "itself"},
      {save, root_, "its grandparent"},
      {file, file, "itself, one level down"},
      {save, file, "its parent"},
  };
  for (const Row& r : rows) {
    raises.clear();
    MenuItemAppend(r.parent, r.child);
    EXPECT_EQ(raises.lastClassName(), "InvalidArgumentException") << r.why;
    MenuItemInsert(r.parent, 0, r.child);
    EXPECT_EQ(raises.lastClassName(), "InvalidArgumentException") << r.why;
  }
  // The refusals must come before any change to the tables, so the three levels are checked as
  // they were before the loop.
  EXPECT_EQ(Captions(root_), "File");
  EXPECT_EQ(Captions(file), "Save");
  EXPECT_EQ(MenuItemCount(save), 0);
  StringRecord* name = NewAscii("File");
  MenuItemReplaceByName(save, &name, root_);
  StringRelease(name);
  EXPECT_EQ(Captions(file), "Save") << "a replacement that would loop is refused too";
}

TEST_F(MenuItemTest, AnItemWithAnotherParentMoves) {
  RuntimeObject* file = AddChild(root_, "File");
  RuntimeObject* edit = AddChild(root_, "Edit");
  RuntimeObject* save = AddChild(file, "Save");
  // An item has one parent at a time: the append takes save out of file's table as well as adding
  // it to edit's, and the parent link follows.
  MenuItemAppend(edit, save);
  EXPECT_EQ(Captions(file), "");
  EXPECT_EQ(Captions(edit), "Save");
  EXPECT_EQ(MenuItemParent(save), edit);
}

TEST_F(MenuItemTest, DestroyingAParentClearsItsChildrensLinks) {
  RuntimeObject* menu = NewMenuItem("menu");
  RuntimeObject* child = NewMenuItem("child");
  MenuItemAppend(menu, child);
  EXPECT_EQ(MenuItemParent(child), menu);
  // The test still holds its own reference to child, so the child outlives the menu. Its link to
  // the parent must be cleared, or it would point at a destroyed object.
  ObjectRelease(menu);
  EXPECT_EQ(MenuItemParent(child), nullptr);
  ObjectRelease(child);
}

TEST_F(MenuItemTest, CloneCallsTheCopyConstructorAndClonesChildrenInOrder) {
  RuntimeObject* source = NewMenuItem("Source", "Source", true);
  RuntimeObject* a = NewMenuItem("A", "A", true);
  RuntimeObject* b = NewMenuItem("B", "B", true);
  MenuItemAppend(source, a);
  MenuItemAppend(source, b);
  RuntimeObject* copy = MenuItemClone(source);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->cls, source->cls);
  // One call for the source and one for each of its two children.
  EXPECT_EQ(AppMenuClasses::copies, 3);
  EXPECT_EQ(Take(MenuItemTextGet(copy, 0)), "Source");
  EXPECT_EQ(Captions(copy), "A|B");
  RuntimeObject* firstCopy = MenuItemAt(copy, 0);
  EXPECT_NE(firstCopy, a) << "children are clones, not shared";
  ObjectRelease(firstCopy);
  ObjectRelease(copy);
  ObjectRelease(a);
  ObjectRelease(b);
  ObjectRelease(source);

  // A class without a copy constructor is reported, and the clone is made.
  ExpectChecks(1);
  // Without the third argument, the item's class has no copy constructor, which is the one check
  // expected here.
  RuntimeObject* plain = NewMenuItem("Plain");
  RuntimeObject* plainCopy = MenuItemClone(plain);
  EXPECT_NE(plainCopy, nullptr);
  ObjectRelease(plainCopy);
  ObjectRelease(plain);
}

TEST_F(MenuItemTest, ArrayMembersJoinTheFirstRunWithTheNextIndex) {
  // root: File [Recent#0, Recent#3, Quit], Window [Recent#7]
  RuntimeObject* file = AddChild(root_, "File");
  RuntimeObject* window = AddChild(root_, "Window");
  RuntimeObject* r0 = AddChild(file, "r0", "Recent");
  MenuItemIndexSet(r0, 0, 0);
  RuntimeObject* r3 = AddChild(file, "r3", "Recent");
  MenuItemIndexSet(r3, 0, 3);
  AddChild(file, "Quit");
  RuntimeObject* r7 = AddChild(window, "r7", "Recent");
  MenuItemIndexSet(r7, 0, 7);

  RuntimeObject* added = NewMenuItem("new", "recent");
  // The search meets file's run first, with indexes 0 and 3, so the new item gets 4 and goes to
  // position 2, ahead of Quit. The 7 under window belongs to another run and does not count. The
  // name matches in spite of its small r.
  MenuItemAddToArray(root_, added);
  EXPECT_EQ(Captions(file), "r0|r3|new|Quit") << "inserted after the run, breadth first";
  EXPECT_EQ(MenuItemIndexGet(added, 0), 4) << "max index + 1 of that run only";
  ObjectRelease(added);

  // A run that reaches the end: appended; a no-index member counts as negative.
  RuntimeObject* other = NewMenuItem("w", "Tools");
  MenuItemAppend(window, other);
  RuntimeObject* tools = NewMenuItem("t2", "Tools");
  // The item w has no index, so the new one starts the numbering at 0 instead of following on from
  // the no-index value.
  MenuItemAddToArray(root_, tools);
  EXPECT_EQ(Captions(window), "r7|w|t2");
  EXPECT_EQ(MenuItemIndexGet(tools, 0), 0);
  ObjectRelease(tools);
  ObjectRelease(other);
}

TEST_F(MenuItemTest, NativeOperationOffersOnlyWhatThePlatformHas) {
  RaiseCapture raises;
  EXPECT_EQ(MenuItemNativeOperation(root_, 5), 0);
  EXPECT_EQ(raises.lastClassName(), "UnsupportedOperationException");
  raises.clear();
  // Operation 0 returns the command id as a signed number, so it is cast back before the
  // comparison.
  EXPECT_EQ(uint32_t(MenuItemNativeOperation(root_, 0)), MenuItemCommandId(root_));
  EXPECT_EQ(raises.count(), 0u);
  // A null item is reported by a raise, and the call still returns.
  MenuItemCount(nullptr);
  EXPECT_EQ(raises.lastClassName(), "NilObjectException");
}

TEST_F(MenuItemTest, RenewingTheNativeItemStartsItAfresh) {
  RuntimeObject* child = AddChild(root_, "Child");
  MenuItemStateSet(root_, 0, 0);
  // Renewing drops the tree's hold on the child, so the test takes a reference first in order to
  // ask for its parent afterwards.
  ObjectRetain(child);
  MenuItemNativeRenew(root_);
  EXPECT_EQ(MenuItemCount(root_), 0);
  EXPECT_EQ(MenuItemStateGet(root_, 0), 1);
  EXPECT_EQ(MenuItemParent(child), nullptr) << "the old native item let its children go";
  // The id is read after the renewal, so this shows that the item can be found under its current
  // id, not that the id stayed the same.
  EXPECT_EQ(MenuItemByCommand(MenuItemCommandId(root_)), root_);
  ObjectRelease(child);
}

// ---- Windows menus -------------------------------------------------------------

std::wstring EntryText(HMENU menu, UINT position) {
  // Zeroed, so an entry without text gives an empty string. The call below writes at most 63
  // characters and the terminator, and longer captions are cut.
  wchar_t buffer[64] = {};
  GetMenuStringW(menu, position, buffer, 64, MF_BYPOSITION);
  return buffer;
}

// Covers two kinds of change. Look changes alter the existing entries, so menu handles stay good;
// shape changes build the bar again, so handles fetched earlier must not be used after one.
TEST_F(MenuItemTest, TheWindowsMenuBarFollowsEveryChange) {
  RuntimeObject* file = AddChild(root_, "&File");
  RuntimeObject* open = AddChild(file, "Open");
  AddChild(file, "-");
  RuntimeObject* quit = AddChild(file, "Quit");
  RuntimeObject* window = NewTestWindow(false);
  // The bar is set before the window has a view, so creating the view has to attach it.
  WindowMenuBarSet(window, 0, root_);
  WindowCreateView(window);
  HWND hwnd = WindowViewOf(window)->Handle();
  HMENU bar = GetMenu(hwnd);
  ASSERT_NE(bar, nullptr) << "the window's menu bar shows when it opens";
  ASSERT_EQ(GetMenuItemCount(bar), 1);
  HMENU fileMenu = GetSubMenu(bar, 0);
  ASSERT_EQ(GetMenuItemCount(fileMenu), 3);
  EXPECT_EQ(EntryText(fileMenu, 0), L"Open");
  // A caption of a single hyphen becomes a separator, not an entry with text.
  EXPECT_EQ(GetMenuState(fileMenu, 1, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));

  // Look changes are written in place (the menu is not rebuilt).
  MenuItemStateSet(quit, 0, 0);
  MenuItemCheckedSet(open, 0, 1);
  StringRecord* caption = NewAscii("Open...");
  MenuItemTextSet(open, 0, caption);
  StringRelease(caption);
  // The same handle as before shows that three look changes caused no rebuild; the checks below
  // can therefore go on using fileMenu.
  EXPECT_EQ(GetMenu(hwnd), bar);
  EXPECT_NE(GetMenuState(fileMenu, 2, MF_BYPOSITION) & MF_GRAYED, 0u);
  EXPECT_NE(GetMenuState(fileMenu, 0, MF_BYPOSITION) & MF_CHECKED, 0u);
  EXPECT_EQ(EntryText(fileMenu, 0), L"Open...");

  // Shape changes: the bar is built again with the new entries.
  RuntimeObject* edit = AddChild(root_, "Edit");
  AddChild(edit, "Copy");
  MenuItemRemoveAt(file, 1);
  // Fetched again because the shape changed. From here the file submenu is also reached through
  // the new bar, not through fileMenu.
  bar = GetMenu(hwnd);
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  EXPECT_EQ(EntryText(bar, 1), L"Edit");
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(bar, 0)), 2) << "the separator went";
  // Quit moved from position 2 to 1 when the separator went. Its grayed look has to come from the
  // item's own state, as the new menu was built from nothing.
  EXPECT_NE(GetMenuState(GetSubMenu(bar, 0), 1, MF_BYPOSITION) & MF_GRAYED, 0u)
      << "states survive a rebuild";
  EXPECT_NE(GetSubMenu(bar, 1), nullptr) << "a leaf that gains a child opens a submenu";
  MenuItemRemoveAt(edit, 0);
  // The removal is one more shape change, so the bar is asked for afresh instead of using the
  // handle held in bar.
  EXPECT_EQ(GetSubMenu(GetMenu(hwnd), 1), nullptr) << "and one that loses the last is a leaf again";
  // Windows reports -1 as the id of an entry that opens a submenu, so a match with the command id
  // also confirms that edit is a leaf.
  EXPECT_EQ(GetMenuItemID(GetMenu(hwnd), 1), MenuItemCommandId(edit));

  // WM_COMMAND with an item's id reaches the item's own action.
  EXPECT_EQ(MenuItemByCommand(MenuItemCommandId(quit)), quit);
  // Taking the bar off must leave the window with no menu at all, not with an empty one.
  WindowMenuBarSet(window, 0, nullptr);
  EXPECT_EQ(GetMenu(hwnd), nullptr);
  NativeWindowsCloseAll();
  ObjectRelease(window);
}

}  // namespace
