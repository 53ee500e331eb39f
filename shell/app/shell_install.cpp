#include "shell/app/shell_install.h"

#include "core/exceptions/exception_dispatch.h"
#include "core/windows/window_services.h"
#include "shell/app/unhandled_exception.h"
#include "shell/windowing/window_view.h"

namespace {
void* FrontWindowHandle() {
  WindowView* view = FrontWindowView();
  return view ? view->Handle() : nullptr;
}
}  // namespace

void ShellInstall() noexcept {
  UnhandledExceptionDecisionSet(&AppUnhandledException);
  FrontWindowProviderSet(&FrontWindowHandle);
}
