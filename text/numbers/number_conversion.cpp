/*
 * Unpacks the result records of number formatters and converters into plain values, raising the
 * error a record holds in place of a value. The three NumberResult functions destroy the record
 * they are given, so a caller must not use it afterwards. NumberTextUTF8 and RaiseNotADigit serve
 * code that reads numbers from text.
 */
#include "text/numbers/number_conversion.h"

#include <string>

#include "core/exceptions/exception_classes.h"
#include "core/exceptions/raise.h"
#include "text/encodings/charset_converter.h"
#include "text/records/text_concat.h"
#include "text/records/text_conversions.h"
#include "text/records/text_holder.h"

namespace {

// Raises the record's error when it has no value; true when it has one.
bool ValueOrRaise(ResultRecord* record) {
  if (record->hasValue) return true;
  // The raise takes a reference of its own; the record still drops its one.
  RtRaiseException(record->error);
  return false;
}

}  // namespace

TextRecord* NumberResultText(ResultRecord* record) noexcept {
  // The text is retained before the record is destroyed, so the caller's reference outlives the
  // record.
  TextRecord* text = ValueOrRaise(record) ? TextRetain(ResultText(record)) : nullptr;
  ResultDestroy(record);
  return text;
}

int64_t NumberResultInt64(ResultRecord* record) noexcept {
  const int64_t value = ValueOrRaise(record) ? ResultInt64(record) : 0;
  ResultDestroyPlain(record);
  return value;
}

double NumberResultDouble(ResultRecord* record) noexcept {
  const double value = ValueOrRaise(record) ? ResultDouble(record) : 0.0;
  ResultDestroyPlain(record);
  return value;
}

bool NumberTextUTF8(TextRecord* text, std::vector<uint8_t>* bytes) noexcept {
  bytes->clear();
  ByteVectorSink sink(bytes);
  ResultRecord result{};
  UTF8TextConverterGet()->Encode(&result, &text, 0, &sink);
  const bool encoded = ValueOrRaise(&result);
  ResultDestroyPlain(&result);
  if (!encoded) return false;
  // The closing zero counts in the size of `bytes`: "12" leaves 3 bytes.
  const uint8_t zero = 0;
  if (!sink.Append(&zero, 1)) {
    RaiseOutOfMemory();
    return false;
  }
  return true;
}

void RaiseNotADigit(uint32_t codePoint, const char* trail) noexcept {
  TextHolder lead, character, tail, joined, message;
  TextFromUTF8(lead.out(), "The character \"");
  character = TextHolder::Adopt(TextFromCodePoint(int32_t(codePoint)));
  TextFromUTF8(tail.out(), trail);
  TextConcat(joined.out(), lead.get(), character.get());
  TextConcat(message.out(), joined.get(), tail.get());
  // release() gives up the holder's reference to the message, while the other holders drop theirs
  // on return.
  RaiseWithTextMessage(&UnsupportedFormatExceptionDescriptor, 0, message.release());
}
