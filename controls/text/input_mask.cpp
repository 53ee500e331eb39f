#include "controls/text/input_mask.h"

#include <cstring>

#include "controls/text/mask_walk.h"
#include "core/base/check.h"
#include "core/base/memory.h"
#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "core/strings/string_core.h"
#include "core/strings/string_factory.h"
#include "text/numbers/locale_separators.h"

namespace {

// The factory's full mapping, one character at a time (only non-ASCII
// characters get here, so a masked field with ASCII input allocates
// nothing for it).
int32_t FactoryCaseMap(void*, bool upper, const uint8_t* character, uint32_t length, uint8_t* out,
                       uint32_t capacity) {
  StringRecord* one = StringMake(character, length, Encoding::UTF8);
  if (!one) return -1;
  StringFactory* factory = StringFactoryGet();
  StringRecord* mapped = upper ? factory->CaseMapUpper(one) : factory->CaseMapLower(one);
  StringRelease(one);
  if (!mapped) return -1;
  StringRecord* utf8 = nullptr;
  StringToUTF8(&mapped, &utf8);
  StringRelease(mapped);
  if (!utf8) return -1;
  const uint32_t n = utf8->length;
  int32_t written = 0;
  if (n <= capacity && n > 0 && StringEncodingTag(utf8) == Encoding::UTF8) {
    std::memcpy(out, StringBytes(utf8), n);
    written = int32_t(n);
  }
  StringRelease(utf8);
  return written;
}

MaskText TextOf(StringRecord* record) {
  return record ? MaskText{StringBytes(record), record->length} : MaskText{};
}

bool IsUtf8(StringRecord* record) {
  return !record || record->length == 0 || record->encoding == Encoding::UTF8;
}

// A new UTF-8 record in the holder (when given), releasing what it held.
bool Store(StringRecord** holder, const MaskBuffer* bytes) {
  if (!holder) return true;
  StringRecord* made = bytes ? StringMake(bytes->bytes(), bytes->length(), Encoding::UTF8) : nullptr;
  StringHolderAdopt(holder, made);
  return made || !bytes;
}

}  // namespace

RT_ENTRY bool TextEditMaskCheck(StringRecord** text, StringRecord** mask, StringRecord** accepted,
                                StringRecord** following) noexcept {
  // The separators' reader falls back to the C locale's when it runs out of
  // memory, which would check the text against the wrong separators: any
  // refused allocation on the way makes the whole check give nothing.
  const uint32_t failuresBefore = RtAllocFailureCount();
  StringRecord* text8 = nullptr;
  StringRecord* mask8 = nullptr;
  StringRecord *thousands = nullptr, *decimal = nullptr, *date = nullptr, *time = nullptr;
  StringToUTF8(text, &text8);
  StringToUTF8(mask, &mask8);
  LocaleSeparatorsGet(&thousands, &decimal, &date, &time);
  MaskOutcome outcome = MaskOutcome::kNoMemory;
  MaskBuffer acceptedBytes, followingBytes;
  const bool converted = (text8 || StringLength(text) == 0) && (mask8 || StringLength(mask) == 0);
  const bool separatorsRead = thousands && decimal && date && time;
  if (converted && separatorsRead) {
    if (!IsUtf8(text8) || !IsUtf8(mask8)) {
      RT_CHECK_FAILED("the text or the mask is not UTF-8 after conversion");
      outcome = MaskOutcome::kFails;
    } else {
      const MaskSeparators separators{TextOf(thousands), TextOf(decimal), TextOf(date),
                                      TextOf(time)};
      outcome = MaskWalk(TextOf(text8), TextOf(mask8), separators, &FactoryCaseMap, nullptr,
                         &acceptedBytes, following ? &followingBytes : nullptr);
    }
  }
  StringRelease(text8);
  StringRelease(mask8);
  StringRelease(thousands);
  StringRelease(decimal);
  StringRelease(date);
  StringRelease(time);

  if (RtAllocFailureCount() != failuresBefore) outcome = MaskOutcome::kNoMemory;
  if (outcome == MaskOutcome::kReserved) {
    RaiseWithCMessage(&InvalidArgumentExceptionDescriptor, 0,
                      "The character '~' is reserved and cannot be used in an input mask.");
    outcome = MaskOutcome::kFails;
  }
  if (outcome == MaskOutcome::kNoMemory) {
    Store(accepted, nullptr);
    Store(following, nullptr);
    return false;
  }
  const bool fits = outcome == MaskOutcome::kFits;
  bool stored = Store(accepted, &acceptedBytes);
  stored = Store(following, fits ? &followingBytes : nullptr) && stored;
  if (!stored) {
    // All or nothing: a caller must not complete a text it was half given.
    Store(accepted, nullptr);
    Store(following, nullptr);
    return false;
  }
  return fits;
}
