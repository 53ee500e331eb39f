// The start-up text some code images carry, shown before the code runs.
#pragma once

#include "core/strings/string_record.h"

// Shows `text` (taken over) in a box of about width x height pixels
// through the presenter the shell installs; without one (or for a null
// text) nothing is shown. The text is released in every case.
RT_ENTRY void StartupTextPresent(int32_t width, int32_t height, StringByValue text) noexcept;

using StartupTextPresenter = void (*)(int32_t width, int32_t height, StringRecord* text);
// Installs the presenter (the text is borrowed by it); returns the previous.
StartupTextPresenter StartupTextPresenterSet(StartupTextPresenter presenter) noexcept;
