#include "shell/app/shell_install.h"

#include "core/exceptions/exception_dispatch.h"
#include "shell/app/unhandled_exception.h"
#include "shell/catalogues/catalogue_files.h"
#include "text/catalogues/message_catalogue.h"

void ShellInstall() noexcept {
  UnhandledExceptionDecisionSet(&AppUnhandledException);
  MessageCatalogFileReaderSet(&MessageCatalogFileRead);
}
