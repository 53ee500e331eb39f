// Item lists over real system list boxes and combo boxes: rows joined while
// closed and split on opening, the bounds of the row operations, one Change
// per change of the selection (by code and by a person), observers and the
// binder, tags and their references, the whole-number text size and the
// navigator binding under the popup kind.
// test-alone: its checks follow the keyboard focus and the active window
#include <string>
#include <vector>

#include "controls/items/item_list.h"
#include "shell/app/app_listeners.h"
#include "tests/controls/control_window_test.h"
#include "tests/support/runtime_class_builder.h"
#include "tests/support/strings.h"
#include "values/variants/variant_services.h"

namespace {

// What the handlers and observers heard, in order. They are plain functions, so the log is global;
// tests read it through TakeLog.
std::vector<std::string> g_log;
// What the Change handler does besides logging: select that row (>= 0).
int32_t g_selectInChange = -1;

// Called as the listener interface's method on each FakeListObserver that a list or a binder
// tells.
void Heard(RuntimeObject*) { g_log.push_back("observer"); }

// An application class that implements the listener interface by name, which is how a list finds
// the method to call on an observer. It is built once and kept for the process.
struct FakeObserver {
  RuntimeClassBuilder actionInterface{kCloseListenerName};
  RuntimeClassBuilder observer{"FakeListObserver"};
  FakeObserver() {
    observer.Method(kCloseListenerMethod, reinterpret_cast<void*>(&Heard)).Implements(actionInterface);
    ClassRegister(actionInterface.Build());
  }
};
FakeObserver& Observers() {
  static FakeObserver* made = new FakeObserver();
  return *made;
}

// The wish is cleared before the new row is set, because that set causes another Change and the
// handler would otherwise keep selecting. The index logged is the one the list reports when the
// handler runs, not when the change was made.
int32_t ChangeHandler(RuntimeObject* control) {
  g_log.push_back("Change " + std::to_string(ItemListListIndex(control)));
  if (g_selectInChange >= 0) {
    const int32_t row = g_selectInChange;
    g_selectInChange = -1;
    ItemListListIndexSet(control, row);
  }
  return 0;
}

// The navigator's side of the binding seam: a stand-in class and calls
// that record.
std::vector<std::string> g_calls;

// Gives "?" for an object without control data, so a wrong argument shows up in the recorded call.
std::string NameOf(RuntimeObject* control) {
  UserControlData* d = UserControlOf(control);
  return d ? BytesOf(d->name) : "?";
}
// Records, for example, "bind Nav List 3": the navigator's name, the list's name and the number of
// the binding kind.
void BindCall(RuntimeObject* n, RuntimeObject* c, int32_t kind) {
  g_calls.push_back("bind " + NameOf(n) + " " + NameOf(c) + " " + std::to_string(kind));
}
void UnbindCall(RuntimeObject* n, RuntimeObject* c, int32_t kind) {
  g_calls.push_back("unbind " + NameOf(n) + " " + NameOf(c) + " " + std::to_string(kind));
}
void RowCall(RuntimeObject*) {}

// Names the bounded control's class as the navigator class, so a plain bounded control can play
// the navigator. The class reference is kept for the process.
ClassRef* FakeNavigatorClass() {
  static ClassRefStatic s;
  return ClassRefGetterEnsure(&s.ref, "BoundedControl", nullptr, 0);
}

class ItemListTest : public ControlWindowTest {
 protected:
  // The observer classes and class references outlive a test, so they are made before the base
  // fixture begins to count; otherwise the first test to use them would seem to leak.
  void SetUp() override {
    Observers();
    InterfaceClassRefD();
    FakeNavigatorClass();
    ControlWindowTest::SetUp();
    g_log.clear();
    g_selectInChange = -1;
  }
  void TearDown() override {
    // The test's own observer references go first, because the base's TearDown ends with the leak
    // check.
    for (RuntimeObject* o : fakes_) ObjectRelease(o);
    fakes_.clear();
    ControlWindowTest::TearDown();
  }
  RuntimeObject* List(ControlClassId id = kItemList, const char* name = "List", int32_t top = 10) {
    RuntimeObject* c = Insert(NewTestControl(AppControls().Of(id), name, 10, top, 150, 80));
    // The handler slot is looked up through kItemList whatever `id` is; a test that wants the
    // editable class's own event sets that handler itself.
    SetControlHandler(c, kItemList, 1, reinterpret_cast<void*>(&ChangeHandler));
    return c;
  }
  // A pop-up list shown as a system list box.
  RuntimeObject* ListBox(const char* name = "List") {
    RuntimeObject* c = List(kItemList, name);
    // The style is chosen while the list is closed, so the peer made on opening is a list box and
    // not a combo box.
    ItemListStyleSet(c, 0, 1);
    return c;
  }
  RuntimeObject* Observer() {
    RuntimeObject* o = NewObject(Observers().observer);
    fakes_.push_back(o);
    return o;
  }
  // Null while the list is closed, so tests that reach for the native control must open the window
  // first.
  static ItemListPeer* Peer(RuntimeObject* c) {
    return dynamic_cast<ItemListPeer*>(UserControlOf(c)->peer);
  }
  static std::vector<std::string> Rows(RuntimeObject* c) {
    std::vector<std::string> rows;
    for (int32_t i = 0; i < ItemListRowCount(c); ++i) rows.push_back(Take(ItemListItemText(c, i)));
    return rows;
  }
  static void Add(RuntimeObject* c, const char* text) { ItemListRowAdd(c, Str(NewUtf8(text)).get()); }
  // The person picks row `index`, as the system control tells its parent.
  static void Pick(RuntimeObject* c, int32_t index) {
    // LB_SETCURSEL and CB_SETCURSEL move the selection without notifying the parent, so the
    // WM_COMMAND that a real click would cause is sent by hand. The list must be open.
    ItemListPeer* peer = Peer(c);
    HWND h = peer->Control();
    const bool box = peer->kind == kNativeListBox;
    SendMessageW(h, box ? LB_SETCURSEL : CB_SETCURSEL, WPARAM(index), 0);
    SendMessageW(GetParent(h), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(h), box ? LBN_SELCHANGE : CBN_SELCHANGE), LPARAM(h));
  }
  std::vector<std::string> TakeLog() {
    // Pending messages run first, so a notice that waits for the message loop is in the log too.
    // The swap empties g_log, which means each call returns only what happened since the previous
    // one.
    MessageLoopProcessPending();
    std::vector<std::string> log;
    log.swap(g_log);
    return log;
  }
  std::vector<RuntimeObject*> fakes_;
};

