// The entry points that the debugger agent exports, one name per line, grouped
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

// ---- Debugger services -----------------------------------------------------------
RT_EXPORT(DebugPause)
RT_EXPORT(DebugBreakNow)
RT_EXPORT(DebugSendValueEvent)

// ---- Debugger agent --------------------------------------------------------------------
RT_EXPORT(DebugHostInstall)
RT_EXPORT(DebugSetAddress)
RT_EXPORT(DebugStatementHook)
RT_EXPORT(DebugExceptionBreakModeSet)
RT_EXPORT(DebugExceptionHook)
RT_EXPORT(DebugObjectFreedHook)
RT_EXPORT(DebugNotifyAndBreak)
RT_EXPORT(DebugQuit)
RT_EXPORT(DebugRetainedObjectAdd)

// ---- Inter-process channel -------------------------------------------------------------
RT_EXPORT(LocalChannelClassRef)
RT_EXPORT(LocalChannelPathSet)
RT_EXPORT(LocalChannelPathGet)
RT_EXPORT(LocalChannelHasError)
RT_EXPORT(LocalChannelLastErrorCode)
RT_EXPORT(LocalChannelConnect)
RT_EXPORT(LocalChannelListen)
RT_EXPORT(LocalChannelPoll)
RT_EXPORT(LocalChannelPollAndFlush)
RT_EXPORT(LocalChannelClose)
RT_EXPORT(LocalChannelRead)
RT_EXPORT(LocalChannelReadAll)
RT_EXPORT(LocalChannelLookahead)
RT_EXPORT(LocalChannelWrite)
RT_EXPORT(LocalChannelIsConnected)
RT_EXPORT(LocalChannelIsEnded)
RT_EXPORT(LocalChannelBytesAvailable)
RT_EXPORT(LocalChannelBytesLeftToWrite)
RT_EXPORT(LocalChannelIsListening)
