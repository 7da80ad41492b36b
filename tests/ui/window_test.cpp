// The main window, headless: its layout, keyboard and focus, selections,
// the answer label, the data-error message box and the settings reload.
// The geometry checks hold in logical pixels at any scale factor; run with
// QT_SCALE_FACTOR set, deviceScaling checks the device pixels too.

#include <QtTest>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

#include <QClipboard>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <locale.h>
#include <utility>

#include "form/form.h"
#include "modal_box.h"
#include "support/locales.h"
#include "text_pixels.h"
#include "ui/Unit1.h"
#include "ui/layout_font.h"

namespace {

using Texts = std::array<const char*, solver::kCoefficientCount>;

// x = 1, y = 2, z = 3.
constexpr Texts kIdentity = {"1", "0", "0", "1", "0", "1", "0", "2", "0", "0", "1", "3"};
// 3x = 1: a wider x-line.
constexpr Texts kOneThird = {"3", "0", "0", "1", "0", "1", "0", "1", "0", "0", "1", "1"};
// All zero: D = 0.
constexpr Texts kAllZero = {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"};
// 1.5 x = 2.25 with a decimal comma.
constexpr Texts kCommaSystem = {"1,5", "0", "0", "2,25", "0", "1", "0", "2", "0", "0", "1", "3"};

// The expected texts separate their lines with carriage returns, as the label stores them. Copied
// text uses line feeds instead, so the clipboard tests spell their strings out.
const QString kIdentityAnswer = QString::fromUtf8("Ответ:\rx=1\ry=2\rz=3");
// The system is 3x = 1, and the quotient is printed with fifteen threes after the point. That
// makes this the widest answer line in these tests.
const QString kOneThirdAnswer = QString::fromUtf8("Ответ:\rx=0.333333333333333\ry=1\rz=1");
// From kCommaSystem: 2.25 / 1.5 = 1.5. The comma in the answer comes from the locale in force, as
// the comma in the input does.
const QString kCommaAnswer = QString::fromUtf8("Ответ:\rx=1,5\ry=2\rz=3");

// qRgb sets alpha to 255, so the value compares equal to an opaque pixel read back from a rendered
// image.
constexpr QRgb kSkyBlue = qRgb(form::kSkyBlue.red, form::kSkyBlue.green, form::kSkyBlue.blue);
const QSize kClientSize(form::kWindow.client_size.width, form::kWindow.client_size.height);

// A string_view need not end in a null character, so the length is passed along with the pointer.
QString Utf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The designed rectangle in logical pixels, not the control's present geometry. QRect::right() is
// left + width - 1, so callers that need the first column past a control add 1.
QRect RectOf(std::string_view name) {
  const form::Rect& r = form::kControls[form::IndexOf(name)].rect;
  return QRect(r.left, r.top, r.width, r.height);
}

// Writes the texts in the order of Fields, row by row: a1, b1, c1, d1, a2 and so on. It does not
// press the button, so Label5 keeps its earlier answer until the next solve.
void Fill(TForm1* form, const Texts& texts) {
  for (std::size_t i = 0; i < texts.size(); ++i) form->Fields[i]->setText(QString::fromUtf8(texts[i]));
}

// Thresholds instead of equality with pure red, because antialiasing blends the edges of the
// glyphs with the background. A pixel of 200,90,90 still counts; one of 199,0,0 does not.
bool IsRed(QRgb pixel) { return qRed(pixel) >= 200 && qGreen(pixel) <= 90 && qBlue(pixel) <= 90; }

// The bounding box of the red pixels of an image within an area.
QRect RedPixels(const QImage& image, const QRect& area) {
  // A default QRect is null, and uniting it with a rectangle gives that rectangle, so the first
  // red pixel starts the box. Without any red pixel the result stays null, with width and height
  // 0.
  QRect found;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (IsRed(image.pixel(x, y))) found |= QRect(x, y, 1, 1);
    }
  }
  return found;
}

// A label drawn by itself on its background colour, in device pixels.
QImage RenderAlone(QWidget* label, QRgb background, qreal ratio) {
  QImage image(label->size() * ratio, QImage::Format_RGB32);
  // Set before rendering, so that the label paints in logical coordinates while the image holds
  // device pixels. A label 100 wide at a ratio of 2 fills 200 columns.
  image.setDevicePixelRatio(ratio);
  image.fill(background);
  // DrawChildren without DrawWindowBackground leaves the filled colour in place behind the text.
  // Rendering the label alone also leaves out the sibling fields that cover parts of it on the
  // form.
  label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// The runs of columns with ink in a band of rows: [first, last] pairs.
QList<std::pair<int, int>> InkRuns(const QImage& image, int top, int bottom, QRgb background) {
  // Neighbouring ink columns extend the last run, and a blank column between them starts a new
  // one. Ink in columns 4, 5, 6 and 9 gives {4, 6} and {9, 9}; an image without ink gives an empty
  // list.
  QList<std::pair<int, int>> runs;
  for (int x = 0; x < image.width(); ++x) {
    if (uitest::BlankColumn(image, x, top, bottom, background)) continue;
    if (!runs.isEmpty() && runs.back().second == x - 1) {
      runs.back().second = x;
    } else {
      runs.append({x, x});
    }
  }
  return runs;
}

// Drags `text` onto the field and drops it before the field's text, as a
// mouse would: enter, move, drop.
void DropText(QWidget* field, const QString& text) {
  // The mime data and the events can live on the stack because sendEvent returns only after the
  // field has handled the event.
  QMimeData data;
  data.setText(text);
  // One pixel from the left edge, halfway down: a point before the first character, so the text is
  // inserted at position 0.
  const QPoint at(1, field->height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(field, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(field, &move);
  QDropEvent event(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(field, &event);
}

// Counts the LocaleChange events that reach one object.
class LocaleChangeCounter : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::LocaleChange) ++count;
    // Returning false lets the event go on to the watched object, so counting does not change how
    // the form reacts to the notice.
    return false;
  }
};

}  // namespace

// QTest calls initTestCase once, then init, the test slot and cleanup for each data row, so each
// row runs on a newly built form and cannot depend on an earlier one. A slot named after a test
// with _data added supplies that test's rows. Helpers must stay out of the private slots section,
// or QTest would run them as tests.
class WindowTest : public QObject {
  Q_OBJECT

 private:
  // Owned by this class and valid from init to cleanup; it is null outside a test, so the helpers
  // below must not be called from initTestCase or from a _data slot.
  TForm1* form_ = nullptr;

  // Looks a control up by its object name, at any depth below the form. An unknown name gives
  // null.
  QWidget* Control(const QString& name) const { return form_->findChild<QWidget*>(name); }

  // Clicks the button and closes the data-error box with OK if one opens.
  uitest::BoxVisit Solve() {
    // The seen flag is the usual verdict: false means that the system was solved without a message
    // box, true that the data were refused. Tests that expect an answer check !Solve().seen before
    // they read Label5.
    return uitest::VisitModalBox([this] { form_->Button1->click(); },
                                 [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
  }

  // The reason matters: entering a field by Tab selects its whole text, and several tests rely on
  // that selection. A failed QCOMPARE here returns from this helper alone; the calling test goes
  // on, though it is already recorded as failed.
  void FocusByTab(QWidget* widget) {
    widget->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), widget);
  }

 private slots:
  void initTestCase() {
    // The application-wide set-up has to come before the first form is built in init, and before
    // the layout font family is asked for below.
    ui::SetUpApplication(*qApp);
    uitest::SilenceOffscreenSizeHintWarnings();
    // fonts-wine provides it, unless the run hides its files to see the
    // fallback.
    if (qEnvironmentVariableIsSet("SYSTEM_SOLVER_WINE_FONTS")) {
      // With the variable set, the family must be something other than Tahoma, which proves that
      // the fallback was really taken.
      QVERIFY(ui::LayoutFontFamily() != QStringLiteral("Tahoma"));
    } else {
      QCOMPARE(ui::LayoutFontFamily(), QStringLiteral("Tahoma"));
    }
  }