using Log = std::vector<std::string>;
using Rows_ = std::vector<std::string>;

TEST_F(ItemListTest, RowsJoinedWhileClosedBecomeRowsWhenTheListOpens) {
  struct Row {
    std::vector<const char*> added;  // through RowAdd while closed
    const char* initial;             // or the joined rows set at once
    Rows_ rows;
    const char* why;
  } const rows[] = {
      {{"A", "B"}, nullptr, {"A", "B"}, "two rows added one by one"},
      {{}, "A\rB\r", {"A", "B"}, "a trailing ending adds no row"},
      {{}, "A\r\rB", {"A", "", "B"}, "a doubled ending adds an empty row"},
      {{}, "A\r\nB\nC", {"A", "B", "C"}, "every ending counts as one"},
      {{"é", "中"}, nullptr, {"é", "中"}, "texts beyond ASCII"},
      {{}, "", {}, "no rows"},
  };
  for (ControlClassId id : {kItemList, kEditableItemList}) {
    for (bool asBox : {false, true}) {
      // The list box style is tried on the plain item list only.
      if (id == kEditableItemList && asBox) continue;
      for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.why) + (id == kEditableItemList ? " (editable)" : "") +
                     (asBox ? " (list box)" : ""));
        // Every case gets a window of its own, because the rows must be set before that window
        // first opens. Insert also records the list in controls_, so the list object stays until
        // TearDown although its window goes at the end of the pass.
        RuntimeObject* window = NewTestWindow(true);
        RuntimeObject* list = Insert(NewTestControl(AppControls().Of(id), "L", 10, 10, 150, 80), window);
        if (asBox) ItemListStyleSet(list, 0, 1);
        for (const char* text : r.added) Add(list, text);
        // Setting the joined text replaces the rows field as a whole, while RowAdd extends it; a
        // row of the table uses one way or the other.
        if (r.initial) ItemListInitialRowsSet(list, 0, Str(NewAscii(r.initial)).get());
        EXPECT_EQ(ItemListRowCount(list), 0) << "closed: no rows yet";
        WindowCreateView(window);
        ASSERT_NE(Peer(list), nullptr);
        EXPECT_EQ(Peer(list)->kind, asBox ? kNativeListBox : kNativeComboBox);
        EXPECT_EQ(Rows(list), r.rows);
        // Once split, the rows live in the native control.
        EXPECT_EQ(Take(ItemListInitialRowsGet(list, 0)), "") << "the rows field is cleared";
        WindowClose(window, 1);
        ObjectRelease(window);
      }
    }
  }
}

