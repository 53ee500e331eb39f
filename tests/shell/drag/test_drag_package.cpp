// Drag packages: typed entries of the current item, items and their
// rectangles as a drop target reads them, and bounds through embedded
// windows.
#include "shell/drag/drag_package.h"

#include <windows.h>
#include <ole2.h>

#include <string>

#include "shell/platform/platform_hooks.h"

#include "shell/windows/user_window.h"
#include "tests/support/drag_class.h"
#include "tests/support/harness.h"
#include "tests/support/plain_class.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/strings.h"
#include "tests/support/window_class.h"

namespace {

// Checks the package's own data structure: the typed entries of an item, the list of items with
// their rectangles, and the start of a drag. Setters and getters work on the package's current
// item, which adding an item or stepping to the next one changes, so the order of calls decides
// where a value lands. Rectangles are stored with one offset added and read back with another. The
// last test swaps the drag loop in the hook table for a fake that questions the data object and
// the drop source.
class DragPackageTest : public LeakCheckedTest {
 protected:
  void SetUp() override {
    AppDragClass();
    AppWindowClass();
    DragPackageClassRef();
    WindowClassRef();
    LeakCheckedTest::SetUp();
    package_ = NewObject(AppDragClass());
    ASSERT_NE(DragPackageOf(package_), nullptr);
  }
  void TearDown() override {
    ObjectRelease(package_);
    LeakCheckedTest::TearDown();
  }
  // Looked up afresh on each call, because adding or stepping changes the current item.
  DragPackageItem* Current() { return DragPackageOf(package_)->current; }
  RuntimeObject* package_ = nullptr;
};

TEST_F(DragPackageTest, EntriesOfTheCurrentItem) {
  StringRecord* first = NewAscii("first");
  StringRecord* second = NewAscii("second");
  EXPECT_EQ(DragTextAvailable(package_), 0);
  EXPECT_EQ(DragTextGet(package_), nullptr);
  DragTextSet(package_, 0, first);
  DragTextSet(package_, 0, second);
  ASSERT_EQ(Current()->entries.size(), 1u) << "setting twice keeps one entry";
  EXPECT_EQ(DragTextAvailable(package_), 1);
  EXPECT_EQ(Take(DragTextGet(package_)), "second");

  StringRecord* typeA = NewAscii("abcd");
  StringRecord* typeA2 = NewAscii("abcd");
  StringRecord* typeB = NewAscii("wxyz");
  DragRawDataSet(package_, typeA, first);
  DragPrivateRawDataSet(package_, typeB, second);
  EXPECT_EQ(Current()->entries.size(), 3u) << "two type texts, two raw entries";
  // typeA2 is a separate record with the same bytes as typeA, so comparing pointers would miss the
  // entry.
  EXPECT_EQ(DragRawDataAvailable(package_, typeA2), 1) << "names compare by content";
  EXPECT_EQ(Take(DragRawDataGet(package_, typeA2)), "first");
  // Entries stay in the order they were set: the text is entry 0, "abcd" entry 1 and "wxyz" entry
  // 2.
  EXPECT_EQ(Current()->entries[1].isPrivate, 0);
  EXPECT_EQ(Current()->entries[2].isPrivate, 1);
  EXPECT_EQ(DragTextAvailable(package_), 1) << "raw entries are no text";

  RuntimeObject* picture = NewObject(&g_plainClass);
  DragPictureSet(package_, 0, picture);
  // The getter hands out the same object with a reference of its own, which the test has to
  // release.
  RuntimeObject* got = DragPictureGet(package_);
  EXPECT_EQ(got, picture);
  ObjectRelease(got);
  EXPECT_EQ(DragFolderItemAvailable(package_), 0);

  // The finder consumes its name.
  StringRecord* consumed = NewAscii("wxyz");
  DragDataEntry* e = DragEntryFind(kDragTypeRaw, package_, consumed);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(BytesOf(e->data), "second");

  ObjectRelease(picture);
  for (StringRecord* s : {first, second, typeA, typeA2, typeB}) StringRelease(s);
}

TEST_F(DragPackageTest, ItemsAndTheirRectangles) {
  DragPackageData* d = DragPackageOf(package_);
  ASSERT_NE(d->first, nullptr);
  EXPECT_EQ(d->first->next, nullptr) << "a new package has one item";
  // Joined by OR, the four edges give 0 only if each of them is 0.
  EXPECT_EQ(d->first->left | d->first->top | d->first->right | d->first->bottom, 0);

  // The offset is added when an item is made: left is 100 + 10 = 110 and right 110 + 30 = 140, top
  // is 50 + 20 = 70 and bottom 70 + 40 = 110.
  d->itemOffsetX = 100;
  d->itemOffsetY = 50;
  DragItemAdd(package_, 10, 20, 30, 40);
  DragPackageItem* added = d->current;
  EXPECT_NE(added, d->first);
  EXPECT_EQ(added->left, 110);
  EXPECT_EQ(added->right, 140);
  EXPECT_EQ(added->top, 70);
  EXPECT_EQ(added->bottom, 110);

  EXPECT_EQ(DragItemLeft(package_), 0) << "not being read: nothing";
  EXPECT_EQ(DragItemWidth(package_), 0);
  // The rectangle getters answer 0 until this flag is set. The read offset is then added to the
  // stored edges, so 110 - 100 gives 10 and 70 - 50 gives 20.
  d->reading = 1;
  d->readOffsetX = -100;
  d->readOffsetY = -50;
  EXPECT_EQ(DragItemLeft(package_), 10);
  EXPECT_EQ(DragItemTop(package_), 20);
  EXPECT_EQ(DragItemWidth(package_), 30);
  EXPECT_EQ(DragItemHeight(package_), 40);
  // The right edge has to move along with the left one, or the width of 30 would shrink by 5.
  DragItemLeftSet(package_, 15);
  EXPECT_EQ(DragItemLeft(package_), 15);
  EXPECT_EQ(DragItemWidth(package_), 30) << "moving keeps the size";
  DragItemWidthSet(package_, -5);
  EXPECT_EQ(DragItemWidth(package_), 0) << "right left of left reads 0";

  EXPECT_EQ(DragItemNext(package_), 0) << "the added item is the last";
  // Stepping only goes forward, so the walk is put back to the first item by hand.
  d->current = d->first;
  EXPECT_EQ(DragItemNext(package_), 1);
  EXPECT_EQ(d->current, added);
}

TEST_F(DragPackageTest, BoundsThroughTwoEmbeddedWindows) {
  RuntimeObject* outer = NewTestWindow();
  RuntimeObject* middle = NewTestWindow();
  RuntimeObject* inner = NewTestWindow();
  // The offset is the sum of both embedded positions: 7 + 3 = 10 across and 9 + 4 = 13 down. The
  // rectangle at (1,2) sized 10 by 20 therefore runs from (11,15) to (21,35).
  WindowBoundsSet(middle, 7, 9, 100, 100);
  WindowBoundsSet(inner, 3, 4, 50, 50);
  UserWindowOf(inner)->embeddedInto = middle;
  UserWindowOf(middle)->embeddedInto = outer;
  RuntimeObject* source = NewObject(&g_plainClass);
  DragPackageSetBounds(package_, inner, 1, 2, 10, 20, source);
  DragPackageItem* item = Current();
  EXPECT_EQ(item->left, 11);
  EXPECT_EQ(item->top, 15);
  EXPECT_EQ(item->right, 21);
  EXPECT_EQ(item->bottom, 35);
  EXPECT_EQ(DragPackageOf(package_)->itemOffsetX, 10);
  EXPECT_EQ(DragPackageOf(package_)->itemOffsetY, 13);
  RuntimeObject* got = DragSourceGet(package_);
  EXPECT_EQ(got, source);
  ObjectRelease(got);
  DragSourceSet(package_, nullptr);
  EXPECT_EQ(DragSourceGet(package_), nullptr);

  RuntimeObject* made = DragPackageForControl(outer, 5, 5, 1, 1);
  ASSERT_NE(made, nullptr);
  // outer is embedded in nothing, so no offset is added and the right edge is 5 + 1 = 6.
  EXPECT_EQ(DragPackageOf(made)->current->right, 6);
  ObjectRelease(made);

  // The links were written straight into the fields, so they are cleared before the release and no
  // window goes away while another still points to it.
  UserWindowOf(inner)->embeddedInto = nullptr;
  UserWindowOf(middle)->embeddedInto = nullptr;
  for (RuntimeObject* o : {outer, middle, inner, source}) ObjectRelease(o);
}

TEST_F(DragPackageTest, NotAPackageIsAFailedCheck) {
  RuntimeObject* plain = NewObject(&g_plainClass);
  // One failed check is expected for each of the two calls below, the first on an object of
  // another class and the second on null. Both calls return instead of stopping the program.
  ExpectChecks(2);
  EXPECT_EQ(DragTextGet(plain), nullptr);
  DragTextSet(nullptr, 0, nullptr);
  ObjectRelease(plain);
}

}  // namespace

