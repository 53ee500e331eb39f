// Shared test seams: a capture of failed checks, a capture of raises, and a
// fixture that fails a test which leaks or over-releases records or objects.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/check.h"
#include "core/objects/object.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_record.h"
#include "core/strings/text_record.h"

struct CheckReport {
  std::string detail, file;
  int32_t line;
  std::string message, extra;
};

// Installed as reporter 2 for the whole test run by the test main.
class CheckCapture final : public FailedCheckReporter {
 public:
  void Report(const char* detail, const char* file, int32_t line, const char* message,
              const char* extra) noexcept override;
  std::vector<CheckReport> reports;
  static CheckCapture& Instance();
};

// Number of failed checks reported since the start of the run.
inline size_t CheckCount() { return CheckCapture::Instance().reports.size(); }

// While alive, every raise is captured (one reference kept per exception)
// instead of reaching the frame walk.
class RaiseCapture {
 public:
  RaiseCapture();
  ~RaiseCapture();
  RaiseCapture(const RaiseCapture&) = delete;
  RaiseCapture& operator=(const RaiseCapture&) = delete;
  size_t count() const { return raised_.size(); }
  RuntimeObject* last() const { return raised_.empty() ? nullptr : raised_.back(); }
  const std::vector<RuntimeObject*>& all() const { return raised_; }
  // Name of the class of the last exception, "" when none or null.
  std::string lastClassName() const;
  void clear();

 private:
  static void Hook(RuntimeObject* exception, void* context);
  std::vector<RuntimeObject*> raised_;
};

// Fails the test when string records, text records, objects or heap blocks
// of the library made during it are still alive at its end (or more were
// freed than made), and when a
// failed check was reported that the test did not expect. A test that
// expects failed checks calls ExpectChecks(n).
class LeakCheckedTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void ExpectChecks(size_t n) { expectedChecks_ += n; }
  size_t ChecksSinceStart() const { return CheckCount() - checksAtStart_; }

 private:
  int32_t strings_ = 0, texts_ = 0, objects_ = 0, blocks_ = 0;
  size_t checksAtStart_ = 0, expectedChecks_ = 0;
};
