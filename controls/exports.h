// The entry points that the controls layer exports, one name per line,
// grouped by family. cmake/gen_def.cmake joins every layer's list into the
// DLL's module-definition file; tests/library/test_exports.cpp checks the
// DLL's export directory against the joined lists.
#ifndef RT_EXPORT
#error "define RT_EXPORT(name) before including an export list"
#endif
#ifndef RT_EXPORT_AS
#define RT_EXPORT_AS(name, symbol) RT_EXPORT(name)
#endif

// ---- Movie objects ------------------------------------------------------------
RT_EXPORT(MovieClassRef)
