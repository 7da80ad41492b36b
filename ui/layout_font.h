// The fonts of the window's layout and the metrics its controls are
// measured with.
#pragma once

#include <QFont>
#include <QString>

namespace ui {

// "Tahoma" when fontconfig knows it or when Debian's fonts-wine provides its
// Tahoma-compatible files (they are registered with the application on first
// use); otherwise the system's general sans font.
QString LayoutFontFamily();

// The layout font at a character height in pixels (the em height, without
// internal leading): 11 for the window font, 13 for the answer label.
// Glyph advances are hinted to whole pixels, which is how the layout's
// widths were measured.
QFont LayoutFont(int character_height, bool bold = false, bool italic = false);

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
