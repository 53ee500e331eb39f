// Failed internal checks: reported, never fatal.
#pragma once

#include "core/base/api.h"

// A sink for failed-check reports. Two are made on first use: reporter 1
// writes through the debug output; reporter 2 writes to standard error until
// something (the debugger channel, a test) installs its own.
class FailedCheckReporter {
 public:
  virtual ~FailedCheckReporter() = default;
  // (detail, source file without the source-root prefix, line, message, extra)
  virtual void Report(const char* detail, const char* file, int32_t line, const char* message,
                      const char* extra) noexcept = 0;
};

// Reports to both reporters in turn and returns; the caller carries on with a
// neutral result. Null texts are read as empty. A source file that begins
// with the 12-character source-root prefix "src/runtime/" is reported without it.
RT_ENTRY void CheckFailed(const char* file, int32_t line, const char* message, const char* detail,
                          const char* extra) noexcept;

// As CheckFailed, with the detail formatted by printf rules from `format` and
// up to two 32-bit values.
RT_ENTRY void CheckFailedFormat(const char* file, int32_t line, const char* message,
                                const char* empty, const char* format, ...) noexcept;

// Reporter `which` (1 or 2), made on first use; null when it could not be made.
FailedCheckReporter* FailedCheckReporterGet(int which) noexcept;

// Installs `reporter` (borrowed, may be null for the default) as reporter
// `which` and returns the one it replaces (null when that was the default).
FailedCheckReporter* FailedCheckReporterSet(int which, FailedCheckReporter* reporter) noexcept;

// Shorthand for the library's own checks.
#define RT_CHECK_FAILED(message) CheckFailed(__FILE__, __LINE__, (message), "", "")