namespace {

std::u16string g_dragged;
uint32_t g_allowed = 0;
// Plays the system's drag loop without a mouse: it questions the drop source, fetches the text if
// there is any, and reports a copy.
int32_t FakeDoDragDrop(void* dataObject, void* dropSource, uint32_t okEffects, uint32_t* effect) {
  g_allowed = okEffects;
  auto* data = static_cast<IDataObject*>(dataObject);
  auto* source = static_cast<IDropSource*>(dropSource);
  EXPECT_EQ(source->QueryContinueDrag(FALSE, MK_LBUTTON), S_OK) << "button down: go on";
  // Escape wins even though the button is still down.
  EXPECT_EQ(source->QueryContinueDrag(TRUE, MK_LBUTTON), DRAGDROP_S_CANCEL);
  FORMATETC format{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (data->GetData(&format, &medium) == S_OK) {
    // The assignment copies up to the terminating zero, which has to happen while the block is
    // locked.
    g_dragged = static_cast<const char16_t*>(GlobalLock(medium.hGlobal));
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
  }
  *effect = DROPEFFECT_COPY;
  return source->QueryContinueDrag(FALSE, 0);  // the button went up: drop
}

TEST_F(DragPackageTest, StartOffersTheFirstItemsTextToTheDragLoop) {
  // Starts from the current table and replaces one entry, so the other hooks stay as they are.
  PlatformHooks hooks = PlatformHooksCurrent();
  hooks.doDragDrop = &FakeDoDragDrop;
  const PlatformHooks saved = PlatformHooksSet(hooks);
  g_dragged.clear();
  StringRecord* text = NewUtf8("caf\xC3\xA9");
  DragTextSet(package_, 0, text);
  DragItemAdd(package_, 0, 0, 1, 1);  // the text stays with the first item
  // The start returns the effect that the loop reported, not the loop's own status code.
  EXPECT_EQ(DragPackageStart(package_), int32_t(DROPEFFECT_COPY));
  EXPECT_EQ(g_dragged, u"caf\u00E9");
  EXPECT_EQ(g_allowed, uint32_t(DROPEFFECT_COPY | DROPEFFECT_MOVE));

  RuntimeObject* empty = NewObject(AppDragClass());
  // A marker text shows whether the fake found any text: it overwrites the marker only when
  // GetData succeeds.
  g_dragged = u"untouched";
  // An empty package still runs the loop, so the fake's copy effect comes back here as well.
  EXPECT_EQ(DragPackageStart(empty), int32_t(DROPEFFECT_COPY));
  EXPECT_EQ(g_dragged, u"untouched") << "no text: no text format offered";
  ObjectRelease(empty);
  StringRelease(text);
  PlatformHooksSet(saved);
}

}  // namespace