TEST_F(ItemListTest, TheIndexSetWhileClosedIsSelectedOnOpeningWithoutAChange) {
  RuntimeObject* list = ListBox();
  for (const char* t : {"A", "B", "C"}) Add(list, t);
  EXPECT_EQ(ItemListListIndex(list), -1);
  // While the list is closed the index is only remembered: it is applied when the rows exist,
  // which is why HasSelection still answers 0 below.
  ItemListListIndexSet(list, 2);
  EXPECT_EQ(ItemListHasSelection(list), 0) << "nothing is selected before the list opens";
  Open();
  EXPECT_EQ(ItemListListIndex(list), 2);
  EXPECT_EQ(Take(ItemListText(list)), "C");
  // The handler is already set when the list opens, so an empty log means that applying the
  // remembered index is not reported.
  EXPECT_EQ(TakeLog(), Log{}) << "opening is no change";
}

TEST_F(ItemListTest, AStringArrayAddsItsElementsAsRows) {
  RuntimeObject* list = ListBox();
  Open();
  // The argument is the upper bound, not the count: 2 makes the elements 0 to 2, -1 makes an empty
  // array and 0 makes one element.
  RuntimeArray* texts = ArrayNew1(kArrayKindString, 2);
  ASSERT_NE(texts, nullptr);
  auto* elements = static_cast<StringRecord**>(texts->data);
  // The array takes over the references stored in it, and ArrayRelease gives them up at the end.
  elements[0] = NewAscii("A");
  elements[2] = NewUtf8("\xC3\xA9");  // element 1 stays null: an empty row
  ItemListRowsAdd(list, texts);
  EXPECT_EQ(Rows(list), (Rows_{"A", "", "\xC3\xA9"}));
  RuntimeArray* empty = ArrayNew1(kArrayKindString, -1);
  RuntimeArray* numbers = ArrayNew1(kArrayKindInt32, 0);
  {
    RaiseCapture raises;
    ItemListRowsAdd(list, empty);
    EXPECT_EQ(raises.count(), 0u) << "an upper bound below 0 adds nothing";
    ItemListRowsAdd(list, numbers);
    EXPECT_EQ(raises.lastClassName(), "TypeMismatchException") << "not texts";
  }
  // Neither the empty array nor the refused one added a row to the three from before.
  EXPECT_EQ(ItemListRowCount(list), 3);
  for (RuntimeArray* a : {texts, empty, numbers}) ArrayRelease(a);
}

