#include "ui/layout_font.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHash>
#include <QString>
#include <QRawFont>
#include <QStringList>

namespace ui {

namespace {

constexpr char kTahoma[] = "Tahoma";

// Debian's fonts-wine: metric-compatible stand-ins for the Windows fonts.
constexpr const char* kWineTahomaFiles[] = {
    "/usr/share/wine/fonts/tahoma.ttf",
    "/usr/share/wine/fonts/tahomabd.ttf",
};

QString FindLayoutFontFamily() {
  if (QFontDatabase::families().contains(QLatin1String(kTahoma), Qt::CaseInsensitive)) {
    return QLatin1String(kTahoma);
  }
  bool registered = false;
  for (const char* file : kWineTahomaFiles) {
    const int id = QFontDatabase::addApplicationFont(QLatin1String(file));
    if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(QLatin1String(kTahoma))) {
      registered = true;
    }
  }
  if (registered) return QLatin1String(kTahoma);
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

int BigEndian16(const QByteArray& table, int offset) {
  return (static_cast<unsigned char>(table[offset]) << 8) | static_cast<unsigned char>(table[offset + 1]);
}

// Scaled font units, rounded half up as the Windows font scaler rounds them.
int ScaleFontUnits(int units, int pixel_size, int units_per_em) {
  return (units * pixel_size + units_per_em / 2) / units_per_em;
}

}  // namespace

QString LayoutFontFamily() {
  static const QString family = FindLayoutFontFamily();
  return family;
}

QFont LayoutFont(int character_height, bool bold, bool italic) {
  QFont font(LayoutFontFamily());
  font.setPixelSize(character_height);
  font.setBold(bold);
  font.setItalic(italic);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

namespace {

CellMetrics MeasureCellUncached(const QFont& font) {
  // OS/2 table: usWinAscent at byte 74, usWinDescent at byte 76.
  constexpr int kWinAscentOffset = 74;
  constexpr int kWinDescentOffset = 76;
  const QRawFont raw = QRawFont::fromFont(font);
  const int pixel_size = font.pixelSize();
  if (raw.isValid() && pixel_size > 0) {
    const QByteArray os2 = raw.fontTable("OS/2");
    const int units_per_em = static_cast<int>(raw.unitsPerEm());
    if (os2.size() >= kWinDescentOffset + 2 && units_per_em > 0) {
      return {ScaleFontUnits(BigEndian16(os2, kWinAscentOffset), pixel_size, units_per_em),
              ScaleFontUnits(BigEndian16(os2, kWinDescentOffset), pixel_size, units_per_em)};
    }
  }
  const QFontMetrics metrics(font);
  return {metrics.ascent(), metrics.descent()};
}

}  // namespace

CellMetrics MeasureCell(const QFont& font) {
  // Reading the font's tables costs about as much as laying out a window;
  // the window uses three fonts and asks for them often.
  static QHash<QString, CellMetrics> cache;
  const QString key = font.key();
  const auto found = cache.constFind(key);
  if (found != cache.constEnd()) return *found;
  const CellMetrics metrics = MeasureCellUncached(font);
  cache.insert(key, metrics);
  return metrics;
}

}  // namespace ui
