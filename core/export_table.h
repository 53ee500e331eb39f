// The one list of the library's exported entry points.
//
// cmake/gen_def.cmake turns every RT_EXPORT line into a line of the DLL's
// module-definition file; tests/core/test_exports.cpp resolves every name with
// GetProcAddress on the built DLL. Nothing else decides what is exported.
// One name per line, grouped by family. RT_EXPORT_AS(name, symbol) exports
// `symbol` under `name`, for the few names the Windows headers already use.
#ifndef RT_EXPORT
#error "define RT_EXPORT(name) before including the export table"
#endif
#ifndef RT_EXPORT_AS
#define RT_EXPORT_AS(name, symbol) RT_EXPORT(name)
#endif

// ---- Failed checks ----------------------------------------------------------
RT_EXPORT(CheckFailed)
RT_EXPORT(CheckFailedFormat)

// ---- String records and holders ---------------------------------------------
RT_EXPORT(StringRecordAllocate)
RT_EXPORT(StringRelease)

// ---- Objects -------------------------------------------------------------------
RT_EXPORT(ObjectRetain)
RT_EXPORT(ObjectRelease)
RT_EXPORT(NewObject)
RT_EXPORT(ObjectDestroy)
RT_EXPORT(ObjectIsA)

// ---- Raising exceptions ----------------------------------------------------------
RT_EXPORT_AS(RaiseException, RtRaiseException)
RT_EXPORT(RaiseNewException)
RT_EXPORT(RaiseWithMessage)
RT_EXPORT(RaiseWithTextMessage)
RT_EXPORT(RaiseNilObject)
RT_EXPORT(RaiseOutOfBounds)
RT_EXPORT(RaiseTypeMismatch)

// ---- UTF-16 text -----------------------------------------------------------------
RT_EXPORT(TextRetain)
RT_EXPORT(TextRelease)

#undef RT_EXPORT_AS
