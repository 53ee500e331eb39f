/*
 * Keeps an ordered array of retained run objects and makes a window's text from them. Inserting
 * and removing change only the array; the caller then calls ContentsChanged, which joins the runs'
 * texts and hands them to the subclass's ShowText. When that fails the stale flag stays set, and
 * Resync repeats the work before the text is next read.
 */
#include "controls/text/native_styled_text_runs.h"

#include <cstring>

#include "controls/text/styled_text.h"

RunListStyledText::~RunListStyledText() {
  for (int32_t i = 0; i < count_; ++i) ObjectRelease(runs_[i]);
  RtFree(runs_);
}

RuntimeObject* RunListStyledText::RunAt(int32_t index) noexcept {
  if (index < 0 || index >= count_) return nullptr;
  ObjectRetain(runs_[index]);
  return runs_[index];
}

void RunListStyledText::RunInsert(RuntimeObject* run, int32_t index) noexcept {
  if (!run) return;
  // Capacity goes 4, 8, 16 and so on. A failed growth leaves the list as it was, which a caller
  // can see only from RunCount.
  if (count_ == capacity_) {
    const int32_t capacity = capacity_ ? capacity_ * 2 : 4;
    void* grown = RtRealloc(runs_, size_t(capacity) * sizeof(RuntimeObject*));
    if (!grown) return;
    runs_ = static_cast<RuntimeObject**>(grown);
    capacity_ = capacity;
  }
  if (index < 0) index = 0;
  if (index > count_) index = count_;
  std::memmove(runs_ + index + 1, runs_ + index, size_t(count_ - index) * sizeof(RuntimeObject*));
  ObjectRetain(run);
  runs_[index] = run;
  ++count_;
}

void RunListStyledText::RunAppend(RuntimeObject* run) noexcept { RunInsert(run, count_); }

void RunListStyledText::RunRemove(int32_t index) noexcept {
  if (index < 0 || index >= count_) return;
  RuntimeObject* run = runs_[index];
  std::memmove(runs_ + index, runs_ + index + 1, size_t(count_ - index - 1) * sizeof(RuntimeObject*));
  --count_;
  // Released last, when the list no longer refers to it, since this may end the run.
  ObjectRelease(run);
}

int32_t RunListStyledText::RunIndexValue(int32_t index) noexcept {
  if (index < 0 || index > count_) return -1;
  // Joined as the window shows them: a run ending in CR and the next
  // starting with LF make one line end.
  CrUnits joined;
  for (int32_t i = 0; i < index; ++i) {
    if (!joined.AppendRecord(StyleRunTextOf(runs_[i]))) return -1;
  }
  return joined.length();
}

void RunListStyledText::ContentsChanged() noexcept {
  // Set before anything can fail, so that each early exit leaves it set.
  stale_ = true;
  CrUnits joined;
  for (int32_t i = 0; i < count_; ++i) {
    if (!joined.AppendRecord(StyleRunTextOf(runs_[i]))) return;
  }
  if (ShowText(joined)) stale_ = false;
}

bool WindowCrText(HWND window, CrUnits* text) noexcept {
  const int32_t length = int32_t(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
  if (length <= 0) return text->AssignUnits(u"", 0);
  auto* units = static_cast<char16_t*>(RtAlloc((size_t(length) + 1) * sizeof(char16_t)));
  if (!units) return false;
  // WM_GETTEXTLENGTH may report more than there is, so the count returned here is the one used.
  const int32_t got = int32_t(SendMessageW(window, WM_GETTEXT, WPARAM(length + 1),
                                           reinterpret_cast<LPARAM>(units)));
  const bool assigned = text->AssignUnits(units, got < 0 ? 0 : got);
  RtFree(units);
  return assigned;
}
