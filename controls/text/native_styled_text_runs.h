// What the three native styled-text objects share: the list of style runs,
// kept by the library (no window keeps runs), and the text the runs make.
#pragma once

#include "controls/text/native_styled_text.h"
#include "controls/text/styled_text_units.h"
#include "core/base/memory.h"

class RunListStyledText : public NativeStyledText {
 public:
  RT_HEAP_ALLOCATED
  ~RunListStyledText() override;

  int32_t RunCount() noexcept override { return count_; }
  RuntimeObject* RunAt(int32_t index) noexcept override;
  void RunInsert(RuntimeObject* run, int32_t index) noexcept override;
  void RunAppend(RuntimeObject* run) noexcept override;
  void RunRemove(int32_t index) noexcept override;
  // Where run `index` starts in the joined text; the run count gives its
  // end; -1 outside.
  int32_t RunIndexValue(int32_t index) noexcept override;
  // The window's text becomes the shown texts of the runs joined. When
  // memory runs out on the way, the next TextGet tries again, so the text
  // read is always the runs' text.
  void ContentsChanged() noexcept override;

 protected:
  // Shows `text` (CR line ends, zero-terminated) in the window. False when
  // memory ran out before the window changed.
  virtual bool ShowText(const CrUnits& text) noexcept = 0;
  // Catches up with a ContentsChanged that ran out of memory.
  void Resync() noexcept {
    if (stale_) ContentsChanged();
  }

 private:
  bool stale_ = false;
  RuntimeObject** runs_ = nullptr;
  int32_t count_ = 0, capacity_ = 0;
};

// The window text of `window` (CR line ends). False when memory ran out.
bool WindowCrText(HWND window, CrUnits* text) noexcept;
