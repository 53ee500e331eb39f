/*
 * Lends the text to the installed presenter and then gives up the caller's count, so a presenter
 * that keeps the text must retain it.
 */
#include "core/startup/startup_text.h"

#include "core/strings/string_core.h"

namespace {
StartupTextPresenter g_presenter = nullptr;
}  // namespace

RT_ENTRY void StartupTextPresent(int32_t width, int32_t height, StringByValue text) noexcept {
  if (text && g_presenter) g_presenter(width, height, text);
  StringRelease(text);
}

StartupTextPresenter StartupTextPresenterSet(StartupTextPresenter presenter) noexcept {
  StartupTextPresenter previous = g_presenter;
  g_presenter = presenter;
  return previous;
}
