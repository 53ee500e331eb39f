// Pins ICU's default locale for a whole test program: under Wine it would
// otherwise follow the Wine user's locale, and the null-identifier paths
// with it.
#pragma once

#include <gtest/gtest.h>
#include <unicode/uloc.h>

class IcuDefaultLocalePin : public ::testing::Environment {
 public:
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("en_US", &status);
    ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  }
};

inline ::testing::Environment* const kIcuDefaultLocalePin =
    ::testing::AddGlobalTestEnvironment(new IcuDefaultLocalePin);