TEST_F(ItemListTest, RowIndexesOutsideTheRowsRaiseAndChangeNothing) {
  RuntimeObject* list = ListBox();
  for (const char* t : {"A", "B", "C"}) Add(list, t);
  Open();
  // Row 1 is selected so that a refused call which disturbed the selection would show. Its own
  // Change is then dropped from the log.
  ItemListListIndexSet(list, 1);
  TakeLog();
  const VariantValue tag = VariantFromInt32(7);
  StringRecord* text = NewAscii("Z");
  // The calls share one signature so that a single loop can run them; each takes what it needs
  // from the list, the text and the tag. With three rows the valid indexes are 0 to 2, and 3 is
  // valid for inserting only.
  struct Row {
    void (*call)(RuntimeObject* list, StringRecord* text, VariantValue tag);
    const char* why;
  } const rows[] = {
      {[](RuntimeObject* l, StringRecord*, VariantValue) { ItemListRowRemove(l, 3); }, "remove at count"},
      {[](RuntimeObject* l, StringRecord*, VariantValue) { ItemListRowRemove(l, -1); }, "remove before 0"},
      {[](RuntimeObject* l, StringRecord* t, VariantValue) { ItemListRowInsert(l, 4, t); },
       "insert past count (the platform would append)"},
      {[](RuntimeObject* l, StringRecord* t, VariantValue) { ItemListRowInsert(l, -1, t); },
       "insert before 0 (the platform would append)"},
      {[](RuntimeObject* l, StringRecord*, VariantValue) { StringRelease(ItemListItemText(l, 3)); },
       "text at count"},
      {[](RuntimeObject* l, StringRecord* t, VariantValue) { ItemListRowTextSet(t, l, -1); },
       "set text before 0"},
      {[](RuntimeObject* l, StringRecord*, VariantValue) { VariantRelease(ItemListRowTag(l, 3)); },
       "tag at count"},
      {[](RuntimeObject* l, StringRecord*, VariantValue v) { ItemListRowTagSet(v, l, 3); },
       "set tag, value first"},
      {[](RuntimeObject* l, StringRecord*, VariantValue v) { ItemListRowTagSetAlt(l, -1, v); },
       "set tag, control first"},
      {[](RuntimeObject* l, StringRecord*, VariantValue) { ItemListListIndexSet(l, 3); },
       "select at count"},
  };
  for (const Row& r : rows) {
    RaiseCapture raises;
    r.call(list, text, tag);
    // Exactly one exception per call. The checks after it show that the index was refused before
    // rows, selection or notices were touched.
    EXPECT_EQ(raises.count(), 1u) << r.why;
    EXPECT_EQ(raises.lastClassName(), "OutOfBoundsException") << r.why;
    EXPECT_EQ(Rows(list), (Rows_{"A", "B", "C"})) << r.why;
    EXPECT_EQ(ItemListListIndex(list), 1) << r.why;
    EXPECT_EQ(TakeLog(), Log{}) << r.why;
  }
  {
    RaiseCapture raises;
    // The accepted edges, next to the refused ones: index 3 is the row count, and -1 means no row
    // when selecting, though it is out of bounds for the row operations.
    ItemListRowInsert(list, 3, text);
    ItemListListIndexSet(list, -1);
    EXPECT_EQ(raises.count(), 0u) << "inserting at the count appends; -1 selects none";
  }
  EXPECT_EQ(Rows(list), (Rows_{"A", "B", "C", "Z"}));
  StringRelease(text);
}

