// The entry points that the text layer exports, one name per line, grouped
// by family. cmake/gen_def.cmake joins every layer's list into the DLL's
// module-definition file; tests/library/test_exports.cpp checks the DLL's
// export directory against the joined lists. RT_EXPORT_AS(name, symbol)
// exports `symbol` under `name`, for the few names the Windows headers
// already use.
#ifndef RT_EXPORT
#error "define RT_EXPORT(name) before including an export list"
#endif
#ifndef RT_EXPORT_AS
#define RT_EXPORT_AS(name, symbol) RT_EXPORT(name)
#endif

// ---- UTF-16 text -----------------------------------------------------------------
RT_EXPORT(TextHolderCopy)
RT_EXPORT(TextHolderAssign)
RT_EXPORT(TextHolderRelease)
RT_EXPORT(TextCharacterCount)
RT_EXPORT(TextLength)
RT_EXPORT(TextIsEmpty)
RT_EXPORT(TextConcat)
RT_EXPORT(TextConcatMethod)
RT_EXPORT(TextCompareWithOptions)
RT_EXPORT(TextCompare)
RT_EXPORT(TextEquals)
RT_EXPORT(TextIndexOf)
RT_EXPORT(LocaleIdentifier)
RT_EXPORT(BreakIteratorOpen)
RT_EXPORT(CollatorOpen)

// ---- Locales and number formatting ---------------------------------------------
RT_EXPORT(ResultHasValue)
RT_EXPORT(ResultValue)
RT_EXPORT(ResultError)
RT_EXPORT(ResultDestroy)
RT_EXPORT(ResultDestroyPlain)
RT_EXPORT(LocaleImplementationCreate)
RT_EXPORT(LocaleObjectFromIdentifier)
RT_EXPORT(LocaleObjectCurrent)

// ---- Text encodings ----------------------------------------------------------------
RT_EXPORT(TextEncodingCharsetName)
RT_EXPORT(TextFromString)
RT_EXPORT(TextFromCString)
RT_EXPORT(TextFromBytes)
RT_EXPORT(TextFromUTF8)
RT_EXPORT(TextFromUTF8Bytes)
RT_EXPORT(TextHolderFromUTF8)
RT_EXPORT(TextFromWideCString)
RT_EXPORT(TextFromStringByEncoding)
RT_EXPORT(TextFromCodePoint)
RT_EXPORT(TextFirstCodePoint)
RT_EXPORT(TextToString)
RT_EXPORT(TextToUTF8ByteString)
RT_EXPORT(TextFormatCLocale)
RT_EXPORT(TextEncodingObjectDecode)
RT_EXPORT(TextEncodingObjectEncode)
RT_EXPORT(TextEncodingObjectFromId)
RT_EXPORT(TextEncodingObjectFromName)
RT_EXPORT(UTF8TextConverterGet)
RT_EXPORT(CharsetConverterOpen)
RT_EXPORT(TextConverterLookup)
RT_EXPORT(TextConverterInit)
RT_EXPORT(TextConverterRegister)

// ---- Dynamic values --------------------------------------------------------------
RT_EXPORT(CLocaleParseDouble)

// ---- Character-set names -------------------------------------------------------------
RT_EXPORT(TextEncodingNameQuery)