  void init() {
    form_ = new TForm1;
    // The global pointer is set as well, so that code reaching the form through Form1 finds this
    // instance.
    Form1 = form_;
    form_->show();
    // Keyboard focus belongs to the active window. Without this wait, focusWidget() could still be
    // null when a test sends its first key.
    QVERIFY(QTest::qWaitForWindowActive(form_));
  }

  void cleanup() {
    // Runs after failed tests too. Both pointers are cleared after the delete so that neither is
    // left dangling until the next init.
    delete form_;
    form_ = nullptr;
    Form1 = nullptr;
  }

  // ------------------------------------------------------------ layout

  void controls_data() {
    // Each row streams its values in the order of these columns, and the QFETCH lines of
    // controls() must repeat their names and types. A column added here needs a change in all
    // three places.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<int>("widthSlack");  // auto-sized labels: the Tahoma at hand may differ by a pixel
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("redText");

    // Every control as the window's description gives it.
    for (const form::Control& control : form::kControls) {
      const form::Font& font = form::FontOf(control.font);
      // The names are compared with the meta-object's class name, which includes the namespace. A
      // control class without its own Q_OBJECT would report its base class's name and fail.
      const char* class_name = control.kind == form::Kind::kLabel   ? "ui::WrappingLabel"
                               : control.kind == form::Kind::kField ? "ui::CoefficientField"
                                                                    : "ui::SolveButton";
      const form::Rect& r = control.rect;
      // The title is kept in a named QByteArray because newRow takes a plain character pointer,
      // which must stay valid during the call.
      const QByteArray title = QStringLiteral("%1 lies at %2,%3").arg(Utf8(control.name)).arg(r.left).arg(r.top).toUtf8();
      QTest::newRow(title.constData()) << Utf8(control.name) << class_name << QRect(r.left, r.top, r.width, r.height)
                                       << (control.sizing == form::Sizing::kWidthAndHeight && !control.text.empty() ? 2 : 0)
                                       << Utf8(control.text) << font.character_height << font.bold << font.italic
                                       << (control.text_colour == form::kRed);
    }
  }

