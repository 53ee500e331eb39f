// The entry points that the drawing layer exports, one name per line, grouped
// by family. cmake/gen_def.cmake joins every layer's list into the DLL's
// module-definition file; tests/library/test_exports.cpp checks the DLL's
// export directory against the joined lists.
#ifndef RT_EXPORT
#error "define RT_EXPORT(name) before including an export list"
#endif
#ifndef RT_EXPORT_AS
// Default for includers that care only about the exported name: the second argument is dropped, so
// RT_EXPORT_AS(A, B) expands to RT_EXPORT(A). An includer that needs the symbol as well defines
// its own two-argument form before including a list, and the #ifndef leaves that one in place.
// RT_EXPORT in the body is looked up at each use, not here, so when an includer redefines
// RT_EXPORT for another pass over a list, this definition follows the new meaning without being
// redefined itself.
#define RT_EXPORT_AS(name, symbol) RT_EXPORT(name)
#endif

// ---- Drawing contexts -----------------------------------------------------------
RT_EXPORT(DrawingContextCreate)
RT_EXPORT(DrawingContextRelease)
RT_EXPORT(ActivePeerStateReset)

// ---- Fonts ----------------------------------------------------------------------------
RT_EXPORT(FontCacheGet)
RT_EXPORT(FontCacheRelease)
RT_EXPORT(FontNameResolve)
RT_EXPORT(FontSizeToPixels)
RT_EXPORT(SystemCharSetGet)

// ---- Pictures -------------------------------------------------------------------------
RT_EXPORT(PicturePortRelease)
RT_EXPORT(PictureBaseDestroy)
RT_EXPORT(PictureDrawingContextNew)
RT_EXPORT(PictureClear)
RT_EXPORT(ChangeCountBump)
RT_EXPORT(MaskCopyGet)
RT_EXPORT(MaskDrawFrom)
RT_EXPORT(DibPictureNew)
RT_EXPORT(DibSectionCreate)
RT_EXPORT(DibPictureCopyFrom)
RT_EXPORT(DibPictureLoadPackedDib)

// ---- Graphics objects -------------------------------------------------------------
RT_EXPORT(GraphicsClassRefGet)
RT_EXPORT(GraphicsColourGet)
RT_EXPORT(GraphicsColourSet)
RT_EXPORT(GraphicsPenWidthGet)
RT_EXPORT(GraphicsPenWidthSet)
RT_EXPORT(GraphicsPenHeightGet)
RT_EXPORT(GraphicsPenHeightSet)
RT_EXPORT(GraphicsFontNameGet)
RT_EXPORT(GraphicsFontNameSet)
RT_EXPORT(GraphicsFontSizeGet)
RT_EXPORT(GraphicsFontSizeSet)
RT_EXPORT(GraphicsBoldGet)
RT_EXPORT(GraphicsBoldSet)
RT_EXPORT(GraphicsItalicGet)
RT_EXPORT(GraphicsItalicSet)
RT_EXPORT(GraphicsUnderlineGet)
RT_EXPORT(GraphicsUnderlineSet)
RT_EXPORT(GraphicsTextUnitGet)
RT_EXPORT(GraphicsTextUnitSet)
RT_EXPORT(GraphicsWidthGet)
RT_EXPORT(GraphicsHeightGet)
RT_EXPORT(GraphicsTextAscentGet)
RT_EXPORT(GraphicsTextHeightGet)
RT_EXPORT(GraphicsDrawLine)
RT_EXPORT(GraphicsDrawRect)
RT_EXPORT(GraphicsFillRect)
RT_EXPORT(GraphicsClearRect)
RT_EXPORT(GraphicsDrawOval)
RT_EXPORT(GraphicsFillOval)
RT_EXPORT(GraphicsDrawRoundRect)
RT_EXPORT(GraphicsFillRoundRect)
RT_EXPORT(GraphicsDrawPolygon)
RT_EXPORT(GraphicsFillPolygon)
RT_EXPORT(GraphicsDrawString)
RT_EXPORT(GraphicsStringWidth)
RT_EXPORT(GraphicsStringHeight)
RT_EXPORT(GraphicsPixelGet)
RT_EXPORT(GraphicsPixelSet)
RT_EXPORT(GraphicsDrawPicture)

// ---- Colours ----------------------------------------------------------------------
RT_EXPORT(ColourRGB)
RT_EXPORT(ColourRGBA)
RT_EXPORT(ColourFromUnitRgb)
RT_EXPORT(ColourRedGet)
RT_EXPORT(ColourGreenGet)
RT_EXPORT(ColourBlueGet)
RT_EXPORT(ColourHue)
RT_EXPORT(ColourSaturation)
RT_EXPORT(ColourValue)
RT_EXPORT(ColourCyan)
RT_EXPORT(ColourMagenta)
RT_EXPORT(ColourYellow)
RT_EXPORT(ColourHSV)
RT_EXPORT(HsvToRgb)
RT_EXPORT(ColourCMY)
RT_EXPORT(ColourCMYA)
RT_EXPORT(RgbToHsv)

// ---- Text styles and font families ----------------------------------------------------
RT_EXPORT(TextStyleRecordClear)
RT_EXPORT(TextStyleAssignIfChanged)
RT_EXPORT(FontFamilyCount)
RT_EXPORT(FontFamilyName)
RT_EXPORT(FontCharSetFor)
RT_EXPORT(TextFitLength)
RT_EXPORT(DrawStringTruncated)

