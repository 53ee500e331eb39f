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
// An includer that defines only RT_EXPORT gets this fallback, which drops the symbol and lists the
// exported name alone: RT_EXPORT_AS(Foo, FooEntry) becomes RT_EXPORT(Foo). An includer that has to
// bind the name to its symbol must define RT_EXPORT_AS itself before the include, or the
// difference between the two is lost without an error. The list has no include guard and leaves
// both macros defined at its end, so it can be read again in one translation unit after RT_EXPORT
// is redefined; this fallback then expands to the RT_EXPORT in force at that point.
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

// ---- Top-level windows and the window list ------------------------------------------
RT_EXPORT(WindowClassRef)
RT_EXPORT(WindowCreateView)
RT_EXPORT(WindowClose)
RT_EXPORT(NativeWindowsCloseAll)
RT_EXPORT(WindowViewOf)
RT_EXPORT(WindowSizeLimitsGet)
RT_EXPORT(WindowMaximizeApply)
RT_EXPORT(WindowMinimizeApply)
RT_EXPORT(WindowRestoreApply)
RT_EXPORT(WindowControlAdd)
RT_EXPORT(WindowControlByName)
RT_EXPORT(WindowControlByNameRetained)
RT_EXPORT(WindowControlByNameIndex)
RT_EXPORT(WindowControlNameExists)
RT_EXPORT(ControlTreeCollectAll)
RT_EXPORT(ControlTreeCollectEntries)
RT_EXPORT(ControlTreeCollectControls)
RT_EXPORT(ControlTreeCollectActive)
RT_EXPORT(WindowPlacementGet)
RT_EXPORT(WindowPlacementSet)
RT_EXPORT(WindowFrameTypeGet)
RT_EXPORT(WindowFrameTypeSet)
RT_EXPORT(WindowStyleByteGet)
RT_EXPORT(WindowStyleByteSet)
RT_EXPORT(WindowVisibleGet)
RT_EXPORT(WindowVisibleSet)
RT_EXPORT(WindowTitleGet)
RT_EXPORT(WindowTitleSet)
RT_EXPORT(WindowBackdropGet)
RT_EXPORT(WindowBoundsSet)

// ---- Keyboard ----
RT_EXPORT(MacKeyCodeToVirtualKey)
RT_EXPORT(ModifierKeyDownAtEvent)
RT_EXPORT(ModifierKeyDownNow)
RT_EXPORT(KeyDownNow)
RT_EXPORT(ControlKeyDown)
RT_EXPORT(ShiftKeyDown)
RT_EXPORT(KeyNameLookup)
RT_EXPORT(KeyNameGet)
RT_EXPORT(KeyboardClassRef)
RT_EXPORT(KeyboardObjectNew)

// ---- Double clicks and unavailable operations ----
RT_EXPORT(DoubleClickTicks)
RT_EXPORT(DoubleClickUpdate)
RT_EXPORT(UnavailableOperationA)
RT_EXPORT(UnavailableOperationB)
RT_EXPORT(UnavailableOperationC)
RT_EXPORT(UnavailableOperationD)
RT_EXPORT(UnavailableOperationE)

// ---- Drag packages ----
RT_EXPORT(DragPackageClassRef)
RT_EXPORT(DragPackageInit)
RT_EXPORT(DragPackageDestroy)
RT_EXPORT(DragEntryFind)
RT_EXPORT(DragEntryFindOrAdd)
RT_EXPORT(DragEntryExists)
RT_EXPORT(DragTextAvailable)
RT_EXPORT(DragTextGet)
RT_EXPORT(DragTextSet)
RT_EXPORT(DragPictureAvailable)
RT_EXPORT(DragPictureGet)
RT_EXPORT(DragPictureSet)
RT_EXPORT(DragFolderItemAvailable)
RT_EXPORT(DragFolderItemGet)
RT_EXPORT(DragFolderItemSet)
RT_EXPORT(DragRawDataAvailable)
RT_EXPORT(DragRawDataGet)
RT_EXPORT(DragRawDataSet)
RT_EXPORT(DragPrivateRawDataSet)
RT_EXPORT(DragItemAdd)
RT_EXPORT(DragItemNext)
RT_EXPORT(DragItemLeft)
RT_EXPORT(DragItemTop)
RT_EXPORT(DragItemWidth)
RT_EXPORT(DragItemHeight)
RT_EXPORT(DragItemLeftSet)
RT_EXPORT(DragItemTopSet)
RT_EXPORT(DragItemWidthSet)
RT_EXPORT(DragItemHeightSet)
RT_EXPORT(DragPackageSetBounds)
RT_EXPORT(DragPackageForControl)
RT_EXPORT(DragPackageStart)
RT_EXPORT(DragSourceGet)
RT_EXPORT(DragSourceSet)

// ---- Drag bounds for controls ----------------------------------------------------
RT_EXPORT(DragPackageSetBoundsForControl)