  void controls() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QRect, rect);
    QFETCH(int, widthSlack);
    QFETCH(QString, text);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, redText);

    QWidget* control = Control(name);
    QVERIFY(control != nullptr);
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
    QCOMPARE(control->pos(), rect.topLeft());
    QCOMPARE(control->height(), rect.height());
    QVERIFY2(qAbs(control->width() - rect.width()) <= widthSlack,
             qPrintable(QStringLiteral("width %1, expected %2").arg(control->width()).arg(rect.width())));
    // A cast to the wrong kind gives null, so of these three checks just the one that fits the
    // control's class compares its text.
    if (auto* label = qobject_cast<QLabel*>(control)) QCOMPARE(label->text(), text);
    if (auto* field = qobject_cast<QLineEdit*>(control)) QCOMPARE(field->text(), text);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) QCOMPARE(button->text(), text);

    // QFontInfo describes the font that was actually matched, while control->font() is the one
    // requested. The family, weight and slant are checked on the match, the pixel size on the
    // request.
    const QFontInfo font(control->font());
    QCOMPARE(font.family(), QStringLiteral("Tahoma"));
    QCOMPARE(control->font().pixelSize(), pixelSize);
    QCOMPARE(font.bold(), bold);
    QCOMPARE(font.italic(), italic);
    // Comparing two booleans tests both directions: a control described as red must be red, and
    // any other must not be.
    QCOMPARE(control->palette().color(control->foregroundRole()) == QColor(Qt::red), redText);
  }

  // The members are the named controls, in the form's order; what that
  // order decides is the keyboard's: Tab walks the fields and the button in
  // it and comes round to Edit1. Every label lies under every field and the
  // button, so that where they overlap the field hides the label.
  void membersAreTheNamedControlsInTheFormsOrder() {
    // Pairs each member pointer with the object name it must carry, so a pointer assigned to the
    // wrong control is caught by the lookup in the loop.
    struct Member {
      const char* name;
      QWidget* control;
    };
    const Member members[] = {
        {"Label1", form_->Label1}, {"Label2", form_->Label2}, {"Edit1", form_->Edit1},   {"Edit2", form_->Edit2},
        {"Edit3", form_->Edit3},   {"Edit4", form_->Edit4},   {"Label3", form_->Label3}, {"Edit5", form_->Edit5},
        {"Edit6", form_->Edit6},   {"Edit7", form_->Edit7},   {"Edit8", form_->Edit8},   {"Label4", form_->Label4},
        {"Edit9", form_->Edit9},   {"Edit10", form_->Edit10}, {"Edit11", form_->Edit11}, {"Edit12", form_->Edit12},
        {"Label5", form_->Label5}, {"Button1", form_->Button1},
    };
    QStringList focusable;
    // The starting values lie outside the range of child indexes, so the first label and the first
    // other control replace them whatever their positions are.
    int highest_label = -1;
    int lowest_other = form_->children().size();
    for (const Member& member : members) {
      QCOMPARE(Control(QLatin1String(member.name)), member.control);
      // Qt keeps sibling widgets in children() in stacking order, with later ones drawn over
      // earlier ones. It is enough, then, that the highest label index is below the lowest index
      // of a field or the button.
      const int stacked = form_->children().indexOf(member.control);
      QVERIFY2(stacked >= 0, member.name);
      if (QLatin1String(member.name).startsWith(QLatin1String("Label"))) {
        highest_label = std::max(highest_label, static_cast<int>(stacked));
      } else {
        lowest_other = std::min(lowest_other, static_cast<int>(stacked));
        focusable << QLatin1String(member.name);
      }
    }
    QVERIFY2(highest_label < lowest_other, "a label lies over a field or the button");

    FocusByTab(form_->Edit1);
    QStringList walked;
    for (qsizetype i = 0; i < focusable.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      walked << QApplication::focusWidget()->objectName();
    }
    // Thirteen controls take part, twelve fields and the button. Starting on Edit1, thirteen Tabs
    // visit Edit2 to Edit12, then Button1, then Edit1 again, which is the list with its first
    // entry moved to the end.
    QCOMPARE(walked, focusable.mid(1) << focusable.first());
    const char* coefficients[] = {"a1", "b1", "c1", "d1", "a2", "b2", "c2", "d2", "a3", "b3", "c3", "d3"};
    for (std::size_t i = 0; i < form_->Fields.size(); ++i) {
      // Ties the index in Fields to both names: index 3 must be Edit4 and announce itself as d1.
      // Fill and the solver's coefficient order depend on this match.
      QCOMPARE(form_->Fields[i], Control(QStringLiteral("Edit%1").arg(i + 1)));
      QCOMPARE(form_->Fields[i]->accessibleName(), QLatin1String(coefficients[i]));
    }
    QVERIFY(!form_->Label5->accessibleDescription().isEmpty());
    QVERIFY(!form_->Button1->accessibleDescription().isEmpty());
    QCOMPARE(form_, Form1);
  }

  void window() {
    QCOMPARE(form_->windowTitle(), Utf8(form::kWindow.title));
    QCOMPARE(QGuiApplication::applicationDisplayName(), Utf8(form::kWindow.title));
    // QWidget::size() leaves out the window frame, so it can be compared directly with the
    // designed client size.
    QCOMPARE(form_->size(), kClientSize);  // the client area
    QCOMPARE(form_->palette().color(QPalette::Window), QColor(kSkyBlue));
    QVERIFY(form_->autoFillBackground());
    QCOMPARE(form_->windowState(), Qt::WindowNoState);
    const Qt::WindowFlags flags = form_->windowFlags();
    QVERIFY(flags & Qt::WindowMinimizeButtonHint);
    QVERIFY(flags & Qt::WindowMaximizeButtonHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QCOMPARE(form_->Label1->Lines().size(), 2);
    QCOMPARE(QApplication::focusWidget(), form_->Edit1);
  }

  void fieldsCoverTheOperatorLabels() {
    // Inside each field's overlap with its row's operator label.
    for (QWidget* field : {static_cast<QWidget*>(form_->Edit2), static_cast<QWidget*>(form_->Edit7),
                           static_cast<QWidget*>(form_->Edit11)}) {
      const QPoint inside = field->geometry().topLeft() + QPoint(5, 6);
      // childAt returns the topmost child at a point, so a label stacked over the field would be
      // returned instead and fail the comparison.
      QCOMPARE(form_->childAt(inside), field);
    }
  }

  void resizingMovesNothing() {
    QList<QRect> before;
    const QList<QWidget*> controls = form_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) before << control->geometry();
    // One size much smaller than the form, one larger, then the designed size again, so both
    // clipping and spare room are tried before the window is maximized.
    for (const QSize size : {QSize(120, 90), QSize(900, 700), kClientSize}) {
      form_->resize(size);
      // Lets pending resize and layout events run first; a control that moves in answer to them
      // would otherwise be missed.
      QCoreApplication::processEvents();
      for (qsizetype i = 0; i < controls.size(); ++i) QCOMPARE(controls[i]->geometry(), before[i]);
    }
    form_->showMaximized();
    QCoreApplication::processEvents();
    for (qsizetype i = 0; i < controls.size(); ++i) QCOMPARE(controls[i]->geometry(), before[i]);
    // The search covers all levels and finds hidden widgets too, so a scroll bar that merely is
    // not shown at this size would also fail.
    QVERIFY(form_->findChildren<QScrollBar*>().isEmpty());
  }

  void icon() {
    const QImage image = ui::IconImage();
    QCOMPARE(image.size(), QSize(32, 32));
    QCOMPARE(image.format(), QImage::Format_Grayscale8);  // 256 grey tones, 8 bits per pixel
    QVERIFY(image.allGray());
    QVERIFY(!image.hasAlphaChannel());
    // Reads single points of the 32 by 32 image. The checks below allow a range of tones around
    // each expected one, for instance below 20 for the black end of the background and above 235
    // for the white end.
    auto grey = [&image](int x, int y) { return qGray(image.pixel(x, y)); };
    QVERIFY2(grey(0, 0) < 20 && grey(31, 0) > 235, "the background runs from black to white");
    QVERIFY2(grey(16, 28) > 170 && grey(16, 28) < 230, "the disc is light grey");
    QVERIFY2(grey(10, 24) < 40, "the triangle is black");
    QVERIFY2(grey(16, 14) > 220 && grey(16, 22) > 220, "the exclamation mark is white");
    QVERIFY2(grey(16, 20) < 40, "the mark's bar and dot are apart");
    QVERIFY(!form_->windowIcon().isNull());
    QVERIFY(!QApplication::windowIcon().isNull());
    // Both sides are converted to one format because images of different formats do not compare
    // equal, even when they look the same.
    QCOMPARE(form_->windowIcon().pixmap(32).toImage().convertToFormat(QImage::Format_RGB32),
             image.convertToFormat(QImage::Format_RGB32));
  }

  void painting() {
    Fill(form_, kIdentity);
    QVERIFY(!Solve().seen);
    const QImage shot = form_->grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    // The grabbed image is in device pixels while the geometry is logical, so positions and sizes
    // are both multiplied. At a ratio of 2, a rectangle at 10,20 sized 30 by 40 becomes one at
    // 20,40 sized 60 by 80.
    auto device = [ratio](const QRect& rect) { return QRect(rect.topLeft() * ratio, rect.size() * ratio); };
    auto at = [&shot, ratio](QPoint point) { return shot.pixel(point * ratio); };
    QCOMPARE(at(QPoint(4, 330)), kSkyBlue);                 // the window's background
    const QRect edit1 = RectOf("Edit1");
    QCOMPARE(QColor(at(edit1.center())), QColor(Qt::white));  // inside Edit1
    // The corner pixel belongs to the border, which must be darker than the white inside.
    QVERIFY(qGray(at(edit1.topLeft())) < qGray(at(edit1.center())));  // its sunken border
    const QRect red = RedPixels(shot, device(form_->Label5->geometry()));
    QVERIFY2(red.width() > 10 * ratio && red.height() > 40 * ratio, "the answer is drawn in red, in four lines");
    // The same search over the whole window must give the same box. Red anywhere outside the label
    // would enlarge it, so equality shows that the answer is the only red on the form and that it
    // stays inside its label.
    QVERIFY(RedPixels(shot, QRect(QPoint(0, 0), shot.size()).adjusted(0, 0, -1, -1)) == red);
  }

  // Run with QT_SCALE_FACTOR=2: the same logical layout, every device pixel
  // doubled, the fonts with it, the window's screen position not.
  void deviceScaling() {
    // Without the variable the test expects a factor of 1, so it also passes as a plain check in
    // an ordinary run.
    const qreal factor =
        qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
    QCOMPARE(form_->devicePixelRatioF(), factor);
    Fill(form_, kIdentity);
    QVERIFY(!Solve().seen);
    const QImage shot = form_->grab().toImage();
    QCOMPARE(shot.size(), kClientSize * factor);
    const QRect red = RedPixels(shot, QRect(QPoint(0, 0), shot.size()).adjusted(0, 0, -1, -1));
    const int answer_left = RectOf("Label5").left();
    // Up to two logical pixels are allowed for the blank space before the first glyph's ink. At a
    // factor of 2 the red may start up to four device pixels right of the label's edge.
    QVERIFY2(red.left() >= answer_left * factor && red.left() <= (answer_left + 2) * factor,
             "the answer starts at the label's left edge");
    // The ink height of all four lines together: 52 to 64 device pixels at a factor of 1, 104 to
    // 128 at 2. Text that did not scale with the window would fall below the lower limit.
    QVERIFY2(red.height() >= 52 * factor && red.height() <= 64 * factor,
             qPrintable(QStringLiteral("four lines of the answer font, %1 device pixels high").arg(red.height())));
    // Exact at a factor of 1; at 2, an odd coordinate cannot be reached exactly.
    const QPointF device_position = QPointF(form_->frameGeometry().topLeft()) * factor;
    const form::Point designed = form::kWindow.designed_position;
    // Half the factor is the rounding error of a whole logical coordinate. A designed x of 101 at
    // a factor of 2 can only be met by 50 or 51, which is 100 or 102 on the screen, 1 off and just
    // within the limit.
    QVERIFY2(qAbs(device_position.x() - designed.x) <= factor / 2 && qAbs(device_position.y() - designed.y) <= factor / 2,
             qPrintable(QStringLiteral("at %1,%2 on the screen").arg(device_position.x()).arg(device_position.y())));
  }

  // ------------------------------------------------------ text

  // Bold must look bold: the heading's and the answer's strokes at least
  // half as heavy again as the regular operators' (at the same scale).
  void boldLabelsHaveHeavierStrokes() {
    // Label5 is empty on a new form, and text without ink measures 0, so an answer has to be there
    // before the strokes are compared.
    Fill(form_, kIdentity);
    QVERIFY(!Solve().seen);
    const qreal ratio = form_->devicePixelRatioF();
    // The label is drawn without its siblings and its area is scaled to device pixels, because
    // StrokeThickness counts pixels of the image.
    auto thickness = [ratio](QWidget* label, QRect area) {
      const QImage image = RenderAlone(label, kSkyBlue, ratio);
      return uitest::StrokeThickness(image, {QRect(area.topLeft() * ratio, area.size() * ratio)}, kSkyBlue);
    };
    // The first row's operators, drawn without the fields over them.
    const double regular = thickness(form_->Label2, form_->Label2->rect());
    const double heading = thickness(form_->Label1, form_->Label1->rect());
    const double answer = thickness(form_->Label5, form_->Label5->rect());
    const QString figures =
        QStringLiteral("strokes: regular %1, heading %2, answer %3 device pixels").arg(regular).arg(heading).arg(answer);
    qInfo("%s", qPrintable(figures));
    // Must hold before the ratios mean anything: with a regular thickness of 0, any heading or
    // answer would pass the comparisons below. With a regular thickness of 1.2, they need at least
    // 1.8.
    QVERIFY2(regular > 0, qPrintable(figures));
    QVERIFY2(heading >= 1.5 * regular, qPrintable(figures));
    QVERIFY2(answer >= 1.5 * regular, qPrintable(figures));
  }

  // Letters spaced as the face spaces them: between every two adjacent
  // letters of a word in the heading and the answer, the blank columns are
  // within a pixel of the gap that the face's advances and the ink bounds
  // of its outlines give (less the emboldening, where the face is drawn
  // emboldened).
  void letterGapsFollowTheFace_data() {
    QTest::addColumn<QString>("label");
    QTest::newRow("the heading") << "Label1";
    QTest::newRow("the answer") << "Label5";
  }

  void letterGapsFollowTheFace() {
    QFETCH(QString, label);
    // This answer has many adjacent characters to measure. Its four lines hold 5, 18, 2 and 2
    // pairs, 27 in all.
    Fill(form_, kOneThird);
    QVERIFY(!Solve().seen);
    auto* text = form_->findChild<ui::WrappingLabel*>(label);
    QVERIFY(text != nullptr);
    const qreal ratio = form_->devicePixelRatioF();
    const QImage image = RenderAlone(text, kSkyBlue, ratio);
    // The zero matters: LetterGapMisses returns early, without writing the count, when the label's
    // font has no raw face, and the check on pairs then fails.
    int pairs = 0;
    const QStringList misses = uitest::LetterGapMisses(image, *text, ratio, kSkyBlue, &pairs);
    // Pairs without measurable ink are skipped, so an empty list of misses proves little by
    // itself. This makes sure that enough pairs were really compared.
    QVERIFY(pairs > 20);
    QVERIFY2(misses.isEmpty(), qPrintable(misses.join(QStringLiteral("; "))));
  }

  // Each row's operators, drawn by the label, stay in the gaps between the
  // fields: "x+" between the a- and b-fields, "y+" between the b- and
  // c-fields, "z=" between the c- and d-fields.
  void operatorsStayInTheirGaps() {
    const qreal ratio = form_->devicePixelRatioF();
    for (ui::WrappingLabel* label : {form_->Label2, form_->Label3, form_->Label4}) {
      const QImage image = RenderAlone(label, kSkyBlue, ratio);
      // The band is the label's full height, so a column counts as ink wherever in the row its ink
      // lies.
      QList<std::pair<int, int>> runs = InkRuns(image, 0, image.height() - 1, kSkyBlue);
      // Glyphs of one operator pair touch or nearly: merge runs closer
      // than a blank.
      QList<std::pair<int, int>> groups;
      for (const auto& run : runs) {
        // At a ratio of 1, a group ending in column 10 takes in a run that starts at 13 or before,
        // while a run starting at 14 opens the next group. The limit grows with the ratio, so the
        // grouping is the same at any scale.
        if (!groups.isEmpty() && run.first - groups.back().second <= 3 * ratio) {
          groups.back().second = run.second;
        } else {
          groups.append(run);
        }
      }
      // One group for each operator pair. The loop below indexes groups 0 to 2, so it depends on
      // this check returning first when the count differs.
      QCOMPARE(groups.size(), 3);
      // Between the a- and b-, b- and c-, c- and d-fields of the first row.
      const int gaps[3][2] = {{RectOf("Edit1").right() + 1, RectOf("Edit2").left()},
                              {RectOf("Edit2").right() + 1, RectOf("Edit3").left()},
                              {RectOf("Edit3").right() + 1, RectOf("Edit4").left()}};
      for (int g = 0; g < 3; ++g) {
        const qreal left = label->x() + groups[g].first / ratio;
        // The last ink column is inclusive, so 1 is added to get the right edge. A group over
        // columns 10 to 19 at a ratio of 2 spans 5 to 10 logical pixels from the label's left
        // side.
        const qreal right = label->x() + (groups[g].second + 1) / ratio;
        QVERIFY2(left >= gaps[g][0] && right <= gaps[g][1],
                 qPrintable(QStringLiteral("%1: operator %2 inked at %3..%4, its gap is %5..%6")
                                .arg(label->objectName())
                                .arg(g + 1)
                                .arg(left)
                                .arg(right)
                                .arg(gaps[g][0])
                                .arg(gaps[g][1])));
      }
    }
  }

  // -------------------------------------------------- keyboard and focus

  void tabCycle_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("path");
    QStringList forward;
    // Edit1 is left out here because the walk starts on it; it comes last, after the button, as
    // the point where the cycle closes. Both paths have thirteen steps.
    for (int i = 2; i <= 12; ++i) forward << QStringLiteral("Edit%1").arg(i);
    forward << "Button1" << "Edit1";
    QStringList backward{"Button1"};
    for (int i = 12; i >= 1; --i) backward << QStringLiteral("Edit%1").arg(i);
    QTest::newRow("Tab walks the fields row by row to the button and wraps to Edit1")
        << int(Qt::Key_Tab) << int(Qt::NoModifier) << forward;
    // Qt reports Shift+Tab as the key Backtab with the Shift modifier still set, so both are sent.
    QTest::newRow("Shift+Tab wraps from Edit1 to the button and walks back")
        << int(Qt::Key_Backtab) << int(Qt::ShiftModifier) << backward;
  }

  void tabCycle() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, path);
    QCOMPARE(QApplication::focusWidget(), form_->Edit1);
    for (const QString& next : path) {
      // The key goes to whatever has the focus now, so each step starts from the control that the
      // step before it reached.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
      QCOMPARE(QApplication::focusWidget()->objectName(), next);
    }
  }

  void keysThatMoveNoFocus_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // The modified Tab keys must not act as plain Tab, and a modified arrow on the button must not
    // act as the plain arrow that keyboardEntrySelectsAll covers.
    QTest::newRow("Ctrl+Tab in a field") << "Edit6" << int(Qt::Key_Tab) << int(Qt::ControlModifier);
    QTest::newRow("Alt+Tab in a field") << "Edit6" << int(Qt::Key_Tab) << int(Qt::AltModifier);
    QTest::newRow("Ctrl+Shift+Tab in a field") << "Edit6" << int(Qt::Key_Backtab)
                                               << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Ctrl+Tab on the button") << "Button1" << int(Qt::Key_Tab) << int(Qt::ControlModifier);
    QTest::newRow("Alt+Right on the button") << "Button1" << int(Qt::Key_Right) << int(Qt::AltModifier);
    QTest::newRow("Left in a field moves its caret instead") << "Edit6" << int(Qt::Key_Left) << int(Qt::NoModifier);
    QTest::newRow("Down in a field") << "Edit6" << int(Qt::Key_Down) << int(Qt::NoModifier);
  }

  void keysThatMoveNoFocus() {
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    FocusByTab(Control(start));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QApplication::focusWidget()->objectName(), start);
  }

  void arrowInFieldMovesCaret() {
    form_->Edit6->setText(QStringLiteral("123"));
    FocusByTab(form_->Edit6);
    // Entering by Tab selected the whole text. Placing the caret removes that selection, so that
    // the Left key moves by one character instead of collapsing the selection.
    form_->Edit6->setCursorPosition(3);
    QTest::keyClick(form_->Edit6, Qt::Key_Left);
    QCOMPARE(form_->Edit6->cursorPosition(), 2);
    QTest::keyClick(form_->Edit6, Qt::Key_Right);
    QCOMPARE(form_->Edit6->cursorPosition(), 3);
  }

  // Each way into a field that is not a click selects all its text, even
  // when the field had only part of it selected before.
  void keyboardEntrySelectsAll_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("target");
    QTest::newRow("Tab from Edit1 into Edit2") << "Edit1" << int(Qt::Key_Tab) << int(Qt::NoModifier) << "Edit2";
    QTest::newRow("Shift+Tab from Edit3 into Edit2") << "Edit3" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
                                                     << "Edit2";
    QTest::newRow("Tab from the button round into Edit1") << "Button1" << int(Qt::Key_Tab) << int(Qt::NoModifier)
                                                          << "Edit1";
    // On the button, Left and Up go back to the last field, while Right and Down go forward and
    // wrap to the first.
    QTest::newRow("Left on the button back into Edit12") << "Button1" << int(Qt::Key_Left) << int(Qt::NoModifier)
                                                         << "Edit12";
    QTest::newRow("Up on the button back into Edit12") << "Button1" << int(Qt::Key_Up) << int(Qt::NoModifier)
                                                       << "Edit12";
    QTest::newRow("Right on the button on into Edit1") << "Button1" << int(Qt::Key_Right) << int(Qt::NoModifier)
                                                       << "Edit1";
    QTest::newRow("Down on the button on into Edit1") << "Button1" << int(Qt::Key_Down) << int(Qt::NoModifier)
                                                      << "Edit1";
  }

  void keyboardEntrySelectsAll() {
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, target);
    for (QLineEdit* field : form_->Fields) field->setText(QStringLiteral("12345"));
    auto* field = qobject_cast<QLineEdit*>(Control(target));
    // Leave the target with part of its text selected.
    FocusByTab(field);
    // Selects "23" of "12345". If the field brought back its old selection on entry, the final
    // check would see "23" instead of the whole text.
    field->setSelection(1, 2);
    // Moves the focus off the target again, since the key under test has to bring it back; in each
    // row the start differs from the target.
    FocusByTab(Control(start));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(field->selectedText(), QStringLiteral("12345"));
  }

  void clickPlacesCaretAndSelectsNothing() {
    form_->Edit2->setText(QStringLiteral("12345"));
    QCOMPARE(QApplication::focusWidget(), form_->Edit1);
    const QPoint click(9, 10);
    QTest::mouseClick(form_->Edit2, Qt::LeftButton, Qt::NoModifier, click);
    QCOMPARE(QApplication::focusWidget(), form_->Edit2);
    QVERIFY(!form_->Edit2->hasSelectedText());
    QCOMPARE(form_->Edit2->cursorPosition(), form_->Edit2->cursorPositionAt(click));
    // Makes sure that the clicked point lies among the characters. At either end of the text, a
    // caret put at the start or the end without regard to the click could pass the comparison
    // above.
    QVERIFY(form_->Edit2->cursorPosition() > 0 && form_->Edit2->cursorPosition() < 5);
  }

  void focusOutHidesSelectionAndReactivationShowsIt() {
    form_->Edit1->setText(QStringLiteral("12345"));
    // A negative length selects backwards from position 4 to position 1. The direction is part of
    // the test, since the caret has to be at 1 again after reactivation, not at 4.
    form_->Edit1->setSelection(4, -3);  // "234", caret before the 2
    QCOMPARE(form_->Edit1->selectedText(), QStringLiteral("234"));

    QWidget other;
    other.setGeometry(600, 100, 50, 50);
    other.show();
    other.activateWindow();
    // The selection is hidden when the form loses activation, so the other window must really be
    // active before the field is examined.
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY2(!form_->Edit1->hasSelectedText(), "the inactive window's field shows no selection");

    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_));
    QCOMPARE(QApplication::focusWidget(), form_->Edit1);
    QCOMPARE(form_->Edit1->selectedText(), QStringLiteral("234"));
    QCOMPARE(form_->Edit1->cursorPosition(), 1);

    // Here the window stays active and the focus moves within it, the second way in which a field
    // can lose the focus.
    QTest::mouseClick(form_->Edit5, Qt::LeftButton);
    QVERIFY2(!form_->Edit1->hasSelectedText(), "a field left for another shows no selection");
  }

  void fieldHasNoLengthLimit() {
    // 99,999 zeros and a one: the whole text, not its visible part, is read.
    const QString long_one = QString(99999, QLatin1Char('0')) + QLatin1Char('1');
    Fill(form_, kIdentity);
    form_->Edit1->setText(long_one);
    QCOMPARE(form_->Edit1->text(), long_one);
    form_->Edit4->clear();
    // Tries insertion as well as setText. QLineEdit's default limit of 32,767 characters would cut
    // the 100,000 characters short in either case.
    form_->Edit4->insert(long_one);
    QCOMPARE(form_->Edit4->text().size(), 100000);
    QVERIFY(!Solve().seen);
    // The long text has the value 1 and replaces a1 and d1, which were 1 already, so the answer
    // must stay x=1. Dropping the final digit would turn both into 0.
    QCOMPARE(form_->Label5->text(), kIdentityAnswer);
  }

  // A pasted or dropped text keeps what stands before its first line break;
  // before, the break stayed in the text, shown as a blank, and the field
  // read as a data error with nothing on screen to say why. The rows are the
  // page's too (its browser test reads the same file).
  void pastedOrDroppedLineBreaks_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("selection_start");  // the caret when selection_length is 0
    QTest::addColumn<int>("selection_length");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("caret");
    // FIELD_PASTE_CASES is a string literal with the file's path, which the build must define.
    QFile file(QStringLiteral(FIELD_PASTE_CASES));
    QVERIFY2(file.open(QIODevice::ReadOnly), FIELD_PASTE_CASES);
    const QJsonArray cases = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("cases")).toArray();
    // A file that is not valid JSON, or that has no "cases" array, ends up as an empty array here,
    // so it fails the test instead of giving it no rows.
    QVERIFY(!cases.isEmpty());
    for (const QJsonValue& value : cases) {
      const QJsonObject c = value.toObject();
      // A key missing from a case reads as an empty string, 0 or false without any error, so the
      // names here must match the file exactly.
      QTest::newRow(c[QStringLiteral("name")].toString().toUtf8().constData())
          << c[QStringLiteral("before")].toString() << c[QStringLiteral("selection_start")].toInt()
          << c[QStringLiteral("selection_length")].toInt() << c[QStringLiteral("inserted")].toString()
          << c[QStringLiteral("drop")].toBool() << c[QStringLiteral("after")].toString()
          << c[QStringLiteral("caret")].toInt();
    }
  }

  void pastedOrDroppedLineBreaks() {
    QFETCH(QString, before);
    QFETCH(int, selection_start);
    QFETCH(int, selection_length);
    QFETCH(QString, inserted);
    QFETCH(bool, drop);
    QFETCH(QString, after);
    QFETCH(int, caret);
    ui::CoefficientField* field = form_->Edit4;
    field->setText(before);
    FocusByTab(field);
    if (selection_length > 0) {
      field->setSelection(selection_start, selection_length);
    } else {
      // Also clears the selection that entering the field made; otherwise the paste would replace
      // the whole text.
      field->setCursorPosition(selection_start);
    }
    if (drop) {
      DropText(field, inserted);
    } else {
      QGuiApplication::clipboard()->setText(inserted);
      QTest::keySequence(field, QKeySequence::Paste);
    }
    QCOMPARE(field->text(), after);
    QCOMPARE(field->cursorPosition(), caret);
  }

  // Undo keeps the edits it can afford: a paste of a few characters is
  // taken back; one past the bound is made without undo records, by the
  // keys, the context menu or a drop alike, and gives the same text.
  void undoBoundForLargeEdits_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("undoable");
    // One more than the limit, the shortest insertion that must be made without undo records.
    const int large = static_cast<int>(ui::CoefficientField::kUndoLimit) + 1;
    for (const char* way : {"keys", "menu", "drop"}) {
      QTest::addRow("%s, a few characters", way) << QString::fromLatin1(way) << 5 << true;
      QTest::addRow("%s, past the bound", way) << QString::fromLatin1(way) << large << false;
    }
  }

  void undoBoundForLargeEdits() {
    QFETCH(QString, way);
    QFETCH(int, length);
    QFETCH(bool, undoable);
    ui::CoefficientField* field = form_->Edit4;
    // QLineEdit's setText empties the undo history, so just the edits made below count towards the
    // bound.
    field->setText(QStringLiteral("12"));
    FocusByTab(field);
    field->setCursorPosition(1);
    // A typed character first: the undo takes back the insertion alone.
    QTest::keyClick(field, Qt::Key_3);
    const QString inserted(length, u'7');
    // With five characters: "12" with the caret after the 1 becomes "132" when 3 is typed, then
    // "13777772" after the paste.
    QString expected = QStringLiteral("13") + inserted + QStringLiteral("2");
    if (way == QLatin1String("drop")) {
      DropText(field, inserted);
      // A drop goes to the start of the text, not to the caret, so the same five characters give
      // "77777132".
      expected = inserted + QStringLiteral("132");
    } else {
      QGuiApplication::clipboard()->setText(inserted);
      if (way == QLatin1String("keys")) {
        QTest::keySequence(field, QKeySequence::Paste);
      } else {
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(1, 1), field->mapToGlobal(QPoint(1, 1)));
        QApplication::sendEvent(field, &event);
        QMenu* menu = nullptr;
        // Waits for the popup instead of reading it at once, and fails the test if none appears in
        // time.
        QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
        QAction* paste = nullptr;
        for (QAction* action : menu->actions()) {
          // The action is found by Qt's own translation of its label, so the search works in any
          // language. The label goes on with the shortcut, hence startsWith.
          if (action->text().startsWith(QCoreApplication::translate("QLineEdit", "&Paste"))) paste = action;
        }
        QVERIFY2(paste != nullptr, "the menu has no paste action");
        paste->trigger();
        menu->close();
      }
    }
    QCOMPARE(field->text(), expected);
    // The typed 3 had left a record before the insertion. That no undo is available after a large
    // edit means the earlier history went with it.
    QCOMPARE(field->isUndoAvailable(), undoable);
    if (undoable) {
      field->undo();
      QCOMPARE(field->text(), QStringLiteral("132"));
    }
  }

  // Removing a selection keeps a record per character removed: the keys
  // that remove one follow the same bound.
  void undoBoundForLargeRemovals_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("undoable");
    const int large = static_cast<int>(ui::CoefficientField::kUndoLimit) + 1;
    // Each way of removing is paired with the text it leaves: nothing, or the digit that was typed
    // over the selection.
    const struct {
      const char* name;
      QKeySequence keys;
      const char* after;
    } ways[] = {
        {"Delete", QKeySequence(Qt::Key_Delete), ""},
        {"Backspace", QKeySequence(Qt::Key_Backspace), ""},
        {"a typed digit", QKeySequence(Qt::Key_5), "5"},
        {"Cut", QKeySequence(QKeySequence::Cut), ""},
    };
    for (const auto& way : ways) {
      QTest::addRow("%s over a few characters", way.name) << way.keys << 5 << way.after << true;
      QTest::addRow("%s over a selection past the bound", way.name) << way.keys << large << way.after << false;
    }
  }

  void undoBoundForLargeRemovals() {
    QFETCH(QKeySequence, keys);
    QFETCH(int, length);
    QFETCH(QString, after);
    QFETCH(bool, undoable);
    ui::CoefficientField* field = form_->Edit4;
    const QString before(length, u'7');
    field->setText(before);
    FocusByTab(field);  // selects the whole text
    QTest::keySequence(field, keys);
    QCOMPARE(field->text(), after);
    // For the typed digit past the bound, the field holds "5" and even that one character must not
    // be undoable.
    QCOMPARE(field->isUndoAvailable(), undoable);
    if (undoable) {
      field->undo();
      QCOMPARE(field->text(), before);
    }
  }

  // The bound counts what the edits kept since the history was emptied:
  // small pastes add up until one would pass it.
  void undoBoundAddsUpSmallEdits() {
    ui::CoefficientField* field = form_->Edit4;
    field->clear();
    FocusByTab(field);
    QGuiApplication::clipboard()->setText(QString(1000, u'1'));
    // The number of 1000-character pastes that fit. With a limit of 10,000 it would be ten, and
    // the tenth, which reaches the limit exactly, must still be undoable.
    const int fitting = static_cast<int>(ui::CoefficientField::kUndoLimit / 1000);
    for (int i = 0; i < fitting; ++i) QTest::keySequence(field, QKeySequence::Paste);
    QVERIFY(field->isUndoAvailable());
    QTest::keySequence(field, QKeySequence::Paste);
    QVERIFY(!field->isUndoAvailable());
    // The paste that passes the bound still inserts its text; what it loses is the undo history.
    QCOMPARE(field->text().size(), (fitting + 1) * 1000);
    // And start again after it.
    QTest::keySequence(field, QKeySequence::Paste);
    // The count starts again from zero once the history has been emptied, so the next small paste
    // can be undone.
    QVERIFY(field->isUndoAvailable());
  }

  // Qt's own menu in a field speaks Russian too, whatever the locale the
  // test runs in: every entry (the words before the shortcut) has Cyrillic
  // letters and no Latin ones.
  void fieldContextMenuIsRussian() {
    QWidget* widget = form_->Edit4;
    widget->setFocus(Qt::OtherFocusReason);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), widget->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(widget, &event);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
    QStringList entries;
    for (QAction* action : menu->actions()) {
      // The text after the tab is the shortcut, such as Ctrl+V, whose Latin letters would fail the
      // check below.
      if (!action->isSeparator()) entries << action->text().section(u'\t', 0, 0);
    }
    // The texts were copied out first because the menu may be deleted once it closes. Closing
    // before the checks also means that a failed one leaves no popup open for the next test.
    menu->close();
    QVERIFY(!entries.isEmpty());
    for (const QString& entry : entries) {
      bool cyrillic = false;
      bool latin = false;
      for (QChar c : entry) {
        if (c.script() == QChar::Script_Cyrillic) cyrillic = true;
        if (c.isLetter() && c.unicode() < 0x80) latin = true;
      }
      QVERIFY2(cyrillic && !latin, qPrintable(QStringLiteral("\"") + entry + QStringLiteral("\"")));
    }
  }

  void pastedNumberWithLineBreakSolves() {
    Fill(form_, kIdentity);
    form_->Edit4->clear();
    FocusByTab(form_->Edit4);
    // Edit4 is d1 and a1 is 1, so x must come out as 2.5. If the line break stayed in the text,
    // the number would be refused and a box would open.
    QGuiApplication::clipboard()->setText(QStringLiteral("2.5\r\n"));
    QTest::keySequence(form_->Edit4, QKeySequence::Paste);
    QVERIFY(!Solve().seen);
    QCOMPARE(form_->Label5->text(), QString::fromUtf8("Ответ:\rx=2.5\ry=2\rz=3"));
  }

  // --------------------------------------------------------- solving

  void waysToSolve_data() {
    QTest::addColumn<int>("key");  // 0: a mouse click
    QTest::addColumn<int>("modifiers");
    // The Enter key of the numeric keypad carries the keypad modifier in Qt, while the main Return
    // key has none.
    QTest::newRow("Enter on the button") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Return on the button") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Space on the button") << int(Qt::Key_Space) << int(Qt::NoModifier);
    QTest::newRow("a click on the button") << 0 << int(Qt::NoModifier);
  }

  void waysToSolve() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Fill(form_, kIdentity);
    if (key == 0) {
      // The click is sent to the native window, so Qt finds the control under the point itself.
      // The button is a direct child of the form, so its geometry is already in the window's
      // coordinates.
      QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, Qt::NoModifier, form_->Button1->geometry().center());
    } else {
      FocusByTab(form_->Button1);
      QTest::keyClick(form_->Button1, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
    QCOMPARE(form_->Label5->text(), kIdentityAnswer);
  }

  void keysThatDoNotSolve_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return in a field") << "Edit5" << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("Enter in a field") << "Edit12" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Escape in a field") << "Edit1" << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Escape on the button") << "Button1" << int(Qt::Key_Escape) << int(Qt::NoModifier);
  }

  void keysThatDoNotSolve() {
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // A system that can be solved: if one of the keys pressed the button by mistake, the empty
    // label would fill and give it away.
    Fill(form_, kIdentity);
    FocusByTab(Control(start));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCoreApplication::processEvents();
    QVERIFY(form_->Label5->text().isEmpty());
    // Escape would close a dialog; the main window has to stay open.
    QVERIFY(form_->isVisible());
    QCOMPARE(QApplication::focusWidget()->objectName(), start);
  }

  // ------------------------------------------------------ answer label

  void answerLabelFollowsItsText() {
    ui::WrappingLabel* label = form_->Label5;
    const QFontMetrics metrics(label->font());

    Fill(form_, kIdentity);
    QVERIFY(!Solve().seen);
    QCOMPARE(label->text(), kIdentityAnswer);  // stored with its carriage returns
    QCOMPARE(label->Lines(), (QStringList{QString::fromUtf8("Ответ:"), "x=1", "y=2", "z=3"}));
    const QRect narrow = label->geometry();
    const QPoint corner = RectOf("Label5").topLeft();
    const int four_lines = 4 * form::kAnswerFont.cell_height;
    // The label is as wide as its widest line, here the heading word, and four cells high. Its
    // top-left corner stays where the form's description puts it.
    QCOMPARE(narrow, QRect(corner, QSize(metrics.horizontalAdvance(QString::fromUtf8("Ответ:")), four_lines)));

    Fill(form_, kAllZero);
    // A data error must leave the previous answer alone, both its text and its size.
    QVERIFY(Solve().seen);
    QCOMPARE(label->text(), kIdentityAnswer);
    QCOMPARE(label->geometry(), narrow);

    Fill(form_, kOneThird);
    QVERIFY(!Solve().seen);
    QCOMPARE(label->text(), kOneThirdAnswer);
    QCOMPARE(label->geometry(), QRect(corner, QSize(metrics.horizontalAdvance("x=0.333333333333333"), four_lines)));

    Fill(form_, kIdentity);
    QVERIFY(!Solve().seen);
    QCOMPARE(label->geometry(), narrow);  // it shrinks back
    // Solving the same system twice in a row must change nothing, so text is replaced, not
    // appended, and the size does not creep.
    QVERIFY(!Solve().seen);
    QCOMPARE(label->text(), kIdentityAnswer);
    QCOMPARE(label->geometry(), narrow);
  }

  // The answer can be selected with the mouse and copied with Ctrl+C, its
  // lines joined with line feeds; Tab still never reaches the label.
  void answerCanBeSelectedAndCopied() {
    ui::WrappingLabel* label = form_->Label5;
    Fill(form_, kIdentity);
    QVERIFY(!Solve().seen);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const int line = label->LineHeight();

    // A drag from the top-left corner to below the last line: all of it.
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(0, 1));
    // The end point lies beyond the right edge and below the last line, so the position has to be
    // clamped to the end of the text.
    QTest::mouseMove(label, QPoint(label->width() + 10, 4 * line + 10));
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(label->width() + 10, 4 * line + 10));
    QCOMPARE(QApplication::focusWidget(), label);
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("Ответ:\nx=1\ny=2\nz=3"));

    // From after "x=" on the second line to the end of the third.
    const QPoint start(qRound(label->CharacterX(QStringLiteral("x=1"), 2)) + 1, line + line / 2);
    const QPoint end(label->width() + 5, 2 * line + line / 2);
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(label, end);
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, end);
    QCOMPARE(label->SelectedText(), QStringLiteral("1\ny=2"));
    QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1\ny=2"));

    QTest::mouseDClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(label->SelectedText(), QString::fromUtf8("Ответ:\nx=1\ny=2\nz=3"));

    // A new answer drops the selection; Tab goes on to the fields' order.
    Fill(form_, kOneThird);
    QVERIFY(!Solve().seen);
    QCOMPARE(label->SelectedText(), QString());
    QCOMPARE(label->focusPolicy(), Qt::ClickFocus);
    form_->Edit1->setFocus(Qt::TabFocusReason);
    // The cycle has thirteen stops, so fourteen Tabs make a full round and one more step; a label
    // within the cycle would be met on the way.
    for (int i = 0; i < 14; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QVERIFY(QApplication::focusWidget() != label);
    }
  }

  void buttonAtOnceShowsDataErrorAndLabelStaysEmpty() {
    const uitest::BoxVisit visit =
        uitest::VisitModalBox([this] { form_->Button1->click(); },
                              [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    QVERIFY(visit.seen);
    QVERIFY(form_->Label5->text().isEmpty());
    // No answer was written, so the label must keep its designed size instead of shrinking to fit
    // an empty text.
    QCOMPARE(form_->Label5->size(), RectOf("Label5").size());
    // The empty field counts as a data error and is left empty, not filled in with a zero.
    QCOMPARE(form_->Edit1->text(), QString());
  }

  // ----------------------------------------------------- message box

  void dataErrorBox() {
    Fill(form_, kIdentity);
    QVERIFY(!Solve().seen);
    Fill(form_, kAllZero);
    FocusByTab(form_->Button1);

    // What the box shows is copied into these variables and checked after it has closed. A failed
    // check inside the lambda would return before OK is clicked and leave the box to the fallback
    // timer.
    QString title, text;
    // Starts with a value other than the expected NoIcon, so the final comparison cannot pass
    // unless the box was really read.
    QMessageBox::Icon icon = QMessageBox::Information;
    bool icon_pixmap_null = false, modal = false, fixed_size = false, window_icon_blank = false;
    qsizetype button_count = 0;
    QString button_text;
    bool default_and_escape = false, button_has_focus = false, button_plain = false;
    int button_centre_offset = 0;
    Qt::WindowFlags flags;
    QPoint centre_offset;
    bool button_blocked = false;
    const uitest::BoxVisit visit = uitest::VisitModalBox(
        [this] { QTest::keyClick(form_->Button1, Qt::Key_Return); },
        [&](QMessageBox* box) {
          title = box->windowTitle();
          text = box->text();
          icon = box->icon();
          icon_pixmap_null = box->iconPixmap().isNull();
          modal = box->isModal() && box->windowModality() == Qt::ApplicationModal;
          fixed_size = box->minimumSize() == box->maximumSize();
          const QImage window_icon = box->windowIcon().pixmap(16).toImage();
          // Blank means that each pixel is fully transparent. A null icon gives an image of size
          // 0, the loops do not run and the flag stays true, so it counts as blank too.
          window_icon_blank = true;
          for (int y = 0; y < window_icon.height(); ++y) {
            for (int x = 0; x < window_icon.width(); ++x) window_icon_blank &= qAlpha(window_icon.pixel(x, y)) == 0;
          }
          const QList<QAbstractButton*> buttons = box->buttons();
          button_count = buttons.size();
          if (!buttons.isEmpty()) {
            button_text = buttons.front()->text();
            default_and_escape = box->defaultButton() == buttons.front() && box->escapeButton() == buttons.front();
            button_has_focus = QApplication::focusWidget() == buttons.front();
            button_plain = buttons.front()->icon().isNull();
            // Maps the button's centre into the box's coordinates before comparing: in a box 200
            // wide, a centre at 99 gives -1.
            button_centre_offset = buttons.front()->mapTo(box, buttons.front()->rect().center()).x() - box->width() / 2;
          }
          flags = box->windowFlags();
          const QRect screen = form_->screen()->geometry();
          const QRect frame = box->frameGeometry();
          // The left margin minus the right one, and the top minus the bottom. A centred box gives
          // 0,0; margins of 300 and 301 give -1, which the check accepts as rounding.
          centre_offset = (frame.topLeft() - screen.topLeft()) - (screen.bottomRight() - frame.bottomRight());
          // While the box is open the main window takes no input. The click
          // goes through the window system, where modality applies.
          Fill(form_, kOneThird);
          QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                            form_->Button1->geometry().center());
          QCoreApplication::processEvents();
          button_blocked = form_->Label5->text() == kIdentityAnswer && QApplication::activeModalWidget() == box;
          Fill(form_, kAllZero);
          box->button(QMessageBox::Ok)->click();
        });
    QVERIFY(visit.seen);
    QVERIFY(visit.closed_by_action);
    QCOMPARE(title, Utf8(form::kDataErrorBox.caption));
    QCOMPARE(text, Utf8(form::kDataErrorBox.text));
    QCOMPARE(icon, QMessageBox::NoIcon);
    QVERIFY(icon_pixmap_null);
    QVERIFY2(window_icon_blank, "no icon in the title bar");
    QCOMPARE(button_count, 1);
    QCOMPARE(button_text, Utf8(form::kDataErrorBox.button));
    QVERIFY(default_and_escape);
    QVERIFY(button_has_focus);
    QVERIFY2(button_plain, "the button shows an icon");
    QVERIFY2(qAbs(button_centre_offset) <= 2,
             qPrintable(QStringLiteral("the button is %1 off the box's middle").arg(button_centre_offset)));
    QVERIFY(modal);
    QVERIFY2(fixed_size, "not resizable");
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
    QVERIFY2(qAbs(centre_offset.x()) <= 1 && qAbs(centre_offset.y()) <= 1,
             qPrintable(QStringLiteral("margins differ by %1,%2").arg(centre_offset.x()).arg(centre_offset.y())));
    QVERIFY2(button_blocked, "a click on the main window's button went through");
    QCOMPARE(form_->Label5->text(), kIdentityAnswer);
  }

  void closingTheDataErrorBox_data() {
    QTest::addColumn<int>("key");  // 0: a click on OK, -1: a close request
    QTest::newRow("a click on OK closes it") << 0;
    QTest::newRow("Enter closes it") << int(Qt::Key_Enter);
    QTest::newRow("Return closes it") << int(Qt::Key_Return);
    QTest::newRow("Space closes it") << int(Qt::Key_Space);
    QTest::newRow("Escape closes it") << int(Qt::Key_Escape);
    // What the close box and Alt+F4 deliver through the window manager.
    QTest::newRow("a close request closes it") << -1;
  }

  void closingTheDataErrorBox() {
    QFETCH(int, key);
    Fill(form_, kIdentity);
    QVERIFY(!Solve().seen);
    const QRect answer_geometry = form_->Label5->geometry();
    Fill(form_, kAllZero);
    FocusByTab(form_->Button1);

    const uitest::BoxVisit visit = uitest::VisitModalBox(
        [this] { QTest::keyClick(form_->Button1, Qt::Key_Return); },
        [key](QMessageBox* box) {
          if (key == 0) {
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
          } else if (key < 0) {
            // Sends the box a close event without touching the button, so it has to accept being
            // closed without OK.
            box->close();
          } else {
            // The key goes to the control with the focus, not to a named button. This works
            // because VisitModalBox waits for the box to become the active window before it runs
            // this lambda.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key),
                            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
          }
        });
    QVERIFY(visit.seen);
    QVERIFY(visit.closed_by_action);
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(form_->Label5->text(), kIdentityAnswer);
    QCOMPARE(form_->Label5->geometry(), answer_geometry);
    // The focus returns when the main window is activated again, which can take some turns of the
    // event loop, so the comparison is retried until it holds or times out.
    QTRY_COMPARE(QApplication::focusWidget(), form_->Button1);

    // The focus is back on the button, so Enter solves again at once.
    Fill(form_, kOneThird);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(form_->Label5->text(), kOneThirdAnswer);
  }

  // ------------------------------------------------ regional settings

  void settingsChangeReloadsSeparator_data() {
    QTest::addColumn<bool>("toApplication");
    QTest::newRow("the notice sent to the application") << true;
    QTest::newRow("the notice sent to the window") << false;
  }

  void settingsChangeReloadsSeparator() {
    QFETCH(bool, toApplication);
    QSKIP_OR_FAIL_WITHOUT_LOCALES(test_support::MissingLocales({"ru_RU.UTF-8"}));

    // An unset variable reads as an empty array. Writing that back leaves LC_ALL empty, which the
    // C library treats like an unset one.
    const QByteArray saved = qgetenv("LC_ALL");
    LocaleChangeCounter counter;
    // The filter sits on the form in both rows, so the counter shows whether a notice sent to the
    // application also reaches the window, and that it does so exactly once.
    form_->installEventFilter(&counter);
    QObject* target = toApplication ? static_cast<QObject*>(qApp) : form_;
    auto notify = [&] {
      QEvent notice(QEvent::LocaleChange);
      QCoreApplication::sendEvent(target, &notice);
    };

    Fill(form_, kCommaSystem);
    QVERIFY2(Solve().seen, "a decimal comma is not read under a point locale");

    qputenv("LC_ALL", "ru_RU.UTF-8");
    // Changing the environment alone must have no effect: the comma is still refused until the
    // notice arrives.
    QVERIFY2(Solve().seen, "the new locale counts only after the notice");
    notify();
    QCOMPARE(counter.count, 1);
    QVERIFY(!Solve().seen);
    QCOMPARE(form_->Label5->text(), kCommaAnswer);

    qputenv("LC_ALL", saved);
    notify();
    QCOMPARE(counter.count, 2);
    // The comma is refused again, so the separator follows the locale back as well and is not kept
    // from the first change.
    QVERIFY(Solve().seen);
    Fill(form_, kOneThird);
    QVERIFY(!Solve().seen);
    // This checks the output side too: the answer is printed with a point again.
    QCOMPARE(form_->Label5->text(), kOneThirdAnswer);
  }
};

// Supplies main() with a QApplication and runs the slots. The class is defined in a source file,
// so moc's output has to be included after it.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
