/*
 * Creates, shares and frees text records; the live total rises in TextRecordNew and falls when
 * TextRelease drops the last reference.
 */
#include "text/text_record.h"

#include <cstdlib>

namespace {
int32_t g_liveTexts = 0;
}

int32_t TextLiveRecordCount() noexcept { return g_liveTexts; }

TextRecord* TextRecordNew(char16_t* units, int32_t length, int32_t graphemes) noexcept {
  if (!units || length < 1) {
    delete[] units;
    return nullptr;
  }
  auto* record = static_cast<TextRecord*>(std::calloc(1, sizeof(TextRecord)));
  if (!record) {
    delete[] units;
    return nullptr;
  }
  record->count = 1;
  record->units = units;
  record->length = length;
  record->graphemes = graphemes;
  ++g_liveTexts;
  return record;
}

RT_ENTRY TextRecord* TextRetain(TextRecord* record) noexcept {
  // The count is a plain integer, so two threads must not retain or release one record at the same
  // time.
  if (record) ++record->count;
  return record;
}

RT_ENTRY void TextRelease(TextRecord* record) noexcept {
  if (!record) return;
  if (--record->count != 0) return;
  delete[] record->units;
  record->units = nullptr;
  delete static_cast<char*>(record->auxiliary);
  record->auxiliary = nullptr;
  --g_liveTexts;
  // The record came from calloc, so it goes back through free.
  std::free(record);
}