TEST_F(ItemListTest, EachChangeOfTheSelectionIsToldOnce) {
  RuntimeObject* list = ListBox();
  // The combo gets no observer, so its entries in the log are Change lines alone.
  RuntimeObject* combo = List(kItemList, "Combo", 100);
  for (RuntimeObject* l : {list, combo})
    for (const char* t : {"A", "B", "C"}) Add(l, t);
  ItemListObserverAdd(list, Observer());
  Open();

  ItemListListIndexSet(list, 1);
  // Both sets happen before the messages are run, and still only one Change may come out.
  ItemListListIndexSet(list, 1);
  EXPECT_EQ(TakeLog(), (Log{"Change 1", "observer"})) << "the same row twice: one Change";
  ItemListListIndexSet(list, 1);
  EXPECT_EQ(TakeLog(), Log{}) << "no change, no word";
  Pick(list, 2);
  EXPECT_EQ(TakeLog(), (Log{"Change 2", "observer"})) << "a person's pick";
  // Inserting above the selection shifts it from row 2 to row 3. The number differs but the chosen
  // row does not, so nothing may be told.
  ItemListRowInsert(list, 0, Str(NewAscii("first")).get());
  EXPECT_EQ(ItemListListIndex(list), 3);
  EXPECT_EQ(TakeLog(), Log{}) << "the selected row moved along, but it is the same row";
  // The rows are now first, A, B, C, so this removes the selected C and leaves no selection.
  ItemListRowRemove(list, 3);
  EXPECT_EQ(TakeLog(), (Log{"Change -1", "observer"})) << "the selected row went";
  // Arms the handler: while it is told of row 2 it selects row 0. The observer must still hear of
  // the first change before the second one is told.
  g_selectInChange = 0;
  ItemListListIndexSet(list, 2);
  EXPECT_EQ(TakeLog(), (Log{"Change 2", "observer", "Change 0", "observer"}))
      << "a Change handler's own change is told after it, once";

  ItemListTextSet(combo, Str(NewAscii("B")).get());
  ItemListTextSet(combo, Str(NewAscii("B")).get());
  EXPECT_EQ(TakeLog(), (Log{"Change 1"})) << "a drop-down list selects the row of the text";
  // Native list searches ignore letter case and would find "B"; here "b" matches no row, so the
  // selection is dropped.
  ItemListTextSet(combo, Str(NewAscii("b")).get());
  EXPECT_EQ(TakeLog(), (Log{"Change -1"})) << "letter case counts";
  Pick(combo, 0);
  EXPECT_EQ(TakeLog(), (Log{"Change 0"}));
}

TEST_F(ItemListTest, TagsKeepOneReferenceEachAndFollowTheirRows) {
  RuntimeObject* list = ListBox();
  Open();
  for (const char* t : {"A", "B", "C"}) Add(list, t);
  Str tagText(NewAscii("tag"));
  const VariantValue tag = VariantFromString(tagText.get());
  // Counted after the variant has been made, so the later differences come from the row's
  // reference alone.
  const int32_t before = tagText.count();
  ItemListRowTagSet(tag, list, 1);
  EXPECT_EQ(tagText.count(), before + 1) << "the row holds its own reference";
  // The system controls have no message that changes a row's text in place, so the tag has to be
  // carried over to the row with the new text.
  ItemListRowTextSet(Str(NewAscii("b")).get(), list, 1);
  EXPECT_EQ(Rows(list), (Rows_{"A", "b", "C"}));
  EXPECT_EQ(ItemListRowIndexOfTag(list, tag), 1) << "a new text keeps the row's tag";
  ItemListRowInsert(list, 0, Str(NewAscii("first")).get());
  EXPECT_EQ(ItemListRowIndexOfTag(list, tag), 2) << "the tag moves with its row";
  const VariantValue got = ItemListRowTag(list, 2);
  EXPECT_EQ(got, tag);
  VariantRelease(got);
  // A second variant over the same string record: the search compares values, not the variant
  // objects.
  const VariantValue equal = VariantFromString(tagText.get());
  EXPECT_EQ(ItemListRowIndexOfTag(list, equal), 2) << "one record: the same value";
  VariantRelease(equal);
  ItemListRowRemove(list, 2);
  EXPECT_EQ(ItemListRowIndexOfTag(list, tag), -1);
  EXPECT_EQ(tagText.count(), before) << "a removed row lets go of its tag";
  ItemListRowTagSetAlt(list, 0, tag);
  ItemListRowsRemoveAll(list);
  EXPECT_EQ(tagText.count(), before) << "so do all rows at once";
  ItemListRowAdd(list, Str(NewAscii("kept")).get());
  // This tag is left on its row on purpose, and the test's own variant is released, so only the
  // teardown can free the row's reference.
  ItemListRowTagSet(tag, list, 0);
  VariantRelease(tag);
  // The window's teardown destroys the system control with its parent:
  // the leak check sees the tag released all the same.
}

