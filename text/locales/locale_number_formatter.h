// What number conversions that take a locale require of its formatter.
#pragma once

#include "text/records/result_record.h"

// Every operation fills the caller's out record first. Text arguments come
// as a TextRecord "by value": the formatter owns that reference. Text
// results in a holder carry one reference for the caller.
class LocaleNumberFormatter {
 public:
  virtual ~LocaleNumberFormatter();
  // value is always below 2^63.
  virtual ResultRecord* FormatUnsignedWithPattern(ResultRecord* out, uint64_t value,
                                                  TextRecord* pattern) noexcept = 0;
  virtual TextRecord** FormatUnsigned(TextRecord** out, uint64_t value) noexcept = 0;
  virtual ResultRecord* FormatSignedWithPattern(ResultRecord* out, int64_t value,
                                                TextRecord* pattern) noexcept = 0;
  virtual TextRecord** FormatSigned(TextRecord** out, int64_t value) noexcept = 0;
  // value counts ten-thousandths (the Currency type).
  virtual TextRecord** FormatCurrency(TextRecord** out, int64_t value) noexcept = 0;
  virtual ResultRecord* FormatDoubleWithPattern(ResultRecord* out, double value,
                                                TextRecord* pattern) noexcept = 0;
  virtual TextRecord** FormatDouble(TextRecord** out, double value) noexcept = 0;
  // int64_t result.
  virtual ResultRecord* ParseInteger(ResultRecord* out, TextRecord* text) noexcept = 0;
  // int64_t result counting ten-thousandths.
  virtual ResultRecord* ParseCurrency(ResultRecord* out, TextRecord* text) noexcept = 0;
  // double result.
  virtual ResultRecord* ParseDouble(ResultRecord* out, TextRecord* text) noexcept = 0;
};
