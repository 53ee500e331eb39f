// What the context layer needs of the GDI+ back end, without the GDI+
// headers.
#pragma once

class DrawingContext;
class DrawingTarget;

// A GDI+ context on `target` (one reference), or a GDI context when GDI+
// cannot be started; null when memory runs out. The factory that
// DrawingContextCreate uses while the application asks for GDI+.
DrawingContext* GdiplusDrawingContextNew(DrawingTarget* target);