TEST_F(ItemListTest, TheBinderAnswersForTheSelectionAndOutlivesItsControlSafely) {
  RuntimeObject* list = ListBox();
  for (const char* t : {"A", "B"}) Add(list, t);
  // A mode name other than kItemListBinderMode gives no binder.
  EXPECT_EQ(ItemListBinderMake(list, Str(NewAscii("Other")).get()), nullptr);
  RuntimeObject* binder = ItemListBinderMake(list, Str(NewAscii(kItemListBinderMode)).get());
  ASSERT_NE(binder, nullptr);
  // The observer is added to the binder and not to the list, so the "observer" entry below can
  // only have come through the binder.
  ItemListBinderAdd(binder, Observer());
  Open();
  EXPECT_EQ(ItemListBinderHasSelection(binder), 0);
  // Without a selection the text is null, not an empty record.
  EXPECT_EQ(ItemListBinderSelectedTagText(binder), nullptr);
  // The tag is a number; the binder hands it out as the text "42".
  ItemListRowTagSetAlt(list, 1, VariantFromInt32(42));
  ItemListListIndexSet(list, 1);
  EXPECT_EQ(TakeLog(), (Log{"Change 1", "observer"})) << "the binder tells its targets";
  EXPECT_EQ(ItemListBinderHasSelection(binder), 1);
  EXPECT_EQ(Take(ItemListBinderSelectedTagText(binder)), "42");

  // The control goes while user code still holds the binder.
  WindowClose(window_, 1);
  // The fixture's references are given up here and the vector is emptied, so TearDown does not
  // release the controls again. From now on the binder must answer as if nothing were selected,
  // without reaching for the list.
  for (RuntimeObject* c : controls_) ObjectRelease(c);
  controls_.clear();
  EXPECT_EQ(ItemListBinderHasSelection(binder), 0);
  EXPECT_EQ(ItemListBinderSelectedTagText(binder), nullptr);
  ItemListBinderRelease(binder);
  ObjectRelease(binder);
}

TEST_F(ItemListTest, TheTextSizeIsKeptWholeInTheControlAndTheList) {
  RuntimeObject* list = List();
  // The fraction is cut off, not rounded: 10.7 becomes 10 and, further down, 12.9 becomes 12 and
  // -3.5 becomes -3, where rounding down would give -4.
  ItemListFontSizeSet(list, 0, 10.7f);
  EXPECT_EQ(ItemListFontSizeGet(list, 0), 10.0f) << "closed";
  Open();
  EXPECT_EQ(Peer(list)->TextStyle().size, 10.0f) << "handed over whole";
  ItemListFontSizeSet(list, 0, 12.9f);
  EXPECT_EQ(ItemListFontSizeGet(list, 0), 12.0f);
  // On an open list the setter must reach the peer as well, or the shown text would keep its old
  // size.
  EXPECT_EQ(Peer(list)->TextStyle().size, 12.0f) << "open: both places";
  ItemListFontSizeSet(list, 0, -3.5f);
  EXPECT_EQ(ItemListFontSizeGet(list, 0), -3.0f) << "toward zero";
  int32_t baseline = 0;
  EXPECT_TRUE(Peer(list)->TextBaseline(&baseline));
  EXPECT_GT(baseline, 0);
}

TEST_F(ItemListTest, TheEditableListKeepsTypedTextAndRaisesTextChange) {
  static int32_t changes = 0;
  changes = 0;
  RuntimeObject* combo = List(kEditableItemList, "Combo");
  // This is the editable class's own event 1, apart from the Change handler that List sets. The
  // lambda captures nothing and counts in a static, since a handler is a plain function pointer;
  // the unary plus makes the conversion to one explicit.
  SetControlHandler(combo, kEditableItemList, 1,
                    reinterpret_cast<void*>(+[](RuntimeObject*) -> int32_t { return ++changes, 0; }));
  Add(combo, "A");
  Open();
  ItemListTextSet(combo, Str(NewUtf8("typed é")).get());
  EXPECT_EQ(Take(ItemListText(combo)), "typed é") << "not a row: the text itself";
  EXPECT_EQ(ItemListListIndex(combo), -1);
  HWND h = Peer(combo)->Control();
  // CBN_EDITCHANGE is what the system sends when a person types, so it is sent by hand. The count
  // of 1 also shows that the text set by code had not raised the event up to this point.
  SendMessageW(GetParent(h), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), CBN_EDITCHANGE), LPARAM(h));
  EXPECT_EQ(changes, 1);
}

