/*
 * Turns a failed check into one line of text, hands it to the debug output reporter and then to
 * the standard error one, and returns to the caller. CheckFailedFormat only builds the detail and
 * passes it to CheckFailed, which replaces null texts and fetches each reporter through
 * FailedCheckReporterGet. An installed reporter takes precedence over the default in the same
 * slot.
 */
#include "core/base/check.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr char kSourceRoot[] = "src/runtime/";
static_assert(sizeof(kSourceRoot) - 1 == 12);

const char* OrEmpty(const char* text) { return text ? text : ""; }

// The detail must not be null, as its first character is read. Message "Bad count" with detail
// "n=3" at a.cpp:7 gives "Failed check at a.cpp:7: Bad count (n=3)"; an empty detail drops the
// parentheses too.
void FormatReport(char* out, size_t size, const char* detail, const char* file, int32_t line,
                  const char* message, const char* extra) {
  std::snprintf(out, size, "Failed check at %s:%d: %s%s%s%s%s\n", file, int(line), message,
                *detail ? " (" : "", detail, *detail ? ")" : "", extra);
}

class DebugOutputReporter final : public FailedCheckReporter {
 public:
  void Report(const char* detail, const char* file, int32_t line, const char* message,
              const char* extra) noexcept override {
    char text[1024];
    FormatReport(text, sizeof text, detail, file, line, message, extra);
    // UTF-16 never needs more units than UTF-8 needs bytes, so the same size is enough. The length
    // -1 converts the terminator as well.
    wchar_t wide[1024];
    if (MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 1024) > 0) OutputDebugStringW(wide);
  }
};

class StandardErrorReporter final : public FailedCheckReporter {
 public:
  void Report(const char* detail, const char* file, int32_t line, const char* message,
              const char* extra) noexcept override {
    char text[1024];
    FormatReport(text, sizeof text, detail, file, line, message, extra);
    std::fputs(text, stderr);
    std::fflush(stderr);
  }
};

FailedCheckReporter* g_defaults[2];
FailedCheckReporter* g_installed[2];

}  // namespace

FailedCheckReporter* FailedCheckReporterGet(int which) noexcept {
  if (which != 1 && which != 2) return nullptr;
  const int i = which - 1;
  if (g_installed[i]) return g_installed[i];
  // If the allocation fails the slot stays null, so that report is skipped and the next call tries
  // again.
  if (!g_defaults[i]) {
    if (i == 0)
      g_defaults[i] = new (std::nothrow) DebugOutputReporter;
    else
      g_defaults[i] = new (std::nothrow) StandardErrorReporter;
  }
  return g_defaults[i];
}

FailedCheckReporter* FailedCheckReporterSet(int which, FailedCheckReporter* reporter) noexcept {
  if (which != 1 && which != 2) return nullptr;
  FailedCheckReporter* previous = g_installed[which - 1];
  // A default already made stays in its own slot and serves again once null is installed.
  g_installed[which - 1] = reporter;
  return previous;
}

RT_ENTRY void CheckFailed(const char* file, int32_t line, const char* message, const char* detail,
                          const char* extra) noexcept {
  file = OrEmpty(file);
  if (std::strncmp(file, kSourceRoot, sizeof(kSourceRoot) - 1) == 0) file += sizeof(kSourceRoot) - 1;
  for (int which = 1; which <= 2; ++which) {
    if (FailedCheckReporter* sink = FailedCheckReporterGet(which))
      sink->Report(OrEmpty(detail), file, line, OrEmpty(message), OrEmpty(extra));
  }
}

RT_ENTRY void CheckFailedFormat(const char* file, int32_t line, const char* message,
                                const char* empty, const char* format, ...) noexcept {
  // Starting empty lets a null format report without a detail. Longer details are cut at 511
  // characters.
  char detail[512] = "";
  if (format) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
  }
  CheckFailed(file, line, message, detail, empty);
}
