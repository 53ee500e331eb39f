// The process-locale helper of the text tests (and, through texts.h, the
// shared text helpers).
#pragma once

#include <clocale>
#include <string>

#include "tests/support/texts.h"

// While alive, the C run-time's process locale writes and reads numbers with a
// decimal comma (as an application that calls setlocale may leave it); the
// previous setting comes back at the end. active() is false when the system
// has no such locale.
class DecimalCommaProcessLocale {
 public:
  DecimalCommaProcessLocale() {
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    saved_ = previous ? previous : "C";
    active_ = std::setlocale(LC_NUMERIC, "German_Germany.1252") ||
              std::setlocale(LC_NUMERIC, "de-DE");
  }
  ~DecimalCommaProcessLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  DecimalCommaProcessLocale(const DecimalCommaProcessLocale&) = delete;
  DecimalCommaProcessLocale& operator=(const DecimalCommaProcessLocale&) = delete;
  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};
