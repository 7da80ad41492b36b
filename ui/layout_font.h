// The fonts of the window's layout and the metrics its controls are
// measured with.
#pragma once

#include <QFont>
#include <QString>

namespace ui {

// "Tahoma" when fontconfig knows it or when Debian's fonts-wine provides its
// Tahoma-compatible files (they are registered with the application on first
// use); otherwise a narrow sans face of the system's, close enough to
// Tahoma's widths that each row's operators stay in their gaps between the
// fields: "DejaVu Sans Condensed" where it is installed, else the system's
// general font. The fonts-wine folder is /usr/share/wine/fonts unless the
// environment variable SYSTEM_SOLVER_WINE_FONTS names another (an empty one
// shows the window as it looks without the package).
QString LayoutFontFamily();

// The layout font at a character height in pixels (the em height, without
// internal leading): 11 for the window font, 13 for the answer label.
// It is drawn with vertical hinting only, so letters keep the face's own
// spacing at every pixel density; full hinting would round every glyph to
// whole pixels and leave uneven gaps inside words.
QFont LayoutFont(int character_height, bool bold = false, bool italic = false);

// The same font with every advance hinted to whole pixels, which is how the
// layout's widths were measured: twelve blanks of the window font are 36
// pixels, and each row's operators start where those whole blanks end.
QFont WholePixelFont(const QFont& font);

// The width, in pixels of the font's size, of the pen that outlines a bold
// font's glyphs to make them heavier, or 0 when its face is heavy enough by
// itself. Some bold faces (the fonts-wine Tahoma's among them) keep their
// weight only in embedded bitmaps and have outlines no heavier than the
// regular face's; a bold face's stems are made at least 1.8 times as wide
// as the regular face's, which a designed bold face like DejaVu Sans Bold
// is by itself (it gets no pen).
qreal SyntheticBoldWidth(const QFont& font);

// Vertical metrics in whole pixels as the layout counts them: the ascent and
// descent of the character cell. For a TrueType font they come from the
// font's Windows metrics (OS/2 usWinAscent and usWinDescent, each scaled to
// the pixel size and rounded), which is what the layout's heights are based
// on: 13 for Tahoma at 11 pixels, 16 at 13 pixels. Fonts that give a
// typographic line height of their own (as the fonts-wine Tahoma does, whose
// OS/2 table asks for its shorter typographic metrics) would otherwise
// crowd the lines. Without that table, Qt's ascent and descent serve.
struct CellMetrics {
  int ascent = 0;
  int descent = 0;
  int height() const { return ascent + descent; }
};
CellMetrics MeasureCell(const QFont& font);

}  // namespace ui
