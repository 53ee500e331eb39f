// The entry points that the application shell exports, one name per line, grouped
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

// ---- Exception dispatch -------------------------------------------------------
RT_EXPORT(AppUnhandledException)

// ---- File items ---------------------------------------------------------------------
RT_EXPORT(AppExecutableFile)

// ---- Timers ---------------------------------------------------------------------------
RT_EXPORT(ServiceTimerConstruct)

// ---- Application listeners --------------------------------------------------
RT_EXPORT(InterfaceClassRefB)
RT_EXPORT(InterfaceClassRefD)
RT_EXPORT(InterfaceClassRefE)
RT_EXPORT(ObjectListNotifyB)
RT_EXPORT(ObjectListNotifyD)

// ---- Alert dialog and message boxes ----------------------------------------------
RT_EXPORT(AlertDialogConstruct)
RT_EXPORT(AlertDialogSetButtons)
RT_EXPORT(AlertDialogShow)
RT_EXPORT(AlertDialogDestroy)
RT_EXPORT(MessageBoxEntry)
RT_EXPORT(MessageBoxWithButtonsEntry)
// ---- Application object ------------------------------------------------------------
RT_EXPORT(ApplicationClassRef)
RT_EXPORT(AppObjectInit)
RT_EXPORT(AppObjectDestroy)
RT_EXPORT(AppObjectGet)
RT_EXPORT(AppMouseCursorGet)
RT_EXPORT(AppMouseCursorSet)
RT_EXPORT(AppDefaultObjectGet)
RT_EXPORT(AppDefaultObjectSet)
RT_EXPORT(AppMenuBarGet)
RT_EXPORT(AppMenuBarSet)
RT_EXPORT(AppMenuHandlerAdd)
RT_EXPORT(AppFlagAGet)
RT_EXPORT(AppFlagASet)
RT_EXPORT(AppUseGdiPlusGet)
RT_EXPORT(AppUseGdiPlusSet)
RT_EXPORT(AppPlainEventRaise)
RT_EXPORT(AppOpenDocumentRaise)
RT_EXPORT(AppCloseAllWindows)
RT_EXPORT(AppQuit)
RT_EXPORT(AppQuitAlt)
RT_EXPORT(AppVersionInfoString)
RT_EXPORT(AppVersionText)
RT_EXPORT(AppVersionNumber)
RT_EXPORT(AppEventTicks)
RT_EXPORT(AppSystemIntervalTicks)
RT_EXPORT(AppSleepCurrentThread)
RT_EXPORT(ProcessEventsEntry)
RT_EXPORT(EventProcessingFlagGet)
RT_EXPORT(HandlerClassRef)
RT_EXPORT(HandlerAdd)
RT_EXPORT(HandlerRemove)
RT_EXPORT(HandlerRemoveAll)

// ---- Service timer and handler list ---------------------------------------------------
RT_EXPORT(ServiceTimerAction)
RT_EXPORT(HandlerListRegister)
RT_EXPORT(HandlerListUnregister)
RT_EXPORT(HandlerListRun)

// ---- Property stream ----------------------------------------------------------------
RT_EXPORT(PropertyStreamApply)

// ---- Window list and focus services ------------------------------------------
RT_EXPORT(NativeWindowCountOpen)
RT_EXPORT(NativeWindowNth)
RT_EXPORT(WindowFocusSet)
RT_EXPORT(FocusClear)
RT_EXPORT(WindowHandleGet)
