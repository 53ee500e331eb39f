#include "shell/app/shell_install.h"

#include "core/exceptions/exception_dispatch.h"
#include "shell/app/unhandled_exception.h"

void ShellInstall() noexcept { UnhandledExceptionDecisionSet(&AppUnhandledException); }
