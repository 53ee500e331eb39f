// The entry points that the plug-in host exports, one name per line, grouped
// by family (see core/exports.h for the form).
#ifndef RT_EXPORT
#error "define RT_EXPORT(name) before including an export list"
#endif
#ifndef RT_EXPORT_AS
// The includer defines RT_EXPORT first and so decides what each line below expands to. No include
// guard stands here, so the list can be expanded again under another definition. This fallback
// serves an includer that needs only the names: an entry exported under a different symbol then
// loses that symbol, so RT_EXPORT_AS(Foo, Bar) becomes RT_EXPORT(Foo). An includer that needs the
// symbols has to define RT_EXPORT_AS before the include, as the #ifndef keeps that definition. The
// entries of this list use RT_EXPORT alone and expand alike either way. Neither macro is undefined
// at the end.
#define RT_EXPORT_AS(name, symbol) RT_EXPORT(name)
#endif

// ---- Plug-in loading --------------------------------------------------------------
RT_EXPORT(PluginNodeConstruct)
RT_EXPORT(PluginLoadFromFile)
RT_EXPORT(PluginLoadPending)
RT_EXPORT(PluginSetFunctionTable)
RT_EXPORT(PluginSetApiLevel)
RT_EXPORT(PluginMarkCurrent)

// ---- Run-time function lookup -------------------------------------------------------
RT_EXPORT(PluginRuntimeFunctionLookup)
RT_EXPORT(PluginAuxFunctionLookup)
RT_EXPORT(BuiltinFunctionDeclarationAt)
RT_EXPORT(BuiltinFunctionByDeclaration)
RT_EXPORT(PluginFunctionNotAvailable)

// ---- Declarations and type codes ---------------------------------------------------
RT_EXPORT(ParameterDescriptorInit)
RT_EXPORT(ParameterDescriptorRelease)
RT_EXPORT(ParameterDescriptorAssign)
RT_EXPORT(ParameterArrayReserve)
RT_EXPORT(ParameterArrayAppend)
RT_EXPORT(ParameterArrayAt)
RT_EXPORT(ParsedDeclarationInit)
RT_EXPORT(ParsedDeclarationRelease)
RT_EXPORT(DeclTokenNext)
RT_EXPORT(DeclTokenNextAlt)
RT_EXPORT(PluginDeclarationParse)
RT_EXPORT(DeclarationsEqual)
RT_EXPORT(DeclarationResultsCompatible)
RT_EXPORT(ParameterTypesEqual)
RT_EXPORT(TypeCodeToTypeName)
RT_EXPORT(TypeCodeArrayRead)
RT_EXPORT(MemberDeclarationText)
RT_EXPORT(ClassMethodCount)
RT_EXPORT(ClassMethodEntryAt)
RT_EXPORT(ClassMethodDeclarationAt)
RT_EXPORT(ClassPropertyCount)
RT_EXPORT(ParameterTypesAcceptable)

// ---- Plug-in symbol tables and classes by name --------------------------------------
RT_EXPORT(PluginControlTableInsert)
RT_EXPORT(PluginControlTableFind)
RT_EXPORT(PluginMemberTableInsert)
RT_EXPORT(PluginMemberTableFind)
RT_EXPORT(PluginClassTableInsert)
RT_EXPORT(PluginClassTableFind)
RT_EXPORT(PluginTimerMapSet)
RT_EXPORT(PluginTimerMapFind)
RT_EXPORT(ClassFindByName)
RT_EXPORT(PluginClassByName)
