#include "ui/layout_font.h"

#include <QByteArray>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include <algorithm>

#include "form/form.h"

namespace ui {

namespace {

const QLatin1String kFace(form::kWindow.face.data(), static_cast<qsizetype>(form::kWindow.face.size()));

// Debian's fonts-wine: metric-compatible stand-ins for the Windows fonts.
constexpr char kWineFontsFolder[] = "/usr/share/wine/fonts";
constexpr char kWineFontsVariable[] = "SYSTEM_SOLVER_WINE_FONTS";
constexpr const char* kWineTahomaFiles[] = {"tahoma.ttf", "tahomabd.ttf"};

// The system's default sans face (DejaVu Sans on Debian) is wider than
// Tahoma: at 11 pixels it pushes "y+" and "z=" under the fields. Its
// condensed cut (Debian's fonts-dejavu-extra) is about as wide as Tahoma.
const QLatin1String kNarrowFallback(form::kWindow.narrow_fallback.data(),
                                    static_cast<qsizetype>(form::kWindow.narrow_fallback.size()));

QString FindLayoutFontFamily() {
  const QStringList families = QFontDatabase::families();
  if (families.contains(kFace, Qt::CaseInsensitive)) return kFace;
  const QString folder = qEnvironmentVariableIsSet(kWineFontsVariable) ? qEnvironmentVariable(kWineFontsVariable)
                                                                       : QLatin1String(kWineFontsFolder);
  bool registered = false;
  for (const char* file : kWineTahomaFiles) {
    const int id = QFontDatabase::addApplicationFont(folder + u'/' + QLatin1String(file));
    if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(kFace)) {
      registered = true;
    }
  }
  if (registered) return kFace;
  if (families.contains(kNarrowFallback, Qt::CaseInsensitive)) return kNarrowFallback;
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

// How much wider a bold face's stems are than its regular face's, at the
// least. A designed bold face is wider by itself (DejaVu Sans Bold's stems
// are 1.9 times its regular's); the fonts-wine Tahoma Bold's outlines are
// as light as its regular's (0.99 times), so they get most of it from the
// pen.
constexpr qreal kBoldStemRatio = 1.8;

// The width of a plain vertical stem: the ink of "l" in a sans face.
qreal StemWidth(const QFont& font) {
  const QRawFont raw = QRawFont::fromFont(font);
  if (!raw.isValid()) return 0;
  const QList<quint32> glyphs = raw.glyphIndexesForString(QStringLiteral("l"));
  if (glyphs.isEmpty() || glyphs.front() == 0) return 0;
  return raw.pathForGlyph(glyphs.front()).boundingRect().width();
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
  font.setHintingPreference(QFont::PreferVerticalHinting);
  // Letters stand at their advances, as the layout's widths count them.
  font.setKerning(false);
  return font;
}

QFont WholePixelFont(const QFont& font) {
  QFont whole = font;
  whole.setHintingPreference(QFont::PreferFullHinting);
  return whole;
}

qreal SyntheticBoldWidth(const QFont& font) {
  if (font.weight() < QFont::Bold || font.pixelSize() <= 0) return 0;
  // How heavy the face is is a matter of the face, not of the size or the
  // slant: measured once per family at a size large enough to tell, and
  // kept as the pen's width per pixel of size.
  static QHash<QString, qreal> pen_per_pixel;
  const QString family = QFontInfo(font).family();
  auto found = pen_per_pixel.constFind(family);
  if (found == pen_per_pixel.constEnd()) {
    constexpr int kProbeSize = 100;
    QFont regular(family);
    regular.setPixelSize(kProbeSize);
    QFont bold = regular;
    bold.setWeight(font.weight());
    const qreal regular_stem = StemWidth(regular);
    const qreal bold_stem = StemWidth(bold);
    // The pen adds half its width at each side of every stroke.
    const qreal pen = regular_stem > 0 ? std::max<qreal>(0, kBoldStemRatio * regular_stem - bold_stem) : 0;
    found = pen_per_pixel.insert(family, pen / kProbeSize);
  }
  return *found * font.pixelSize();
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
