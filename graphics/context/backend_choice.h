// Which back end a new drawing context uses. The application object owns
// the setting (its GDI+ flag) and writes it here; the drawing layer, below
// the shell, only reads it.
#pragma once

// True when new drawing contexts should use the GDI+ back end (false at
// start). Contexts that exist keep their back end.
bool DrawingGdiPlusPreferred() noexcept;
void DrawingGdiPlusPreferredSet(bool preferred) noexcept;
