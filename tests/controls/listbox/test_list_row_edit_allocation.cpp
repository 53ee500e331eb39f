// Lack of memory while rows leave the list or move within it: a removal
// takes its row or leaves it, a reorder moves every dragged row or none,
// an insertion adds its row or nothing, and nothing leaks.
#include <string>

#include "controls/listbox/list_box.h"
#include "core/strings/string_core.h"
#include "shell/windows/user_window.h"
#include "tests/controls/control_classes.h"
#include "tests/support/allocation_sweep.h"
#include "tests/support/window_class.h"

namespace {

// Kept at file level because the actions in the table are plain function pointers, and a lambda
// that captures cannot become one.
StringRecord* g_text = nullptr;  // made before the failures start

class ListRowEditSweep : public AllocationSweepTest {
 protected:
  void SetUp() override {
    // Called ahead of the base SetUp, so that what it makes on first use is not made inside a
    // sweep.
    AppControls();
    AllocationSweepTest::SetUp();
  }
  // A shown window with a list of rows "0".."4".
  MultiColumnListControl* Open() {
    window_ = NewTestWindow(true);
    list_ = NewTestControl(AppControls().Of(kListBox).Build(), "List", 10, 10, 200, 140);
    ListBoxOf(list_)->selectionMode = 1;
    WindowControlInsert(window_, list_);
    WindowCreateView(window_);
    auto* p = static_cast<MultiColumnListControl*>(ListBoxOf(list_)->base.peer);
    for (int i = 0; p && i < 5; ++i) {
      StringRecord* text = NewAscii(std::to_string(i).c_str());
      ListBoxRowAdd(list_, text);
      StringRelease(text);
    }
    return p;
  }
  void Close() {
    // The windows close first, while the fixture still holds its references to the list and the
    // window. Each Open needs one Close, or its objects would count as leaks.
    NativeWindowsCloseAll();
    ObjectRelease(list_);
    ObjectRelease(window_);
  }
  std::string Order(MultiColumnListControl* p) {
    std::string out;
    for (int32_t r = 0; r < p->RowCount(); ++r) {
      StringRecord* t = nullptr;
      ListBoxCellGet(&t, list_, r, 0);
      out += std::string(reinterpret_cast<const char*>(StringBytes(t)), t->length);
      StringRelease(t);
    }
    return out;
  }

  RuntimeObject* window_ = nullptr;
  RuntimeObject* list_ = nullptr;
};

// For each failing allocation the list must end as `done` or as the untouched "01234". A mixture
// such as "10234", with one of two dragged rows moved, fails.
TEST_F(ListRowEditSweep, RowsGoMoveAndComeWholeOrNotAtAll) {
  struct Row {
    const char* what;
    const char* done;
    void (*act)(MultiColumnListControl* p);
  } table[] = {
      {"a removal", "0134", [](MultiColumnListControl* p) { p->ListRowRemoveAt(2); }},
      {"a reorder", "13024",
       [](MultiColumnListControl* p) {
         // Sets by hand what a running drag would have set, then drops directly. The array is on
         // this function's stack, so the list's pointer to it is cleared before returning.
         int32_t dragged[] = {1, 3};
         p->draggedRows = dragged;
         p->draggedCount = 2;
         p->ownRowsDrag = 1;
         p->dropRow = 0;
         p->dropDepth = 0;
         p->DropPeer(5, 5, 0, nullptr);
         p->draggedRows = nullptr;
         p->draggedCount = 0;
         p->ownRowsDrag = 0;
       }},
      {"an insertion", "01x234",
       [](MultiColumnListControl* p) { p->ListRowInsertAt(2, g_text, 0, -1); }},
  };
  g_text = NewAscii("x");
  for (const Row& row : table) {
    Sweep(row.what, [&](int32_t n) {
      MultiColumnListControl* p = Open();
      ASSERT_NE(p, nullptr);
      {
        // The failure covers the action alone. Opening the window, reading the order back and
        // closing all allocate normally, so a wrong result can come from nothing but the action.
        FailingAllocation fail(n);
        row.act(p);
      }
      const std::string got = Order(p);
      EXPECT_TRUE(got == row.done || got == "01234") << got;
      EXPECT_EQ(p->RowCount(), p->rows.Count());
      Close();
    });
  }
  StringRelease(g_text);
}

}  // namespace