TEST_F(ItemListTest, TheListBindsToItsNavigatorAsAPopupList) {
  // The hooks are registered by address, so the table is static. The last line of the test takes
  // them out again, since later tests must not call into this recorder.
  static const NavigatorBindingHooks hooks = {FakeNavigatorClass(), &BindCall, &UnbindCall, &RowCall};
  NavigatorBindingHooksSet(&hooks);
  g_calls.clear();
  RuntimeObject* nav = Insert(NewTestControl(AppControls().bounded, "Nav", 200, 10, 80, 20));
  RuntimeObject* list = List();
  // The name is written "nav" while the control is called "Nav": the navigator is found whatever
  // the letter case.
  ItemListDataSourceSet(list, 0, Str(NewAscii("nav")).get());
  EXPECT_EQ(g_calls, Log{}) << "a closed list binds when it opens";
  Open();
  // The 3 is the kind the list passes for itself.
  EXPECT_EQ(g_calls, (Log{"bind Nav List 3"}));
  EXPECT_EQ(Peer(list)->BoundNavigator(), nav);
  ItemListDataFieldSet(list, 0, Str(NewAscii("Name")).get());
  EXPECT_EQ(g_calls.size(), 1u) << "bound already";
  ItemListDataSourceSet(list, 0, Str(NewAscii("")).get());
  EXPECT_EQ(g_calls.back(), "unbind Nav List 3");
  ItemListDataSourceSet(list, 0, Str(NewAscii("Nav")).get());
  // Drops the calls made by binding again, so that only what closing causes is compared.
  g_calls.clear();
  WindowClose(window_, 1);
  EXPECT_EQ(g_calls, (Log{"unbind Nav List 3"})) << "the closing list unbinds once";
  NavigatorBindingHooksSet(nullptr);
}

TEST_F(ItemListTest, TheNavigatorShowsAndReadsTheRowOfTheColumnsValue) {
  // The list's entry in the table of bound kinds: functions through which a navigator reads the
  // field name, shows, reads and clears a value, and locks the control. The test calls them as a
  // navigator would.
  const NavigatorBoundKind* kind = NavigatorBoundKindOf(kBindingPopupList);
  ASSERT_NE(kind, nullptr) << "the item lists register the popup kind";
  RuntimeObject* list = List();
  for (const char* row : {"Ann", "Bob", "bob"}) Add(list, row);
  ItemListDataFieldSet(list, 0, Str(NewAscii("name")).get());
  Open();
  EXPECT_EQ(BytesOf(kind->field(list)), "name");
  // "Bob" and "bob" are separate rows, so letter case decides between 1 and 2. A value without a
  // row, or a missing column, clears the selection rather than keeping the previous one. "Ann"
  // comes last because the read below expects it to be selected.
  struct Row {
    const char* value;  // null: the row has no such column
    int32_t shown;
  } const rows[] = {{"bob", 2}, {"Bob", 1}, {"Cy", -1}, {nullptr, -1}, {"Ann", 0}};
  for (const Row& r : rows) {
    // The temporary Str lives until the end of the whole call, so the record stays valid while
    // show uses it.
    kind->show(list, r.value ? Str(NewUtf8(r.value)).get() : nullptr);
    EXPECT_EQ(ItemListListIndex(list), r.shown) << (r.value ? r.value : "(missing)");
  }
  EXPECT_EQ(Take(kind->read(list)), "Ann");
  kind->clear(list);
  EXPECT_EQ(ItemListListIndex(list), -1);
  EXPECT_EQ(kind->read(list), nullptr) << "nothing chosen: the empty text";
  // Locking acts on the native control itself, so a person cannot change the row until it is
  // unlocked.
  kind->lock(list, true);
  EXPECT_FALSE(IsWindowEnabled(Peer(list)->Control()));
  kind->lock(list, false);
  EXPECT_TRUE(IsWindowEnabled(Peer(list)->Control()));
}

}  // namespace
