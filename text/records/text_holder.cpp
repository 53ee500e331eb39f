/*
 * Copies, assigns and releases one-word holders of counted text records.
 */
#include "text/records/text_holder.h"

RT_ENTRY TextRecord** TextHolderCopy(TextRecord** out, TextRecord* const* source) noexcept {
  *out = source ? TextRetain(*source) : nullptr;
  return out;
}

RT_ENTRY TextRecord** TextHolderAssign(TextRecord** target, TextRecord* const* source) noexcept {
  TextRecord* incoming = source ? *source : nullptr;
  if (incoming == *target) return target;
  TextRetain(incoming);
  TextRecord* old = *target;
  *target = incoming;
  // Released last, so that *target has already stopped pointing at a record this call may free.
  TextRelease(old);
  return target;
}

RT_ENTRY void TextHolderRelease(TextRecord** holder) noexcept {
  if (!holder) return;
  TextRecord* old = *holder;
  *holder = nullptr;
  TextRelease(old);
}
