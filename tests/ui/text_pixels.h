// Measuring text from a window's pixels: which pixels are ink, how heavy
// the strokes are, and whether the letters of a label stand where its
// face's metrics put them. Shared by the headless window test and the
// real-window test's probe.
#pragma once

#include <QImage>
#include <QList>
#include <QPainter>
#include <QPen>
#include <QTransform>
#include <QPainterPath>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <utility>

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

// The first and last columns with ink of one glyph outline drawn by itself
// into a band as wide as the label's image: black, antialiased, its stroke
// widened by a pen of bold_width, at origin (in the label's coordinates).
// {0, -1} when it has no ink.
inline std::pair<int, int> GlyphInkColumns(const QPainterPath& glyph, QPointF origin, qreal bold_width, int width,
                                           int top, int bottom, qreal ratio, QRgb background) {
  QImage band(width, bottom - top + 1, QImage::Format_RGB32);
  band.fill(background);
  {
    QPainter painter(&band);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(QTransform::fromScale(ratio, ratio) * QTransform::fromTranslate(0, -top));
    painter.setPen(bold_width > 0 ? QPen(Qt::black, bold_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
                                  : QPen(Qt::NoPen));
    painter.setBrush(Qt::black);
    painter.drawPath(glyph.translated(origin));
  }
  int first = -1, last = -1;
  for (int x = 0; x < width; ++x) {
    if (BlankColumn(band, x, 0, band.height() - 1, background)) continue;
    if (first < 0) first = x;
    last = x;
  }
  return first < 0 ? std::pair{0, -1} : std::pair{first, last};
}

// Between every two adjacent letters of a word in a label drawn in image
// (the label's top-left corner at the image's), the blank columns are within
// a pixel of the gap that the face gives: the next letter stands at the
// face's design advance from the letter before it, and each letter is its
// outline (slanted where the font engine slants it, emboldened as the
// label emboldens it) drawn by itself. Returns the pairs that miss, as
// text; counts the pairs checked.
inline QStringList LetterGapMisses(const QImage& image, const ui::WrappingLabel& label, qreal ratio, QRgb background,
                                   int* pairs_checked) {
  const QRawFont face = QRawFont::fromFont(label.font());
  if (!face.isValid()) return {QStringLiteral("no raw font for the label")};
  const qreal bold = ui::SyntheticBoldWidth(label.font());
  const int ascent = ui::MeasureCell(label.font()).ascent;
  auto outline = [&label](QChar letter) {
    QPainterPath path;
    path.addText(QPointF(), label.font(), QString(letter));
    return path;
  };
  int pairs = 0;
  QStringList misses;
  for (qsizetype i = 0; i < label.Lines().size(); ++i) {
    const QString line = label.Lines()[i];
    const int top = qRound(i * label.LineHeight() * ratio);
    const int bottom = qRound((i + 1) * label.LineHeight() * ratio) - 1;
    const qreal baseline = static_cast<qreal>(i * label.LineHeight() + ascent);
    const QList<quint32> glyphs = face.glyphIndexesForString(line);
    const QList<QPointF> advances = face.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    for (qsizetype k = 0; k + 1 < line.size(); ++k) {
      if (line[k] == u' ' || line[k + 1] == u' ') continue;
      // Where the first letter of the pair stands is the label's business.
      const qreal x = label.CharacterX(line, k);
      const auto [first_left, first_right] =
          GlyphInkColumns(outline(line[k]), {x, baseline}, bold, image.width(), top, bottom, ratio, background);
      const auto [next_left, next_right] = GlyphInkColumns(outline(line[k + 1]), {x + advances[k].x(), baseline}, bold,
                                                           image.width(), top, bottom, ratio, background);
      if (first_right < first_left || next_right < next_left) continue;  // no ink to measure
      const int expected = std::max(0, next_left - first_right - 1);
      // The longest blank run between the middles of the two letters' ink.
      int longest = 0;
      const int from = (first_left + first_right) / 2;
      const int to = (next_left + next_right) / 2;
      for (int column = from, run = 0; column <= to && column < image.width(); ++column) {
        run = BlankColumn(image, column, top, bottom, background) ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      ++pairs;
      if (qAbs(longest - expected) > 1) {
        misses << QStringLiteral("«%1%2» %3 blank, face %4").arg(line[k]).arg(line[k + 1]).arg(longest).arg(expected);
      }
    }
  }
  *pairs_checked = pairs;
  return misses;
}

}  // namespace uitest
