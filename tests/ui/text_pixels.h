// Measuring text from a window's pixels: which pixels are ink, how heavy
// the strokes are, and whether the letters of a label stand where its
// face's metrics put them. Shared by the headless window test and the
// real-window test's probe.
#pragma once

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <algorithm>

#include "ui/controls.h"
#include "ui/layout_font.h"

namespace uitest {

// Text pixels: a pixel counts as ink when it differs from the background
// colour by half the way to black in some channel -- where an outline
// covers half of the pixel, so that the blank columns between two letters
// are their outlines' gap rounded at both edges.
inline bool IsInk(QRgb pixel, QRgb background) {
  const int difference = std::max({qAbs(qRed(pixel) - qRed(background)), qAbs(qGreen(pixel) - qGreen(background)),
                                   qAbs(qBlue(pixel) - qBlue(background))});
  return difference >= 120;
}

// The mean stroke thickness of the text in some areas: for every ink pixel the
// shorter of its horizontal and vertical ink runs, so that a long bar
// counts with its height and a stem with its width.
// Several areas count as one; a run ends at its area's edge.
inline double StrokeThickness(const QImage& image, const QList<QRect>& areas, QRgb background) {
  double sum = 0;
  int count = 0;
  for (const QRect& wanted : areas) {
    const QRect area = wanted & image.rect();
    auto ink = [&](int x, int y) { return area.contains(x, y) && IsInk(image.pixel(x, y), background); };
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (!ink(x, y)) continue;
        int left = x, right = x, top = y, bottom = y;
        while (ink(left - 1, y)) --left;
        while (ink(right + 1, y)) ++right;
        while (ink(x, top - 1)) --top;
        while (ink(x, bottom + 1)) ++bottom;
        sum += std::min(right - left + 1, bottom - top + 1);
        ++count;
      }
    }
  }
  return count > 0 ? sum / count : 0;
}

inline bool BlankColumn(const QImage& image, int x, int top, int bottom, QRgb background) {
  for (int y = top; y <= bottom; ++y) {
    if (IsInk(image.pixel(x, y), background)) return false;
  }
  return true;
}

// Between every two adjacent letters of a word in a label drawn in image
// (the label's top-left corner at the image's), the blank columns are within
// a pixel of the gap that the face's advances and the ink bounds of its
// outlines give, less the emboldening where the face is drawn emboldened.
// Returns the pairs that miss, as text; counts the pairs checked.
inline QStringList LetterGapMisses(const QImage& image, const ui::WrappingLabel& label, qreal ratio, QRgb background,
                                   int* pairs_checked) {
  const QRawFont face = QRawFont::fromFont(label.font());
  if (!face.isValid()) return {QStringLiteral("no raw font for the label")};
  const qreal bold = ui::SyntheticBoldWidth(label.font());
  // The outline as the font draws it, slanted where the face is slanted
  // by the font engine (fonts-wine has no italic Tahoma).
  auto outline = [&label](QChar letter) {
    QPainterPath path;
    path.addText(QPointF(), label.font(), QString(letter));
    return path.boundingRect();
  };
  int pairs = 0;
  QStringList misses;
  for (qsizetype i = 0; i < label.Lines().size(); ++i) {
    const QString line = label.Lines()[i];
    const int top = qRound(i * label.LineHeight() * ratio);
    const int bottom = qRound((i + 1) * label.LineHeight() * ratio) - 1;
    const QList<quint32> glyphs = face.glyphIndexesForString(line);
    const QList<QPointF> advances = face.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    for (qsizetype k = 0; k + 1 < line.size(); ++k) {
      if (line[k] == u' ' || line[k + 1] == u' ') continue;
      const QRectF ink = outline(line[k]);
      const QRectF next_ink = outline(line[k + 1]);
      const qreal gap = advances[k].x() - ink.right() + next_ink.left() - bold;
      const qreal expected = std::max<qreal>(0, gap) * ratio;
      // Search from the middle of one letter's ink to the middle of the
      // next's; where the letters are placed is the label's own business.
      const qreal x = label.CharacterX(line, k);
      const int from = qRound((x + ink.center().x()) * ratio);
      const int to = qRound((x + advances[k].x() + next_ink.center().x()) * ratio);
      int longest = 0;
      for (int column = from, run = 0; column <= to && column < image.width(); ++column) {
        run = BlankColumn(image, column, top, bottom, background) ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      ++pairs;
      if (qAbs(longest - expected) > 1.0) {
        misses << QStringLiteral("«%1%2» %3 blank, face %4").arg(line[k]).arg(line[k + 1]).arg(longest).arg(expected);
      }
    }
  }
  *pairs_checked = pairs;
  return misses;
}

}  // namespace uitest