// ---- Drawing state and clipped contexts -------------------------------------------------
RT_EXPORT(DrawingStateCapture)
RT_EXPORT(DrawingStateRestore)
RT_EXPORT(ClipRegionSaverRestore)

// ---- BMP decoding and DIB conversions ---------------------------------------------------
RT_EXPORT(BmpDecodeToRgb24)
RT_EXPORT(RowsToPicture)
RT_EXPORT(PackedDibToPicture)
RT_EXPORT(Rgb555ToPackedDib)
RT_EXPORT(DibPaletteBytes)
RT_EXPORT(PackedDibToBitmap)
RT_EXPORT(BitmapToPackedDib)
RT_EXPORT(SystemPaletteCreate)
RT_EXPORT(PackedDibDraw)
RT_EXPORT(BitmapBlitDraw)

// ---- ARGB pictures and alpha drawing ----------------------------------------------------
RT_EXPORT(ArgbPictureNew)
RT_EXPORT(AlphaOpaque)
RT_EXPORT(ArgbPictureHBitmapGet)
RT_EXPORT(AlphaCompositeToDc)
RT_EXPORT(AlphaBitmapMake)

// ---- Picture rotation --------------------------------------------------------------------
RT_EXPORT(PictureRotate)

// ---- Picture object ----------------------------------------------------------------------
RT_EXPORT(PictureClassRef)
RT_EXPORT(PictureNew)
RT_EXPORT(PictureInitDib)
RT_EXPORT(PictureInitArgb)
RT_EXPORT(PictureWidth)
RT_EXPORT(PictureHeight)
RT_EXPORT(PictureDepth)
RT_EXPORT(PictureHasAlpha)
RT_EXPORT(PictureHorizontalResolution)
RT_EXPORT(PictureVerticalResolution)
RT_EXPORT(PictureHorizontalResolutionSet)
RT_EXPORT(PictureVerticalResolutionSet)
RT_EXPORT(PictureTransparentSet)
RT_EXPORT(PictureTransparentGet)
RT_EXPORT(PictureGraphics)
RT_EXPORT(PictureMask)
RT_EXPORT(PictureMaskSet)
RT_EXPORT(PictureMaskAssign)
RT_EXPORT(PictureMaskPicture)
RT_EXPORT(PictureSubImageCount)
RT_EXPORT(PictureSubImageGet)
RT_EXPORT(PictureVectorGet)
RT_EXPORT(PictureVectorSet)
RT_EXPORT(PicturePixelString)
RT_EXPORT(PictureFormatNameKnown)

// ---- Bitmap resources ----------------------------------------------------------
RT_EXPORT(AppResourceBitmap)

// ---- Icon and cursor files ---------------------------------------------------------------
RT_EXPORT(IconFileRead)
RT_EXPORT(IconFileFree)
RT_EXPORT(IconImageCreate)
RT_EXPORT(IconFileToPictures)
RT_EXPORT(CursorFileLoad)
RT_EXPORT(IconFromPicture)

// ---- Pixel surface -----------------------------------------------------------------------
RT_EXPORT(PixelSurfaceClassRef)
RT_EXPORT(PictureRGBSurface)
RT_EXPORT(PixelGet)
RT_EXPORT(PixelSet)
RT_EXPORT(PixelFloodFill)
RT_EXPORT(ChannelMapApply)
RT_EXPORT(ChannelMapApplyAll)

// ---- Picture saving ----------------------------------------------------------------------
RT_EXPORT(ImageEncoderFind)
RT_EXPORT(PictureSaveGdiplus)
RT_EXPORT(PictureExportToFile)
RT_EXPORT(PictureSave)
RT_EXPORT(PictureSaveDefault)
RT_EXPORT(PictureSaveWithDialog)
RT_EXPORT(PictureNativeBitmap)

// ---- Printing ----------------------------------------------------------------------------
RT_EXPORT(PrinterSetupClassRef)
RT_EXPORT(PrinterOpen)
RT_EXPORT(PrinterOpenNoDialog)
RT_EXPORT(PrintNextPage)
RT_EXPORT(PrintPageSize)
RT_EXPORT(PrintPageContextNative)
RT_EXPORT(PrinterSetupLandscapeGet)
RT_EXPORT(PrinterSetupLandscapeSet)
RT_EXPORT(PrinterSetupTextGet)
RT_EXPORT(PrinterSetupTextSet)
RT_EXPORT(PrinterSetupValueSet)
RT_EXPORT(PrinterSetupCodedValueSet)
RT_EXPORT(PrinterSetupPageDialog)
RT_EXPORT(PrinterSetupPlatformCall)

// ---- Metafile import ----
RT_EXPORT(MetafileImport)

// ---- Picture loading ----
RT_EXPORT(PictureLoadGdiplus)
RT_EXPORT(PictureDecodeWic)
RT_EXPORT(PictureOpen)
RT_EXPORT(PictureOpenRaster)

// ---- Picture byte blocks ----
RT_EXPORT(PictureFromByteBlock)
RT_EXPORT(PictureToByteBlock)

// ---- Sound files ----
RT_EXPORT(SoundClassRef)
RT_EXPORT(SoundFromFile)
RT_EXPORT(MpegAudioSniff)

// ---- Vector shapes ----
RT_EXPORT(VectorGroupClassRefGet)
RT_EXPORT(RoundRectShapeClassRefGet)
RT_EXPORT(VectorShapeDraw)
