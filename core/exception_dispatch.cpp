/*
 * Reports a failed check for the exception it is handed, then releases it.
 */
#include "core/exception_dispatch.h"

#include "core/check.h"

void ExceptionDispatch(RuntimeObject* exception) noexcept {
  RT_CHECK_FAILED("exception raised with no handler installed");
  ObjectRelease(exception);
}
