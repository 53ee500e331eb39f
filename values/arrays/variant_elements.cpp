// Dynamic-value elements of typed arrays.
#include "values/arrays/internal.h"
#include "values/variants/variant.h"
#include "values/variants/variant_services.h"

namespace array_impl {

void VariantElementRetain(uint32_t element) noexcept { VariantRetain(element); }

void VariantElementRelease(uint32_t element) noexcept { VariantRelease(element); }

// Values are found as the value map finds its keys: numbers by value,
// strings and texts ignoring case, objects by identity.
bool VariantElementEquals(uint32_t a, uint32_t b) noexcept {
  return a == b || ValueEquals(a, b) == 0;
}

}  // namespace array_impl
