// The ICU libraries beside the test programs carry real data: a stub data
// library opens nothing, and every text operation would quietly degrade.
#include <unicode/ubrk.h>
#include <unicode/ucol.h>
#include <unicode/uclean.h>

#include "tests/support/harness.h"
#include "tests/text/icu_locale_pin.h"

TEST(IcuSmoke, CharacterBreakIteratorOpensWithRealRules) {
  UErrorCode status = U_ZERO_ERROR;
  u_init(&status);
  ASSERT_TRUE(U_SUCCESS(status)) << "u_init: " << u_errorName(status);

  // e + combining acute, x, a regional-indicator flag: three clusters only
  // when the break rules are present.
  const UChar text[] = {0x0065, 0x0301, 0x0078, 0xD83C, 0xDDE9, 0xD83C, 0xDDEA};
  status = U_ZERO_ERROR;
  UBreakIterator* breaks = ubrk_open(UBRK_CHARACTER, "", text, 7, &status);
  ASSERT_TRUE(U_SUCCESS(status)) << "ubrk_open: " << u_errorName(status);
  ASSERT_NE(breaks, nullptr);
  int clusters = 0;
  ubrk_first(breaks);
  while (ubrk_next(breaks) != UBRK_DONE) ++clusters;
  ubrk_close(breaks);
  EXPECT_EQ(clusters, 3);
}

TEST(IcuSmoke, GermanCollatorOpensWithItsTailoring) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open("de", &status);
  ASSERT_TRUE(U_SUCCESS(status)) << "ucol_open(de): " << u_errorName(status);
  ASSERT_NE(collator, nullptr);
  // German uses the root order (ICU reports U_USING_DEFAULT_WARNING for it,
  // a success status); the root rules themselves come from the data library.
  const UChar a[] = {0x00E4};  // ä sorts with a, before b
  const UChar b[] = {0x0062};
  EXPECT_EQ(ucol_strcoll(collator, a, 1, b, 1), UCOL_LESS);
  ucol_close(collator);

  // A tailored locale: Swedish sorts a-umlaut after z.
  status = U_ZERO_ERROR;
  UCollator* swedish = ucol_open("sv", &status);
  ASSERT_TRUE(U_SUCCESS(status)) << "ucol_open(sv): " << u_errorName(status);
  const UChar z[] = {0x007A};
  EXPECT_EQ(ucol_strcoll(swedish, a, 1, z, 1), UCOL_GREATER);
  ucol_close(swedish);
}

TEST(IcuSmoke, DefaultLocaleIsPinned) { EXPECT_STREQ(uloc_getDefault(), "en_US"); }
